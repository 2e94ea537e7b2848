/*
 * Compares the RTF the decoders write with expected strings, then reads it back as a document to
 * see which colours and text come out of it. The expected grey entries are built once at start-up
 * and shared by the prologue test. The other tests use colour numbers that count the table's
 * entries, so an entry added or dropped shifts the numbers after it.
 */
#include "RenderTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace RenderTest;

namespace {

const QString greys = [] {
    QString s;
    for (int n = 16; n <= 240; n += 16)
        s += QStringLiteral("\\red%1\\green%1\\blue%1;").arg(n);
    return s;
}();
// On a dark background no grey is darker than 144 (4.5:1 on the dark field colour).
const QString darkGreys = [] {
    // The loop still writes fifteen entries, so the colour numbers match the light table. 16 to
    // 128 are raised to 144, which makes the first nine entries equal.
    QString s;
    for (int n = 16; n <= 240; n += 16)
        s += QStringLiteral("\\red%1\\green%1\\blue%1;").arg(std::max(n, 144));
    return s;
}();

// Cuts from the table's opening brace through the first closing one. That works because the
// entries hold no braces of their own.
QString colorTableOf(const QString &rtf)
{
    const qsizetype start = rtf.indexOf(QLatin1String("{\\colortbl"));
    return rtf.mid(start, rtf.indexOf(u'}', start) - start + 1);
}

} // namespace

TEST(Decoder, PrologueForLightAndDarkBackgrounds)
{
    const QString tail =
        QStringLiteral("\\red255\\green0\\blue0;\n\\red0\\green128\\blue0;}\n\\cf0\\i0\\b0\\ulnone\\uc1 }");
    const QString darkTail =
        QStringLiteral("\\red255\\green102\\blue102;\n\\red102\\green204\\blue102;}\n\\cf0\\i0\\b0\\ulnone\\uc1 }");
    EXPECT_EQ(plainRtf(QString()), QStringLiteral("{\\rtf1\\ansi\\ansicpg1252{\\colortbl;") + greys + tail);
    EXPECT_EQ(plainRtf(QString(), true),
              QStringLiteral("{\\rtf1\\ansi\\ansicpg1252{\\colortbl\\red255\\green255\\blue255;") + darkGreys
                  + darkTail);
    EXPECT_EQ(htmlRtf(QString()), plainRtf(QString()));
}

TEST(Decoder, ColourTableHoldsEighteenEntriesReadAsTheProgramsColours)
{
    for (const bool dark : {false, true}) {
        // One entry 0, fifteen greys, red and green, each ended by its own semicolon.
        EXPECT_EQ(colorTableOf(plainRtf(QString(), dark)).count(u';'), 18);
        // Read back: grey n is 16n, 16 is red, 17 green; 0 is white only on a dark background.
        const QString rtf =
            plainRtf(QString(), dark).chopped(1) + QStringLiteral("\\cf0 a\\cf7 b\\cf12 c\\cf15 d\\cf16 e\\cf17 f}");
        // The final brace was chopped off above, so the runs stand in the same group as the table
        // and the group is closed again once.
        const auto document = read(rtf);
        const QTextCharFormat zero = formatOf(*document, QStringLiteral("a"));
        EXPECT_EQ(zero.hasProperty(QTextFormat::ForegroundBrush), dark);
        if (dark) {
            EXPECT_EQ(zero.foreground().color(), QColor(255, 255, 255));
        }
        // Colour 7 is 7 * 16 = 112, below the dark limit and so raised to 144. Colour 12 is 192
        // and stays the same on both backgrounds.
        EXPECT_EQ(formatOf(*document, QStringLiteral("b")).foreground().color(),
                  dark ? QColor(144, 144, 144) : QColor(112, 112, 112));
        EXPECT_EQ(formatOf(*document, QStringLiteral("c")).foreground().color(), QColor(192, 192, 192));
        EXPECT_EQ(formatOf(*document, QStringLiteral("d")).foreground().color(), QColor(240, 240, 240));
        // Red and green in their light tones on a dark background, where the full ones are hard to read.
        EXPECT_EQ(formatOf(*document, QStringLiteral("e")).foreground().color(),
                  dark ? QColor(255, 102, 102) : QColor(255, 0, 0));
        EXPECT_EQ(formatOf(*document, QStringLiteral("f")).foreground().color(),
                  dark ? QColor(102, 204, 102) : QColor(0, 128, 0));
    }
}

TEST(Decoder, EscapesEveryCodeUnit)
{
    struct Case
    {
        char16_t unit;
        const char *rtf;
    };
    const Case cases[] = {
        {u'a', "a"},        {u'\\', "\\\\"},      {u'/', "\\/"},        {u'{', "\\{"},         {u'}', "\\}"},
        {127, "\x7f"},      {128, "\\'80"},       {233, "\\'E9"},       {255, "\\'FF"},        {256, "\\u256?"},
        {8364, "\\u8364?"}, {32768, "\\u32768?"}, {65535, "\\u65535?"}, {0xD83D, "\\u55357?"}, {9, "\t"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Decoder::escapeChar(QChar(c.unit)), QString::fromLatin1(c.rtf)) << int(c.unit);
    EXPECT_EQ(Decoder::escape(u"a/b"), QStringLiteral("a\\/b"));
    EXPECT_EQ(Decoder::escape(u"{x}"), QStringLiteral("\\{x\\}"));
    EXPECT_EQ(Decoder::escape(u"\\"), QStringLiteral("\\\\"));
    EXPECT_EQ(Decoder::escape(u""), QString());
}

TEST(Decoder, DocumentIsPrologueHeaderBodyEpilogue)
{
    PlainDecoder decoder(false, true);
    decoder.appendHeader(QStringLiteral("\\cf16 Head\\cf0\\par "));
    decoder.append(QStringLiteral("body"));
    const QString rtf = decoder.getRtf();
    EXPECT_EQ(body(rtf), QStringLiteral("\\cf16 Head\\cf0\\par body\\par\n"));
    EXPECT_EQ(decoder.getRtf(), rtf) << "reading the document changes nothing";
    const auto document = read(rtf);
    EXPECT_EQ(text(*document), QStringLiteral("Head\nbody\n"));
    EXPECT_EQ(formatOf(*document, QStringLiteral("Head")).foreground().color(), QColor(255, 0, 0));
}
