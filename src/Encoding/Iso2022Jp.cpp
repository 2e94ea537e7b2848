#include "Encoding/CodePageTables.h"
#include "Encoding/Encoding.h"
#include "Platform/ByteText.h"

namespace Encoding {

namespace {

inline char16_t jisCharacter(quint16 code)
{
    const unsigned row = code >> 8;
    const unsigned cell = code & 0xFF;
    if (code >= 0x2121 && code <= 0x7426 && cell >= 0x21 && cell <= 0x7E) {
        const char16_t mapped = Tables::jisX0208[(row - 0x21) * 94 + (cell - 0x21)];
        if (mapped != 0)
            return mapped;
    }
    return code;
}

} // namespace

char16_t jisX0208ToUnicode(quint16 code) { return jisCharacter(code); }

namespace {

struct Widened
{
    char16_t units[256];
};

const Widened &widened()
{
    static const Widened table = [] {
        Widened t;
        for (int byte = 0; byte < 256; ++byte)
            t.units[byte] = ByteText::widenByte(uchar(byte)).unicode();
        return t;
    }();
    return table;
}

// Units pass as they are; raw bytes as the widening would give them.
inline char16_t singleByteUnit(char16_t unit, const Widened &) { return unit; }
inline char16_t singleByteUnit(uchar byte, const Widened &table) { return table.units[byte]; }

template <typename Unit>
QString decodeIso2022Jp(const Unit *in, qsizetype size)
{
    constexpr char16_t escape = 0x1B;
    // Every written unit consumes at least one input unit.
    QString result(size, Qt::Uninitialized);
    char16_t *const begin = reinterpret_cast<char16_t *>(result.data());
    char16_t *out = begin;

    const Widened &table = widened();
    bool doubleByte = false;
    qsizetype i = 0;
    while (i < size) {
        const Unit unit = in[i];
        if (unit == escape) {
            if (size - i < 3)
                break; // a cut-off escape sequence is dropped
            const char16_t d = in[i + 1];
            const char16_t e = in[i + 2];
            if (d == u'(' && (e == u'B' || e == u'J'))
                doubleByte = false;
            else if (d == u'$' && (e == u'@' || e == u'A' || e == u'B'))
                doubleByte = true;
            i += 3;
        } else if (!doubleByte) {
            *out++ = singleByteUnit(unit, table);
            i += 1;
        } else {
            if (size - i < 2)
                break; // a lone unit at the end of a pair is dropped
            // 8-bit bytes, which no JIS pair holds, give the code their widened
            // form gives, so that both forms of a broken text read the same.
            *out++ = jisCharacter(quint16(singleByteUnit(unit, table) * 256 + singleByteUnit(in[i + 1], table)));
            i += 2;
        }
    }
    result.truncate(out - begin);
    return result;
}

} // namespace

QString iso2022JpToUnicode(const QString &text)
{
    return decodeIso2022Jp(reinterpret_cast<const char16_t *>(text.constData()), text.size());
}

QString iso2022JpBytesToUnicode(QByteArrayView bytes)
{
    return decodeIso2022Jp(reinterpret_cast<const uchar *>(bytes.data()), bytes.size());
}

} // namespace Encoding
