#pragma once

#include <QString>

// The TLS protocol versions a connection may use. The numbers are those the
// account settings and logs use.
enum class SslType : int {
    All = 0,     // negotiated: the newest version both sides support
    TLSv1_2 = 5, // exactly TLS 1.2
    TLSv1_3 = 6, // exactly TLS 1.3
};

struct TlsSettings
{
    SslType sslType = SslType::All;
    // Sent as server name indication and checked against the peer certificate
    // (DNS name or IP address). Empty: the host given to BlockSocket::connect().
    // An IP address is checked but never sent as SNI.
    QString sniHost;
    // False accepts any certificate (the user's explicit choice); the verification
    // result is still recorded.
    bool verifyCert = true;
    // PEM bundle of certificates trusted besides the system's trust store; empty:
    // the system's trust store alone.
    QString caFile;

    // "cacert.pem" in the executable's folder when that file exists, else empty.
    static QString defaultCaFile();
};
