/*
 * Checks the conversion between bytes and UTF-16 text in both directions, including characters
 * that have no byte.
 */
#include "Platform/ByteText.h"

#include <gtest/gtest.h>

TEST(ByteText, EveryByteWidensAndNarrowsBackToItself)
{
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(static_cast<char>(b));
    const QString text = ByteText::widen(all);
    ASSERT_EQ(text.size(), 256);
    EXPECT_EQ(ByteText::narrow(text), all);

    // The range 0x80 to 0x9F follows Windows-1252, except that its five unassigned bytes widen to
    // the code point of the same number, so no byte is lost on the way back.
    EXPECT_EQ(text.at(0x80), QChar(0x20AC));
    EXPECT_EQ(text.at(0x9F), QChar(0x0178));
    EXPECT_EQ(text.at(0x99), QChar(0x2122));
    for (const int undefined : {0x81, 0x8D, 0x8F, 0x90, 0x9D})
        EXPECT_EQ(text.at(undefined), QChar(undefined)) << undefined;
    EXPECT_EQ(text.at(0xE9), QChar(0xE9));
}

TEST(ByteText, UnitsNoByteWidensToBecomeQuestionMarks)
{
    EXPECT_EQ(ByteText::narrowUnit(QChar(0x0100)), -1);
    EXPECT_EQ(ByteText::narrowUnit(QChar(0x0080)), -1) << "0x80 widens to the euro sign, not to U+0080";
    EXPECT_EQ(ByteText::narrow(u"a\u4E2Db"), QByteArray("a?b"));
}
