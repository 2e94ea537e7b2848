// Hostile message bodies through the preview's rendering: HTML or plain text to
// RTF to a QTextDocument, and arbitrary text straight into the RTF reader.
// Input: one flags byte, then the text. Flags: bits 0-1 the path (0 HTML,
// 1 plain text, 2 raw RTF), bit 2 dark background, bit 3 link detection, bit 4
// reads the text as little-endian 16-bit units instead of bytes.
// Besides crashes and sanitizer reports: what the converters write must be pure
// ASCII with balanced groups, plain text must come back as it went in, and no
// link may lead anywhere but to http, https or mailto.
#include "Forms/RenderTestSupport.h"
#include "FuzzInput.h"

#include <QGuiApplication>

#include <cstddef>
#include <cstdint>
#include <memory>

namespace {

using FuzzInput::check;
using FuzzInput::unitsFrom;

void checkLinks(const QTextDocument &document)
{
    for (const RenderTest::Anchor &anchor : RenderTest::anchors(document))
        check(LinkTargets::isAllowed(QUrl(anchor.href)));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static std::unique_ptr<QGuiApplication> app = std::make_unique<QGuiApplication>(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const uint8_t flags = data[0];
    const QByteArrayView raw(reinterpret_cast<const char *>(data) + 1, qsizetype(size - 1));
    const QString text = (flags & 16) ? unitsFrom(raw) : ByteText::widen(raw);
    const bool dark = flags & 4;
    const bool detectLinks = flags & 8;

    switch (flags & 3) {
    case 0: {
        const QString rtf = RenderTest::htmlRtf(text, dark);
        check(RenderTest::isPureAsciiAndBalanced(rtf));
        checkLinks(*RenderTest::read(rtf, detectLinks));
        break;
    }
    case 1: {
        const QString rtf = RenderTest::plainRtf(text, dark);
        check(RenderTest::isPureAsciiAndBalanced(rtf));
        const auto document = RenderTest::read(rtf, detectLinks);
        check(RenderTest::text(*document) == RenderTest::expectedPlainText(text));
        checkLinks(*document);
        break;
    }
    default: {
        const auto document = RenderTest::read(text, detectLinks);
        check(document->characterCount() <= text.size() + 1);
        checkLinks(*document);
        break;
    }
    }
    return 0;
}
