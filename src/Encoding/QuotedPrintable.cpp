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

namespace {

// Decodes into out (room for 255 units) and returns how many it wrote.
template <typename Unit>
qsizetype decodeQuotedPrintable(const Unit *in, qsizetype size, bool bodyMode, bool &softBreak, Unit *out)
{
    // Output is capped at 255 units; the rest of a longer line is dropped.
    constexpr qsizetype capacity = 255;
    qsizetype written = 0;
    qsizetype i = 0;
    while (i < size && written < capacity) {
        const Unit c = in[i];
        if (c == Unit('_')) {
            out[written++] = bodyMode ? Unit('_') : Unit(' ');
            ++i;
        } else if (c == Unit('=')) {
            if (size - i < 3)
                break; // a cut-off escape is dropped with what follows it
            const int value = 16 * hexDigitValue(in[i + 1]) + hexDigitValue(in[i + 2]);
            if (value != 0)
                out[written++] = Unit(value);
            i += 3;
        } else {
            out[written++] = c;
            ++i;
        }
    }

    if (bodyMode && size > 0) {
        if (in[size - 1] == Unit('=')) {
            softBreak = true;
        } else {
            if (written < capacity)
                out[written++] = Unit(' ');
            softBreak = false;
        }
    }

    // A U+0000 taken over from the line ends the result.
    return std::find(out, out + written, Unit(0)) - out;
}

} // namespace

QString decodeQuotedPrintableLine(const QString &line, bool bodyMode, bool &softBreak)
{
    char16_t out[255];
    const qsizetype length = decodeQuotedPrintable(reinterpret_cast<const char16_t *>(line.constData()), line.size(),
                                                   bodyMode, softBreak, out);
    return QString(reinterpret_cast<const QChar *>(out), length);
}

QByteArray decodeQuotedPrintableBytes(QByteArrayView line, bool bodyMode, bool &softBreak)
{
    uchar out[255];
    const qsizetype length =
        decodeQuotedPrintable(reinterpret_cast<const uchar *>(line.data()), line.size(), bodyMode, softBreak, out);
    return QByteArray(reinterpret_cast<const char *>(out), length);
}

} // namespace Encoding
