// Feeds arbitrary byte text to every charset decoder and to the Base64 codec.
// Input: one flags byte, a charset name, a 0 byte, then the text. Flags bit 0
// reads the text as little-endian 16-bit units (any unit, not only bytes).
// Besides crashes and sanitizer reports, the length promises of the decoders
// are checked, and that the byte converters agree with the byte-text ones: a
// broken one aborts.
#include "Encoding/Encoding.h"
#include "Platform/ByteText.h"
#include "FuzzInput.h"
#include "Platform/Codecs.h"

#include <cstddef>
#include <cstdint>

using FuzzInput::check;
using FuzzInput::unitsFrom;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const QByteArrayView input(reinterpret_cast<const char *>(data) + 1, qsizetype(size - 1));
    const bool wideUnits = data[0] & 1;
    const qsizetype split = input.indexOf('\0');
    const QString charset = ByteText::widen(split < 0 ? QByteArrayView() : input.first(split));
    const QByteArrayView raw = split < 0 ? input : input.sliced(split + 1);
    const QString text = wideUnits ? unitsFrom(raw) : ByteText::widen(raw);
    const qsizetype n = text.size();

    check(Encoding::convertCharset(text, charset).size() <= n);
    check(Encoding::decodeHeaderText(text).size() <= n);
    check(Encoding::utf8ToUnicode(text).size() <= n);
    check(Encoding::iso2022JpToUnicode(text).size() <= n);
    for (const int part : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 14, 15, 16})
        check(Encoding::iso8859ToUnicode(text, part).size() == n);
    for (const int page : {874, 1250, 1251, 1252, 1253, 1254, 1255, 1256, 1257, 1258})
        check(Encoding::windowsCodePageToUnicode(text, page).size() == n);

    for (const bool bodyMode : {false, true}) {
        bool softBreak = false;
        const QString line = Encoding::decodeQuotedPrintableLine(text, bodyMode, softBreak);
        check(line.size() <= 255 && line.size() <= n + 1);
        check(!line.contains(QChar(0)));
    }

    // The bytes themselves give what their widened form gives (a header value
    // only when it holds no escape, where the two forms differ by design).
    if (!wideUnits) {
        check(Encoding::convertCharsetBytes(raw, charset) == Encoding::convertCharset(text, charset));
        if (!raw.contains('='))
            check(Encoding::decodeHeaderBytes(raw) == Encoding::decodeHeaderText(text));
    }

    check(Codecs::decodeBase64(raw).size() <= raw.size() * 3 / 4);
    return 0;
}
