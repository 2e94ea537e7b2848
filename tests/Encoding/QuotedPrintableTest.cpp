/*
 * Feeds single lines to the quoted-printable decoder and compares both its results: the returned
 * text and the soft-break flag it sets through a reference. Body mode and header mode share one
 * table, because the same input can decode differently in each. The hex digit helper is then
 * checked alone.
 */
#include "Encoding/Encoding.h"
#include "TextCases.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

struct QpCase
{
    QString line;
    bool bodyMode;
    QString expected;
    std::optional<bool> softBreak; // nullopt: left as the caller set it
};

} // namespace

TEST(QuotedPrintable, DecodesLines)
{
    // Both lines exceed the limit and return 255 units, without the closing blank. The second
    // still reports a soft break, although its "=" stands at index 299, far past the cut.
    const QString plain300(300, u'x');
    const QString plain299eq = QString(299, u'x') + u'=';
    const QpCase cases[] = {
        {"abc", true, "abc ", false},
        {"abc=", true, "abc", true},
        {"", true, "", std::nullopt},
        {"", false, "", std::nullopt},
        {"=41=42", true, "AB ", false},
        {"=4a=4A", false, "JJ", std::nullopt},
        {"a=00b", false, "ab", std::nullopt},
        {"a=GGb", false, "ab", std::nullopt},
        {"=G1", false, units({0x01}), std::nullopt},
        {"ab=4", true, "ab ", false}, // a cut-off escape is dropped, the blank still comes
        {"ab=", false, "ab", std::nullopt},
        {"=E9t=E9", false, units({0xE9, 't', 0xE9}), std::nullopt},
        {"=80", false, units({0x80}), std::nullopt}, // the byte itself, not its windows-1252 character
        {"a_b", false, "a b", std::nullopt},
        {"a_b", true, "a_b ", false},
        {"a=5Fb", false, "a_b", std::nullopt},
        {units({0x20AC, 'x'}), false, units({0x20AC, 'x'}), std::nullopt},
        {units({'a', 0, 'b'}), true, "a", false}, // the result ends at a U+0000
        // The 255-unit limit.
        {plain300, true, QString(255, u'x'), false},
        {plain299eq, true, QString(255, u'x'), true},
        {QString(254, u'y'), true, QString(254, u'y') + u' ', false},
        {QString(255, u'y'), true, QString(255, u'y'), false},
    };
    for (const QpCase &c : cases) {
        // Running each case from both starting values tells a flag that was left alone from one
        // that was set to the same value.
        for (const bool initial : {false, true}) {
            bool softBreak = initial;
            EXPECT_EQ(Encoding::decodeQuotedPrintableLine(c.line, c.bodyMode, softBreak), c.expected)
                << describe(c.line) << (c.bodyMode ? " (body)" : " (header)");
            EXPECT_EQ(softBreak, c.softBreak.value_or(initial)) << describe(c.line);
        }
    }
}

TEST(QuotedPrintable, HexDigitValue)
{
    // Units that are not hex digits count as 0, so "=G1" above becomes 0 * 16 + 1 = 0x01.
    const std::pair<char16_t, int> cases[] = {
        {u'0', 0}, {u'9', 9}, {u'a', 10}, {u'f', 15}, {u'A', 10},  {u'F', 15},  {u'g', 0},
        {u'G', 0}, {u' ', 0}, {u'/', 0},  {u':', 0},  {0xFF10, 0}, {0x0130, 0},
    };
    for (const auto &[unit, value] : cases)
        EXPECT_EQ(Encoding::hexDigitValue(unit), value) << unsigned(unit);
}
