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
    constexpr char16_t replacement = 0xFFFD;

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
            continue;
        }
        // The well-formed sequences: the lead fixes the length and the range of the
        // second byte, which shuts out overlong forms, surrogates and code points
        // past U+10FFFF.
        int length = 0;
        char32_t cp = 0;
        char16_t low = 0x80;
        char16_t high = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
            cp = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            cp = lead & 0x0F;
            low = lead == 0xE0 ? 0xA0 : 0x80;
            high = lead == 0xED ? 0x9F : 0xBF;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            cp = lead & 0x07;
            low = lead == 0xF0 ? 0x90 : 0x80;
            high = lead == 0xF4 ? 0x8F : 0xBF;
        } else {
            *out++ = replacement; // cannot lead a sequence
            i += 1;
            continue;
        }
        qsizetype next = i + 1;
        for (int k = 1; k < length && next < size; ++k, ++next) {
            const char16_t byte = Detail::unitToByte(in[next]);
            if (byte < low || byte > high)
                break;
            cp = cp << 6 | (byte & 0x3F);
            low = 0x80;
            high = 0xBF;
        }
        if (next - i < length) {
            // A broken or cut sequence: one replacement for what was read of it; the
            // unit that broke it is decoded on its own.
            *out++ = replacement;
            i = next;
            continue;
        }
        if (cp >= 0x10000) {
            *out++ = char16_t(0xD800 | (cp - 0x10000) >> 10);
            *out++ = char16_t(0xDC00 | (cp & 0x3FF));
        } else {
            *out++ = char16_t(cp);
        }
        i = next;
    }
    result.truncate(out - begin);
    return result;
}

} // namespace Encoding
