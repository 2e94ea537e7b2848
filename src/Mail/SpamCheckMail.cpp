#include "Mail/SpamCheckMail.h"

#include "Platform/LockedField.h"
#include "Platform/Network/PrivateNetworks.h"

#include <arpa/inet.h>

const QString SpamCheckMail::spamMarker = QStringLiteral("*** SPAM ***");

SpamCheckMail::SpamCheckMail(BasePropertyServer *server) : ProcessableMail(server) {}

SpamCheckMail::SpamCheckLog &SpamCheckMail::getSpamCheckLog() { return text().spamCheckLog; }

bool SpamCheckMail::isSpam() const { return readLocked(*this, m_spam); }
void SpamCheckMail::setSpam(bool spam) { writeLocked(*this, m_spam, spam); }

QString SpamCheckMail::getDisplaySubject(bool markSpam) const
{
    const QString subject = getSubject();
    if (markSpam && isSpam())
        return spamMarker + QLatin1Char(' ') + subject;
    return subject;
}

namespace {

// The relay named by one "Received: from" line: the text in the first square
// brackets, else in the last parentheses; "" when there is none.
QByteArray relayCandidate(const QByteArray &line)
{
    qsizetype open = line.indexOf('[');
    qsizetype close = line.indexOf(']');
    if (open < 0 || close < 0) {
        open = line.lastIndexOf('(');
        close = line.lastIndexOf(')');
        if (open < 0 || close < 0)
            return {};
    }
    if (close <= open)
        return {};
    return line.mid(open + 1, close - open - 1);
}

} // namespace

void SpamCheckMail::getRelayAddresses(QStringList &list)
{
    const ByteLines &header = getHeader();
    const int count = header.count();
    for (int i = 0; i < count; ++i) {
        const QByteArray line = header.get(i);
        if (!line.startsWith("Received: from"))
            continue;
        const QByteArray bytes = relayCandidate(line);
        // Only an address in dotted digits is kept, so Latin-1 reads it as it stands.
        const QString candidate = QString::fromLatin1(bytes);
        if (candidate.isEmpty() || list.contains(candidate, Qt::CaseInsensitive))
            continue;
        const in_addr_t address = inet_addr(bytes.constData());
        if (address == INADDR_NONE || PrivateNetworks::contains(address))
            continue;
        list.append(candidate);
    }
}
