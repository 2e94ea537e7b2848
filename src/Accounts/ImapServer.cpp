#include "Accounts/ImapServer.h"

#include "Mail/Mail.h"
#include "Accounts/HeaderCap.h"
#include "Accounts/ImapFetchLine.h"
#include "Accounts/MailStore.h"
#include "Accounts/MessageCap.h"
#include "Platform/Synchelper.h"
#include "Platform/DateTime.h"
#include "Platform/RfcDate.h"

#include <QSet>

#include <limits>

namespace {

// A mail's unique id as it goes into a command: a number from 1 to 2^32-1, or
// empty for anything else (nothing from outside goes into a command unchecked).
QByteArray uidOf(const Mail *mail)
{
    bool ok = false;
    const quint32 uid = mail->getUid().toUInt(&ok);
    return ok && uid != 0 ? QByteArray::number(uid) : QByteArray();
}

// The reason of a refused command: the text after " NO ", nothing for "OK",
// the whole completion line for anything else.
QString refusalReason(const QString &completion)
{
    const QString word = completion.section(u' ', 1, 1);
    if (word.compare(u"OK", Qt::CaseInsensitive) == 0)
        return {};
    if (word.compare(u"NO", Qt::CaseInsensitive) == 0)
        return completion.section(u' ', 2).trimmed();
    return completion;
}

} // namespace

ImapServer::ImapServer(qint32 uniqueId, ServerEventHandler serverHandler, MailEventHandler mailHandler)
    : ClientAccount(uniqueId, std::move(serverHandler), std::move(mailHandler))
{
    m_client->setUid(true);
}

ImapServer::~ImapServer() { stopWorker(); }

QString ImapServer::getFolder() const
{
    ReadLock guard(*this);
    return m_folder;
}

void ImapServer::setFolder(const QString &folder)
{
    WriteLock guard(*this);
    m_folder = folder;
}

QStringList ImapServer::getFolderList() const
{
    ReadLock guard(*this);
    return m_folderList;
}

bool ImapServer::getHideSeen() const
{
    ReadLock guard(*this);
    return m_hideSeen;
}

void ImapServer::setHideSeen(bool hide)
{
    WriteLock guard(*this);
    m_hideSeen = hide;
}

qint32 ImapServer::getHideAgeDays() const
{
    ReadLock guard(*this);
    return m_hideAgeDays;
}

void ImapServer::setHideAgeDays(qint32 days)
{
    WriteLock guard(*this);
    m_hideAgeDays = days;
}

bool ImapServer::connect()
{
    applyMailProxy(checkOptions());
    // The result is not used: isLoggedIn() reads AuthDone, which a PREAUTH greeting sets.
    m_client->login();
    refreshTlsInfo();
    m_cache.clear();
    m_newMails.reset();
    return isConnected();
}

void ImapServer::disconnect()
{
    closeSession();
    m_cache.clear();
    m_newMails.reset();
}

bool ImapServer::isLoggedIn() const { return m_client->authDone(); }

QString ImapServer::getErrorText(const std::exception &exception)
{
    const QString response = refusalReason(m_client->resultString());
    refreshTlsInfo();
    return formatErrorText(exception, &m_client->sock(), response);
}

bool ImapServer::openInbox()
{
    QString folder = getFolder();
    bool listed = false;
    {
        ReadLock guard(*this);
        listed = !m_folderList.isEmpty();
    }
    if (!listed) {
        QStringList folders;
        const bool ok = m_client->list(QString(), folders);
        {
            WriteLock guard(*this);
            m_folderList = folders;
        }
        if (!ok)
            return false;
        // The server's own spelling of INBOX, which is the one folder name without case.
        if (folder.compare(u"INBOX", Qt::CaseInsensitive) == 0) {
            for (const QString &name : std::as_const(folders)) {
                if (name.compare(u"INBOX", Qt::CaseInsensitive) == 0) {
                    folder = name;
                    setFolder(name);
                    break;
                }
            }
        }
    }
    if (!m_client->selectFolder(folder))
        return false;
    keepToSelectedMailbox(folder);
    return m_client->statusFolder(folder, QStringLiteral("UNSEEN")) != -1;
}

void ImapServer::keepToSelectedMailbox(const QString &folder)
{
    const MailboxValidity selected{folder, m_client->selectedUIDvalidity()};
    if (selected.uidValidity == 0)
        return; // a server that names none: nothing tells its mailboxes apart
    const QString dataFolder = MailStore::Cache::installedFolder();
    const QString accountFolder = MailStore::getServerFolder(dataFolder, this);
    if (!m_mailbox)
        m_mailbox = MailboxValidity::read(accountFolder);
    if (m_mailbox && m_mailbox->sameMailbox(selected))
        return;
    bool dropped = true;
    if (m_mailbox) {
        getQueryLog().add(QStringLiteral("$ mailbox %1 UIDVALIDITY %2 is not the cached mails' %3 %4: they are dropped")
                              .arg(folder)
                              .arg(selected.uidValidity)
                              .arg(m_mailbox->folder)
                              .arg(m_mailbox->uidValidity));
        dropped = dropCachedMails(dataFolder);
    }
    // Without a value kept (a cache of an earlier version) the cached mails
    // are taken as this mailbox's. A drop that left files behind keeps the old
    // value, so that the next start drops them again.
    m_mailbox = selected;
    if (dropped && !accountFolder.isEmpty() && !selected.write(accountFolder))
        getQueryLog().add(QStringLiteral("$ cannot keep the mailbox's UIDVALIDITY in %1").arg(accountFolder));
}

int ImapServer::getServerMailCount() { return m_client->selectedCount(); }

bool ImapServer::fillCache()
{
    if (m_cache.isFilled())
        return true;
    // One answer per message, and as many again of the untagged news a server
    // may add (EXISTS, EXPUNGE, flag changes).
    const qint64 lines = 2 * qint64(m_client->selectedCount()) + 1000;
    m_client->limitNextReply({lines, lines * 4096});
    if (m_client->imapCommand(QStringLiteral("UID FETCH 1:* (FLAGS INTERNALDATE RFC822.SIZE)")) != u"OK")
        return false;
    const bool hideSeen = getHideSeen();
    const qint32 hideAgeDays = getHideAgeDays();
    const double now = DateTime::now();
    qint64 total = 0;
    const qsizetype answers = m_client->replyLines().size();
    m_cache.reserve(answers);
    QSet<quint32> listed;
    listed.reserve(answers);
    ImapFetchLine::readReply(m_client->replyLines(), [&](const ImapFetchLine &message) {
        // A second answer for a unique id would give two mails one cache file.
        const quint32 uid = message.uid.toUInt();
        if (listed.contains(uid))
            return;
        listed.insert(uid);
        total = total > std::numeric_limits<qint64>::max() - message.size ? std::numeric_limits<qint64>::max()
                                                                          : total + message.size;
        if (message.seen && hideSeen)
            return;
        const double received = message.internalDate.isEmpty() ? 0 : RfcDate::decodeRfcDateTime(message.internalDate);
        if (received != 0 && hideAgeDays >= 1 && now > received + hideAgeDays)
            return;
        m_cache.add(message.uid, received, message.size, message.seen);
    });
    m_cache.setFilled(total);
    return true;
}

qint64 ImapServer::getMailSize(int number)
{
    if (!fillCache())
        return -1;
    return m_cache.getSize(number);
}

qint64 ImapServer::getServerMailboxSize() { return fillCache() ? m_cache.getTotalSize() : -1; }

bool ImapServer::fetchMailState(Mail *mail)
{
    if (!fillCache() || uidOf(mail).isEmpty())
        return false;
    const QString uid = mail->getUid();
    mail->setRead(m_cache.isSeen(uid));
    mail->setReceivedDate(m_cache.getReceivedDate(uid));
    return true;
}

bool ImapServer::dropCachedMails(const QString &dataFolder)
{
    MailList &mails = getMailList();
    std::vector<Mail *> listed;
    listed.reserve(std::size_t(mails.count()));
    for (int i = 0; i < mails.count(); ++i) {
        if (Mail *mail = mails.get(unsigned(i)))
            listed.push_back(mail);
    }
    // The files go before the mails leave the list: what a start finds is
    // never the old mailbox's under the new one's value.
    const bool dropped = MailStore::dropMails(dataFolder, this, listed);
    mails.clear();
    // Asked for about mails of the old mailbox: their ids name other messages now.
    getDeleteQueue().clear();
    getRetrieveQueue().clear();
    return dropped;
}

bool ImapServer::getUidList(QStringList &list)
{
    list.clear();
    if (!fillCache())
        return false;
    list.reserve(m_cache.count());
    for (int position = 1; position <= m_cache.count(); ++position)
        list << QString::number(position) + u' ' + m_cache.getUid(position);
    return true;
}

bool ImapServer::getReadFlags(QStringList &list)
{
    if (!fillCache())
        return false;
    list.clear();
    list.reserve(m_cache.count());
    for (int position = 1; position <= m_cache.count(); ++position) {
        const QString uid = m_cache.getUid(position);
        list << uid + (m_cache.isSeen(uid) ? QStringLiteral(" 1") : QStringLiteral(" 0"));
    }
    return true;
}

bool ImapServer::storeReadFlag(Mail *mail, bool read)
{
    const QByteArray uid = uidOf(mail);
    if (uid.isEmpty())
        return false;
    const QString command = QStringLiteral("UID STORE %1 %2FLAGS.SILENT (\\Seen)")
                                .arg(QLatin1String(uid), read ? QStringLiteral("+") : QStringLiteral("-"));
    return m_client->imapCommand(command) == u"OK";
}

bool ImapServer::deleteMail(Mail *mail)
{
    const QByteArray uid = uidOf(mail);
    return !uid.isEmpty() && m_client->deleteMess(uid.toUInt());
}

bool ImapServer::expunge() { return m_client->expungeFolder(); }

bool ImapServer::fetchLiteral(const QByteArray &uid, const char *items, QByteArray &text, qint64 keep)
{
    // The one FETCH answer with its literal, and a little untagged news.
    m_client->limitNextReply({fetchReplyLines, TSynaClient::defaultReplyLimits.bytes});
    m_client->keepOfNextLiterals(keep);
    const bool ok =
        m_client->imapCommand(QStringLiteral("UID FETCH %1 (%2)").arg(QLatin1String(uid), QLatin1String(items)))
        == u"OK";
    text = m_client->takeFirstLiteral();
    return ok;
}

void ImapServer::startNewMailFetch(const Mail *mail, qint64 textOctets)
{
    const MailList &mails = getMailList();
    int position = mail->getNumber();
    m_newMails.start(textOctets, [this, &mails, position](ImapFetchStream::Candidate &candidate) mutable {
        while (position >= 1 && position <= m_cache.count()) {
            const QString uid = m_cache.getUid(position);
            const qint64 size = m_cache.getSize(position++);
            if (mails.findByUid(uid))
                continue; // listed already: not fetched
            candidate = {uid.toUInt(), size};
            return true;
        }
        return false;
    });
}

bool ImapServer::fetchMailTop(Mail *mail)
{
    ByteLines &source = mail->getSource();
    source.clear();
    const QByteArray uid = uidOf(mail);
    if (uid.isEmpty())
        return false;
    const qint64 octets = qint64(checkOptions().messageKB) * 1024;
    // The mails after this one are asked for with it, many to a command.
    if (!m_newMails.holds(uid.toUInt()))
        startNewMailFetch(mail, octets);
    QByteArray header;
    QByteArray text;
    if (!m_newMails.take(uid.toUInt(), header, text))
        return false;
    if (HeaderCap::cut(header))
        getQueryLog().add(
            QStringLiteral("$ header of mail %1 cut at %2 bytes").arg(QLatin1String(uid)).arg(HeaderCap::keptBytes));
    source.setText(header + text);
    return true;
}

bool ImapServer::retrieveMail(Mail *mail)
{
    const QByteArray uid = uidOf(mail);
    if (uid.isEmpty())
        return false;
    QByteArray message;
    // Only what is kept of a message is held, however much the server sends.
    const bool ok = fetchLiteral(uid, "BODY.PEEK[]", message, MessageCap::fetchKeep);
    if (MessageCap::cut(message))
        getQueryLog().add(
            QStringLiteral("$ mail %1 cut at %2 bytes").arg(QLatin1String(uid)).arg(MessageCap::keptBytes));
    mail->getSource().setText(message);
    return ok;
}

QString ImapServer::escapeString(const QString &text) const { return TIMAPSend::escapeSpecialCharacters(text); }
