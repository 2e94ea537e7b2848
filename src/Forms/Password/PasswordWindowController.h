#pragma once

#include "Forms/Base/BaseController.h"

#include <QPointer>
#include <QtGlobal>

#include <deque>
#include <memory>

class QObject;
class QWidget;

class BaseServer;
class TFormPassword;

// Asks for the passwords of accounts that have none, one account after the
// other in the order they were requested, each at most once while it waits.
// Accounts are kept by event id, so one deleted meanwhile is simply skipped.
// A prompt that a modal dialog keeps away comes back when that dialog goes;
// meanwhile the waiting automatic accounts count down. Main thread only.
class PasswordWindowController : public BaseController
{
public:
    PasswordWindowController();
    ~PasswordWindowController() override;

    void requestPassword(BaseServer *account);
    void showNext();
    void onPasswordEntered(TFormPassword *form);
    // Accounts waiting, not counting the one shown.
    int waiting() const { return static_cast<int>(queue.size()); }
    TFormPassword *passwordForm() const;

protected:
    void createForm() override;

private:
    static BaseServer *liveAccount(quint64 eventId);
    void onClosedByUser();
    void release(quint64 eventId);
    // The prompt was refused while a modal dialog is open: it comes back once
    // that dialog has gone.
    void showAfterModal();

    std::deque<quint64> queue;
    quint64 shown = 0;
    bool entering = false;
    QPointer<QWidget> awaitedModal;
    std::unique_ptr<QObject> modalWatch;
    // The context of the deferred calls: they die with the controller.
    std::unique_ptr<QObject> calls;
};
