/*
 * Checks how states and product lists of security software are turned into text. States are
 * decoded from bits, and the results of several product classes are merged into one line per
 * product name. The last test covers the query itself, which finds nothing on Linux.
 */
#include "Platform/SecurityCenter.h"

#include <gtest/gtest.h>

using SecurityCenter::ClassResults;
using SecurityCenter::SecurityProduct;

TEST(SecurityCenter, StateTextFromTheStateBits)
{
    // The bits of 0x3000 choose the word, 0x0100 adds MS and 0x0010 adds OLD. Other bits are
    // ignored: 0x61100 reads like 0x1100, and 0xFFFF has both bits of 0x3000 set and so reads
    // EXPIRED.
    const std::pair<quint32, const char *> cases[] = {
        {0x0000, "OFF"},       {0x1000, "ON"},
        {0x2000, "SNOOZE"},    {0x3000, "EXPIRED"},
        {0x1100, "ON/MS"},     {0x1010, "ON/OLD"},
        {0x1110, "ON/MS/OLD"}, {0x0110, "OFF/MS/OLD"},
        {0x61100, "ON/MS"},    {0xFFFF, "EXPIRED/MS/OLD"},
    };
    for (const auto &[state, text] : cases)
        EXPECT_EQ(SecurityCenter::decodeState(state), QString::fromLatin1(text)) << std::hex << state;
}

TEST(SecurityCenter, ProductFoundInSeveralClassesGetsOneLineWithEachTag)
{
    ClassResults results;
    results[SecurityCenter::AntiVirus] = {{QStringLiteral("Shield Pro"), 0x1000}};
    // Names are matched without regard to case, and the line keeps the spelling found first.
    results[SecurityCenter::AntiSpyware] = {{QStringLiteral("shield pro"), 0x1100}};
    results[SecurityCenter::Firewall] = {{QStringLiteral("Wall"), 0x1010}};
    EXPECT_EQ(SecurityCenter::formatProducts(results),
              (QStringList{QStringLiteral("Shield Pro (AV=ON, AS=ON/MS)"), QStringLiteral("Wall (FW=ON/OLD)")}));
}

TEST(SecurityCenter, ProductsKeepTheOrderInWhichTheyWereFirstFound)
{
    ClassResults results;
    results[SecurityCenter::AntiVirus] = {{QStringLiteral("B"), 0x1000}};
    // B was already found as AntiVirus, so it stays ahead of A although A comes first in this
    // class.
    results[SecurityCenter::Firewall] = {{QStringLiteral("A"), 0x0000}, {QStringLiteral("B"), 0x2000}};
    EXPECT_EQ(SecurityCenter::formatProducts(results),
              (QStringList{QStringLiteral("B (AV=ON, FW=SNOOZE)"), QStringLiteral("A (FW=OFF)")}));
}

TEST(SecurityCenter, ClassReturningAProductTwiceKeepsItsFirstState)
{
    ClassResults results;
    // The later 0x3000 would read EXPIRED; it is dropped, not merged.
    results[SecurityCenter::AntiVirus] = {{QStringLiteral("Twice"), 0x1000}, {QStringLiteral("TWICE"), 0x3000}};
    EXPECT_EQ(SecurityCenter::formatProducts(results), QStringList{QStringLiteral("Twice (AV=ON)")});
}

TEST(SecurityCenter, ProductsWithoutNamesShareOneLine)
{
    ClassResults results;
    results[SecurityCenter::AntiVirus] = {{QString(), 0x1000}};
    results[SecurityCenter::Firewall] = {{QString(), 0x0000}};
    // The empty name leaves its separating space at the start of the line.
    EXPECT_EQ(SecurityCenter::formatProducts(results), QStringList{QStringLiteral(" (AV=ON, FW=OFF)")});
}

TEST(SecurityCenter, QueryOnLinuxClearsTheListAndFindsNothing)
{
    // The old entry shows that the list is emptied even when nothing is found.
    QStringList lines{QStringLiteral("left over")};
    SecurityCenter::queryProducts(lines);
    EXPECT_TRUE(lines.isEmpty());
    EXPECT_TRUE(SecurityCenter::formatProducts({}).isEmpty());
}
