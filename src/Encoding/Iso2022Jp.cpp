#include "Encoding/CodePageTables.h"
#include "Encoding/Encoding.h"

namespace Encoding {

char16_t jisX0208ToUnicode(quint16 code)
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

QString iso2022JpToUnicode(const QString &text)
{
    constexpr char16_t escape = 0x1B;
    const char16_t *in = reinterpret_cast<const char16_t *>(text.constData());
    const qsizetype size = text.size();
    // Every written unit consumes at least one input unit.
    QString result(size, Qt::Uninitialized);
    char16_t *const begin = reinterpret_cast<char16_t *>(result.data());
    char16_t *out = begin;

    bool doubleByte = false;
    qsizetype i = 0;
    while (i < size) {
        const char16_t unit = in[i];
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
            *out++ = unit;
            i += 1;
        } else {
            if (size - i < 2)
                break; // a lone unit at the end of a pair is dropped
            *out++ = jisX0208ToUnicode(quint16(unit * 256 + in[i + 1]));
            i += 2;
        }
    }
    result.truncate(out - begin);
    return result;
}

} // namespace Encoding
