#include "Encoding/Encoding.h"

#include "Encoding/WidenedBytes.h"
#include "Platform/ByteText.h"

#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace Encoding {
namespace {

// Copies the run of ASCII at the start of [in, in + size) to out, widening
// bytes to units; returns how many it copied.
qsizetype copyAscii(const char16_t *in, qsizetype size, char16_t *out)
{
    qsizetype i = 0;
    while (size - i >= 4) {
        quint64 four;
        std::memcpy(&four, in + i, sizeof four);
        if (four & 0xFF80FF80FF80FF80ull)
            break;
        std::memcpy(out + i, in + i, sizeof four);
        i += 4;
    }
    return i;
}

qsizetype copyAscii(const uchar *in, qsizetype size, char16_t *out)
{
    qsizetype i = 0;
#ifdef __SSE2__
    const __m128i zero = _mm_setzero_si128();
    while (size - i >= 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(in + i));
        if (_mm_movemask_epi8(bytes) != 0)
            break;
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + i), _mm_unpacklo_epi8(bytes, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + i + 8), _mm_unpackhi_epi8(bytes, zero));
        i += 16;
    }
#endif
    while (size - i >= 8) {
        quint64 eight;
        std::memcpy(&eight, in + i, sizeof eight);
        if (eight & 0x8080808080808080ull)
            break;
        for (int k = 0; k < 8; ++k)
            out[i + k] = in[i + k];
        i += 8;
    }
    return i;
}

// Widened text may carry a continuation byte as its windows-1252 character;
// raw bytes are their own value.
inline char16_t byteOf(char16_t unit) { return Detail::unitToByte(unit); }
inline char16_t byteOf(uchar byte) { return byte; }

template <typename Unit>
QString decodeUtf8(const Unit *in, qsizetype size)
{
    QString result(size, Qt::Uninitialized);
    char16_t *const begin = reinterpret_cast<char16_t *>(result.data());
    char16_t *out = begin;
    constexpr char16_t replacement = 0xFFFD;

    qsizetype i = 0;
    while (i < size) {
        // Runs of ASCII, the bulk of most mail, several units at a time.
        const qsizetype run = copyAscii(in + i, size - i, out);
        out += run;
        i += run;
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
            const char16_t byte = byteOf(in[next]);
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

} // namespace

char16_t cp1252ToByte(char16_t unit)
{
    const int byte = ByteText::narrowUnit(QChar(unit));
    return byte < 0 ? unit : char16_t(byte);
}

QString utf8ToUnicode(const QString &text)
{
    return decodeUtf8(reinterpret_cast<const char16_t *>(text.constData()), text.size());
}

QString utf8BytesToUnicode(QByteArrayView bytes)
{
    return decodeUtf8(reinterpret_cast<const uchar *>(bytes.data()), bytes.size());
}

} // namespace Encoding
