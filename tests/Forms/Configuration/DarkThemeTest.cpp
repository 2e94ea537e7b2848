#include "Forms/FormHooks.h"
#include "Forms/Theme/DarkTheme.h"
#include "Settings/SettingsCommon.h"

#include "../TestController.h"

#include <QApplication>
#include <QStyle>
#include <QWidget>

#include <gtest/gtest.h>

#include <optional>

class DarkThemeTest : public ::testing::Test
{
protected:
    DarkThemeTest() { FormHooks::install(); }
    ~DarkThemeTest() override
    {
        DarkTheme::setColorSchemeReader(nullptr);
        DarkTheme::setSpecificThemeMode(false, DarkTheme::darkStyleName, DarkTheme::lightStyleName);
    }

    static QColor windowColor(const QWidget &widget) { return widget.palette().color(QPalette::Window); }
    static QColor dark() { return DarkTheme::darkPalette().color(QPalette::Window); }
    static QColor light() { return DarkTheme::lightPalette().color(QPalette::Window); }
};

TEST_F(DarkThemeTest, ThePalettesDiffer)
{
    EXPECT_LT(dark().lightness(), 100);
    EXPECT_GT(light().lightness(), 150);
    EXPECT_GT(DarkTheme::darkPalette().color(QPalette::Text).lightness(), 150);
}

TEST_F(DarkThemeTest, ModesMapOntoTheStyles)
{
    const struct
    {
        int mode;
        std::optional<uint> desktop; // the portal's colour-scheme, or no answer
        const QString &style;
    } cases[] = {
        {1, 2u, DarkTheme::darkStyleName},   // dark regardless of the desktop
        {0, 1u, DarkTheme::lightStyleName},  // light regardless of the desktop
        {2, 1u, DarkTheme::darkStyleName},   // the desktop prefers dark
        {2, 2u, DarkTheme::lightStyleName},  // the desktop prefers light
        {2, 0u, DarkTheme::lightStyleName},  // no preference
        {2, std::nullopt, DarkTheme::lightStyleName}, // no portal answers
    };
    QWidget open;
    open.show();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.mode);
        DarkTheme::setColorSchemeReader([&] { return c.desktop; });
        SettingsCommon::applyDarkMode(c.mode);
        EXPECT_EQ(DarkTheme::currentStyleName(), c.style);
        EXPECT_EQ(windowColor(open), c.style == DarkTheme::darkStyleName ? dark() : light());
        EXPECT_EQ(QApplication::style()->name().toLower(), "fusion");
    }
}

TEST_F(DarkThemeTest, AnInvalidModeHidesTheWindowsAndKeepsTheStyle)
{
    DarkTheme::setSpecificThemeMode(true, DarkTheme::darkStyleName, DarkTheme::lightStyleName);
    TestController window;
    window.show();
    ASSERT_TRUE(window.isVisible());
    SettingsCommon::applyDarkMode(5);
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(DarkTheme::currentStyleName(), DarkTheme::darkStyleName);
    processReleases();
}

TEST_F(DarkThemeTest, AnUnknownStyleNameChangesNothing)
{
    QWidget open;
    open.show();
    DarkTheme::setSpecificThemeMode(true, DarkTheme::darkStyleName, DarkTheme::lightStyleName);
    DarkTheme::setSpecificThemeMode(false, DarkTheme::darkStyleName, QStringLiteral("Aqua"));
    EXPECT_EQ(DarkTheme::currentStyleName(), DarkTheme::darkStyleName);
    EXPECT_EQ(windowColor(open), dark());
}
