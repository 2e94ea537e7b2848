#pragma once

#include <QString>

#include <functional>

// What the settings need of the user interface, which fills these in at start-up
// (before the settings object is created). The engine never links Qt Widgets;
// an empty hook does nothing.
struct UiHooks
{
    // Hides every open window, last registered first; while a modal dialog is
    // open its owner comes to the front instead.
    static inline std::function<void()> hideAll;
    // The dark style when the desktop's colour scheme is dark, else the light one.
    static inline std::function<void(const QString &darkStyle, const QString &lightStyle)> setAppropriateThemeMode;
    static inline std::function<void(bool dark, const QString &darkStyle, const QString &lightStyle)>
        setSpecificThemeMode;
    // The application's default font size (points).
    static inline std::function<int()> defaultFontSize;
};
