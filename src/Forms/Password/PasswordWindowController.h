#pragma once

#include "Forms/Base/BaseController.h"

#include <QtGlobal>

#include <deque>

class BaseServer;
class TFormPassword;

// Asks for the passwords of accounts that have none, one account after the
// other in the order they were requested, each at most once while it waits.
// Accounts are kept by event id, so one deleted meanwhile is simply skipped.
// Main thread only.
class PasswordWindowController : public BaseController
{
public:
    PasswordWindowController();

    void requestPassword(BaseServer *account);
    void showNext();
    void onPasswordEntered(TBaseForm *form, void *data);
    // Accounts waiting, not counting the one shown.
    int waiting() const { return static_cast<int>(queue.size()); }
    TFormPassword *passwordForm() const;

protected:
    void createForm() override;

private:
    static BaseServer *liveAccount(quint64 eventId);
    void onClosedByUser();
    void release(quint64 eventId);

    std::deque<quint64> queue;
    quint64 shown = 0;
    bool entering = false;
};
