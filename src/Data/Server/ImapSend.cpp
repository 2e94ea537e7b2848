/*
 * Speaks IMAP over the connection of the base class and turns the replies into lists, numbers and
 * flags. command() tags and sends one line, then readResult() collects untagged lines and literals
 * in m_fullResult until the line with the same tag arrives in m_resultString. The folder and
 * message methods build the command text, hand it to commandOk and, where they need data, parse
 * m_fullResult through joinedLiterals() or firstLiteral(). Each reply replaces the one before it,
 * so a result must be parsed before the next command goes out.
 */
#include "Data/Server/ImapSend.h"

#include "Data/Server/ProtocolError.h"
#include "Data/Server/ProtocolText.h"
#include "Platform/AnsiText.h"
#include "Platform/ByteText.h"

using ProtocolText::separateLeft;
using ProtocolText::separateRight;
using ProtocolText::toInt32;

namespace {

constexpr qint64 uncountable = std::numeric_limits<qint64>::max();

// The size that a line ending in "{n}" announces, or -1 when it announces no
// literal. A number too long to read counts as larger than any limit.
qint64 announcedLiteral(QStringView line)
{
    if (!line.endsWith(u'}'))
        return -1;
    const qsizetype open = line.lastIndexOf(u'{');
    // At least one character must stand between the braces: for "{}" open + 2 is 2, the size of
    // the line, and nothing is announced.
    if (open < 0 || open + 2 >= line.size())
        return -1;
    qint64 size = 0;
    for (const QChar unit : line.mid(open + 1, line.size() - open - 2)) {
        if (unit < u'0' || unit > u'9')
            return -1;
        // Stopping at a twentieth of the maximum leaves room for the multiplication and the digit,
        // so the sum cannot overflow. Once the value is uncountable it is above that bound and
        // stays there. For "{310}" the steps are 3, 31 and 310.
        size = size > uncountable / 20 ? uncountable : size * 10 + (unit.unicode() - u'0');
    }
    return size;
}

// Lines end at CR LF, a lone LF or a lone CR; a final line end ends the last line.
QStringList splitLines(const QString &text)
{
    // For "a\r\n\r\nb\r" the result is "a", "" and "b": empty lines inside the text are kept, but
    // nothing is added after the last line end. An empty text gives an empty list.
    QStringList lines;
    qsizetype start = 0;
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const QChar unit = text.at(i);
        if (unit != u'\r' && unit != u'\n')
            continue;
        lines << text.mid(start, i - start);
        // The LF of a CR LF is passed over here; otherwise it would end a further, empty line.
        if (unit == u'\r' && i + 1 < size && text.at(i + 1) == u'\n')
            ++i;
        start = i + 1;
    }
    if (start < size)
        lines << text.mid(start);
    return lines;
}

// A quoted string beginning at pos (at its opening quote), unescaped; pos ends
// after the closing quote.
QString readQuoted(const QString &line, qsizetype &pos)
{
    // Stays null when nothing stands between the quotes. Without a closing quote the text runs to
    // the end of the line and pos ends at its size.
    QString text;
    for (++pos; pos < line.size(); ++pos) {
        const QChar unit = line.at(pos);
        if (unit == u'\\' && pos + 1 < line.size()) {
            text += line.at(++pos);
        } else if (unit == u'"') {
            ++pos;
            break;
        } else {
            text += unit;
        }
    }
    return text;
}

void skipBlanks(const QString &line, qsizetype &pos)
{
    while (pos < line.size() && line.at(pos) == u' ')
        ++pos;
}

// The name of a LIST or LSUB answer "* LIST (attributes) delimiter name", or
// a null text for any other line.
QString listedFolder(const QString &line)
{
    if (!line.startsWith(u"* LIST ", Qt::CaseInsensitive) && !line.startsWith(u"* LSUB ", Qt::CaseInsensitive))
        return {};
    // Both prefixes are 7 characters long. From here pos moves over the attributes and the
    // delimiter to the name: in * LIST (\Marked) "/" "Sent Items" it passes the bracket, then "/",
    // and the name read is Sent Items.
    qsizetype pos = 7;
    skipBlanks(line, pos);
    if (pos < line.size() && line.at(pos) == u'(') {
        // The attributes are skipped as one block because there may be several, with blanks
        // between them.
        const qsizetype close = line.indexOf(u')', pos);
        if (close < 0)
            return {};
        pos = close + 1;
    }
    skipBlanks(line, pos);
    if (pos < line.size() && line.at(pos) == u'"') {
        // Called only to move pos past the delimiter; its text is not needed. The other branch
        // passes an unquoted delimiter such as NIL.
        readQuoted(line, pos);
    } else {
        while (pos < line.size() && line.at(pos) != u' ')
            ++pos;
    }
    skipBlanks(line, pos);
    if (pos >= line.size())
        return {};
    // An empty quoted name also comes back as a null text, so parseFolderList() leaves it out.
    if (line.at(pos) == u'"')
        return readQuoted(line, pos);
    return line.mid(pos); // an atom, or the text of a literal joined in
}

} // namespace

TIMAPSend::TIMAPSend() : TSynaClient(QStringLiteral("143")) {}

QString TIMAPSend::imapCommand(const QString &value)
{
    return command(ByteText::narrow(value));
}

// Returns the status word of the tagged line in upper case: from "S5 OK done" the tag is cut off,
// then everything after the next blank, which leaves "OK". If the line could not be sent, the
// result is null and no reply is awaited.
QString TIMAPSend::command(const QByteArray &value, const char *what)
{
    // A command refused before sending uses up no tag.
    const int tag = m_tagCommand + 1;
    const bool sent = sendCommand('S' + QByteArray::number(tag) + ' ' + value, what);
    // Must be set before readResult(), which builds the tag it waits for from this number.
    m_tagCommand = tag;
    if (!sent)
        return {};
    readResult();
    return separateLeft(separateRight(m_resultString, u" ").trimmed(), u" ").trimmed().toUpper();
}

// Stores an announcing line, its literal and the rest of that line as separate entries in this
// order, which joinedLiterals() and firstLiteral() rely on. A socket failure ends the loop with
// m_resultString empty and the entries read so far kept.
void TIMAPSend::readResult()
{
    m_fullResult.clear();
    m_resultString.clear();
    // The blank at the end keeps the tag S1 from matching a line that begins with S12.
    const QByteArray tag = 'S' + QByteArray::number(m_tagCommand) + ' ';
    for (;;) {
        const QByteArray line = receiveLine();
        if (socketFailed())
            break;
        if (line.startsWith(tag)) {
            m_resultString = ByteText::widen(line);
            break;
        }
        m_fullResult << ByteText::widen(line);
        const qint64 size = announcedLiteral(m_fullResult.constLast());
        if (size < 0)
            continue;
        // Checked before the literal is requested, so an announced number above the limit never
        // reaches receiveBytes().
        if (size > maxLiteralSize()) {
            // The rest of this reply cannot be read: the connection is of no further use.
            closeConnection();
            throw ProtocolError(QStringLiteral("The server announced %1 bytes of data at once, more than the %2 "
                                               "bytes accepted.")
                                    .arg(size == uncountable ? QStringLiteral("too many") : QString::number(size))
                                    .arg(maxLiteralSize()));
        }
        // Read by count and not by line, as the data may hold line breaks or text that looks like
        // the tagged line.
        const QByteArray literal = receiveBytes(size);
        if (socketFailed())
            break;
        m_fullResult << ByteText::widen(literal);
    }
}

QStringList TIMAPSend::joinedLiterals() const
{
    // Rebuilds whole answers from the entries of readResult(): the entries * LIST () "/" {3}, then
    // a b, then an empty rest become the one line * LIST () "/" a b. The marker in braces is cut
    // off before the literal is added.
    QStringList lines;
    lines.reserve(m_fullResult.size());
    const qsizetype count = m_fullResult.size();
    for (qsizetype i = 0; i < count;) {
        QString line = m_fullResult.at(i++);
        // The literal and the rest of the line after it continue the line;
        // that rest may announce a further literal.
        while (i < count && announcedLiteral(line) >= 0) {
            line.truncate(line.lastIndexOf(u'{'));
            line += m_fullResult.at(i++);
            // The reply ended right after the literal, so there is no rest of the line to add.
            if (i >= count)
                break;
            line += m_fullResult.at(i++);
        }
        lines << line;
    }
    return lines;
}

QString TIMAPSend::firstLiteral() const
{
    // The bound i + 1 makes sure that an entry follows the announcing line. When the connection
    // failed before the literal was stored, the result is a null text.
    for (qsizetype i = 0; i + 1 < m_fullResult.size(); ++i) {
        if (announcedLiteral(m_fullResult.at(i)) >= 0)
            return m_fullResult.at(i + 1);
    }
    return {};
}

QStringList TIMAPSend::firstLiteralLines() const
{
    return splitLines(firstLiteral());
}

// Escapes first and then adds the outer quotes, so a"b is sent as "a\"b". The line break check is
// made here so that the error names this value and not the command as a whole.
QByteArray TIMAPSend::quoted(const QString &value, const char *what) const
{
    requireSingleLine(value, what);
    return '"' + ByteText::narrow(escapeSpecialCharacters(value)) + '"';
}

// With uid() on, messId is a UID and the command reads "UID FETCH 42 (FLAGS)"; otherwise it is a
// sequence number, as in "FETCH 42 (FLAGS)". The caller's rest must begin with its own blank.
QByteArray TIMAPSend::messCommand(const char *verb, quint32 messId, const QByteArray &rest) const
{
    return (uid() ? QByteArray("UID ") : QByteArray()) + verb + ' ' + QByteArray::number(messId) + rest;
}

QString TIMAPSend::escapeSpecialCharacters(const QString &value)
{
    QString text;
    text.reserve(value.size() + 2);
    for (const QChar unit : value) {
        if (unit == u'"' || unit == u'\\')
            text += u'\\';
        text += unit;
    }
    return text;
}

// Drops a backslash only before a quote or another backslash; one before any other character, or
// at the end, stays in the text.
QString TIMAPSend::unescapeSpecialCharacters(const QString &value)
{
    QString text;
    text.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (value.at(i) == u'\\' && i + 1 < value.size() && (value.at(i + 1) == u'"' || value.at(i + 1) == u'\\'))
            ++i;
        text += value.at(i);
    }
    return text;
}

// Matches by prefix and returns the full entry, so a search for "AUTH=" can give "AUTH=PLAIN". The
// first match wins, and a null text means there is none.
QString TIMAPSend::findCap(const QString &value) const
{
    for (const QString &capability : m_imapCap) {
        if (capability.startsWith(value, Qt::CaseInsensitive))
            return capability;
    }
    return {};
}

bool TIMAPSend::capability()
{
    // Cleared before the command, so that a refused one leaves no entries of an earlier connection
    // behind for findCap().
    m_imapCap.clear();
    if (!commandOk("CAPABILITY"))
        return false;
    for (const QString &line : joinedLiterals()) {
        if (!line.startsWith(u"* CAPABILITY "))
            continue;
        QStringList words = line.mid(13).split(u' ', Qt::SkipEmptyParts);
        // When the last word is given twice in a row, it is kept once.
        if (words.size() >= 2 && words.at(words.size() - 1) == words.at(words.size() - 2))
            words.removeLast();
        m_imapCap << words;
    }
    return true;
}

bool TIMAPSend::startTls()
{
    // The command is sent only if the last capability list offers it, so capability() must have
    // run before. The handshake starts only after the server has accepted the command.
    if (findCap(QStringLiteral("STARTTLS")).isEmpty() || !commandOk("STARTTLS"))
        return false;
    return startTlsOnConnection() && !socketFailed();
}

bool TIMAPSend::login()
{
    // The state of an earlier session is dropped first, so it is gone even if a check below throws
    // or the connect fails.
    m_selectedFolder.clear();
    m_selectedCount = m_selectedRecent = 0;
    m_selectedUIDvalidity = 0;
    m_authDone = false;
    // Both values are checked before connecting, so a value with a line break fails without any
    // traffic.
    requireSingleLine(userName(), "The user name");
    requireSingleLine(password(), "The password");
    if (!connectToTarget(fullSsl()))
        return false;
    const QByteArray greeting = receiveLine();
    if (socketFailed())
        return false;
    if (greeting.startsWith("* PREAUTH"))
        m_authDone = true;
    else if (!greeting.startsWith("* OK"))
        return false;

    const bool capable = capability();
    // Only a list that did arrive and lacks IMAP4rev1 ends the login here. A refused CAPABILITY is
    // tolerated unless STARTTLS is needed below.
    if (capable && findCap(QStringLiteral("IMAP4rev1")).isEmpty())
        return false;
    // On a connection that is TLS already there is nothing to upgrade.
    if (autoTls() && !tlsActive()) {
        // These cases throw instead of falling through to authLogin(), which would send the
        // password over an unencrypted connection.
        if (!capable || findCap(QStringLiteral("STARTTLS")).isEmpty())
            throw ProtocolError(QStringLiteral("The server does not offer STARTTLS; the login was not sent."));
        if (!startTls()) {
            throw ProtocolError(QStringLiteral("The server refused STARTTLS or the TLS handshake failed; the login "
                                               "was not sent. Server response: %1")
                                    .arg(m_resultString));
        }
        capability(); // the list now describes the protected connection
    }
    return authLogin();
}

bool TIMAPSend::authLogin()
{
    // User name and password go through AnsiText, unlike folder names, which quoted() passes
    // through ByteText. Escaping comes before the encoding, so it works on characters and not on
    // encoded bytes.
    const QByteArray user = '"' + AnsiText::encode(escapeSpecialCharacters(userName())) + '"';
    const QByteArray secret = '"' + AnsiText::encode(escapeSpecialCharacters(password())) + '"';
    if (!commandOk("LOGIN " + user + ' ' + secret, "The login"))
        return false;
    m_authDone = true;
    return true;
}

bool TIMAPSend::logout()
{
    const bool ok = commandOk("LOGOUT");
    m_selectedFolder.clear();
    // The connection is closed whether or not the server accepted the LOGOUT.
    closeConnection();
    return ok;
}

bool TIMAPSend::noOp()
{
    return commandOk("NOOP");
}

bool TIMAPSend::listCommand(const char *verb, const QString &fromFolder, const QByteArray &pattern,
                            QStringList &folderList)
{
    // The inner brackets matter: verb + ' ' on its own would move the char pointer by 32 instead
    // of joining text. The list is parsed even after a refusal, so folderList then holds just what
    // that reply contained.
    const bool ok = commandOk(verb + (' ' + quoted(fromFolder, "The folder name")) + ' ' + pattern);
    parseFolderList(folderList);
    return ok;
}

void TIMAPSend::parseFolderList(QStringList &folderList) const
{
    folderList.clear();
    for (const QString &line : joinedLiterals()) {
        // Folders marked \Noselect cannot be opened and are left out of the list.
        if (line.isEmpty() || line.contains(u"\\NOSELECT", Qt::CaseInsensitive))
            continue;
        const QString name = listedFolder(line);
        if (!name.isNull())
            folderList << name;
    }
}

bool TIMAPSend::list(const QString &fromFolder, QStringList &folderList)
{
    return listCommand("LIST", fromFolder, "*", folderList);
}

bool TIMAPSend::listSearch(const QString &fromFolder, const QString &search, QStringList &folderList)
{
    return listCommand("LIST", fromFolder, quoted(search, "The search text"), folderList);
}

bool TIMAPSend::listSubscribed(const QString &fromFolder, QStringList &folderList)
{
    return listCommand("LSUB", fromFolder, "*", folderList);
}

bool TIMAPSend::listSearchSubscribed(const QString &fromFolder, const QString &search, QStringList &folderList)
{
    return listCommand("LSUB", fromFolder, quoted(search, "The search text"), folderList);
}

bool TIMAPSend::createFolder(const QString &folderName)
{
    return commandOk("CREATE " + quoted(folderName, "The folder name"));
}

bool TIMAPSend::deleteFolder(const QString &folderName)
{
    return commandOk("DELETE " + quoted(folderName, "The folder name"));
}

bool TIMAPSend::renameFolder(const QString &folderName, const QString &newFolderName)
{
    return commandOk("RENAME " + quoted(folderName, "The folder name") + ' ' +
                     quoted(newFolderName, "The folder name"));
}

bool TIMAPSend::subscribeFolder(const QString &folderName)
{
    return commandOk("SUBSCRIBE " + quoted(folderName, "The folder name"));
}

bool TIMAPSend::unsubscribeFolder(const QString &folderName)
{
    return commandOk("UNSUBSCRIBE " + quoted(folderName, "The folder name"));
}

bool TIMAPSend::select(const char *verb, const QString &folderName)
{
    const bool ok = commandOk(verb + (' ' + quoted(folderName, "The folder name")));
    m_selectedFolder = folderName;
    parseSelect();
    return ok;
}

void TIMAPSend::parseSelect()
{
    // Reset first, so a value that the reply does not mention reads 0 and not that of the folder
    // selected before.
    m_selectedCount = m_selectedRecent = 0;
    m_selectedUIDvalidity = 0;
    for (const QString &joined : joinedLiterals()) {
        const QString line = joined.toUpper();
        // The number stands between "* " and the keyword: "* 23 EXISTS" gives 23.
        if (line.contains(u" EXISTS"))
            m_selectedCount = toInt32(separateRight(separateLeft(line, u" EXISTS"), u"* "));
        if (line.contains(u" RECENT"))
            m_selectedRecent = toInt32(separateRight(separateLeft(line, u" RECENT"), u"* "));
        if (line.contains(u"UIDVALIDITY")) {
            bool ok = false;
            // Read as an unsigned number, since the value may exceed the signed 32-bit range: "*
            // OK [UIDVALIDITY 3857529045] UIDs valid" gives 3857529045. An unreadable value
            // becomes 0.
            const quint32 validity = separateLeft(separateRight(line, u"UIDVALIDITY "), u"]").trimmed().toUInt(&ok);
            m_selectedUIDvalidity = ok ? validity : 0;
        }
    }
}

bool TIMAPSend::selectFolder(const QString &folderName)
{
    return select("SELECT", folderName);
}

bool TIMAPSend::selectROFolder(const QString &folderName)
{
    return select("EXAMINE", folderName);
}

bool TIMAPSend::closeFolder()
{
    const bool ok = commandOk("CLOSE");
    m_selectedFolder.clear();
    return ok;
}

// Expects the name of one status item. For MESSAGES the answer * STATUS "INBOX" (MESSAGES 231)
// gives the text between the item and the bracket, 231. A refused command, no matching line or an
// unreadable number gives -1.
int TIMAPSend::statusFolder(const QString &folderName, const QString &value)
{
    const QString item = value.toUpper();
    if (!commandOk("STATUS " + quoted(folderName, "The folder name") + " (" + ByteText::narrow(item) + ')'))
        return -1;
    for (const QString &line : joinedLiterals()) {
        if (!line.startsWith(u"* ") || !line.contains(folderName) || !line.contains(item))
            continue;
        bool ok = false;
        const int number = separateLeft(separateRight(line, item), u")").trimmed().toInt(&ok);
        return ok ? number : -1;
    }
    return -1;
}

bool TIMAPSend::expungeFolder()
{
    return commandOk("EXPUNGE");
}

bool TIMAPSend::checkFolder()
{
    return commandOk("CHECK");
}

bool TIMAPSend::deleteMess(quint32 messId)
{
    return commandOk(messCommand("STORE", messId, " +FLAGS.SILENT (\\Deleted)"));
}

void TIMAPSend::parseMess(QStringList &target) const
{
    target = firstLiteralLines();
}

// Fetching RFC822 also makes the server set \Seen on the message, which RFC822.HEADER in
// fetchHeader() does not. The message text is taken from the first literal of the reply, so mess
// ends up empty when there is none.
bool TIMAPSend::fetchMess(quint32 messId, QStringList &mess)
{
    const bool ok = commandOk(messCommand("FETCH", messId, " (RFC822)"));
    parseMess(mess);
    return ok;
}

bool TIMAPSend::fetchHeader(quint32 messId, QStringList &headers)
{
    const bool ok = commandOk(messCommand("FETCH", messId, " (RFC822.HEADER)"));
    parseMess(headers);
    return ok;
}

int TIMAPSend::messageSize(quint32 messId)
{
    if (!commandOk(messCommand("FETCH", messId, " (RFC822.SIZE)")))
        return -1;
    for (const QString &line : joinedLiterals()) {
        if (!line.startsWith(u"* ") || !line.contains(u"RFC822.SIZE", Qt::CaseInsensitive))
            continue;
        const QString upper = line.toUpper();
        bool ok = false;
        // The cuts at the bracket and at the blank allow for either order of items: "(UID 9
        // RFC822.SIZE 4482)" and "(RFC822.SIZE 4482 UID 9)" both give 4482. A size beyond the int
        // range gives -1.
        const int size =
            separateLeft(separateLeft(separateRight(upper, u"RFC822.SIZE "), u")"), u" ").trimmed().toInt(&ok);
        return ok ? size : -1;
    }
    return -1;
}

bool TIMAPSend::copyMess(quint32 messId, const QString &toFolder)
{
    return commandOk(messCommand("COPY", messId, ' ' + quoted(toFolder, "The folder name")));
}

bool TIMAPSend::searchMess(const QString &criteria, QStringList &foundMess)
{
    requireSingleLine(criteria, "The search criteria");
    const bool ok = commandOk((uid() ? QByteArray("UID ") : QByteArray()) + "SEARCH " + ByteText::narrow(criteria));
    foundMess.clear();
    for (const QString &line : joinedLiterals()) {
        // The numbers of several SEARCH lines are gathered in one list. They are UIDs when uid()
        // is on, otherwise sequence numbers.
        if (line.startsWith(u"* SEARCH", Qt::CaseInsensitive))
            foundMess << line.mid(8).split(u' ', Qt::SkipEmptyParts);
    }
    return ok;
}

// Replaces the whole flag set of the message, while addFlagsMess() and delFlagsMess() change only
// the flags named. The flags are passed without brackets, separated by blanks.
bool TIMAPSend::setFlagsMess(quint32 messId, const QString &flags)
{
    requireSingleLine(flags, "The flags");
    return commandOk(messCommand("STORE", messId, " FLAGS.SILENT (" + ByteText::narrow(flags) + ')'));
}

bool TIMAPSend::addFlagsMess(quint32 messId, const QString &flags)
{
    requireSingleLine(flags, "The flags");
    return commandOk(messCommand("STORE", messId, " +FLAGS.SILENT (" + ByteText::narrow(flags) + ')'));
}

bool TIMAPSend::delFlagsMess(quint32 messId, const QString &flags)
{
    requireSingleLine(flags, "The flags");
    return commandOk(messCommand("STORE", messId, " -FLAGS.SILENT (" + ByteText::narrow(flags) + ')'));
}

bool TIMAPSend::getFlagsMess(quint32 messId, QString &flags)
{
    flags.clear();
    const bool ok = commandOk(messCommand("FETCH", messId, " (FLAGS)"));
    const QStringList lines = joinedLiterals();
    // Searched from the end, so the latest answer counts if the reply holds several. The flags are
    // returned in upper case: "* 12 FETCH (FLAGS (\Seen \Answered))" gives "\SEEN \ANSWERED".
    for (auto line = lines.crbegin(); line != lines.crend(); ++line) {
        const QString upper = line->toUpper();
        if (line->startsWith(u"* ") && upper.contains(u"FLAGS")) {
            flags = separateLeft(separateRight(separateRight(upper, u"FLAGS"), u"("), u")").trimmed();
            break;
        }
    }
    return ok;
}

// Here messId is a sequence number even when uid() is on, because the command is built without
// messCommand(). The answer "* 7 FETCH (UID 4321)" gives 4321; uid stays 0 when no such line is
// found.
bool TIMAPSend::getUID(quint32 messId, quint32 &uid)
{
    uid = 0;
    const bool ok = commandOk("FETCH " + QByteArray::number(messId) + " UID");
    const QStringList lines = joinedLiterals();
    for (auto line = lines.crbegin(); line != lines.crend(); ++line) {
        const QString upper = line->toUpper();
        if (upper.contains(u"FETCH (UID")) {
            uid = separateLeft(separateRight(upper, u"(UID "), u")").trimmed().toUInt();
            break;
        }
    }
    return ok;
}
