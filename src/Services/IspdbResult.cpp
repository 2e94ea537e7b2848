/*
 * Reads an auto-configuration document in one forward pass and keeps its incoming servers as text
 * fields. parse() gathers one entry in a local record and stores it only at the entry's end tag,
 * so an entry cut off by a fault is dropped. The encrypted entries are moved to the front once
 * reading has ended, and getPort() converts the port text when asked.
 */
#include "Services/IspdbResult.h"

#include <QXmlStreamReader>

#include <algorithm>

namespace {

// White space as the documents use it: characters of code 1 to 32 at both ends.
QString trimmed(QStringView text, qsizetype capacity)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && text.at(start).unicode() >= 1 && text.at(start).unicode() <= 32)
        ++start;
    while (end > start && text.at(end - 1).unicode() >= 1 && text.at(end - 1).unicode() <= 32)
        --end;
    // The cut comes after trimming, so leading white space uses up no room; a capacity of 10 keeps
    // 9 characters.
    return text.mid(start, end - start).left(capacity - 1).toString();
}

QString substitutedUsername(const QString &username, const QString &emailAddress)
{
    if (username == QLatin1String("%EMAILADDRESS%"))
        return emailAddress.left(IspdbServer::usernameCapacity - 1);
    if (username == QLatin1String("%EMAILLOCALPART%")) {
        const qsizetype at = emailAddress.indexOf(QLatin1Char('@'));
        return at < 0 ? username : emailAddress.left(at).left(IspdbServer::usernameCapacity - 1);
    }
    // A fixed name is another user's: the user types their own.
    return QString();
}

} // namespace

int IspdbServer::getPort() const
{
    qsizetype i = 0;
    while (i < port.size() && port.at(i).unicode() >= 1 && port.at(i).unicode() <= 32)
        ++i;
    bool negative = false;
    // One sign at most is taken: "-25" gives -25, while "+-5" stops at the second sign and gives
    // 0.
    if (i < port.size() && (port.at(i) == u'+' || port.at(i) == u'-'))
        negative = port.at(i++) == u'-';
    qint64 value = 0;
    while (i < port.size() && port.at(i) >= u'0' && port.at(i) <= u'9')
        value = value * 10 + (port.at(i++).unicode() - u'0'); // at most nine digits fit the field
    // Nine digits make at most 999999999, which fits an int. Text after the digits is ignored, and
    // no port range is applied.
    return static_cast<int>(negative ? -value : value);
}

const IspdbServer *IspdbResult::getServer(int index) const
{
    // The pointer leads into this record, so the next parse() changes what it shows.
    return index >= 0 && index < count ? &servers[static_cast<std::size_t>(index)] : nullptr;
}

void IspdbResult::parse(const QString &document, const QString &emailAddress)
{
    servers.fill(IspdbServer());
    count = 0;
    if (document.isNull())
        return;

    QXmlStreamReader reader(document);
    IspdbServer entry;
    bool inEntry = false;
    bool hasUsername = false;
    bool hasAuthentication = false;
    // A syntax error also makes atEnd() true, which ends the loop with the finished entries kept.
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::StartElement) {
            const QStringView name = reader.name();
            if (!inEntry) {
                if (name == QLatin1String("incomingServer")) {
                    inEntry = true;
                    hasUsername = hasAuthentication = false;
                    entry = IspdbServer();
                    entry.type = trimmed(reader.attributes().value(QLatin1String("type")), IspdbServer::typeCapacity);
                }
                // The element is entered, not skipped, so servers inside wrapper elements are
                // found, while a host name outside an incoming server is ignored.
                continue;
            }
            QString *field = nullptr;
            qsizetype capacity = 0;
            // For host name, port and socket type the first value that is not empty wins. For user
            // name and authentication the first element wins even when empty, hence the two flags.
            if (name == QLatin1String("hostname") && entry.hostname.isEmpty()) {
                field = &entry.hostname;
                capacity = IspdbServer::hostnameCapacity;
            } else if (name == QLatin1String("port") && entry.port.isEmpty()) {
                field = &entry.port;
                capacity = IspdbServer::portCapacity;
            } else if (name == QLatin1String("socketType") && entry.socketType.isEmpty()) {
                field = &entry.socketType;
                capacity = IspdbServer::socketTypeCapacity;
            } else if (name == QLatin1String("username") && !hasUsername) {
                field = &entry.username;
                capacity = IspdbServer::usernameCapacity;
                hasUsername = true;
            } else if (name == QLatin1String("authentication") && !hasAuthentication) {
                field = &entry.authentication;
                capacity = IspdbServer::authenticationCapacity;
                hasAuthentication = true;
            }
            if (field) {
                // This reads past the field's end tag and joins the text of child elements instead
                // of failing on them.
                const QString text = reader.readElementText(QXmlStreamReader::IncludeChildElements);
                *field = trimmed(text, capacity);
            } else {
                // The whole subtree is passed over, so a "port" inside an unknown element is not
                // taken for the server's, and a nested "incomingServer" cannot end the entry
                // early.
                reader.skipCurrentElement();
            }
        } else if (token == QXmlStreamReader::EndElement && inEntry
                   && reader.name() == QLatin1String("incomingServer")) {
            inEntry = false;
            if (hasUsername)
                entry.username = substitutedUsername(entry.username, emailAddress);
            if (count < maxServers) // later entries are passed over
                servers[static_cast<std::size_t>(count++)] = entry;
        }
    }
    // Encrypted connections are offered first; the document's order otherwise.
    std::stable_partition(servers.begin(), servers.begin() + count,
                          [](const IspdbServer &server) { return server.isSsl() || server.isStartTls(); });
}
