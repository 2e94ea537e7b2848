/*
 * Checks both directions of the conversion between a packed colour word and QColor: 0x00123456
 * gives red 0x56, green 0x34 and blue 0x12, and must convert back to the same word.
 */
#include "ColorRef.h"

#include <gtest/gtest.h>

TEST(ColorRef, ReadsRedInTheLowByteAndRoundTrips)
{
    struct Case
    {
        quint32 word;
        int r, g, b;
    };
    const Case cases[] = {
        {0x000000FF, 255, 0, 0}, {0x0000FF00, 0, 255, 0}, {0x00FF0000, 0, 0, 255}, {0x00123456, 0x56, 0x34, 0x12}};
    for (const Case &c : cases) {
        const QColor color = ColorRef::toColor(c.word);
        EXPECT_EQ(color.red(), c.r) << std::hex << c.word;
        EXPECT_EQ(color.green(), c.g) << std::hex << c.word;
        EXPECT_EQ(color.blue(), c.b) << std::hex << c.word;
        EXPECT_EQ(ColorRef::fromColor(color), c.word);
    }
}
