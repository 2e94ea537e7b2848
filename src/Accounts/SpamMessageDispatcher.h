#pragma once

#include <QtGlobal>

class MainThreadReceiver;

// The hidden main window's handling of the three spam messages: it installs
// its handlers on the receiver while it lives. Main thread.
class SpamMessageDispatcher
{
public:
    explicit SpamMessageDispatcher(MainThreadReceiver &receiver);
    ~SpamMessageDispatcher();
    SpamMessageDispatcher(const SpamMessageDispatcher &) = delete;
    SpamMessageDispatcher &operator=(const SpamMessageDispatcher &) = delete;

    // WM_SPAM_SESSION: wParam 1 opens the session of the scanner whose serial is in
    // lParam, 0 closes it.
    static void onSpamSession(quintptr wParam, qintptr lParam);
    // WM_SPAM_LOOKUP_DONE: wParam the request, the high 16 bits of lParam the error.
    static void onLookupDone(quintptr wParam, qintptr lParam);
    // WM_SPAM_CHECK_MAIL: wParam the scanner's serial, lParam the mail; queued only when
    // the scanner's account still holds the mail.
    static void onSpamCheckMail(quintptr wParam, qintptr lParam);

private:
    MainThreadReceiver &m_receiver;
};
