/*
 * Builds a message dialog, runs it modally and turns its modal result into a message code. show()
 * settles the owner, lifts the stay-on-top flag from visible windows, passes the dialog to the
 * current presenter and puts the flag back before it returns. The presenter is a file-wide pointer
 * that every call shares, so an installed one stays in use until setPresenter() changes it.
 */
#include "Forms/MessageBox/MessageController.h"

#include "Forms/Base/BaseController.h"
#include "Forms/Base/TBaseForm.h"
#include "Forms/MessageBox/TFormMessageDialog.h"
#include "Forms/ModalDialog.h"
#include "Settings/UiHooks.h"

#include <QApplication>
#include <QLabel>
#include <QStyle>

namespace {

class ExecPresenter : public MessagePresenter
{
public:
    int present(TFormMessageDialog &dialog) override { return ModalDialog::exec(dialog); }
};

// Not owned here: whoever installs a presenter keeps it alive until it is replaced. Null selects
// the ExecPresenter.
MessagePresenter *installedPresenter = nullptr;

MessagePresenter &presenter()
{
    static ExecPresenter real;
    return installedPresenter ? *installedPresenter : real;
}

QStyle::StandardPixmap iconPicture(unsigned flags)
{
    switch (flags & MessageCodes::IconMask) {
    case MessageCodes::IconError: return QStyle::SP_MessageBoxCritical;
    case MessageCodes::IconQuestion: return QStyle::SP_MessageBoxQuestion;
    case MessageCodes::IconWarning: return QStyle::SP_MessageBoxWarning;
    default: return QStyle::SP_MessageBoxInformation;
    }
}

} // namespace

void MessageController::setPresenter(MessagePresenter *value) { installedPresenter = value; }

int MessageController::resultCode(int modalResult)
{
    // Listed codes pass through unchanged; any other modal result becomes ResultNone, so callers
    // see no value outside this set.
    switch (modalResult) {
    case MessageCodes::ResultOk:
    case MessageCodes::ResultCancel:
    case MessageCodes::ResultAbort:
    case MessageCodes::ResultRetry:
    case MessageCodes::ResultIgnore:
    case MessageCodes::ResultYes:
    case MessageCodes::ResultNo:
    case MessageCodes::ResultTryAgain: return modalResult;
    default: return MessageCodes::ResultNone;
    }
}

QList<QPointer<QWindow>> MessageController::dropStayOnTop()
{
    QList<QPointer<QWindow>> dropped;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        QWindow *window = widget->windowHandle();
        // A widget has no window handle until its native window exists, hence the null test.
        if (widget->isVisible() && window && (window->flags() & Qt::WindowStaysOnTopHint)) {
            window->setFlag(Qt::WindowStaysOnTopHint, false);
            dropped.append(window);
        }
    }
    return dropped;
}

void MessageController::restoreStayOnTop(const QList<QPointer<QWindow>> &windows)
{
    // A window may be destroyed while the dialog runs; its QPointer is then null and it is
    // skipped.
    for (const QPointer<QWindow> &window : windows)
        if (window)
            window->setFlag(Qt::WindowStaysOnTopHint, true);
}

int MessageController::show(const QString &text, unsigned flags, int imageIndex, BaseController *ownerController,
                            QWidget *ownerComponent)
{
    // The controller is settled first because the fallback for the component is that controller's
    // form.
    if (!ownerController)
        ownerController = BaseController::findActive();
    if (!ownerComponent && ownerController)
        ownerComponent = ownerController->getForm();

    TFormMessageDialog dialog(ownerComponent, imageIndex, flags, text);
    if (!ownerComponent && imageIndex < 0 && (flags & MessageCodes::IconMask)) {
        // No window of ours to stand over: the picture of the icon flags, as
        // the desktop's own message boxes show it.
        dialog.showStandardIcon(iconPicture(flags));
    }
    // winId() forces the native window into being; without it windowHandle() could still be null
    // when the transient parent is set.
    if (ownerComponent) {
        // Stacked above its owner by the window manager.
        dialog.winId();
        // window() climbs to the top-level widget, since an owner component may be a child without
        // a window handle.
        if (QWindow *owner = ownerComponent->window()->windowHandle())
            dialog.windowHandle()->setTransientParent(owner);
    }
    if (ownerController && ownerComponent)
        ownerController->setChildDialog(&dialog);

    const QList<QPointer<QWindow>> dropped = dropStayOnTop();
    const int modalResult = presenter().present(dialog);
    restoreStayOnTop(dropped);
    return resultCode(modalResult);
}
