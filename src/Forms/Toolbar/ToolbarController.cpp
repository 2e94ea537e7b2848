/*
 * Connects the choice window with a tool bar and its settings: show remembers both and fills the
 * list, ticks change the bar through a short-lived ToolbarWidgetView, and OK or Cancel runs apply
 * or cancel before the window is hidden. The tool bar is held by a QPointer, so after its
 * destruction these calls do nothing.
 */
#include "Forms/Toolbar/ToolbarController.h"

#include "Forms/Toolbar/TFormToolbar.h"
#include "Forms/Toolbar/ToolbarWidgetView.h"
#include "Settings/SettingsWindow.h"

#include <QToolBar>

ToolbarController::ToolbarController() = default;

ToolbarController::~ToolbarController() = default;

void ToolbarController::show(QWidget *owner, QToolBar *bar, SettingsWindow *windowSettings)
{
    if (!bar || !windowSettings)
        return;
    // Unconfirmed changes of a tool bar still being configured are dropped.
    if (isVisible() && toolbar)
        cancel();
    // Assigned only after the cancel above, which still has to work on the former bar and its
    // settings.
    toolbar = bar;
    settings = windowSettings;
    BaseController::show(owner);
    // Comes after the base show, because fill gives up while there is no form.
    fill();
}

QToolBar *ToolbarController::getToolbar() const { return toolbar; }

void ToolbarController::apply()
{
    if (!toolbar || !settings)
        return;
    ToolbarWidgetView view(toolbar);
    settings->storeHiddenButtons(view);
}

void ToolbarController::cancel()
{
    if (!toolbar || !settings)
        return;
    ToolbarWidgetView view(toolbar);
    settings->applyToolbar(view, false);
}

void ToolbarController::setButtonVisible(int button, bool visible)
{
    if (!toolbar || !settings)
        return;
    ToolbarWidgetView view(toolbar);
    if (button >= 0 && button < view.buttonCount())
        view.setButtonVisible(button, visible);
}

void ToolbarController::createForm()
{
    if (getForm())
        return;
    auto *form = new TFormToolbar(getOwner());
    QObject::connect(form, &TFormToolbar::buttonTicked,
                     [this](int button, bool visible) { setButtonVisible(button, visible); });
    QObject::connect(form, &TFormToolbar::okPressed, [this] {
        apply();
        hide();
    });
    QObject::connect(form, &TFormToolbar::cancelPressed, [this] {
        cancel();
        hide();
    });
    setForm(form);
}

void ToolbarController::fill()
{
    auto *form = qobject_cast<TFormToolbar *>(getForm());
    if (!form || !toolbar)
        return;
    QList<ToolbarChoice> choices;
    ToolbarWidgetView view(toolbar);
    // The index counts separators too, so the number handed to the form is the place
    // setButtonVisible expects back.
    for (int i = 0; i < view.buttonCount(); ++i) {
        if (view.isSeparator(i))
            continue;
        QString caption = view.buttonCaption(i);
        // Menu texts lose their key mark and dots: "&Options..." is listed as "Options".
        caption.remove(QLatin1Char('&'));
        caption.remove(QStringLiteral("..."));
        choices.append({caption, i, view.isButtonVisible(i)});
    }
    form->load(choices);
}
