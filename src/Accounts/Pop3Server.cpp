#include "Accounts/Pop3Server.h"

#include "Mail/Mail.h"
#include "Accounts/HeaderCap.h"
#include "Accounts/MessageCap.h"
#include "Platform/Synchelper.h"
#include "Platform/DateTime.h"

namespace {

// A unique id as POP3 defines it: 1 to 70 characters from 0x21 to 0x7E.
bool isUniqueId(QStringView uid)
{
    if (uid.isEmpty() || uid.size() > 70)
        return false;
    for (const QChar unit : uid) {
        if (unit.unicode() < 0x21 || unit.unicode() > 0x7E)
            return false;
    }
    return true;
}

} // namespace

Pop3Server::Pop3Server(qint32 uniqueId, ServerEventHandler serverHandler, MailEventHandler mailHandler)
    : ClientAccount(uniqueId, std::move(serverHandler), std::move(mailHandler))
{}

Pop3Server::~Pop3Server() { stopWorker(); }

bool Pop3Server::isApop() const
{
    ReadLock guard(*this);
    return m_client->authType() == TPOP3AuthType::POP3AuthAPOP;
}

void Pop3Server::setApop(bool apopOnly)
{
    WriteLock guard(*this);
    m_client->setAuthType(apopOnly ? TPOP3AuthType::POP3AuthAPOP : TPOP3AuthType::POP3AuthLogin);
}

bool Pop3Server::connect()
{
    applyMailProxy(checkOptions());
    m_loggedIn = false;
    m_loggedIn = m_client->login();
    refreshTlsInfo();
    return isConnected();
}

void Pop3Server::disconnect()
{
    closeSession();
    m_loggedIn = false;
}

bool Pop3Server::deleteMail(Mail *mail) { return m_client->dele(mail->getNumber()); }

bool Pop3Server::expunge() { return true; }

QString Pop3Server::getErrorText(const std::exception &exception)
{
    const QString response = m_client->resultString();
    refreshTlsInfo();
    return formatErrorText(exception, &m_client->sock(), response.startsWith(u"+OK") ? QString() : response);
}

bool Pop3Server::isLoggedIn() const { return m_loggedIn; }

int Pop3Server::getServerMailCount() { return m_client->stat() ? m_client->statCount() : -1; }

qint64 Pop3Server::getMailSize(int number) { return m_client->list(number) ? m_client->listSize() : -1; }

bool Pop3Server::fetchMailState(Mail *mail)
{
    mail->setRead(false);
    mail->setReceivedDate(DateTime::now());
    return true;
}

bool Pop3Server::getReadFlags(QStringList &list)
{
    list.clear();
    const MailList &mails = getMailList();
    for (int i = 0; i < mails.count(); ++i) {
        if (const Mail *mail = mails.get(unsigned(i)))
            list << mail->getUid() + (mail->isRead() ? QStringLiteral(" 1") : QStringLiteral(" 0"));
    }
    return true;
}

qint64 Pop3Server::getServerMailboxSize() { return m_client->stat() ? m_client->statSize() : -1; }

bool Pop3Server::fetchText(Mail *mail, bool whole)
{
    ByteLines &source = mail->getSource();
    source.clear();
    // A message's text, dot-stuffed and with line ends that the listed size may
    // not count, stays within twice that size.
    // Every line takes at least its line end, so the bytes bound the lines
    // too; what is kept of them is bounded by the caps (HeaderCap, MessageCap).
    if (const qint64 size = mail->getSize(); size > 0) {
        const qint64 bytes = 2 * size + 64 * 1024;
        m_client->limitNextReply({std::max(TSynaClient::defaultReplyLimits.lines, bytes / 2), bytes});
    }
    const bool ok =
        whole ? m_client->retr(mail->getNumber()) : m_client->top(mail->getNumber(), checkOptions().messageLines);
    if (ok)
        source.assign(m_client->fullResultBytes());
    if (m_client->headerCut())
        getQueryLog().add(
            QStringLiteral("$ header of mail %1 cut at %2 bytes").arg(mail->getNumber()).arg(HeaderCap::keptBytes));
    if (m_client->messageCut())
        getQueryLog().add(
            QStringLiteral("$ mail %1 cut at %2 bytes").arg(mail->getNumber()).arg(MessageCap::keptBytes));
    return ok;
}

bool Pop3Server::retrieveMail(Mail *mail) { return fetchText(mail, true); }

bool Pop3Server::fetchMailTop(Mail *mail) { return fetchText(mail, false); }

bool Pop3Server::openInbox() { return true; }

bool Pop3Server::storeReadFlag(Mail *, bool) { return false; }

bool Pop3Server::getUidList(QStringList &list)
{
    list.clear();
    // A line per message of the last STAT, and some the mailbox may have gained.
    const qint64 lines = qint64(qMax(0, m_client->statCount())) + 1000;
    m_client->limitNextReply({lines, lines * 100});
    if (!m_client->uidl(0))
        return false;
    list.reserve(m_client->fullResult().size());
    for (const QString &line : m_client->fullResult()) {
        // A malformed unique id keeps its line's place without a mail.
        const qsizetype blank = line.indexOf(u' ');
        list << (blank >= 0 && isUniqueId(QStringView(line).sliced(blank + 1)) ? line
                                                                               : line.left(qMax<qsizetype>(blank, 0)));
    }
    return true;
}

QString Pop3Server::escapeString(const QString &text) const { return text; }
