#pragma once

#include <QtGlobal>

// Window-message numbers of the hidden main window. The numbers are the
// program's own protocol between threads and instances; they stay as they are.
namespace WindowMessage {
constexpr unsigned QueryEndSession = 17; // WM_QUERYENDSESSION
constexpr unsigned EndSession = 22;      // WM_ENDSESSION: wParam non-zero = the session ends now
constexpr unsigned HotKey = 786;         // WM_HOTKEY: wParam the hot key's action id
constexpr unsigned User = 1024;
constexpr unsigned InstanceCommand = User;      // WM_INSTANCE_COMMAND
constexpr unsigned MailEvent = User + 21;       // WM_MAIL_EVENT
constexpr unsigned ServerEvent = User + 22;     // WM_SERVER_EVENT
constexpr unsigned SpamSession = User + 101;    // WM_SPAM_SESSION
constexpr unsigned SpamLookupDone = User + 102; // WM_SPAM_LOOKUP_DONE
constexpr unsigned SpamCheckMail = User + 103;  // WM_SPAM_CHECK_MAIL
} // namespace WindowMessage

// Where the engine posts its window messages. The main thread's receiver is the
// real one; tests may record instead.
class MessagePoster
{
public:
    virtual ~MessagePoster() = default;
    // Posts (message, wParam, lParam) to the main thread; safe from any thread.
    virtual bool postMessage(unsigned message, quintptr wParam, qintptr lParam) = 0;
};
