/*
 * Checks the light and dark palettes, the contrast of what is drawn with them, and the switch from
 * one to the other. A switch is asked for either directly, by style name, or as a numeric mode
 * that may depend on the desktop's colour scheme, which an injected reader supplies. Style and
 * reader belong to the process and not to a test, so the fixture's destructor resets both. Window
 * colours are compared with the palettes themselves, so no colour value is written down here.
 */
#include "Forms/FormHooks.h"
#include "Forms/Theme/DarkTheme.h"
#include "Settings/SettingsCommon.h"
#include "support/ContrastRatio.h"

#include "../TestController.h"

#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QProxyStyle>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QWidget>

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

class DarkThemeTest : public ::testing::Test
{
protected:
    ~DarkThemeTest() override
    {
        // Runs even when an ASSERT ended the test early. The reader set in ModesMapOntoTheStyles
        // refers to that test's local case table, which is gone by now, so it must not stay
        // installed for the next theme query.
        DarkTheme::setColorSchemeReader(nullptr);
        DarkTheme::setSpecificThemeMode(false, DarkTheme::darkStyleName, DarkTheme::lightStyleName);
    }

    static QColor windowColor(const QWidget &widget) { return widget.palette().color(QPalette::Window); }
    static QColor dark() { return DarkTheme::darkPalette().color(QPalette::Window); }
    static QColor light() { return DarkTheme::lightPalette().color(QPalette::Window); }

    FormHooks windows{nullptr};
};

TEST_F(DarkThemeTest, EveryTextOfTheDarkPaletteReadsAtLeastFourAndAHalfToOne)
{
    const QPalette palette = DarkTheme::darkPalette();
    const struct
    {
        const char *what;
        QPalette::ColorRole text;
        QPalette::ColorRole background;
    } pairs[] = {
        {"window text", QPalette::WindowText, QPalette::Window},
        {"field text", QPalette::Text, QPalette::Base},
        {"alternate rows", QPalette::Text, QPalette::AlternateBase},
        {"button text", QPalette::ButtonText, QPalette::Button},
        {"tool tip", QPalette::ToolTipText, QPalette::ToolTipBase},
        {"placeholder", QPalette::PlaceholderText, QPalette::Base},
        {"link", QPalette::Link, QPalette::Base},
        {"visited link", QPalette::LinkVisited, QPalette::Base},
        {"link on a window", QPalette::Link, QPalette::Window},
        {"selection", QPalette::HighlightedText, QPalette::Highlight},
    };
    // 4.5:1 is the WCAG minimum for normal text. EXPECT lets the loop go on, so one run names all
    // pairs that fall short.
    for (const auto &pair : pairs)
        EXPECT_GE(contrast(palette.color(pair.text), palette.color(pair.background)), 4.5) << pair.what;
}

// Drawn by the real style in the dark theme: the indicator's frame stands out
// of the window (3:1, the guidelines' measure for a control's outline).
TEST_F(DarkThemeTest, CheckBoxesAndRadioButtonsStandOutOfADarkWindow)
{
    DarkTheme::setSpecificThemeMode(true, DarkTheme::darkStyleName, DarkTheme::lightStyleName);
    QCheckBox check(QStringLiteral("Check"));
    QRadioButton radio(QStringLiteral("Radio"));
    const std::pair<QAbstractButton *, QStyle::SubElement> buttons[] = {{&check, QStyle::SE_CheckBoxIndicator},
                                                                        {&radio, QStyle::SE_RadioButtonIndicator}};
    for (const auto &[button, element] : buttons) {
        SCOPED_TRACE(button->text().toStdString());
        // A widget that was never shown has no layout of its own size yet; the hint gives the grab
        // and the indicator's rectangle the same geometry.
        button->resize(button->sizeHint());
        const QImage image = button->grab().toImage();
        QStyleOptionButton option;
        option.initFrom(button);
        const QRect indicator = button->style()->subElementRect(element, &option, button);
        ASSERT_FALSE(indicator.isEmpty());
        const QColor window = button->palette().color(QPalette::Window);
        // 1 is the lowest ratio there is, a colour against itself, so an indicator that melts into
        // the window stays at 1 and fails.
        double best = 1;
        // The rectangle counts logical pixels, the image device pixels: at a ratio of 2, x = 5
        // reads column 10.
        const qreal ratio = image.devicePixelRatio();
        // QRect's bottom() and right() lie inside the rectangle, hence <= to reach the last row
        // and column.
        for (int y = indicator.top(); y <= indicator.bottom(); ++y)
            for (int x = indicator.left(); x <= indicator.right(); ++x)
                best = std::max(best, contrast(image.pixelColor(int(x * ratio), int(y * ratio)), window));
        EXPECT_GE(best, 3.0);
    }
}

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
        {1, 2u, DarkTheme::darkStyleName},            // dark regardless of the desktop
        {0, 1u, DarkTheme::lightStyleName},           // light regardless of the desktop
        {2, 1u, DarkTheme::darkStyleName},            // the desktop prefers dark
        {2, 2u, DarkTheme::lightStyleName},           // the desktop prefers light
        {2, 0u, DarkTheme::lightStyleName},           // no preference
        {2, std::nullopt, DarkTheme::lightStyleName}, // no portal answers
    };
    // Opened before the first switch, so the colour check below shows that a new palette reaches
    // windows that are already there.
    QWidget open;
    open.show();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.mode);
        DarkTheme::setColorSchemeReader([&] { return c.desktop; });
        SettingsCommon::applyDarkMode(windows, c.mode);
        EXPECT_EQ(DarkTheme::currentStyleName(), c.style);
        EXPECT_EQ(windowColor(open), c.style == DarkTheme::darkStyleName ? dark() : light());
        // Fusion, under the program's proxy that frames check boxes on dark.
        const auto *proxy = qobject_cast<QProxyStyle *>(QApplication::style());
        EXPECT_EQ((proxy ? proxy->baseStyle() : QApplication::style())->name().toLower(), "fusion");
    }
}

TEST_F(DarkThemeTest, AnInvalidModeHidesTheWindowsAndKeepsTheStyle)
{
    // Dark first: if the invalid mode fell back to light, the style name would show it.
    DarkTheme::setSpecificThemeMode(true, DarkTheme::darkStyleName, DarkTheme::lightStyleName);
    TestController window;
    window.show();
    ASSERT_TRUE(window.isVisible());
    SettingsCommon::applyDarkMode(windows, 5);
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(DarkTheme::currentStyleName(), DarkTheme::darkStyleName);
    processReleases();
}

TEST_F(DarkThemeTest, AnUnknownStyleNameChangesNothing)
{
    QWidget open;
    open.show();
    DarkTheme::setSpecificThemeMode(true, DarkTheme::darkStyleName, DarkTheme::lightStyleName);
    // With false the last name is the one asked for, so the unknown "Aqua" counts here and the
    // valid dark name beside it does not.
    DarkTheme::setSpecificThemeMode(false, DarkTheme::darkStyleName, QStringLiteral("Aqua"));
    EXPECT_EQ(DarkTheme::currentStyleName(), DarkTheme::darkStyleName);
    EXPECT_EQ(windowColor(open), dark());
}
