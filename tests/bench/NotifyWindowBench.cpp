// The notification window: the memory its rows hold with 1,000 accounts
// listed (glibc mallinfo2, accounts made before the measurement), and the time
// the new-mail signals take for 100 new mails in 5 accounts: the balloon text
// and the window's rows.
#include "Data/Mail.h"
#include "Data/Server/ImapServer.h"
#include "Data/Servers.h"
#include "Forms/Notify/NotifyController.h"
#include "Forms/Notify/TFormNotify.h"
#include "Forms/WindowLinks.h"
#include "Platform/Desktop/MelodyOutput.h"
#include "Settings/GlobalSettings.h"

#include <QApplication>
#include <QTreeWidget>

#include <benchmark/benchmark.h>

#include <malloc.h>

namespace {

class SilentOutput final : public MelodyOutput
{
public:
    void play(const std::vector<qint16> &, int) override {}
};

size_t heapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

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
        account->setNewCount(newMails);
        settings.getServers()->append(account);
        accounts.push_back(account);
    }
    return accounts;
}

void BM_WindowWith1000Rows(benchmark::State &state)
{
    GlobalSettings settings(false);
    const std::vector<ImapServer *> accounts = makeAccounts(settings, 1000, 1);
    double heldKB = 0;
    for (auto _ : state) {
        NotifyController controller(std::make_unique<SilentOutput>(), nullptr);
        const size_t before = heapInUse();
        for (ImapServer *account : accounts)
            controller.showNotify(account);
        state.PauseTiming();
        heldKB = double(heapInUse() - before) / 1024.0;
        if (controller.getNotifyForm()->getListView()->topLevelItemCount() != 1000)
            state.SkipWithError("rows missing");
        controller.hide();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
    state.counters["heldKB"] = heldKB;
    state.counters["bytesPerRow"] = heldKB * 1024.0 / 1000.0;
}
BENCHMARK(BM_WindowWith1000Rows)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_SignalsFor100NewMailsIn5Accounts(benchmark::State &state)
{
    GlobalSettings settings(false);
    const std::vector<ImapServer *> accounts = makeAccounts(settings, 5, 20);
    NotifyController controller(std::make_unique<SilentOutput>(), nullptr);
    size_t balloonCharacters = 0;
    WindowLinks::showBalloon = [&](const QString &title, const QString &text) {
        balloonCharacters += size_t(title.size() + text.size());
        return true;
    };
    for (auto _ : state) {
        for (ImapServer *account : accounts) {
            controller.showBalloon(account);
            controller.showNotify(account);
        }
        state.PauseTiming();
        controller.hide();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
    WindowLinks::showBalloon = nullptr;
    benchmark::DoNotOptimize(balloonCharacters);
}
BENCHMARK(BM_SignalsFor100NewMailsIn5Accounts)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::benchmark::Initialize(&argc, argv);
    ::benchmark::RunSpecifiedBenchmarks();
    ::benchmark::Shutdown();
    return 0;
}
