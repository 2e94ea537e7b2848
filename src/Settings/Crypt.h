#pragma once

#include "Platform/BlowfishCipher.h"

#include <QByteArray>
#include <QString>

// The cipher of the secret values in the settings store.
//
// A stored value is "BF01" followed by upper-case hex of the Blowfish ciphertext
// (BlowfishCipher's chaining). Values of the older form ("BF00" or no prefix)
// are only read. The chaining value runs on from value to value within a load
// or save pass, so values read back only in the order they were written; the
// owner resets it at the end of every pass. Not safe for concurrent use.
class Crypt
{
public:
    // Keyed with the build's key and scramble constants.
    Crypt();
    // Tests key it themselves.
    Crypt(QByteArrayView key, quint8 scrambleStart, quint8 scrambleStep);
    virtual ~Crypt();
    Crypt(const Crypt &) = delete;
    Crypt &operator=(const Crypt &) = delete;

    QByteArray encrypt(QByteArrayView plain);
    // Never fails: malformed text comes back as its payload unchanged.
    QByteArray decrypt(QByteArrayView text);
    void reset();

    // The same for text values: the plain bytes are the value's UTF-8; decrypted
    // bytes that are not valid UTF-8 are taken as windows-1252 (values from
    // Windows).
    QString encryptText(const QString &plain);
    QString decryptText(const QString &stored);

private:
    BlowfishCipher cipher;
    quint8 scrambleStart;
    quint8 scrambleStep;
};
