/*
 * Fills a PackedTexts block with rows of six texts and reads them back through get() and equals().
 * The rows mix one-byte and UTF-16 texts, empty ones, lone surrogates and block sizes around the
 * 64 KiB limit. The first test reads after a whole row is set, so a text damaged by a later set()
 * shows; the second replaces texts in a filled block and then empties it.
 */
#include "Mail/PackedTexts.h"

#include <gtest/gtest.h>

#include <array>

namespace {

// Also the length of a row in the cases; the order list in the first test names the indexes 0 to
// 5, so it has to change with this number.
constexpr int count = 6;

// Texts of every width in orders that put UTF-16 texts at odd and even offsets,
// in blocks below and above 64 KiB (short and long offsets).
const std::array<std::array<QString, count>, 7> cases{{
    {QStringLiteral("uid-1"), QString(), QString(), QStringLiteral("Bob <bob@example.net>"), QString(),
     QStringLiteral("Hello")},
    {QStringLiteral("a"), QStringLiteral("J\u00f6rg M\u00fcller"), QStringLiteral("\u65e5\u672c"),
     QStringLiteral("xyz"), QStringLiteral("\u20ac 5"), QStringLiteral("\u00ff")},
    {QStringLiteral("\U0001F600 smile"), QStringLiteral("b"), QString(), QStringLiteral("\u0100"),
     QStringLiteral("odd"), QStringLiteral("\u4e2d")},
    {QString(QChar(0xD800)) + QStringLiteral("lone"), QString(QChar(0)), QStringLiteral("c"), QString(QChar(0xDFFF)),
     QString(), QString(300000, QLatin1Char('s'))},
    {QString(), QString(), QString(), QString(), QString(), QString()},
    // 65,535 and 65,536 bytes with the 14 bytes of short offsets.
    {QStringLiteral("u"), QString(65519, QLatin1Char('a')), QString(), QString(), QString(), QStringLiteral("z")},
    {QStringLiteral("u"), QString(65520, QLatin1Char('a')), QString(), QString(), QString(), QStringLiteral("z")},
}};

} // namespace

TEST(PackedTexts, EveryTextReadsBackExactlyWhateverItsWidthAndOrder)
{
    for (std::size_t c = 0; c < cases.size(); ++c) {
        PackedTexts<count> texts;
        // Set in an order that rebuilds the block around texts already held.
        for (int i : {3, 0, 5, 1, 4, 2})
            texts.set(i, cases[c][std::size_t(i)]);
        for (int i = 0; i < count; ++i) {
            const QString &expected = cases[c][std::size_t(i)];
            EXPECT_EQ(texts.get(i), expected) << "case " << c << " text " << i;
            EXPECT_TRUE(texts.equals(i, expected)) << "case " << c << " text " << i;
            // One character more must not match, which a comparison of the common prefix alone
            // would miss.
            EXPECT_FALSE(texts.equals(i, expected + QLatin1Char('x'))) << "case " << c << " text " << i;
            // An empty text has no shorter one: left(-1) gives the empty text again, which rightly
            // compares equal.
            if (!expected.isEmpty()) {
                EXPECT_FALSE(texts.equals(i, expected.left(expected.size() - 1)));
            }
        }
    }
}

TEST(PackedTexts, ReplacingOneTextKeepsTheOthersAndClearingAllEmptiesIt)
{
    PackedTexts<count> texts;
    for (int i = 0; i < count; ++i)
        texts.set(i, cases[1][std::size_t(i)]);
    // Text 2 goes from two UTF-16 characters to ten narrow ones, so the texts behind it have to
    // move.
    texts.set(2, QStringLiteral("now narrow"));
    texts.set(4, QStringLiteral("\u0394 now wide"));
    for (int i = 0; i < count; ++i) {
        const QString expected = i == 2   ? QStringLiteral("now narrow")
                                 : i == 4 ? QStringLiteral("\u0394 now wide")
                                          : cases[1][std::size_t(i)];
        EXPECT_EQ(texts.get(i), expected) << i;
    }
    for (int i = 0; i < count; ++i)
        texts.set(i, QString());
    for (int i = 0; i < count; ++i) {
        EXPECT_TRUE(texts.get(i).isEmpty());
        EXPECT_TRUE(texts.equals(i, QString()));
        EXPECT_FALSE(texts.equals(i, QStringLiteral("a")));
    }
    // Valid indexes are 0 to 5; one below and one above read as empty.
    EXPECT_TRUE(texts.get(-1).isEmpty());
    EXPECT_TRUE(texts.get(count).isEmpty());
}
