#include "Encoding/Encoding.h"

#include <algorithm>

namespace Encoding {

int hexDigitValue(char16_t unit)
{
    if (unit >= u'0' && unit <= u'9')
        return unit - u'0';
    if (unit >= u'A' && unit <= u'F')
        return unit - u'A' + 10;
    if (unit >= u'a' && unit <= u'f')
        return unit - u'a' + 10;
    return 0;
}

QString decodeQuotedPrintableLine(const QString &line, bool bodyMode, bool &softBreak)
{
    // Output is capped at 255 units; the rest of a longer line is dropped.
    constexpr qsizetype capacity = 255;
    char16_t out[capacity];
    qsizetype written = 0;

    const char16_t *in = reinterpret_cast<const char16_t *>(line.constData());
    const qsizetype size = line.size();
    qsizetype i = 0;
    while (i < size && written < capacity) {
        const char16_t c = in[i];
        if (c == u'_') {
            out[written++] = bodyMode ? u'_' : u' ';
            ++i;
        } else if (c == u'=') {
            if (size - i < 3)
                break; // a cut-off escape is dropped with what follows it
            const int value = 16 * hexDigitValue(in[i + 1]) + hexDigitValue(in[i + 2]);
            if (value != 0)
                out[written++] = char16_t(value);
            i += 3;
        } else {
            out[written++] = c;
            ++i;
        }
    }

    if (bodyMode && size > 0) {
        if (in[size - 1] == u'=') {
            softBreak = true;
        } else {
            if (written < capacity)
                out[written++] = u' ';
            softBreak = false;
        }
    }

    // A U+0000 taken over from the line ends the result.
    const qsizetype length = std::find(out, out + written, u'\0') - out;
    return QString(reinterpret_cast<const QChar *>(out), length);
}

} // namespace Encoding
