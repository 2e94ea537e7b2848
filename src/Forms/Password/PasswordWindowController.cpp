#include "Forms/Password/PasswordWindowController.h"

#include "Accounts/BaseServer.h"
#include "Accounts/Servers.h"
#include "Forms/Password/TFormPassword.h"
#include "Settings/GlobalSettings.h"
#include "Settings/SettingsBase.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <functional>

namespace {

// Calls back, on the next turn of the event loop, once the widget is hidden or
// destroyed (a modal dialog ends either way).
class WhenGone : public QObject
{
public:
    WhenGone(QWidget *widget, QObject *context, std::function<void()> callback)
        : context(context), callback(std::move(callback))
    {
        widget->installEventFilter(this);
        connect(widget, &QObject::destroyed, this, [this] { fire(); });
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Hide)
            fire();
        return false;
    }

private:
    void fire()
    {
        if (fired)
            return;
        fired = true;
        // The dialog has left the modal stack only after this event.
        QTimer::singleShot(0, context, callback);
    }

    QObject *context;
    std::function<void()> callback;
    bool fired = false;
};

} // namespace

PasswordWindowController::PasswordWindowController() : calls(std::make_unique<QObject>()) { setModal(true); }

PasswordWindowController::~PasswordWindowController()
{
    // The prompt's hooks call into this controller: it goes while the
    // controller is still whole, and the accounts' countdowns stay as they are.
    entering = true;
    hide();
    delete getForm();
}

BaseServer *PasswordWindowController::liveAccount(quint64 eventId)
{
    auto *account = dynamic_cast<BaseServer *>(BasePropertyServer::fromEventId(eventId));
    GlobalSettings *settings = GlobalSettings::instance;
    if (!account || !settings || !settings->getServers() || settings->getServers()->indexOf(account) < 0)
        return nullptr;
    return account;
}

TFormPassword *PasswordWindowController::passwordForm() const { return qobject_cast<TFormPassword *>(getForm()); }

void PasswordWindowController::createForm()
{
    if (getForm())
        return;
    auto *form = new TFormPassword(nullptr);
    QObject::connect(form, &TFormPassword::passwordEntered, form, [this, form] { onPasswordEntered(form); });
    QObject::connect(form, &TBaseForm::formHidden, form, [this] { onClosedByUser(); });
    setForm(form);
}

void PasswordWindowController::requestPassword(BaseServer *account)
{
    if (!account)
        return;
    const quint64 id = account->getEventId();
    if (std::find(queue.begin(), queue.end(), id) == queue.end())
        queue.push_back(id);
    // Also for an account already waiting: a prompt refused before comes now.
    if (!isVisible())
        showNext();
}

void PasswordWindowController::showNext()
{
    // Accounts deleted while they waited leave the queue.
    while (!queue.empty() && !liveAccount(queue.front()))
        queue.pop_front();
    if (queue.empty()) {
        shown = 0;
        entering = true;
        hide();
        entering = false;
        return;
    }
    const quint64 id = queue.front();
    show(nullptr);
    TFormPassword *form = passwordForm();
    if (!form || !form->isVisible()) {
        // Refused while a modal dialog is open: the accounts keep waiting, the
        // automatic ones counting down to their next turn meanwhile.
        shown = 0;
        for (quint64 waiting : queue)
            release(waiting);
        showAfterModal();
        return;
    }
    queue.pop_front();
    shown = id;
    if (BaseServer *account = liveAccount(id))
        form->showAccount(account->getDescription(), account->getUserName());
    QApplication::setActiveWindow(form);
    if (QWindow *window = form->windowHandle())
        window->requestActivate();
}

void PasswordWindowController::onPasswordEntered(TFormPassword *form)
{
    BaseServer *account = shown ? liveAccount(shown) : nullptr;
    if (form && form == passwordForm() && account) {
        if (form->savePassword()) {
            account->setLogin(account->getHost(), account->getUserName(), form->password());
            // The next save writes every account with the new password, enciphered.
            if (GlobalSettings *settings = GlobalSettings::instance)
                settings->getSection(Settings::ServerSection)->setModified(true);
        } else {
            account->setSessionPassword(form->password());
        }
        account->startQuery(GlobalSettings::currentCheckOptions());
    }
    shown = 0;
    entering = true;
    showNext();
    entering = false;
}

void PasswordWindowController::onClosedByUser()
{
    if (entering)
        return;
    // Closed without a password: every waiting account asks again at its next turn.
    release(shown);
    shown = 0;
    for (quint64 id : queue)
        release(id);
    queue.clear();
}

void PasswordWindowController::release(quint64 eventId)
{
    BaseServer *account = eventId ? liveAccount(eventId) : nullptr;
    if (account && account->getMode() == QueryMode::Automatic && account->getCountdown() < 0 && !account->isBusy())
        account->setCountdown(account->getInterval() * 60);
}

void PasswordWindowController::showAfterModal()
{
    QWidget *modal = QApplication::activeModalWidget();
    if (!modal || modal == awaitedModal)
        return;
    awaitedModal = modal;
    modalWatch = std::make_unique<WhenGone>(modal, calls.get(), [this] {
        awaitedModal = nullptr;
        modalWatch.reset();
        if (!isVisible())
            showNext();
    });
}
