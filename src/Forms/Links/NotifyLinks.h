#pragma once

#include <QList>

class BaseServer;
class Mail;

// What the other windows ask of the notification window, the melody and the
// LED; the notification controller answers. Main thread only.
class NotifyLinks
{
public:
    // Opens the window (or brings it forward) with the account's new mails.
    virtual void showNotify(BaseServer *account) = 0;
    // One balloon naming the new mail of every account of a check.
    virtual bool showNewMailBalloon(const QList<BaseServer *> &accounts) = 0;
    virtual void beep() = 0;
    virtual bool setScrollLockLed(bool on) = 0;
    // A mail was removed from its account (the core owns it now): the account's row shows the count left.
    virtual void removeMailFromNotify(Mail *mail) = 0;
    // An account is being deleted: its row leaves the notification window.
    virtual void forgetServerInNotify(BaseServer *account) = 0;

protected:
    ~NotifyLinks() = default;
};
