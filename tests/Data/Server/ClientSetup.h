#pragma once

#include "Data/Server/SynaClient.h"
#include "support/TestPeers.h"

#include <QString>

#include <ostream>

// Readable texts in the failure messages.
inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

// Points a protocol client at a loopback server: short time-outs, the test CA
// trusted when the Dovecot peer's CA file is asked for.
inline void pointAt(TSynaClient &client, const QString &host, quint16 port, const QString &user = QStringLiteral("user"),
                    const QString &password = QStringLiteral("secret"))
{
    client.setTargetHost(host);
    client.setTargetPort(QString::number(port));
    client.setUserName(user);
    client.setPassword(password);
    client.setTimeout(5000);
    client.sock().setConnectionTimeout(5000);
}

inline TlsSettings dovecotTls(SslType type = SslType::All)
{
    TlsSettings settings;
    settings.sslType = type;
    settings.caFile = TestPeers::value("CA_FILE");
    return settings;
}

inline TlsSettings trustingAnyCertificate()
{
    TlsSettings settings;
    settings.verifyCert = false;
    return settings;
}

// Counts the connects of a login.
struct ConnectCounter
{
    explicit ConnectCounter(TSynaClient &client)
    {
        client.setOnBeforeConnect([this] { ++connects; });
    }
    int connects = 0;
};
