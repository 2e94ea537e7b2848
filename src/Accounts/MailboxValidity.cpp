/*
 * Remembers, in a small file inside an account's folder, the UIDVALIDITY and folder name of a
 * mailbox, and compares two such records; reading gives nothing when the record is absent or
 * malformed.
 */
#include "Accounts/MailboxValidity.h"

#include "Mail/CacheFiles.h"

namespace {

const QString fileName = QStringLiteral(".uidvalidity");

QString pathIn(const QString &accountFolder)
{
    return accountFolder.endsWith(u'/') ? accountFolder + fileName : accountFolder + u'/' + fileName;
}

} // namespace

bool MailboxValidity::sameMailbox(const MailboxValidity &other) const
{
    if (uidValidity != other.uidValidity)
        return false;
    // IMAP treats INBOX case-insensitively, so "Inbox" equals "INBOX", while "Work" and "work"
    // stay different folders.
    const bool inbox = folder.compare(u"INBOX", Qt::CaseInsensitive) == 0;
    return inbox ? other.folder.compare(u"INBOX", Qt::CaseInsensitive) == 0 : folder == other.folder;
}

std::optional<MailboxValidity> MailboxValidity::read(const QString &accountFolder)
{
    if (accountFolder.isEmpty())
        return std::nullopt;
    const auto contents = CacheFiles::read(pathIn(accountFolder));
    if (!contents || contents->bytes.size() > 4096)
        return std::nullopt;
    // "<UIDVALIDITY>\n<folder in UTF-8>\n"
    const qsizetype end = contents->bytes.indexOf('\n');
    // A record cut inside the name, such as "7\nWor", lacks the final newline and is refused, not
    // read as folder "Wor".
    if (end < 0 || !contents->bytes.endsWith('\n'))
        return std::nullopt;
    bool ok = false;
    MailboxValidity kept;
    kept.uidValidity = contents->bytes.left(end).toUInt(&ok);
    // Text that is no number or exceeds 32 bits clears ok; IMAP values are never zero.
    if (!ok || kept.uidValidity == 0)
        return std::nullopt;
    kept.folder = QString::fromUtf8(contents->bytes.mid(end + 1).chopped(1));
    return kept;
}

bool MailboxValidity::write(const QString &accountFolder) const
{
    if (accountFolder.isEmpty() || !CacheFiles::makeFolders(accountFolder))
        return false;
    return CacheFiles::writeAtomically(pathIn(accountFolder),
                                       QByteArray::number(uidValidity) + '\n' + folder.toUtf8() + '\n');
}
