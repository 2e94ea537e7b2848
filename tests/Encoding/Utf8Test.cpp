#include "Encoding/Encoding.h"
#include "Encoding/WidenedBytes.h"
#include "TextCases.h"

#include <gtest/gtest.h>

namespace {

struct Utf8Case
{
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
        {widened("\xF4\x8F\xBF\xBF"), units({0xDBFF, 0xDFFF})}, // U+10FFFF, the last one
    };
    for (const Utf8Case &c : cases)
        EXPECT_EQ(Encoding::utf8ToUnicode(c.input), c.expected) << describe(c.input);
}

// A broken sequence gives one U+FFFD for what was read of it, and the unit that
// broke it is decoded as itself: no character of the mail is swallowed.
TEST(Utf8ToUnicode, BrokenSequencesGiveReplacementsAndSwallowNothing)
{
    constexpr char16_t r = 0xFFFD;
    const Utf8Case cases[] = {
        // Units that cannot lead a sequence.
        {widened("\x80"
                 "a"),
         units({r, 'a'})},
        {units({0x20AC, 'a'}), units({r, 'a'})}, // 0x80 widened
        {widened("\xC0\xAF"), units({r, r})},    // overlong "/"
        {widened("\xF5\x80"
                 "b"),
         units({r, r, 'b'})},
        {widened("\xFF"
                 "c"),
         units({r, 'c'})},
        {units({0x4E2D, 'd'}), units({r, 'd'})}, // no byte at all
        // A lead followed by what is not its continuation.
        {widened("\xC3"
                 "A"),
         units({r, 'A'})},
        {widened("\xE9"
                 "ab"),
         units({r, 'a', 'b'})},
        {widened("\xE2\x82"
                 "a"),
         units({r, 'a'})},
        {widened("\xF0\x9F\x98"
                 "xyz"),
         units({r, 'x', 'y', 'z'})},
        {widened("\xC3\xC3\xA9"), units({r, 0xE9})},
        // Second bytes outside their lead's range: overlong, surrogate, past U+10FFFF.
        {widened("\xE0\x80\xAF"), units({r, r, r})},
        {widened("\xF0\x80\x80\x80"), units({r, r, r, r})},
        {widened("\xED\xA0\x80"
                 "e"),
         units({r, r, r, 'e'})},
        {widened("\xF4\x90\x80\x80"), units({r, r, r, r})},
        // Cut off by the end.
        {widened("\xC3"), units({r})},
        {widened("a\xE2\x82"), units({'a', r})},
        {widened("\xF0\x9F"), units({r})},
        // Bytes around a replacement keep the fast ASCII path right.
        {widened("abcd\xC3"
                 "efghij"),
         QString::fromUtf16(u"abcd\uFFFDefghij")},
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
    const QByteArray utf8 = all.toUtf8();
    EXPECT_EQ(Encoding::utf8ToUnicode(widened(utf8)), all);
    EXPECT_EQ(Encoding::utf8ToUnicode(QString::fromLatin1(utf8)), all);
}

TEST(Utf8ToUnicode, Cp1252ToByte)
{
    const std::pair<char16_t, char16_t> cases[] = {
        {0x20AC, 0x80},
        {0x201A, 0x82},
        {0x2122, 0x99},
        {0x0178, 0x9F},
        {0x0152, 0x8C},
        // Units that are their own byte or no byte at all stay as they are.
        {0x00E9, 0x00E9},
        {0x0081, 0x0081},
        {0x0080, 0x0080},
        {0x0041, 0x0041},
        {0x4E2D, 0x4E2D},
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
