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

// One tool button per command, an entry of the bar of its own, so that hiding
// a button leaves its command in the menus and a button that does not fit is
// offered in the bar's extension menu; a missing (null) command gets no button.
void addButtons(QToolBar *toolbar, std::initializer_list<Button> buttons);
// The bar goes on in the row below it: the two take the same look, and the
// settings see the rows as one bar.
void addRow(QToolBar *toolbar, QToolBar *next);
// The command a button of addButtons runs; null for any other button.
QAction *commandOf(const QToolButton *button);
// The stored image size, captions and hidden buttons; the two toggles' marks.
void apply(SettingsWindow *settings, QToolBar *toolbar, QAction *captions, QAction *largeIcons);
void toggleCaptions(SettingsWindow *settings, QToolBar *toolbar, QAction *action);
void toggleLargeIcons(SettingsWindow *settings, QToolBar *toolbar, QAction *action);

} // namespace ToolbarCommands
