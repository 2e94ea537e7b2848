#include "Encoding/Encoding.h"

#include "Encoding/WidenedBytes.h"
#include "Platform/ByteText.h"

#include <cstring>

namespace Encoding {

char16_t cp1252ToByte(char16_t unit)
{
    const int byte = ByteText::narrowUnit(QChar(unit));
    return byte < 0 ? unit : char16_t(byte);
}

QString utf8ToUnicode(const QString &text)
{
    const char16_t *in = reinterpret_cast<const char16_t *>(text.constData());
    const qsizetype size = text.size();
    QString result(size, Qt::Uninitialized);
    char16_t *const begin = reinterpret_cast<char16_t *>(result.data());
    char16_t *out = begin;

    // Missing units at the end of the text count as 0.
    auto low6 = [&](qsizetype at) -> char32_t {
        return at < size ? Detail::unitToByte(in[at]) & 0x3F : 0;
    };

    qsizetype i = 0;
    while (i < size) {
        // Runs of ASCII, the bulk of most mail, four units at a time.
        while (size - i >= 4) {
            quint64 four;
            std::memcpy(&four, in + i, sizeof four);
            if (four & 0xFF80FF80FF80FF80ull)
                break;
            std::memcpy(out, in + i, sizeof four);
            out += 4;
            i += 4;
        }
        if (i == size)
            break;
        const char16_t lead = in[i];
        if (lead < 0x80) {
            *out++ = lead;
            i += 1;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            *out++ = char16_t((lead & 0x1F) << 6 | low6(i + 1));
            i += 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            *out++ = char16_t((lead & 0x0F) << 12 | low6(i + 1) << 6 | low6(i + 2));
            i += 3;
        } else if (lead >= 0xF0 && lead <= 0xF3) {
            const char32_t cp =
                char32_t(lead & 0x03) << 18 | low6(i + 1) << 12 | low6(i + 2) << 6 | low6(i + 3);
            if (cp >= 0x10000) {
                *out++ = char16_t(0xD800 | (cp - 0x10000) >> 10);
                *out++ = char16_t(0xDC00 | (cp & 0x3FF));
            } else {
                *out++ = char16_t(cp);
            }
            i += 4;
        } else {
            *out++ = 0; // cannot lead a sequence
            i += 1;
        }
    }
    result.truncate(out - begin);
    return result;
}

} // namespace Encoding
