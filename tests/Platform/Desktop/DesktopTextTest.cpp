/*
 * Checks the text and key conversions of the desktop code, which are plain functions without any
 * display or bus. BalloonText cases run from one table, each input being compared with its
 * single-line and its multi-line form. The HotKeyWord tests take a packed hot key apart and map
 * virtual key codes to X keysyms, with 0 as the answer for a key without one.
 */
#include "Forms/Desktop/BalloonText.h"
#include "Forms/Desktop/HotKeyWord.h"

#include <gtest/gtest.h>

namespace {

// The two expected texts differ only where the input has a line feed: singleLine turns it into a
// blank, lines keeps it.
struct TextCase
{
    const char16_t *input;
    const char16_t *singleLine;
    const char16_t *lines;
};

// gtest finds this by argument lookup and prints the input text for a failed case instead of the
// raw bytes of three pointers.
void PrintTo(const TextCase &c, std::ostream *out) { *out << QString::fromUtf16(c.input).toStdString(); }

class BalloonTextTest : public ::testing::TestWithParam<TextCase>
{};

TEST_P(BalloonTextTest, ControlCharactersBecomeBlanks)
{
    const TextCase &c = GetParam();
    EXPECT_EQ(BalloonText::singleLine(QString::fromUtf16(c.input)), QString::fromUtf16(c.singleLine));
    EXPECT_EQ(BalloonText::lines(QString::fromUtf16(c.input)), QString::fromUtf16(c.lines));
}

// Characters are replaced one for one, never merged or dropped: CR LF gives two blanks on a single
// line, and of an escape sequence only the ESC goes while [31m stays.
INSTANTIATE_TEST_SUITE_P(
    Cases, BalloonTextTest,
    ::testing::Values(TextCase{u"plain text", u"plain text", u"plain text"},
                      TextCase{u"Re: hi\nFrom: boss", u"Re: hi From: boss", u"Re: hi\nFrom: boss"},
                      TextCase{u"a\r\nb", u"a  b", u"a \nb"},
                      TextCase{u"tab\there\x1b[31m", u"tab here [31m", u"tab here [31m"},
                      TextCase{u"c1\u0085nel\u2028ls\u2029ps\u007f", u"c1 nel ls ps ", u"c1 nel ls ps "},
                      TextCase{u"Umlaut \u00e4\u00f6\u00fc \u20ac", u"Umlaut \u00e4\u00f6\u00fc \u20ac",
                               u"Umlaut \u00e4\u00f6\u00fc \u20ac"}));

TEST(BalloonTextMarkup, MarkupCharactersAreEscaped)
{
    // An existing &amp; is escaped again to &amp;amp;, so the reader sees the text exactly as it
    // was written.
    EXPECT_EQ(BalloonText::escapeMarkup(QStringLiteral("<a href=\"x\">&amp;</a>")),
              QStringLiteral("&lt;a href=&quot;x&quot;&gt;&amp;amp;&lt;/a&gt;"));
}

TEST(HotKeyWordTest, FlagsAndKeyAreSplit)
{
    const quint16 word = HotKeyWord::CtrlFlag | HotKeyWord::AltFlag | 0x4D; // Ctrl+Alt+M
    EXPECT_EQ(HotKeyWord::virtualKey(word), 0x4D);
    EXPECT_TRUE(HotKeyWord::hasCtrl(word));
    EXPECT_TRUE(HotKeyWord::hasAlt(word));
    EXPECT_FALSE(HotKeyWord::hasShift(word));
    // The key part is wider than one byte: 0x1070 comes back whole once the flag is removed.
    EXPECT_EQ(HotKeyWord::virtualKey(HotKeyWord::ShiftFlag | 0x1070), 0x1070);
}

TEST(HotKeyWordTest, VirtualKeysMapToKeysyms)
{
    // Letters map to the lower-case keysym (0x41 to 0x61). Ranges are tested at their ends: 0x70
    // to 0x87 keep their distance, so 0x87 is 0xffbe + 0x17 = 0xffd5.
    const std::pair<quint16, quint32> cases[] = {
        {0x41, 0x61},   {0x5A, 0x7a},   {0x30, 0x30},   {0x39, 0x39},   {0x70, 0xffbe}, {0x7B, 0xffc9}, {0x87, 0xffd5},
        {0x60, 0xffb0}, {0x69, 0xffb9}, {0x6B, 0xffab}, {0x0D, 0xff0d}, {0x20, 0x20},   {0x2E, 0xffff}, {0x25, 0xff51},
        {0x28, 0xff54}, {0x91, 0xff14}, {0xBA, 0x3b},   {0xDE, 0x27},   {0xC0, 0x60},   {0x1B, 0xff1b},
    };
    for (const auto &[virtualKey, keysym] : cases)
        EXPECT_EQ(HotKeyWord::keysymForVirtualKey(virtualKey), keysym) << std::hex << virtualKey;
}

TEST(HotKeyWordTest, UnknownKeysHaveNoKeysym)
{
    // Mostly the neighbours of valid ranges, such as 0x3A after the digits and 0x40 and 0x5B
    // around the letters, plus the modifiers 0x10 to 0x12, which are no hot key by themselves.
    for (quint16 virtualKey : {0x00, 0x01, 0x10, 0x11, 0x12, 0x3A, 0x40, 0x5B, 0x88, 0xFF, 0x1000})
        EXPECT_EQ(HotKeyWord::keysymForVirtualKey(virtualKey), 0u) << std::hex << virtualKey;
}

} // namespace
