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
    // Main window and its account list
    static inline std::function<void()> showMainWindow;
    static inline std::function<void()> hideMainWindow;
    static inline std::function<QWidget *()> mainWindowForm;
    static inline std::function<void()> updateMainWindowActions;
    static inline std::function<void(const QString &text)> setMainWindowStatusText;
    static inline std::function<void(BaseServer *account)> askOpenMailProgramConfiguration;
    static inline std::function<void(BaseServer *account)> refreshServerRow;
    static inline std::function<BaseServer *()> selectedServer;
    static inline std::function<void(bool manual)> startUpdateCheck;
    // The query-log window showing these lines instead of an account's log (the wizard's test log).
    static inline std::function<void(QWidget *owner, const QStringList &lines)> showLogLines;
    // The one tool-bar dialog, for the tool bar of the window `owner` and that window's section.
    static inline std::function<void(QWidget *owner, QToolBar *toolbar, SettingsWindow *settings)> configureToolbar;

    // Preview window, its mail list and the delete dialog
    static inline std::function<void(QWidget *owner)> togglePreview;
    static inline std::function<void()> showPreviewDefault;
    static inline std::function<void(BaseServer *account)> showPreviewForServer;
    static inline std::function<void()> showPreviewNewMailServer;
    static inline std::function<void(BaseServer *account)> setPreviewNewMailServer;
    static inline std::function<void()> hidePreview;
    static inline std::function<bool()> isPreviewVisible;
    static inline std::function<void()> refreshPreviewAfterQuery;
    static inline std::function<void()> refreshPreviewServerList;
    static inline std::function<void()> applyPreviewSettings;
    static inline std::function<void(Mail *mail)> removeMailFromPreview;
    static inline std::function<void(Mail *mail)> refreshMailInPreview;
    // An account is being deleted: no preview view may keep it.
    static inline std::function<void(BaseServer *account)> forgetServerInPreview;

    // Query log
    static inline std::function<void(BaseServer *account)> showQueryLog;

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
