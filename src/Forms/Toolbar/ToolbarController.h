#pragma once

#include "Forms/Base/BaseController.h"
#include "Forms/Links/ToolbarLinks.h"

#include <QPointer>

class QToolBar;

// The dialog in which the user picks the visible buttons of a tool bar (the
// main window's or the preview's). A tick shows or hides the button at once;
// OK stores the choice in the window's settings, Cancel puts the tool bar back
// as stored.
class ToolbarController : public BaseController, public ToolbarLinks
{
public:
    ToolbarController();
    ~ToolbarController() override;

    // Refused without a tool bar or settings.
    void show(QWidget *owner, QToolBar *toolbar, SettingsWindow *settings);
    void configureToolbar(QWidget *owner, QToolBar *toolbar, SettingsWindow *settings) override
    {
        show(owner, toolbar, settings);
    }
    void apply();
    void cancel();
    // Shows or hides the tool bar's button of that place.
    void setButtonVisible(int button, bool visible);

    QToolBar *getToolbar() const;

protected:
    void createForm() override;

private:
    void fill();

    QPointer<QToolBar> toolbar;
    SettingsWindow *settings = nullptr;
};
