// The cost of one tick of the application core with 20 accounts between
// checks: what the program spends every second while it waits.
#include "Accounts/Pop3Server.h"
#include "Accounts/Servers.h"
#include "Forms/Core/MainController.h"
#include "Settings/GlobalSettings.h"
#include "Settings/SettingsBase.h"
#include "support/FakeLinks.h"

#include <QApplication>

#include <benchmark/benchmark.h>

namespace {

void BM_IdleTick(benchmark::State &state)
{
    GlobalSettings settings(false);
    for (int i = 0; i < 20; ++i) {
        auto *account = new Pop3Server(0, ServerEventHandler(), MailEventHandler());
        account->setDescription(QStringLiteral("Account %1").arg(i));
        account->setMode(QueryMode::Automatic);
        account->setCountdown(1 << 30); // never due while measured
        settings.getServers()->append(account);
    }
    // Nothing to save: the tick must not write the user's settings.
    for (int i = 0; i < Settings::sectionCount; ++i)
        settings.getSection(i)->setModified(false);
    MainController core({nullptr, nullptr, nullptr, nullptr, {}, true});
    FakeNotify notify;
    FakeInformation information;
    FakeDialogs dialogs;
    FakeMainWindow mainWindow;
    FakePreview preview;
    core.link({notify, information, dialogs, mainWindow, preview});
    core.createTrayIcon();
    for (auto _ : state)
        core.timer();
}
BENCHMARK(BM_IdleTick);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
