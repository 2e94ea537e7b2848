// The new-mail chain after a check: the time from an account's QueryFinished
// event reaching the application core (posted to the hidden window and
// dispatched) to the balloon call and to the notification window shown, for
// 100 new mails in 5 accounts; and the memory the notification window holds
// with 1,000 listed mails, one new mail in each of 1,000 accounts (glibc
// mallinfo2, accounts made before the measurement).
#include "Mail/Mail.h"
#include "Accounts/ImapServer.h"
#include "Accounts/Servers.h"
#include "Forms/Core/MainController.h"
#include "Forms/MessageDispatcher.h"
#include "Forms/Notify/NotifyController.h"
#include "Forms/Notify/TFormNotify.h"
#include "support/FakeLinks.h"
#include "Forms/Desktop/BalloonService.h"
#include "Forms/Desktop/MelodyOutput.h"
#include "Platform/MainThreadReceiver.h"
#include "Settings/GlobalSettings.h"
#include "Settings/SettingsCommon.h"

#include <QApplication>
#include <QTreeWidget>

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <chrono>

namespace {

using Clock = std::chrono::steady_clock;

// play drops the samples and returns at once, so a sound requested during a benchmark adds next to
// nothing to the measured time.
class SilentOutput final : public MelodyOutput
{
public:
    void play(const std::vector<qint16> &, int) override {}
};

// The balloon service as the core calls it, noting when.
class TimedBalloons final : public BalloonService
{
public:
    // The time is taken on entry, before anything else, so the stub's own work stays out of the
    // figure. Returning true tells the caller that the balloon was shown.
    bool showBalloon(const QString &title, const QString &text, const QImage &icon) override
    {
        calledAt = Clock::now();
        ++calls;
        benchmark::DoNotOptimize(title.size() + text.size() + icon.width());
        return true;
    }
    void hideBalloon() override {}
    void setClickHandler(ClickHandler) override {}

    Clock::time_point calledAt;
    int calls = 0;
};

// glibc counts blocks inside its arenas in uordblks and large, separately mapped blocks in hblkhd.
// Without the second term, a big table or image allocated for the window would be missing from the
// difference.
size_t heapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// The returned pointers are the same ones that go into the settings' server list. Neither
// benchmark deletes them, and both keep the settings alive for as long as the vector is used.
std::vector<ImapServer *> makeAccounts(GlobalSettings &settings, int count, int newMails)
{
    std::vector<ImapServer *> accounts;
    for (int i = 0; i < count; ++i) {
        auto *account = new ImapServer(0, nullptr, nullptr);
        account->setDescription(QStringLiteral("Account %1 <user%1@example.org>").arg(i));
        for (int m = 0; m < newMails; ++m) {
            Mail *mail = account->getMailList().createMail();
            mail->setFrom(QStringLiteral("Sender %1 <sender%1@example.org>").arg(m));
            mail->setSubject(QStringLiteral("Subject of mail %1 in account %2").arg(m).arg(i));
            account->getMailList().append(mail);
        }
        // The mails are put straight into the list without a check, so the count of new mails is
        // set by hand to match.
        account->setNewCount(newMails);
        settings.getServers()->append(account);
        accounts.push_back(account);
    }
    return accounts;
}

// Objects passed to deleteLater live until their DeferredDelete event is delivered. No event loop
// runs here, so the events are sent explicitly; otherwise closed windows could pile up from one
// iteration to the next.
void closeWindow(NotifyController &controller)
{
    controller.hide();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void BM_WindowWith1000ListedMails(benchmark::State &state)
{
    GlobalSettings settings(false);
    const std::vector<ImapServer *> accounts = makeAccounts(settings, 1000, 1);
    double heldKB = 0;
    for (auto _ : state) {
        NotifyController controller(std::make_unique<SilentOutput>(), nullptr);
        // Read after the controller is built, so the difference holds only what the showNotify
        // calls allocate and keep.
        const size_t before = heapInUse();
        for (ImapServer *account : accounts)
            controller.showNotify(account);
        state.PauseTiming();
        heldKB = double(heapInUse() - before) / 1024.0;
        // Each of the 1000 accounts has one mail, so the list needs exactly 1000 rows. With fewer,
        // the division by 1000 below would give a wrong size per mail.
        if (controller.getNotifyForm()->getListView()->topLevelItemCount() != 1000)
            state.SkipWithError("rows missing");
        closeWindow(controller);
        state.ResumeTiming();
    }
    state.counters["heldKB"] = heldKB;
    state.counters["bytesPerMail"] = heldKB * 1024.0 / 1000.0;
}
BENCHMARK(BM_WindowWith1000ListedMails)->Unit(benchmark::kMillisecond)->Iterations(5);

// Each iteration: the five accounts' checks end one after the other with 20
// new mails each; the first opens the window, the others add their rows.
// Between iterations the user closes the window.
void BM_QueryFinishedToBalloonAndWindow(benchmark::State &state)
{
    GlobalSettings settings(false);
    SettingsCommon *common = settings.getCommon();
    // Both the window and the balloon must be enabled, since the loop below ends with an error
    // when either is missing.
    common->setShowDialog(true);
    common->setShowBalloonTips(true);
    common->setPlaySound(false);
    common->setPlaySpeaker(true);
    const std::vector<ImapServer *> accounts = makeAccounts(settings, 5, 20);

    MainThreadReceiver hiddenWindow;
    TimedBalloons balloons;
    MainController core({nullptr, &balloons, nullptr, nullptr, {}, true});
    MessageDispatcher dispatcher(hiddenWindow, core);
    core.createTrayIcon();
    FakePreview preview;
    NotifyController notify(std::make_unique<SilentOutput>(), nullptr);
    notify.link({core, preview});
    Clock::time_point windowShownAt;
    // The real window, timed when it shows.
    FakeNotify timedNotify;
    FakeInformation information;
    FakeDialogs dialogs;
    FakeMainWindow mainWindow;
    // The time is stored only if the window is visible after the call. Otherwise the old value
    // stays, which is earlier than the start of the check, and the loop notices it.
    timedNotify.on.showNotify = [&](BaseServer *account) {
        notify.showNotify(account);
        if (notify.isVisible())
            windowShownAt = Clock::now();
    };
    timedNotify.on.showNewMailBalloon = [&](const QList<BaseServer *> &shown) {
        return notify.showNewMailBalloon(shown);
    };
    timedNotify.on.beep = [&] { notify.beep(); };
    timedNotify.on.setScrollLockLed = [&](bool on) { return notify.setScrollLockLed(on); };
    timedNotify.on.removeMailFromNotify = [&](Mail *mail) { notify.removeMailFromNotify(mail); };
    core.link({timedNotify, information, dialogs, mainWindow, preview});

    using Micro = std::chrono::duration<double, std::micro>;
    Micro toBalloon{0}, toWindow{0}, toFirstWindow{0};
    long checks = 0, iterations = 0;
    for (auto _ : state) {
        for (size_t i = 0; i < accounts.size(); ++i) {
            // The same accounts serve every iteration, so the flag is cleared before each event.
            accounts[i]->setNotified(false);
            const int callsBefore = balloons.calls;
            const Clock::time_point finished = Clock::now();
            MessageDispatcher::postServerEvent(accounts[i], ServerEvent::QueryFinished);
            // Delivers the events posted to this receiver synchronously, so both time stamps can
            // be read as soon as the call returns.
            QCoreApplication::sendPostedEvents(&hiddenWindow);
            if (balloons.calls != callsBefore + 1 || windowShownAt < finished) {
                state.SkipWithError("the chain gave no balloon or no window");
                break;
            }
            toBalloon += balloons.calledAt - finished;
            toWindow += windowShownAt - finished;
            // Only the first account finds the window closed, so its time is also summed
            // separately and later divided by iterations, not checks: 3 iterations give 15 checks
            // but 3 first windows.
            if (i == 0)
                toFirstWindow += windowShownAt - finished;
            ++checks;
        }
        ++iterations;
        state.PauseTiming();
        closeWindow(notify);
        state.ResumeTiming();
    }
    // An error on the very first check leaves checks at 0, and the averages would divide by it.
    if (checks > 0) {
        state.counters["toBalloonUs"] = toBalloon.count() / double(checks);
        state.counters["toWindowUs"] = toWindow.count() / double(checks);
        state.counters["toNewWindowUs"] = toFirstWindow.count() / double(iterations);
    }
}
BENCHMARK(BM_QueryFinishedToBalloonAndWindow)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    // Qt picks its platform plugin while QApplication is constructed, so the variable has to be
    // set before that.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::benchmark::Initialize(&argc, argv);
    ::benchmark::RunSpecifiedBenchmarks();
    ::benchmark::Shutdown();
    return 0;
}
