#pragma once

#include <QString>
#include <QStringView>

#include <array>

// One incoming-server entry of a mail auto-configuration document. Each value
// keeps at most its capacity minus one characters.
class IspdbServer
{
public:
    static constexpr qsizetype hostnameCapacity = 100;
    static constexpr qsizetype portCapacity = 10;
    static constexpr qsizetype socketTypeCapacity = 20;
    static constexpr qsizetype usernameCapacity = 200;
    static constexpr qsizetype authenticationCapacity = 80;
    static constexpr qsizetype typeCapacity = 20;

    QString getHostname() const { return hostname; }
    QString getUsername() const { return username; }
    QString getSocketType() const { return socketType; }
    QString getAuthentication() const { return authentication; }
    QString getType() const { return type; }
    // Leading white space, an optional sign, then the digits; 0 without digits.
    int getPort() const;

    bool isImap() const { return type == QLatin1String("imap"); }
    bool isPop3() const { return type == QLatin1String("pop3"); }
    bool isSsl() const { return socketType == QLatin1String("SSL"); }
    bool isStartTls() const { return socketType == QLatin1String("STARTTLS"); }
    bool isOAuth2() const { return authentication == QLatin1String("OAuth2"); }

private:
    friend class IspdbResult;

    QString hostname;
    QString port;
    QString socketType;
    QString username;
    QString authentication;
    QString type;
};

// The incoming servers of a clientConfig document: up to ten entries, those
// with TLS (SSL or STARTTLS) first, otherwise in document order.
class IspdbResult
{
public:
    static constexpr int maxServers = 10;

    // Empties the record and fills it from the document (a null text gives no
    // entries). A user name "%EMAILADDRESS%" or "%EMAILLOCALPART%" becomes the
    // address or its local part; any other user name becomes empty. A document
    // that is not well-formed XML keeps the entries read before the fault.
    void parse(const QString &document, const QString &emailAddress);

    const IspdbServer *getServer(int index) const;
    int getCount() const { return count; }

private:
    std::array<IspdbServer, maxServers> servers;
    int count = 0;
};
