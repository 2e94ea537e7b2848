#pragma once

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
