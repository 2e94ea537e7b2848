/*
 * Decodes Base64, whole or in pieces, and wraps zlib and OpenSSL for CRC-32 and MD5. Both Base64
 * routes run through append(), which collects 6-bit values in m_group and emits three bytes at
 * every fourth character; finish() turns a shorter remainder into bytes and clears the state. A
 * caller that feeds pieces must call finish() after the last one, or the bytes of an unpadded tail
 * are lost.
 */
#include "Platform/Codecs.h"

#include <array>

#include <openssl/evp.h>
#include <zlib.h>

namespace Codecs {
namespace {

constexpr std::array<qint8, 256> base64Values()
{
    std::array<qint8, 256> values{};
    values.fill(-1);
    constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (int i = 0; i < 64; ++i)
        values[static_cast<uchar>(alphabet[i])] = static_cast<qint8>(i);
    return values;
}

constexpr std::array<qint8, 256> base64Value = base64Values();

} // namespace

QByteArray decodeBase64(QByteArrayView text)
{
    Base64Decoder decoder;
    QByteArray bytes;
    // An upper bound: a full group gives three bytes and a tail at most two, so 7 characters
    // reserve 3 + 2 = 5.
    bytes.reserve(text.size() / 4 * 3 + 2);
    decoder.append(bytes, text, true);
    bytes += decoder.finish();
    return bytes;
}

QByteArray Base64Decoder::decode(QByteArrayView text)
{
    QByteArray bytes;
    bytes.reserve((m_count + text.size()) / 4 * 3);
    append(bytes, text, false);
    return bytes;
}

QByteArray Base64Decoder::finish()
{
    QByteArray bytes;
    // Two characters hold 12 bits, of which the low 4 are dropped; three hold 18, of which the low
    // 2 are dropped. "TWE" gives 'M' and 'a'.
    if (m_count == 2) {
        bytes.append(char(m_group >> 4));
    } else if (m_count == 3) {
        bytes.append(char(m_group >> 10));
        bytes.append(char(m_group >> 2));
    }
    m_group = 0;
    m_count = 0;
    return bytes;
}

void Base64Decoder::append(QByteArray &bytes, QByteArrayView text, bool stopAtPadding)
{
    for (const char c : text) {
        if (c == '=') {
            // The open group stays in m_group for the finish() call in decodeBase64().
            if (stopAtPadding)
                return;
            bytes += finish();
            continue;
        }
        const int value = base64Value[static_cast<uchar>(c)];
        if (value < 0)
            continue;
        m_group = m_group << 6 | quint32(value);
        if (++m_count == 4) {
            bytes.append(char(m_group >> 16));
            bytes.append(char(m_group >> 8));
            bytes.append(char(m_group));
            m_group = 0;
            m_count = 0;
        }
    }
}

quint32 updateCrc32(quint32 crc, QByteArrayView bytes)
{
    // zlib complements on entry and exit; the register form has neither.
    return ~quint32(crc32_z(~crc, reinterpret_cast<const Bytef *>(bytes.data()), size_t(bytes.size())));
}

quint32 crc32(QByteArrayView bytes)
{
    return quint32(crc32_z(0, reinterpret_cast<const Bytef *>(bytes.data()), size_t(bytes.size())));
}

QByteArray md5(QByteArrayView bytes)
{
    QByteArray digest(16, Qt::Uninitialized);
    unsigned int length = 0;
    // A failed digest gives an empty array, so callers can tell it from a result by its size.
    if (EVP_Digest(bytes.data(), size_t(bytes.size()), reinterpret_cast<unsigned char *>(digest.data()), &length,
                   EVP_md5(), nullptr)
            != 1
        || length != 16)
        return {};
    return digest;
}

QByteArray strToHex(QByteArrayView bytes) { return bytes.toByteArray().toHex(); }

} // namespace Codecs
