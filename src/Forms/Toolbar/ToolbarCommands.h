#pragma once

#include <initializer_list>

class QAction;
class QToolBar;
class QToolButton;
class SettingsWindow;

// What the main window and the preview do alike with their tool bars: named
// buttons for their commands, the stored look applied on show, and the
// caption and icon-size toggles. Each call does nothing without settings.
namespace ToolbarCommands {

struct Button
{
    const char *name; // the button's name, as the hidden-button list stores it
    QAction *command;
};

// One tool button per command, so that hiding a button leaves its command in
// the menus; a missing (null) command gets no button.
void addButtons(QToolBar *toolbar, std::initializer_list<Button> buttons);
// The stored image size, captions and hidden buttons; the two toggles' marks.
void apply(SettingsWindow *settings, QToolBar *toolbar, QAction *captions, QAction *largeIcons);
void toggleCaptions(SettingsWindow *settings, QToolBar *toolbar, QAction *action);
void toggleLargeIcons(SettingsWindow *settings, QToolBar *toolbar, QAction *action);

} // namespace ToolbarCommands
