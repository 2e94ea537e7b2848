#include "Encoding/Encoding.h"
#include "Encoding/WidenedBytes.h"
#include "TextCases.h"

#include <gtest/gtest.h>

namespace {

struct Utf8Case {
    QString input;
    QString expected;
};

} // namespace

TEST(Utf8ToUnicode, DecodesSequences)
{
    const Utf8Case cases[] = {
        {"plain ASCII", "plain ASCII"},
        {units({0xC3, 0xA9}), units({0xE9})},
        {widened("\xE2\x82\xAC"), units({0x20AC})}, // 0x82 arrives as U+201A
        {units({0xE2, 0x82, 0xAC}), units({0x20AC})},
        {widened("\xF0\x9F\x98\x80"), units({0xD83D, 0xDE00})},
        {widened("\xF3\xBF\xBF\xBF"), units({0xDBBF, 0xDFFF})},
        {widened("\xF0\x80\x80\x80"), units({0x0000})}, // overlong, below 0x10000: one unit
        // Invalid leads give U+0000 and consume one unit.
        {widened("\xF4\x8F\xBF\xBF"), units({0, 0, 0, 0})},
        {widened("\xC0\xAF"), units({0, 0})},
        {widened("\x80" "a"), units({0, 'a'})},
        {units({0x20AC, 'a'}), units({0, 'a'})},
        {units({0x4E2D}), units({0})},
        // Continuation units are not checked: their low six bits count.
        {widened("\xC3" "A"), units({0xC1})},
        {widened("\xE9" "ab"), units({0x9862})},
        // Encoded surrogates decode by the same formula.
        {widened("\xED\xA0\x80"), units({0xD800})},
        // Cut off by the end: missing units are 0 and the walk ends.
        {widened("\xC3"), units({0xC0})},
        {widened("a\xE2\x82"), units({'a', 0x2080})},
        {widened("\xF0\x9F"), units({0xD83C, 0xDC00})},
    };
    for (const Utf8Case &c : cases)
        EXPECT_EQ(Encoding::utf8ToUnicode(c.input), c.expected) << describe(c.input);
}

// Every character round-trips, whichever form of byte text carries the bytes.
TEST(Utf8ToUnicode, EveryCodePointInBothByteTextForms)
{
    QString all;
    for (char32_t cp = 1; cp <= 0x10FFFF; ++cp) {
        if (cp >= 0xD800 && cp <= 0xDFFF)
            continue;
        all.append(QString::fromUcs4(&cp, 1));
    }
    // F4 leads (U+100000 and above) are outside what the decoder accepts.
    const qsizetype below100000 = all.indexOf(QString::fromUcs4(U"\U00100000", 1));
    ASSERT_GT(below100000, 0);
    const QString expected = all.left(below100000);
    const QByteArray utf8 = expected.toUtf8();
    EXPECT_EQ(Encoding::utf8ToUnicode(widened(utf8)), expected);
    EXPECT_EQ(Encoding::utf8ToUnicode(QString::fromLatin1(utf8)), expected);
}

TEST(Utf8ToUnicode, Cp1252ToByte)
{
    const std::pair<char16_t, char16_t> cases[] = {
        {0x20AC, 0x80}, {0x201A, 0x82}, {0x2122, 0x99}, {0x0178, 0x9F}, {0x0152, 0x8C},
        // Units that are their own byte or no byte at all stay as they are.
        {0x00E9, 0x00E9}, {0x0081, 0x0081}, {0x0080, 0x0080}, {0x0041, 0x0041}, {0x4E2D, 0x4E2D},
    };
    for (const auto &[unit, byte] : cases)
        EXPECT_EQ(Encoding::cp1252ToByte(unit), byte) << std::hex << unsigned(unit);
    for (int b = 0x80; b <= 0x9F; ++b)
        EXPECT_EQ(Encoding::cp1252ToByte(ByteText::widenByte(uchar(b)).unicode()), b) << b;
}

// The decoders' fast look-up agrees with cp1252ToByte on every unit.
TEST(Utf8ToUnicode, FastByteLookUpAgreesWithCp1252ToByte)
{
    for (int unit = 0; unit <= 0xFFFF; ++unit)
        ASSERT_EQ(Encoding::Detail::unitToByte(char16_t(unit)), Encoding::cp1252ToByte(char16_t(unit)))
            << std::hex << unit;
}
