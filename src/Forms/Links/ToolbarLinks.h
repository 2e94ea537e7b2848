#pragma once

class QToolBar;
class QWidget;
class SettingsWindow;

// What the windows with a tool bar ask of the one tool-bar dialog; its
// controller answers. Main thread only.
class ToolbarLinks
{
public:
    // The dialog for the tool bar of the window `owner` and that window's section.
    virtual void configureToolbar(QWidget *owner, QToolBar *toolbar, SettingsWindow *settings) = 0;

protected:
    ~ToolbarLinks() = default;
};
