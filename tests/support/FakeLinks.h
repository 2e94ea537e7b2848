/*
 * Gives tests a replaceable implementation of each window interface that a controller calls. Every
 * fake derives from one links interface and holds a struct named on with one std::function per
 * method; the method passes its arguments to that function through FakeLinks::answer() and returns
 * the result. A test creates the fake, assigns the entries it cares about, hands the fake to the
 * controller and observes the calls in its own lambdas. The fakes keep no state besides these
 * entries, so a call to one method does not change what another answers.
 */
#pragma once

#include "Forms/Links/AccountDialogLinks.h"
#include "Forms/Links/CoreLinks.h"
#include "Forms/Links/DesktopDialogs.h"
#include "Forms/Links/InformationLinks.h"
#include "Forms/Links/MainWindowLinks.h"
#include "Forms/Links/NotifyLinks.h"
#include "Forms/Links/SharedActionLinks.h"
#include "Forms/Links/UpdateCheckLinks.h"
#include "Forms/Links/PreviewLinks.h"
#include "Forms/Links/QueryLogLinks.h"
#include "Forms/Links/ToolbarLinks.h"

#include <QString>

#include <functional>
#include <type_traits>
#include <utility>

// Stand-ins for the windows a controller under test calls. Each answers
// through the function of its name in `on`; one left empty does nothing and
// answers false, 0 or null.
namespace FakeLinks {

// Args comes from the entry and Given from the call, as two separate packs. With one shared pack
// the deduction would clash, for example between the BaseServer * of an entry and the BaseServer
// *& of a named argument.
template <typename Result, typename... Args, typename... Given>
Result answer(const std::function<Result(Args...)> &entry, Given &&...arguments)
{
    // Calling an empty std::function would throw std::bad_function_call, so it is tested first.
    // The test is made on each call, which lets a test set, replace or clear an entry at any time.
    if (!entry) {
        // Decided at compile time, because Result{} cannot be returned from a function whose
        // Result is void. For the other types it gives the value-initialised result: false, 0, a
        // null pointer or a null QString.
        if constexpr (!std::is_void_v<Result>)
            return Result{};
        else
            return;
    }
    // Runs on the caller's thread and before the method returns, so what the entry changes is
    // visible to the controller right after its call. An exception from the entry passes through
    // to the controller.
    return entry(std::forward<Given>(arguments)...);
}

} // namespace FakeLinks

// Records or scripts the notification calls. A new method in the interface needs an entry in on
// and an override that forwards to it.
struct FakeNotify : NotifyLinks
{
    // The entries sit in a struct of their own because a class cannot have a data member and a
    // method of the same name. A test writes fake.on.beep = [&] { ++beeps; }; and the controller
    // calls fake.beep().
    struct
    {
        std::function<void(BaseServer *account)> showNotify;
        std::function<bool(const QList<BaseServer *> &accounts)> showNewMailBalloon;
        std::function<void()> beep;
        std::function<bool(bool on)> setScrollLockLed;
        std::function<void(Mail *mail)> removeMailFromNotify;
        std::function<void(BaseServer *account)> forgetServerInNotify;
    } on;

    void showNotify(BaseServer *account) override { FakeLinks::answer(on.showNotify, account); }
    bool showNewMailBalloon(const QList<BaseServer *> &accounts) override
    {
        // False while the entry is empty, so a test of what follows a shown balloon has to set an
        // entry that returns true.
        return FakeLinks::answer(on.showNewMailBalloon, accounts);
    }
    void beep() override { FakeLinks::answer(on.beep); }
    // An empty entry answers false here too; a test that needs the other outcome sets an entry
    // returning true.
    bool setScrollLockLed(bool state) override { return FakeLinks::answer(on.setScrollLockLed, state); }
    void removeMailFromNotify(Mail *mail) override { FakeLinks::answer(on.removeMailFromNotify, mail); }
    void forgetServerInNotify(BaseServer *account) override { FakeLinks::answer(on.forgetServerInNotify, account); }
};

// Both methods return nothing, so an unset entry simply swallows the call; a test that expects a
// window sets the entry and counts.
struct FakeInformation : InformationLinks
{
    struct
    {
        std::function<void()> showAbout;
        std::function<void()> showSymbols;
    } on;

    void showAbout() override { FakeLinks::answer(on.showAbout); }
    void showSymbols() override { FakeLinks::answer(on.showSymbols); }
};

// Opens no dialog and returns at once, so code after such a call runs without any user input. A
// test that needs a change made in the dialog makes it inside the entry.
struct FakeDialogs : AccountDialogLinks
{
    struct
    {
        std::function<void()> showConfiguration;
        std::function<void()> showEMailProgramPage;
        std::function<void(BaseServer *account)> editServer;
        std::function<void(BaseServer *account)> editServerEMailProgramPage;
        std::function<void(BaseServer *account)> hideEditorIfEditing;
        std::function<void(QWidget *owner)> showAddNewServer;
    } on;

    void showConfiguration() override { FakeLinks::answer(on.showConfiguration); }
    void showEMailProgramPage() override { FakeLinks::answer(on.showEMailProgramPage); }
    void editServer(BaseServer *account) override { FakeLinks::answer(on.editServer, account); }
    void editServerEMailProgramPage(BaseServer *account) override
    {
        FakeLinks::answer(on.editServerEMailProgramPage, account);
    }
    void hideEditorIfEditing(BaseServer *account) override { FakeLinks::answer(on.hideEditorIfEditing, account); }
    // The owner is handed on as it came and is not used here, so a test without widgets can pass
    // null.
    void showAddNewServer(QWidget *owner) override { FakeLinks::answer(on.showAddNewServer, owner); }
};

// Stands for the program's core. With nothing set, the query calls start nothing and report 0,
// there are no mails, and the mail program, hot key and balloon calls answer false; a test of a
// success path therefore sets those entries first.
struct FakeCore : CoreLinks
{
    struct
    {
        std::function<void(BaseServer *account)> query;
        // The int results are whatever the entry returns; nothing here relates them to calls of
        // query().
        std::function<int()> queryAll;
        std::function<int()> queryAutomatic;
        std::function<int()> queryManual;
        std::function<bool()> hasMails;
        // Nothing ends when quit() is called: the controller carries on after it, so a test checks
        // the request through this entry.
        std::function<void(bool terminate)> quit;
        std::function<bool(BaseServer *account, bool interactive)> startMailProgram;
        std::function<bool(const QString &path, bool showError)> checkMailProgramPath;
        std::function<bool(int id, int shortcut, const QString &displayName)> registerHotKey;
        std::function<bool()> hotKeysInactive;
        std::function<bool()> trayMissesDoubleClick;
        std::function<void()> updateTrayMenuDefault;
        std::function<void()> retranslateTrayMenu;
        std::function<void()> refreshTrayIconSet;
        std::function<bool(const QString &title, const QString &text)> showBalloon;
    } on;

    void query(BaseServer *account) override { FakeLinks::answer(on.query, account); }
    int queryAll() override { return FakeLinks::answer(on.queryAll); }
    int queryAutomatic() override { return FakeLinks::answer(on.queryAutomatic); }
    int queryManual() override { return FakeLinks::answer(on.queryManual); }
    // Works in a const method because calling a std::function is itself const; the entry may still
    // change what its lambda captured by reference.
    bool hasMails() const override { return FakeLinks::answer(on.hasMails); }
    void quit(bool terminate) override { FakeLinks::answer(on.quit, terminate); }
    bool startMailProgram(BaseServer *account, bool interactive) override
    {
        // Both arguments reach the entry, so one lambda can answer by case, for example true for
        // one account and false for another.
        return FakeLinks::answer(on.startMailProgram, account, interactive);
    }
    bool checkMailProgramPath(const QString &path, bool showError) override
    {
        return FakeLinks::answer(on.checkMailProgramPath, path, showError);
    }
    bool registerHotKey(int id, int shortcut, const QString &displayName) override
    {
        // False without an entry. To imitate one taken key, an entry can compare shortcut and
        // return false just for that value.
        return FakeLinks::answer(on.registerHotKey, id, shortcut, displayName);
    }
    bool hotKeysInactive() const override { return FakeLinks::answer(on.hotKeysInactive); }
    bool trayMissesDoubleClick() const override { return FakeLinks::answer(on.trayMissesDoubleClick); }
    void updateTrayMenuDefault() override { FakeLinks::answer(on.updateTrayMenuDefault); }
    void retranslateTrayMenu() override { FakeLinks::answer(on.retranslateTrayMenu); }
    void refreshTrayIconSet() override { FakeLinks::answer(on.refreshTrayIconSet); }
    bool showBalloon(const QString &title, const QString &text) override
    {
        return FakeLinks::answer(on.showBalloon, title, text);
    }
};

// Answers null for each name until the entry is set. A test whose controller uses the action has
// to return a real QAction and keep it alive, since the fake only passes the pointer on.
struct FakeSharedActions : SharedActionLinks
{
    struct
    {
        std::function<QAction *(const QString &name)> sharedAction;
    } on;

    QAction *sharedAction(const QString &name) const override { return FakeLinks::answer(on.sharedAction, name); }
};

// Passes on a callback as well as a flag, so the test decides when, and whether, the check
// finishes.
struct FakeUpdateCheck : UpdateCheckLinks
{
    struct
    {
        // The callback is taken by value: an entry can call it at once, or store it and call it
        // later with a text and code of its choice to imitate a check still under way.
        std::function<void(bool manual, std::function<void(const QString &text, int code)> finished)> runUpdateCheck;
    } on;

    void runUpdateCheck(bool manual, std::function<void(const QString &text, int code)> finished) override
    {
        // Moved, because this method has no further use for the callback. Without an entry the
        // callback is dropped uncalled when the method returns, and code that waits for it sees no
        // end of the check.
        FakeLinks::answer(on.runUpdateCheck, manual, std::move(finished));
    }
};

// Stands for the main window without creating a widget. The form and the selected account are null
// until a test supplies them, which is also how a test gets the case of no selection.
struct FakeMainWindow : MainWindowLinks
{
    struct
    {
        std::function<void()> showMainWindow;
        std::function<void()> hideMainWindow;
        // The widget returned here stays the test's own; the fake neither stores nor deletes it.
        std::function<QWidget *()> mainWindowForm;
        std::function<void()> updateMainWindowActions;
        std::function<void(const QString &text)> setMainWindowStatusText;
        std::function<void(BaseServer *account)> askOpenMailProgramConfiguration;
        std::function<void(BaseServer *account)> refreshServerRow;
        std::function<void(BaseServer *account)> refreshServerCountdown;
        // Asked anew at each call, so a lambda that returns a captured variable lets the test
        // change the selection midway.
        std::function<BaseServer *()> selectedServer;
        std::function<void(bool manual)> startUpdateCheck;
    } on;

    void showMainWindow() override { FakeLinks::answer(on.showMainWindow); }
    void hideMainWindow() override { FakeLinks::answer(on.hideMainWindow); }
    QWidget *mainWindowForm() override { return FakeLinks::answer(on.mainWindowForm); }
    void updateMainWindowActions() override { FakeLinks::answer(on.updateMainWindowActions); }
    void setMainWindowStatusText(const QString &text) override { FakeLinks::answer(on.setMainWindowStatusText, text); }
    void askOpenMailProgramConfiguration(BaseServer *account) override
    {
        FakeLinks::answer(on.askOpenMailProgramConfiguration, account);
    }
    void refreshServerRow(BaseServer *account) override { FakeLinks::answer(on.refreshServerRow, account); }
    void refreshServerCountdown(BaseServer *account) override { FakeLinks::answer(on.refreshServerCountdown, account); }
    BaseServer *selectedServer() override { return FakeLinks::answer(on.selectedServer); }
    // Separate from FakeUpdateCheck: starting a check here does not reach runUpdateCheck() unless
    // the test connects the two.
    void startUpdateCheck(bool manual) override { FakeLinks::answer(on.startUpdateCheck, manual); }
};

// Stands for the preview window. Showing, hiding and toggling are just reported to their entries,
// so a test that depends on the window's state has to keep it itself.
struct FakePreview : PreviewLinks
{
    struct
    {
        std::function<void(QWidget *owner)> togglePreview;
        std::function<void()> showPreviewDefault;
        std::function<void(BaseServer *account)> showPreviewForServer;
        std::function<void()> showPreviewNewMailServer;
        std::function<void(BaseServer *account)> setPreviewNewMailServer;
        std::function<void()> hidePreview;
        // Not linked to the show and hide entries. A test can hold a bool visible, set it in those
        // lambdas and return it here; left empty, the preview counts as hidden throughout.
        std::function<bool()> isPreviewVisible;
        std::function<void()> refreshPreviewAfterQuery;
        // This entry takes a BasePropertyServer *, unlike its neighbours with BaseServer *, so a
        // lambda shared between them must accept both.
        std::function<void(BasePropertyServer *account)> addMailsToPreview;
        std::function<void()> refreshPreviewServerList;
        std::function<void()> applyPreviewSettings;
        // The pointer is passed on as received. An entry that stores it should compare it later
        // rather than read through it unless the test keeps the mail alive.
        std::function<void(Mail *mail)> removeMailFromPreview;
        std::function<void(Mail *mail)> refreshMailInPreview;
        std::function<void(BaseServer *account)> forgetServerInPreview;
    } on;

    void togglePreview(QWidget *owner) override { FakeLinks::answer(on.togglePreview, owner); }
    void showPreviewDefault() override { FakeLinks::answer(on.showPreviewDefault); }
    void showPreviewForServer(BaseServer *account) override { FakeLinks::answer(on.showPreviewForServer, account); }
    void showPreviewNewMailServer() override { FakeLinks::answer(on.showPreviewNewMailServer); }
    void setPreviewNewMailServer(BaseServer *account) override
    {
        FakeLinks::answer(on.setPreviewNewMailServer, account);
    }
    void hidePreview() override { FakeLinks::answer(on.hidePreview); }
    bool isPreviewVisible() override { return FakeLinks::answer(on.isPreviewVisible); }
    void refreshPreviewAfterQuery() override { FakeLinks::answer(on.refreshPreviewAfterQuery); }
    void addMailsToPreview(BasePropertyServer *account) override { FakeLinks::answer(on.addMailsToPreview, account); }
    void refreshPreviewServerList() override { FakeLinks::answer(on.refreshPreviewServerList); }
    void applyPreviewSettings() override { FakeLinks::answer(on.applyPreviewSettings); }
    void removeMailFromPreview(Mail *mail) override { FakeLinks::answer(on.removeMailFromPreview, mail); }
    void refreshMailInPreview(Mail *mail) override { FakeLinks::answer(on.refreshMailInPreview, mail); }
    void forgetServerInPreview(BaseServer *account) override { FakeLinks::answer(on.forgetServerInPreview, account); }
};

// Delivers the log lines to the test instead of a window; the entry gets a reference, so it copies
// the list if it is to be checked after the call.
struct FakeQueryLog : QueryLogLinks
{
    struct
    {
        std::function<void(QWidget *owner, const QStringList &lines)> showLogLines;
    } on;

    void showLogLines(QWidget *owner, const QStringList &lines) override
    {
        FakeLinks::answer(on.showLogLines, owner, lines);
    }
};

// Reports the request to configure a toolbar and changes neither the toolbar nor the settings, so
// any effect a test needs has to come from its entry.
struct FakeToolbar : ToolbarLinks
{
    struct
    {
        std::function<void(QWidget *owner, QToolBar *toolbar, SettingsWindow *settings)> configureToolbar;
    } on;

    void configureToolbar(QWidget *owner, QToolBar *toolbar, SettingsWindow *settings) override
    {
        FakeLinks::answer(on.configureToolbar, owner, toolbar, settings);
    }
};

// A desktop without dialogs: a chooser answers as if cancelled, no sound
// plays, nothing runs elevated, unless a test sets the answer.
struct FakeDesktop : DesktopDialogs
{
    // Text results default to a null QString, which isEmpty() also reports as empty. That is the
    // cancelled answer of chooseFile, and executablePath gives it as well until a test names a
    // path.
    struct
    {
        std::function<QString(QWidget *owner, const QString &title, const QString &filter, const QString &start)>
            chooseFile;
        std::function<bool(const QString &path)> playSound;
        std::function<void(const QString &url, const QString &errorText)> openUrl;
        // Sees program and arguments separately, so a test can compare the exact argument list
        // without starting a process.
        std::function<bool(const QString &program, const QStringList &arguments, const QString &errorText)> runElevated;
        std::function<QString()> executablePath;
    } on;

    QString chooseFile(QWidget *owner, const QString &title, const QString &filter, const QString &start) override
    {
        return FakeLinks::answer(on.chooseFile, owner, title, filter, start);
    }
    bool playSound(const QString &path) override { return FakeLinks::answer(on.playSound, path); }
    void openUrl(const QString &url, const QString &errorText) override
    {
        FakeLinks::answer(on.openUrl, url, errorText);
    }
    bool runElevated(const QString &program, const QStringList &arguments, const QString &errorText) override
    {
        return FakeLinks::answer(on.runElevated, program, arguments, errorText);
    }
    QString executablePath() override { return FakeLinks::answer(on.executablePath); }
};
