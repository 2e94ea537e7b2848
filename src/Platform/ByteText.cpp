/*
 * Converts between raw bytes and text that holds one UTF-16 unit per byte. Widening is one look-up
 * in a 256-entry table built at compile time; narrowing uses range checks and a search of the 32
 * special units. Both directions rest on the same array for 0x80 to 0x9F, so narrowing a widened
 * text gives its bytes back.
 */
#include "Platform/ByteText.h"

namespace ByteText {
namespace {

// windows-1252 for 0x80..0x9F; the undefined positions keep their own value.
constexpr char16_t high[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// All 256 bytes widened: the hot loop of every protocol line is one look-up per byte.
struct WideningTable
{
    char16_t units[256];
    constexpr WideningTable() : units()
    {
        for (int b = 0; b < 256; ++b)
            units[b] = (b >= 0x80 && b <= 0x9F) ? high[b - 0x80] : char16_t(b);
    }
};
constexpr WideningTable widening;

} // namespace

QChar widenByte(uchar byte) { return QChar(widening.units[byte]); }

QString widen(QByteArrayView bytes)
{
    QString text(bytes.size(), Qt::Uninitialized);
    char16_t *out = reinterpret_cast<char16_t *>(text.data());
    const auto *in = reinterpret_cast<const uchar *>(bytes.data());
    for (qsizetype i = 0, n = bytes.size(); i < n; ++i)
        out[i] = widening.units[in[i]];
    return text;
}

int narrowUnit(QChar unit)
{
    const char16_t u = unit.unicode();
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF))
        return u;
    // Byte 0x80 widens to U+20AC, which is found here at index 0 and returned as 0x80. U+0080
    // itself stands in no entry, so it ends at -1 and narrow() writes '?'.
    for (int i = 0; i < 32; ++i)
        if (high[i] == u)
            return 0x80 + i;
    return -1;
}

QByteArray narrow(QStringView text)
{
    QByteArray bytes(text.size(), Qt::Uninitialized);
    char *out = bytes.data();
    for (const QChar unit : text) {
        const int byte = narrowUnit(unit);
        *out++ = static_cast<char>(byte < 0 ? '?' : byte);
    }
    return bytes;
}

} // namespace ByteText
