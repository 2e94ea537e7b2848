#pragma once

#include "Forms/Links/AccountDialogLinks.h"
#include "Forms/Links/InformationLinks.h"
#include "Forms/Links/NotifyLinks.h"

#include <functional>
#include <type_traits>
#include <utility>

// Stand-ins for the windows a controller under test calls. Each answers
// through the function of its name in `on`; one left empty does nothing and
// answers false, 0 or null.
namespace FakeLinks {

template<typename Result, typename... Args, typename... Given>
Result answer(const std::function<Result(Args...)> &entry, Given &&...arguments)
{
    if (!entry) {
        if constexpr (!std::is_void_v<Result>)
            return Result{};
        else
            return;
    }
    return entry(std::forward<Given>(arguments)...);
}

} // namespace FakeLinks

struct FakeNotify : NotifyLinks
{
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
        return FakeLinks::answer(on.showNewMailBalloon, accounts);
    }
    void beep() override { FakeLinks::answer(on.beep); }
    bool setScrollLockLed(bool state) override { return FakeLinks::answer(on.setScrollLockLed, state); }
    void removeMailFromNotify(Mail *mail) override { FakeLinks::answer(on.removeMailFromNotify, mail); }
    void forgetServerInNotify(BaseServer *account) override { FakeLinks::answer(on.forgetServerInNotify, account); }
};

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
    void showAddNewServer(QWidget *owner) override { FakeLinks::answer(on.showAddNewServer, owner); }
};
