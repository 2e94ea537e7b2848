#pragma once

#include <QPalette>
#include <QString>

#include <functional>
#include <optional>

// The program's two looks: the Fusion style with a dark or a light palette,
// known by the style names "Windows10 Dark" and "Windows". A switch reaches
// every window at once, open ones included.
namespace DarkTheme {

inline const QString darkStyleName = QStringLiteral("Windows10 Dark");
inline const QString lightStyleName = QStringLiteral("Windows");

// The desktop asks applications to be dark: the freedesktop portal's
// "org.freedesktop.appearance" "color-scheme" is 1. Light when nothing answers.
bool darkModeIsEnabled();
// Switches to the dark or the light style name; a name that is neither of
// ours changes nothing.
void setSpecificThemeMode(bool dark, const QString &darkStyle, const QString &lightStyle);
void setAppropriateThemeMode(const QString &darkStyle, const QString &lightStyle);

// The style name in use (empty before the first switch).
QString currentStyleName();
QPalette darkPalette();
QPalette lightPalette();

// Where the desktop's colour scheme is read: the portal's value, or nullopt
// when nothing answers. Tests replace it; an empty function restores the portal.
using ColorSchemeReader = std::function<std::optional<uint>()>;
void setColorSchemeReader(ColorSchemeReader reader);
// The portal over the session bus (0 no preference, 1 dark, 2 light).
std::optional<uint> readPortalColorScheme();

} // namespace DarkTheme
