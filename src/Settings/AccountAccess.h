#pragma once

#include <QString>

#include <memory>
#include <optional>

class BasePropertyServer;

// What the account sections need of the protocol accounts: an account of a
// stored type, and the settings that live in the protocol layer (login, port,
// security, the POP3 and IMAP options).
class AccountAccess
{
public:
    // The stored "Type" of an account section.
    enum class Type : qint32 { Pop3 = 0, Imap = 1 };

    struct Login
    {
        QString host;
        QString userName;
        QString password; // the stored one; "" for a password given for this run only
    };

    // In the order the security setter takes them.
    struct Security
    {
        bool implicitTls = false;          // "SSL"
        bool startTls = false;             // "TLS"
        bool tls12 = false;                // "TLSV12"
        bool tls13 = false;                // "TLSV13"
        bool acceptAnyCertificate = false; // "AlwaysAcceptSSL"
    };

    struct ImapOptions
    {
        QString folder;
        bool hideSeen = false;
        qint32 hideAgeDays = 0;
    };

    virtual ~AccountAccess() = default;

    // A new account without event handlers; an id below 1 gets a new one.
    virtual std::unique_ptr<BasePropertyServer> create(Type type, qint32 uniqueId) const = 0;
    // Nothing for an account of another kind.
    virtual std::optional<Type> typeOf(const BasePropertyServer &server) const = 0;

    virtual bool isApop(const BasePropertyServer &server) const = 0;
    virtual void setApop(BasePropertyServer &server, bool apop) const = 0;
    virtual ImapOptions imapOptions(const BasePropertyServer &server) const = 0;
    virtual void setImapOptions(BasePropertyServer &server, const ImapOptions &options) const = 0;
    virtual Login login(const BasePropertyServer &server) const = 0;
    virtual void setLogin(BasePropertyServer &server, const Login &login) const = 0;
    virtual qint32 port(const BasePropertyServer &server) const = 0;
    virtual void setPort(BasePropertyServer &server, qint32 port) const = 0;
    virtual Security security(const BasePropertyServer &server) const = 0;
    virtual void setSecurity(BasePropertyServer &server, const Security &security) const = 0;
};
