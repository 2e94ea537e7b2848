/*
 * Reads and changes the settings of an account that is passed as a BasePropertyServer. Each
 * accessor finds the real class with dynamic_cast: the APOP calls need a Pop3Server, the folder
 * and hiding options an ImapServer, and login, port and security a BaseServer. An account of
 * another class is no error: the getters then return empty values and the setters do nothing. The
 * methods keep nothing between calls, so they need no order.
 */
#include "Settings/ProtocolAccountAccess.h"

#include "Accounts/ImapServer.h"
#include "Accounts/Pop3Server.h"

std::unique_ptr<BasePropertyServer> ProtocolAccountAccess::create(Type type, qint32 uniqueId) const
{
    // No event handlers yet: the application core installs them on every account.
    switch (type) {
    case Type::Pop3: return std::make_unique<Pop3Server>(uniqueId, ServerEventHandler(), MailEventHandler());
    case Type::Imap: return std::make_unique<ImapServer>(uniqueId, ServerEventHandler(), MailEventHandler());
    }
    // Reached when type is neither of the two cases, so a caller has to be ready for null.
    return nullptr;
}

std::optional<AccountAccess::Type> ProtocolAccountAccess::typeOf(const BasePropertyServer &server) const
{
    if (dynamic_cast<const Pop3Server *>(&server))
        return Type::Pop3;
    if (dynamic_cast<const ImapServer *>(&server))
        return Type::Imap;
    return std::nullopt;
}

bool ProtocolAccountAccess::isApop(const BasePropertyServer &server) const
{
    const auto *pop3 = dynamic_cast<const Pop3Server *>(&server);
    // The null test comes first, so an account that is not POP3 answers false.
    return pop3 && pop3->isApop();
}

void ProtocolAccountAccess::setApop(BasePropertyServer &server, bool apop) const
{
    if (auto *pop3 = dynamic_cast<Pop3Server *>(&server))
        pop3->setApop(apop);
}

AccountAccess::ImapOptions ProtocolAccountAccess::imapOptions(const BasePropertyServer &server) const
{
    const auto *imap = dynamic_cast<const ImapServer *>(&server);
    // Default options look the same as those of an IMAP account that holds these values; typeOf()
    // tells the two apart.
    if (!imap)
        return {};
    return {imap->getFolder(), imap->getHideSeen(), imap->getHideAgeDays()};
}

void ProtocolAccountAccess::setImapOptions(BasePropertyServer &server, const ImapOptions &options) const
{
    if (auto *imap = dynamic_cast<ImapServer *>(&server)) {
        imap->setFolder(options.folder);
        imap->setHideSeen(options.hideSeen);
        imap->setHideAgeDays(options.hideAgeDays);
    }
}

AccountAccess::Login ProtocolAccountAccess::login(const BasePropertyServer &server) const
{
    const auto *account = dynamic_cast<const BaseServer *>(&server);
    if (!account)
        return {};
    return {account->getHost(), account->getUserName(), account->getPassword()};
}

void ProtocolAccountAccess::setLogin(BasePropertyServer &server, const Login &login) const
{
    if (auto *account = dynamic_cast<BaseServer *>(&server))
        account->setLogin(login.host, login.userName, login.password);
}

qint32 ProtocolAccountAccess::port(const BasePropertyServer &server) const
{
    const auto *account = dynamic_cast<const BaseServer *>(&server);
    // 0 means that the account is no BaseServer.
    return account ? account->getPort() : 0;
}

void ProtocolAccountAccess::setPort(BasePropertyServer &server, qint32 port) const
{
    if (auto *account = dynamic_cast<BaseServer *>(&server))
        account->setPort(port);
}

AccountAccess::Security ProtocolAccountAccess::security(const BasePropertyServer &server) const
{
    const auto *account = dynamic_cast<const BaseServer *>(&server);
    if (!account)
        return {};
    // The values are matched to the fields of Security by position, not by name, so the order here
    // has to follow their declaration.
    return {account->isImplicitTls(), account->isStartTls(), account->isTls12(), account->isTls13(),
            account->acceptsAnyCertificate()};
}

void ProtocolAccountAccess::setSecurity(BasePropertyServer &server, const Security &security) const
{
    if (auto *account = dynamic_cast<BaseServer *>(&server))
        account->setSecurity(security.implicitTls, security.startTls, security.tls12, security.tls13,
                             security.acceptAnyCertificate);
}
