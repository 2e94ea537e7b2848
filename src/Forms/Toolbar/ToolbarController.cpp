#include "Forms/Toolbar/ToolbarController.h"

#include "Forms/Toolbar/TFormToolbar.h"
#include "Forms/Toolbar/ToolbarWidgetView.h"
#include "Settings/SettingsWindow.h"

#include <QListWidget>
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
    toolbar = bar;
    settings = windowSettings;
    BaseController::show(owner);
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

void ToolbarController::setButtonVisible(int itemIndex)
{
    QListWidget *list = checkList();
    if (!toolbar || !settings || !list || itemIndex < 0 || itemIndex >= list->count())
        return;
    QListWidgetItem *item = list->item(itemIndex);
    ToolbarWidgetView view(toolbar);
    view.setButtonVisible(item->data(Qt::UserRole).toInt(), item->checkState() == Qt::Checked);
}

void ToolbarController::createForm()
{
    if (getForm())
        return;
    auto *form = new TFormToolbar(getOwner());
    QObject::connect(form, &TFormToolbar::itemTicked, [this](int index) {
        if (!filling)
            setButtonVisible(index);
    });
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

QListWidget *ToolbarController::checkList() const
{
    auto *form = qobject_cast<TFormToolbar *>(getForm());
    return form ? form->getCheckListBox() : nullptr;
}

void ToolbarController::fill()
{
    QListWidget *list = checkList();
    if (!list || !toolbar)
        return;
    filling = true;
    list->clear();
    ToolbarWidgetView view(toolbar);
    for (int i = 0; i < view.buttonCount(); ++i) {
        if (view.isSeparator(i))
            continue;
        QString caption = view.buttonCaption(i);
        caption.remove(QLatin1Char('&'));
        caption.remove(QStringLiteral("..."));
        auto *item = new QListWidgetItem(caption, list);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setData(Qt::UserRole, i);
        item->setCheckState(view.isButtonVisible(i) ? Qt::Checked : Qt::Unchecked);
    }
    if (auto *window = qobject_cast<TFormToolbar *>(getForm()))
        window->fitRows();
    filling = false;
}
