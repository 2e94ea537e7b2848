#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Certificates made on the fly for TLS tests (EC P-256, SHA-256 signatures).
namespace TestCertificates {

struct Identity
{
    QByteArray certificatePem;
    QByteArray privateKeyPem;
};

struct Request
{
    QString commonName = QStringLiteral("localhost");
    QStringList dnsNames;    // subjectAltName DNS entries
    QStringList ipAddresses; // subjectAltName IP entries
    int notBeforeDays = -1;  // validity, in days from now
    int notAfterDays = 30;
    bool isCa = false;
    const Identity *issuer = nullptr; // none: self-signed
};

Identity make(const Request &request);

// A CA, and a server certificate for localhost and 127.0.0.1 that it issued.
Identity authority();
// One CA for the whole test binary: key generation is the slow part.
const Identity &sharedAuthority();
Identity serverFor(const Identity &authority, const QStringList &dnsNames = {QStringLiteral("localhost")},
                   const QStringList &ipAddresses = {QStringLiteral("127.0.0.1")});

} // namespace TestCertificates
