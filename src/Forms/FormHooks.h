#pragma once

#include "Settings/UiHooks.h"

class MainWindowController;

// The engine's way to the windows: hiding them all, the theme, the program's
// message box, program starts and the main window's caption. Program::run
// makes the one object and hands it to the settings and the engine services.
class FormHooks final : public UiHooks
{
public:
    // The caption goes to the main window; without one (a window test) nowhere.
    explicit FormHooks(MainWindowController *mainWindow);

    void hideAll() override;
    void setAppropriateThemeMode(const QString &darkStyle, const QString &lightStyle) override;
    void setSpecificThemeMode(bool dark, const QString &darkStyle, const QString &lightStyle) override;
    // The settings' own default: the windows never offered the desktop's.
    int defaultFontSize() override;
    int showMessage(const QString &text, unsigned flags, int imageIndex) override;
    void startProgram(const QString &program, const QStringList &arguments, const QString &errorText) override;
    void setMainWindowCaption(const QString &text) override;

private:
    MainWindowController *mainWindow;
};
