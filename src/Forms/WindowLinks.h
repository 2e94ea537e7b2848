#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <type_traits>
#include <utility>

class BaseServer;
class Mail;
class QAction;
class QLabel;
class QToolBar;
class SettingsWindow;
class QWidget;

// The calls the windows make into each other, gathered in one place.
//
// Each window controller installs the entries it answers when the program
// creates its controllers; every other window calls through here and never
// includes another window's header. An entry nobody installed does nothing
// (and answers false, 0 or null), so a window works, and is tested, on its own.
// All entries are called on the main thread.
struct WindowLinks
{
    // Application core
    static inline std::function<void(BaseServer *account)> query;
    static inline std::function<int()> queryAll;
    static inline std::function<int()> queryAutomatic;
    static inline std::function<int()> queryManual;
    static inline std::function<void(bool terminate)> quit;
    static inline std::function<bool()> hasMails;
    static inline std::function<bool(BaseServer *account, bool interactive)> startMailProgram;
    static inline std::function<bool(const QString &path, bool showError)> checkMailProgramPath;
    static inline std::function<bool(int id, int shortcut, const QString &displayName)> registerHotKey;
    // No system-wide hot key can work here (no X connection).
    static inline std::function<bool()> hotKeysInactive;
    // The notification area takes the icon but reports no double click.
    static inline std::function<bool()> trayMissesDoubleClick;
    static inline std::function<void()> updateTrayMenuDefault;
    // Builds the tray menu again in the language now in use.
    static inline std::function<void()> retranslateTrayMenu;
    static inline std::function<void()> refreshTrayIconSet;
    static inline std::function<bool(const QString &title, const QString &text)> showBalloon;
    static inline std::function<void(QWidget *panel, QLabel *picture, QLabel *label)> setupVersionHeader;
    // The hidden window's shared command of that name ("ActionQueryAll" ...), null without it.
    static inline std::function<QAction *(const QString &name)> sharedAction;
    // Starts an update check; `finished` gets the caption text and 0 (running) or 1 (ended).
    static inline std::function<void(bool manual, std::function<void(const QString &text, int code)> finished)>
        runUpdateCheck;

    // Calls an entry when it is installed; otherwise answers the result type's default.
    template<typename Result, typename... Args, typename... Given>
    static Result call(const std::function<Result(Args...)> &entry, Given &&...arguments)
    {
        if (!entry) {
            if constexpr (!std::is_void_v<Result>)
                return Result{};
            else
                return;
        }
        return entry(std::forward<Given>(arguments)...);
    }
};
