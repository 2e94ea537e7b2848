/*
 * Lets the settings code load and save accounts without a real mail protocol behind them. A scope
 * object installs the fake access, and the account sections then create accounts through it and
 * get or set their protocol settings. Getters and setters go through two shared helpers that lock
 * the account, so a test may use an account from several threads. Setters also log their name,
 * which lets a test check the order of loading.
 */
#pragma once

#include "Accounts/BasePropertyServer.h"
#include "Settings/AccountAccess.h"
#include "Settings/SettingsServer.h"

#include <mutex>

// Accounts with the protocol settings in plain fields, and the access the
// account sections reach them through.
class FakeAccount : public BasePropertyServer
{
public:
    FakeAccount(AccountAccess::Type type, qint32 uniqueId) : BasePropertyServer(uniqueId), type(type) {}

    const AccountAccess::Type type;
    // Mutable because reading locks it too, and readers have a const account. Code that uses the
    // fields directly must take it when another thread may be at work.
    mutable std::mutex fieldsLock;
    bool apop = false;
    AccountAccess::ImapOptions imap;
    AccountAccess::Login login;
    qint32 port = 0;
    AccountAccess::Security security;
    // The order in which the loader set the protocol settings.
    QStringList calls;
};

class FakeAccountAccess : public AccountAccess
{
public:
    std::unique_ptr<BasePropertyServer> create(Type type, qint32 uniqueId) const override
    {
        return std::make_unique<FakeAccount>(type, uniqueId);
    }
    // An account of another class gives no type here, whereas the getters and setters below throw
    // std::bad_cast for one.
    std::optional<Type> typeOf(const BasePropertyServer &server) const override
    {
        const auto *account = dynamic_cast<const FakeAccount *>(&server);
        return account ? std::optional<Type>(account->type) : std::nullopt;
    }
    bool isApop(const BasePropertyServer &server) const override { return read(server, &FakeAccount::apop); }
    void setApop(BasePropertyServer &server, bool apop) const override
    {
        write(server, &FakeAccount::apop, apop, "apop");
    }
    ImapOptions imapOptions(const BasePropertyServer &server) const override
    {
        return read(server, &FakeAccount::imap);
    }
    void setImapOptions(BasePropertyServer &server, const ImapOptions &options) const override
    {
        write(server, &FakeAccount::imap, options, "imap");
    }
    Login login(const BasePropertyServer &server) const override { return read(server, &FakeAccount::login); }
    void setLogin(BasePropertyServer &server, const Login &login) const override
    {
        write(server, &FakeAccount::login, login, "login");
    }
    qint32 port(const BasePropertyServer &server) const override { return read(server, &FakeAccount::port); }
    void setPort(BasePropertyServer &server, qint32 port) const override
    {
        write(server, &FakeAccount::port, port, "port");
    }
    Security security(const BasePropertyServer &server) const override { return read(server, &FakeAccount::security); }
    void setSecurity(BasePropertyServer &server, const Security &security) const override
    {
        write(server, &FakeAccount::security, security, "security");
    }

private:
    // The member pointer selects the field, and the value is copied while the lock is held, so the
    // caller keeps no reference into the account. Each call locks on its own: a login and a port
    // read one after the other may come from different moments.
    template <typename T>
    static T read(const BasePropertyServer &server, T FakeAccount::*field)
    {
        const auto &account = dynamic_cast<const FakeAccount &>(server);
        std::lock_guard guard(account.fieldsLock);
        return account.*field;
    }
    // Value and log entry change under one lock, so the log has the order of the writes even with
    // several threads. Setting the port and then the login leaves "port", "login".
    template <typename T>
    static void write(BasePropertyServer &server, T FakeAccount::*field, const T &value, const char *call)
    {
        auto &account = dynamic_cast<FakeAccount &>(server);
        std::lock_guard guard(account.fieldsLock);
        account.*field = value;
        account.calls.append(QString::fromLatin1(call));
    }
};

// Installs the fake access for one test.
class FakeAccessScope
{
public:
    // Hands over the address of a member, so this object must stay alive as long as settings code
    // may use the access.
    FakeAccessScope() { SettingsServer::setAccountAccess(&access); }
    // Puts back the protocol access, not whatever was installed before, so scopes cannot be
    // nested: the end of an inner one would also end the outer one's effect.
    ~FakeAccessScope() { SettingsServer::setAccountAccess(SettingsServer::protocolAccountAccess()); }
    FakeAccountAccess access;
};
