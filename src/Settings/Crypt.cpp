/*
 * Turns secret values into their stored text and back. encrypt() writes one format, while
 * decrypt() chooses by prefix between that and an older XOR scramble. Both directions share one
 * cipher object whose chaining state carries over between calls, so the order of calls matters and
 * reset() has to separate the passes.
 */
#include "Settings/Crypt.h"

#include "Platform/AnsiText.h"

#include <optional>

// The key and the scramble constants come from the build (CMake cache variables).
#ifndef VELMORANT_CIPHER_KEY
#error "VELMORANT_CIPHER_KEY must be defined by the build"
#endif

namespace {

// The stored format was made with a 160-bit key.
constexpr qsizetype keyBytes = 20;

// A longer key is cut to its first 20 bytes; a shorter one is used as it is.
QByteArrayView buildKey()
{
    const QByteArrayView key(VELMORANT_CIPHER_KEY);
    return key.first(std::min(key.size(), keyBytes));
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// Digit pairs to bytes; nothing when a character is not a hex digit.
std::optional<QByteArray> decodeHex(QByteArrayView digits)
{
    // Halving would drop an odd last digit, so decrypt() turns odd lengths away beforehand.
    QByteArray bytes(digits.size() / 2, Qt::Uninitialized);
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const int high = hexValue(digits[2 * i]);
        const int low = hexValue(digits[2 * i + 1]);
        if (high < 0 || low < 0)
            return std::nullopt;
        bytes[i] = static_cast<char>(high << 4 | low);
    }
    return bytes;
}

} // namespace

Crypt::Crypt() : Crypt(buildKey(), VELMORANT_SCRAMBLE_START, VELMORANT_SCRAMBLE_STEP) {}

Crypt::Crypt(QByteArrayView key, quint8 scrambleStart, quint8 scrambleStep)
    : cipher(key), scrambleStart(scrambleStart), scrambleStep(scrambleStep)
{}

Crypt::~Crypt() = default;

QByteArray Crypt::encrypt(QByteArrayView plain) { return "BF01" + cipher.encryptCBC(plain).toHex().toUpper(); }

QByteArray Crypt::decrypt(QByteArrayView text)
{
    // Text without the "BF" prefix is read as version "00", with the whole text as payload.
    QByteArrayView version("00");
    QByteArrayView payload = text;
    if (text.startsWith("BF")) {
        // The lengths are limited for cut-off values: "BF0" gives version "0" and an empty
        // payload, and so decrypts to nothing.
        version = text.sliced(2, std::min<qsizetype>(2, text.size() - 2));
        payload = text.size() > 4 ? text.sliced(4) : QByteArrayView();
    }
    if (payload.size() % 2 != 0)
        return payload.toByteArray();

    if (version == "01") {
        const auto bytes = decodeHex(payload);
        // Malformed hex never reaches the cipher, so the chaining state for the next value is
        // unchanged.
        if (!bytes)
            return payload.toByteArray();
        return cipher.decryptCBC(*bytes);
    }
    if (version == "00") {
        auto bytes = decodeHex(payload);
        if (!bytes)
            return payload.toByteArray();
        // The XOR key starts anew for each value, so these do not depend on reading order. It
        // wraps at 256: a start of 10 and a step of 250 would give 10, 4, 254.
        quint8 key = scrambleStart;
        for (char &byte : *bytes) {
            byte = static_cast<char>(static_cast<quint8>(byte) ^ key);
            key = static_cast<quint8>(key + scrambleStep);
        }
        return *bytes;
    }
    return payload.toByteArray();
}

void Crypt::reset() { cipher.reset(); }

// Prefix and hex digits are plain ASCII, so Latin-1 converts them without loss.
QString Crypt::encryptText(const QString &plain) { return QString::fromLatin1(encrypt(AnsiText::encode(plain))); }

QString Crypt::decryptText(const QString &stored) { return AnsiText::decode(decrypt(AnsiText::encode(stored))); }
