/*
 * Passes each hook on to the window-side class that does the work, so callers need only the
 * UiHooks interface. The one state held is the main window's controller, which only the caption
 * uses; the other hooks work without it.
 */
#include "Forms/FormHooks.h"

#include "Forms/Base/BaseController.h"
#include "Forms/MainWindow/MainWindowController.h"
#include "Forms/MessageBox/MessageController.h"
#include "Forms/Theme/DarkTheme.h"
#include "Services/ShellExecutor.h"

// The pointer is stored and never deleted here, so a controller passed in must stay alive for as
// long as captions are set.
FormHooks::FormHooks(MainWindowController *mainWindow) : mainWindow(mainWindow) {}

void FormHooks::hideAll() { BaseController::hideAll(); }

void FormHooks::setAppropriateThemeMode(const QString &darkStyle, const QString &lightStyle)
{
    DarkTheme::setAppropriateThemeMode(darkStyle, lightStyle);
}

void FormHooks::setSpecificThemeMode(bool dark, const QString &darkStyle, const QString &lightStyle)
{
    DarkTheme::setSpecificThemeMode(dark, darkStyle, lightStyle);
}

int FormHooks::defaultFontSize() { return NoUi::fontSize; }

int FormHooks::showMessage(const QString &text, unsigned flags, int imageIndex)
{
    return MessageController::show(text, flags, imageIndex);
}

void FormHooks::startProgram(const QString &program, const QStringList &arguments, const QString &errorText)
{
    ShellExecutor::start(*this, program, arguments, errorText);
}

void FormHooks::setMainWindowCaption(const QString &text)
{
    if (mainWindow)
        mainWindow->setCaption(text);
}
