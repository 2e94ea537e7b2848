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
    QByteArray bytes;
    bytes.reserve(text.size() / 4 * 3 + 2);
    quint32 group = 0;
    int count = 0;
    for (const char c : text) {
        if (c == '=')
            break;
        const int value = base64Value[static_cast<uchar>(c)];
        if (value < 0)
            continue;
        group = group << 6 | quint32(value);
        if (++count == 4) {
            bytes.append(char(group >> 16));
            bytes.append(char(group >> 8));
            bytes.append(char(group));
            group = 0;
            count = 0;
        }
    }
    if (count == 2) {
        bytes.append(char(group >> 4));
    } else if (count == 3) {
        bytes.append(char(group >> 10));
        bytes.append(char(group >> 2));
    }
    return bytes;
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
    if (EVP_Digest(bytes.data(), size_t(bytes.size()), reinterpret_cast<unsigned char *>(digest.data()), &length,
                   EVP_md5(), nullptr)
            != 1
        || length != 16)
        return {};
    return digest;
}

QByteArray strToHex(QByteArrayView bytes) { return bytes.toByteArray().toHex(); }

} // namespace Codecs
