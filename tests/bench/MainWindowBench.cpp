// The main window with 200 accounts whose checks end every second on worker
// threads: the main thread's time per tick for the account list's repaints
// (a countdown cell per row, the rows whose status changed) and the painting.
#include "OffscreenWindowBench.h"

#include "Accounts/Pop3Server.h"
#include "Accounts/Servers.h"
#include "Forms/ListView/OwnerDataListView.h"
#include "Forms/MainWindow/MainWindowController.h"
#include "Forms/MainWindow/TFormVelmorant.h"
#include "Settings/GlobalSettings.h"
#include "support/FakeLinks.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <thread>
#include <vector>

namespace {

constexpr int AccountCount = 200;

void BM_MainWindowTick(benchmark::State &state)
{
    GlobalSettings global(false);
    std::vector<BasePropertyServer *> accounts;
    for (int i = 0; i < AccountCount; ++i) {
        auto *account = new Pop3Server(-1, {}, {});
        account->setDescription(QStringLiteral("Account %1").arg(i));
        account->setCountdown(120 + i);
        account->setColor(i % 2 ? 0xE0FFE0 : 0xFFFFFF);
        global.getServers()->append(account);
        accounts.push_back(account);
    }
    MainWindowController controller;
    FakeCore core;
    FakeSharedActions sharedActions;
    FakeUpdateCheck updateCheck;
    FakeNotify notify;
    FakeDialogs dialogs;
    FakePreview preview;
    controller.link({core, sharedActions, updateCheck, notify, dialogs, preview});
    controller.show();
    controller.getMainForm()->resize(640, 720);
    flushPaints();
    ListViewController &rows = controller.getListController();
    int tick = 0;
    for (auto _ : state) {
        // The fake workers end their checks (status text and countdown) off the main thread.
        state.PauseTiming();
        ++tick;
        std::thread workers([&] {
            for (BasePropertyServer *account : accounts) {
                account->setStatusText(QStringLiteral("%1 mails").arg(tick));
                account->decrementCountdown();
            }
        });
        workers.join();
        state.ResumeTiming();
        // The main thread's share: each account's status event and the tick's countdown.
        for (int row = 0; row < AccountCount; ++row) {
            rows.refreshServer(accounts[size_t(row)]);
            rows.refreshCountdown(row);
        }
        flushPaints();
    }
    state.counters["accounts"] = AccountCount;
    state.counters["visibleRows"] = controller.getListView()->countPerPage();
    controller.hide();
    flushPaints();
}
BENCHMARK(BM_MainWindowTick)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv) { return runOffscreenWindowBenchmarks(argc, argv); }
