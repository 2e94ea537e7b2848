/*
 * Checks that every picture number yields an icon with visible pixels at 16 and 32 pixels, and
 * that numbers outside a collection yield a null icon.
 */
#include "Forms/Pictures/Pictures.h"

#include <QImage>
#include <QPixmap>

#include <gtest/gtest.h>

namespace {

// A picture is there when it renders something that is not fully transparent.
bool paintsSomething(const QIcon &icon, int size)
{
    // An icon can be non-null and still render nothing, so both the icon and the image are checked
    // before the pixels are searched.
    if (icon.isNull())
        return false;
    // A fixed format with an alpha channel makes the test below mean the same for any source
    // image.
    const QImage image = icon.pixmap(size, size).toImage().convertToFormat(QImage::Format_ARGB32);
    if (image.isNull())
        return false;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) != 0)
                return true;
    // Each pixel had alpha 0, so the picture counts as missing.
    return false;
}

TEST(PicturesTest, EveryNumberHasAPictureAtBothSizes)
{
    for (int size : {16, 32}) {
        for (int i = 0; i < Pictures::MenuCount; ++i)
            EXPECT_TRUE(paintsSomething(Pictures::menu(i), size)) << "menu " << i << " at " << size;
        for (int i = 0; i < Pictures::TrayStaticCount; ++i)
            EXPECT_TRUE(paintsSomething(Pictures::trayStatic(i), size)) << "tray " << i << " at " << size;
        for (int i = 0; i < Pictures::TrayAnimationCount; ++i)
            EXPECT_TRUE(paintsSomething(Pictures::trayAnimation(i), size)) << "frame " << i << " at " << size;
        EXPECT_TRUE(paintsSomething(Pictures::program(), size));
        EXPECT_TRUE(paintsSomething(Pictures::revealPassword(), size));
    }
}

TEST(PicturesTest, NumbersOutsideTheCollectionsHaveNone)
{
    // The count itself is the first number past the end, as numbering starts at 0; -1 is the
    // nearest one below.
    EXPECT_TRUE(Pictures::menu(-1).isNull());
    EXPECT_TRUE(Pictures::menu(Pictures::MenuCount).isNull());
    EXPECT_TRUE(Pictures::trayStatic(Pictures::TrayStaticCount).isNull());
    EXPECT_TRUE(Pictures::trayAnimation(-1).isNull());
}

} // namespace
