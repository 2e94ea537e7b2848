/*
 * Drives one window through its life: show creates the form when there is none, hooks it once and
 * brings it up, and hide lets the form go so that the next show starts afresh. Signals of the form
 * lead back here to store its placement, pull it into sight on activation and forget it once
 * destroyed. The busy flag turns away calls that arrive during the form's own show or hide. A
 * static registry shared by the controllers serves the operations that span windows.
 */
#include "Forms/Base/BaseController.h"

#include "Forms/Base/TBaseForm.h"
#include "Forms/Base/WidgetPlacement.h"
#include "Settings/SettingsWindow.h"

#include <QAction>
#include <QApplication>

BaseController *BaseController::registry[RegistryCapacity] = {};
int BaseController::registryCount = 0;

namespace {

bool modalDialogOpen() { return QApplication::activeModalWidget() != nullptr; }

void bringToFront(QWidget *window)
{
    window->raise();
    // A request only: the window manager may refuse to hand over the focus.
    window->activateWindow();
}

} // namespace

BaseController::BaseController()
{
    if (registryCount < RegistryCapacity)
        registry[registryCount++] = this;
}

BaseController::~BaseController()
{
    // Comes before the hooks are cut, so that a hide which goes through can still store the
    // placement in onFormHide.
    hide();
    for (int i = 0; i < registryCount; ++i)
        if (registry[i] == this) {
            // The last entry fills the gap: removing A from A, B, C leaves C, B with a count of 2.
            // Registry order can therefore differ from creation order.
            registry[i] = registry[--registryCount];
            registry[registryCount] = nullptr;
            break;
        }
    // The dialog may outlive this controller, and the connected lambda holds a bare this.
    QObject::disconnect(childConnection);
    if (form) {
        // Our hooks must not run for a controller that no longer exists.
        disconnectForm();
        delete form.data();
    }
}

void BaseController::show(QWidget *value)
{
    if (busy || modalDialogOpen())
        return;
    // Set before createForm, which can read it through getOwner.
    owner = value;
    createForm();
    hookForm();
    if (!form)
        return;

    // Read before the form is shown, because showing may move the activation. The guarded pointer
    // turns null if that window dies meanwhile.
    QPointer<QWidget> previous = QApplication::activeWindow();
    if (!form->isVisible()) {
        busy = true;
        form->show();
        busy = false;
    }
    // Shown means in sight: a minimised window comes back as it was.
    if (form->isMinimized())
        form->setWindowState(form->windowState() & ~Qt::WindowMinimized);
    // The prompt check runs first, so a visible modal-style window keeps the front and this form
    // does not take the focus from it.
    if (!bringModalToFront() && takeFocus && QApplication::activeWindow() != form) {
        bringToFront(form);
        return;
    }
    if (!takeFocus && previous && previous != form)
        previous->activateWindow();
}

void BaseController::hide()
{
    if (busy)
        return;
    if (childDialog) {
        if (QApplication::activeWindow() != childDialog)
            bringToFront(childDialog);
        return;
    }
    if (modalDialogOpen())
        return;
    if (form && form->isVisible()) {
        busy = true;
        form->hide();
        busy = false;
    }
}

void BaseController::toggle(QWidget *value)
{
    // Qt counts a minimised window as visible, so toggling one hides it.
    if (!form || !form->isVisible())
        show(value);
    else
        hide();
}

bool BaseController::isVisible() const { return form && form->isVisible(); }

void BaseController::setForm(TBaseForm *value) { form = value; }

void BaseController::setChildDialog(QWidget *dialog)
{
    QObject::disconnect(childConnection);
    childDialog = dialog;
    // The lambda has no context object, so the connection is kept to be cut when another dialog is
    // recorded or the controller goes.
    if (dialog && form)
        childConnection = QObject::connect(dialog, &QObject::destroyed, [this] {
            childDialog = nullptr;
            QObject::disconnect(childConnection);
        });
}

void BaseController::setActionCaption(QAction *action, const QString &text)
{
    if (action)
        action->setText(text);
}

void BaseController::setActionChecked(QAction *action, bool checked)
{
    if (action)
        action->setChecked(checked);
}

void BaseController::setActionEnabled(QAction *action, bool enabled)
{
    if (action)
        action->setEnabled(enabled);
}

void BaseController::hookForm()
{
    // An existing form passes through here on each show; the flag keeps its signals from being
    // connected twice.
    if (formHooked || !form)
        return;
    if (windowSettings) {
        WidgetPlacement placement(form);
        windowSettings->restorePlacement(placement);
    }
    form->setCenterWhenShown(centerOnOwner);
    form->setReleaseOnHide(true);
    TBaseForm::translateForm(form);
    formConnections = {
        QObject::connect(form, &QObject::destroyed, [this] { onFormDestroy(); }),
        QObject::connect(form, &TBaseForm::formHidden, [this] { onFormHide(); }),
        QObject::connect(form, &TBaseForm::formActivated, [this] { onFormActivate(); }),
    };
    formHooked = true;
}

void BaseController::disconnectForm()
{
    for (const QMetaObject::Connection &connection : formConnections)
        QObject::disconnect(connection);
    formConnections.clear();
}

void BaseController::onFormDestroy()
{
    disconnectForm();
    form = nullptr;
    // Without this reset the next form would get no placement, translation or signals.
    formHooked = false;
}

void BaseController::onFormHide()
{
    if (windowSettings && form) {
        WidgetPlacement placement(form);
        windowSettings->storePlacement(placement);
    }
}

void BaseController::onFormActivate()
{
    if (form)
        form->makeFullyVisible();
}

std::vector<BaseController *> BaseController::registered()
{
    return std::vector<BaseController *>(registry, registry + registryCount);
}

void BaseController::hideAll()
{
    for (int i = registryCount - 1; i >= 0; --i)
        registry[i]->hide();
}

BaseController *BaseController::findActive()
{
    for (int i = registryCount - 1; i >= 0; --i) {
        const TBaseForm *form = registry[i]->form;
        if (form && form->isVisible() && form->isActiveWindow())
            return registry[i];
    }
    for (int i = 0; i < registryCount; ++i)
        if (registry[i]->isVisible())
            return registry[i];
    return nullptr;
}

bool BaseController::bringModalToFront()
{
    for (int i = registryCount - 1; i >= 0; --i) {
        BaseController *controller = registry[i];
        // This is the controller's own flag, separate from the Qt modality that show and hide
        // test.
        if (controller->modal && controller->isVisible()) {
            if (QApplication::activeWindow() != controller->form)
                controller->form->activateWindow();
            controller->form->raise();
            return true;
        }
    }
    return false;
}

void BaseController::retranslateAll()
{
    for (int i = registryCount - 1; i >= 0; --i)
        if (registry[i]->form) {
            TBaseForm::retranslate(registry[i]->form);
            registry[i]->languageChanged();
        }
}
