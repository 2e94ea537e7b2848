#include "Platform/Texts/TextFormat.h"

#include <gtest/gtest.h>

using TextFormat::format;

namespace {

TEST(TextFormatTest, FillsPlaceholdersInOrder)
{
    EXPECT_EQ(format(QStringLiteral("%s new mail on '%s'."), {3, QStringLiteral("Work")}),
              QStringLiteral("3 new mail on 'Work'."));
    EXPECT_EQ(format(QStringLiteral("%d:%2.2d"), {4, 7}), QStringLiteral("4:07"));
    EXPECT_EQ(format(QStringLiteral("%d%%"), {50}), QStringLiteral("50%"));
    EXPECT_EQ(format(QStringLiteral("[%5s|%-5s]"), {"ab", "cd"}), QStringLiteral("[   ab|cd   ]"));
    EXPECT_EQ(format(QStringLiteral("%.3s"), {"abcdef"}), QStringLiteral("abc"));
    EXPECT_EQ(format(QStringLiteral("%x"), {255}), QStringLiteral("FF"));
    EXPECT_EQ(format(QStringLiteral("%d"), {-5}), QStringLiteral("-5"));
    EXPECT_EQ(format(QStringLiteral("%3.2d"), {-5}), QStringLiteral("-05"));
    // Explicit indexes, as translations may reorder.
    EXPECT_EQ(format(QStringLiteral("%1:s von %0:s"), {"A", "B"}), QStringLiteral("B von A"));
}

TEST(TextFormatTest, SubstitutedTextIsNeverReadAgain)
{
    EXPECT_EQ(format(QStringLiteral("Querying '%s' (%s)"), {"%s%d%%", "x"}), QStringLiteral("Querying '%s%d%%' (x)"));
    EXPECT_EQ(format(QStringLiteral("%s"), {"%1:s"}), QStringLiteral("%1:s"));
}

TEST(TextFormatTest, MissingAndExtraPlaceholdersSurvive)
{
    // A translation with a placeholder more than values: it stays as written.
    EXPECT_EQ(format(QStringLiteral("%s Nachrichten in %s"), {7}), QStringLiteral("7 Nachrichten in %s"));
    EXPECT_EQ(format(QStringLiteral("%5:s"), {"a"}), QStringLiteral("%5:s"));
    // A translation with fewer placeholders: the extra values are dropped.
    EXPECT_EQ(format(QStringLiteral("Neue Nachrichten"), {7, "x"}), QStringLiteral("Neue Nachrichten"));
    // Wrong kinds: a number for %s, a text for %d.
    EXPECT_EQ(format(QStringLiteral("%s/%d"), {12, "zwölf"}), QStringLiteral("12/zwölf"));
    // Broken placeholders are copied as they are.
    EXPECT_EQ(format(QStringLiteral("100% sicher %"), {1}), QStringLiteral("100% sicher %"));
    EXPECT_EQ(format(QStringLiteral("%q %s"), {"a"}), QStringLiteral("%q a"));
    EXPECT_EQ(format(QStringLiteral("%99999999999s"), {"a"}).size(), 4096);
    EXPECT_EQ(format(QString(), {"a"}), QString());
}

} // namespace
