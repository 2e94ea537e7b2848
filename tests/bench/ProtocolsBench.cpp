// A full check of an account holding 10,000 new messages on the Dovecot test
// peer (fetch, parse and cache every mail), plain and over TLS, and Python's
// imaplib fetching the same without parsing anything: ImaplibCheck with two
// commands per message, ImaplibBatched with one UID FETCH of header and text
// for every 100 messages (the same bytes, as our check asks for them); cpu_ms is
// the CPU time per check of the process (all threads) and of the script. Run it
// through tests/bench/run-protocols-bench, which starts the peer, delivers the
// mail and runs each benchmark in a process of its own so that its peak memory
// is its own.
//
// ImapRecheck is the routine check of an account whose 10,000 mails are all
// listed and cached already: two untimed checks fill the list, then each
// iteration checks again and nothing is new or changes. cpu_ms is the process's CPU time
// per check (all threads); ImaplibState sends the same commands (LIST, SELECT,
// STATUS, the state fetch of every message) and reports the script's own CPU.
//
// ManyAccounts checks 200 accounts at once whose mailbox holds 50 new messages
// (each account stores its own copy of them), from the first start to the last
// account's end, when every mail is stored; ImaplibAccounts fetches the same
// with imaplib on 8 threads. peak_MB is the process's peak resident memory.
#include "Mail/Mail.h"
#include "Accounts/MailStore.h"
#include "Accounts/ImapServer.h"
#include "Accounts/Pop3Server.h"
#include "Platform/AppPaths.h"
#include "Platform/HeapArenas.h"
#include "Settings/GlobalSettings.h"
#include "Settings/SettingsCommon.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <chrono>
#include <condition_variable>
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace {

QString peer(const char *name)
{
    const char *value = std::getenv(name);
    if (value == nullptr)
        throw std::runtime_error(std::string(name) + " is not set: run through tests/bench/run-protocols-bench");
    return QString::fromLocal8Bit(value);
}

// Runs one of the imaplib scripts next to the benchmark against the peer's
// mailbox of the user (its password in the variable passwordName), over TLS
// or plain, fetching the first 10 KB of each text; the further arguments
// follow. Gives the figures it printed, or nothing after stopping the
// benchmark with the script's error.
std::optional<QList<QByteArray>> runImaplib(benchmark::State &state, const char *script, bool tls, const char *user,
                                            const char *passwordName, const QStringList &further)
{
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"),
                 QStringList{QCoreApplication::applicationDirPath() + u'/' + QLatin1String(script),
                             QStringLiteral("localhost"), peer(tls ? "IMAPS_PORT" : "IMAP_PORT"), QLatin1String(user),
                             peer(passwordName), tls ? QStringLiteral("tls") : QStringLiteral("plain"), peer("CA_FILE"),
                             QString::number(10 * 1024)}
                     + further);
    if (!python.waitForFinished(600000) || python.exitCode() != 0) {
        state.SkipWithError(python.readAllStandardError().toStdString().c_str());
        return std::nullopt;
    }
    return python.readAllStandardOutput().trimmed().split(' ');
}

double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
           + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double peakMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

// Waits for the end of a check; frees the mails an account hands over.
class CheckEnd
{
public:
    ~CheckEnd()
    {
        for (Mail *mail : m_removed)
            delete mail;
    }
    ServerEventHandler serverHandler()
    {
        return [this](BasePropertyServer *, ServerEvent event) {
            if (event == ServerEvent::QueryFinished) {
                std::lock_guard guard(m_mutex);
                m_finished = true;
                m_changed.notify_all();
            }
            return true;
        };
    }
    MailEventHandler mailHandler()
    {
        return [this](Mail *mail, MailEvent event) {
            if (event == MailEvent::MailRemoved) {
                std::lock_guard guard(m_mutex);
                m_removed.push_back(mail);
            }
            return true;
        };
    }
    void wait()
    {
        std::unique_lock guard(m_mutex);
        m_changed.wait(guard, [this] { return m_finished; });
        m_finished = false;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_finished = false;
    std::vector<Mail *> m_removed;
};

// Waits for the ends of many accounts' checks.
class ChecksEnd
{
public:
    explicit ChecksEnd(int expected) : m_expected(expected) {}
    ServerEventHandler serverHandler()
    {
        return [this](BasePropertyServer *, ServerEvent event) {
            if (event == ServerEvent::QueryFinished) {
                std::lock_guard guard(m_mutex);
                ++m_finished;
                m_changed.notify_all();
            }
            return true;
        };
    }
    void wait()
    {
        std::unique_lock guard(m_mutex);
        m_changed.wait(guard, [this] { return m_finished >= m_expected; });
        m_finished = 0;
    }

private:
    const int m_expected;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_finished = 0;
};

constexpr int manyAccounts = 200;
constexpr int manyAccountsThreads = 8;

// range(0): over TLS. The mail cache is installed, as in the program; every
// account has a cache folder of its own.
void BM_ManyAccounts(benchmark::State &state)
{
    const bool tls = state.range(0) != 0;
    QTemporaryDir folder;
    QFile::copy(peer("CA_FILE"), folder.filePath(QStringLiteral("cacert.pem")));
    AppPaths::setExecutableFolderForTesting(folder.path());
    GlobalSettings settings(false);
    qint64 mails = 0;
    double cpu = 0;
    int run = 0;
    for (auto _ : state) {
        const QString dataFolder = folder.filePath(QStringLiteral("data-%1/").arg(++run));
        QDir().mkpath(dataFolder);
        MailStore::Cache cache(dataFolder);
        MailCache::install(&cache);
        ChecksEnd end(manyAccounts);
        CheckEnd removed; // frees what the accounts hand over
        std::vector<std::unique_ptr<ImapServer>> accounts;
        for (int id = 1; id <= manyAccounts; ++id) {
            auto account = std::make_unique<ImapServer>(id, end.serverHandler(), removed.mailHandler());
            account->setLogin(QStringLiteral("localhost"), QStringLiteral("carol"), peer("CAROL_PASS"));
            account->setPort(peer(tls ? "IMAPS_PORT" : "IMAP_PORT").toInt());
            account->setSecurity(tls, false, false, false, false);
            accounts.push_back(std::move(account));
        }
        const double cpuBefore = cpuSeconds();
        const auto start = std::chrono::steady_clock::now();
        for (auto &account : accounts)
            account->startQuery(GlobalSettings::currentCheckOptions());
        end.wait();
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        cpu += cpuSeconds() - cpuBefore;
        mails = 0;
        for (auto &account : accounts) {
            if (account->getErrorState() != 0)
                state.SkipWithError(account->getStatusText().toStdString().c_str());
            mails += account->getMailList().count();
        }
        accounts.clear();
        MailCache::install(nullptr);
    }
    state.counters["mails"] = double(mails);
    state.counters["cpu_ms"] = cpu * 1000.0 / double(state.iterations());
    state.counters["peak_MB"] = peakMegabytes();
    AppPaths::setExecutableFolderForTesting(QString());
}

void BM_ImaplibAccounts(benchmark::State &state)
{
    const bool tls = state.range(0) != 0;
    double mails = 0;
    double cpu = 0;
    double peak = 0;
    for (auto _ : state) {
        const std::optional<QList<QByteArray>> printed =
            runImaplib(state, "imaplib-accounts.py", tls, "carol", "CAROL_PASS",
                       {QString::number(manyAccounts), QString::number(manyAccountsThreads)});
        if (!printed)
            break;
        const QList<QByteArray> &figures = *printed;
        mails = figures.value(0).toDouble();
        state.SetIterationTime(figures.value(1).toDouble());
        cpu += figures.value(2).toDouble();
        peak = std::max(peak, figures.value(3).toDouble());
    }
    state.counters["mails"] = mails;
    state.counters["cpu_ms"] = cpu * 1000.0 / double(state.iterations());
    state.counters["peak_MB"] = peak;
}

// range(0): over TLS; range(1): with the mail cache (as in the program).
template <typename Account>
void fullCheck(benchmark::State &state, const char *plainPort, const char *tlsPort)
{
    const bool tls = state.range(0) != 0;
    const bool cached = state.range(1) != 0;
    QTemporaryDir folder; // the program's folder: the peer's CA as "cacert.pem"
    QFile::copy(peer("CA_FILE"), folder.filePath(QStringLiteral("cacert.pem")));
    AppPaths::setExecutableFolderForTesting(folder.path());
    GlobalSettings settings(false);
    int mails = 0;
    int run = 0;
    double cpu = 0;
    for (auto _ : state) {
        // A cache folder of its own per iteration: each check creates its files
        // instead of overwriting the previous iteration's.
        const QString dataFolder = folder.filePath(QStringLiteral("data-%1/").arg(++run));
        QDir().mkpath(dataFolder);
        MailStore::Cache cache(dataFolder);
        if (cached)
            MailCache::install(&cache);
        CheckEnd end;
        auto account = std::make_unique<Account>(-1, end.serverHandler(), end.mailHandler());
        account->setLogin(QStringLiteral("localhost"), QStringLiteral("alice"), peer("ALICE_PASS"));
        account->setPort(peer(tls ? tlsPort : plainPort).toInt());
        account->setSecurity(tls, false, false, false, false);
        const double cpuBefore = cpuSeconds();
        const auto start = std::chrono::steady_clock::now();
        account->startQuery(GlobalSettings::currentCheckOptions());
        end.wait();
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        cpu += cpuSeconds() - cpuBefore;
        if (account->getErrorState() != 0)
            state.SkipWithError(account->getStatusText().toStdString().c_str());
        mails = account->getMailList().count();
        account.reset();
        MailCache::install(nullptr);
    }
    state.counters["mails"] = mails;
    state.counters["cpu_ms"] = cpu * 1000.0 / double(state.iterations());
    state.counters["peak_MB"] = peakMegabytes();
    AppPaths::setExecutableFolderForTesting(QString());
}

void BM_ImapCheck(benchmark::State &state) { fullCheck<ImapServer>(state, "IMAP_PORT", "IMAPS_PORT"); }

void BM_Pop3Check(benchmark::State &state) { fullCheck<Pop3Server>(state, "POP3_PORT", "POP3S_PORT"); }

// range(0): over TLS. The mail cache is installed, as in the program.
void BM_ImapRecheck(benchmark::State &state)
{
    const bool tls = state.range(0) != 0;
    QTemporaryDir folder;
    QFile::copy(peer("CA_FILE"), folder.filePath(QStringLiteral("cacert.pem")));
    AppPaths::setExecutableFolderForTesting(folder.path());
    GlobalSettings settings(false);
    const QString dataFolder = folder.filePath(QStringLiteral("data/"));
    QDir().mkpath(dataFolder);
    MailStore::Cache cache(dataFolder);
    MailCache::install(&cache);
    {
        CheckEnd end;
        auto account = std::make_unique<ImapServer>(-1, end.serverHandler(), end.mailHandler());
        account->setLogin(QStringLiteral("localhost"), QStringLiteral("alice"), peer("ALICE_PASS"));
        account->setPort(peer(tls ? "IMAPS_PORT" : "IMAP_PORT").toInt());
        account->setSecurity(tls, false, false, false, false);
        // Untimed: the first check fills the list and the cache, the second
        // clears the new marks of the mails the first one listed.
        for (int i = 0; i < 2; ++i) {
            account->startQuery(GlobalSettings::currentCheckOptions());
            end.wait();
        }
        double cpu = 0;
        for (auto _ : state) {
            const double cpuBefore = cpuSeconds();
            const auto start = std::chrono::steady_clock::now();
            account->startQuery(GlobalSettings::currentCheckOptions());
            end.wait();
            state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
            cpu += cpuSeconds() - cpuBefore;
            if (account->getErrorState() != 0)
                state.SkipWithError(account->getStatusText().toStdString().c_str());
        }
        state.counters["mails"] = account->getMailList().count();
        state.counters["cpu_ms"] = cpu * 1000.0 / double(state.iterations());
        account.reset();
    }
    MailCache::install(nullptr);
    AppPaths::setExecutableFolderForTesting(QString());
}

// The same IMAP commands through imaplib: LIST, SELECT, STATUS, the state
// fetch, then header and the first 10 KB of text of every message.
void imaplibRun(benchmark::State &state, const QString &kind)
{
    const bool tls = state.range(0) != 0;
    int mails = 0;
    double cpu = 0;
    for (auto _ : state) {
        const std::optional<QList<QByteArray>> printed =
            runImaplib(state, "imaplib-check.py", tls, "alice", "ALICE_PASS", {kind});
        if (!printed)
            break;
        const QList<QByteArray> &figures = *printed;
        mails = figures.value(0).toInt();
        state.SetIterationTime(figures.value(1).toDouble());
        cpu += figures.value(2).toDouble();
    }
    state.counters["mails"] = mails;
    state.counters["cpu_ms"] = cpu * 1000.0 / double(state.iterations());
}

void BM_ImaplibCheck(benchmark::State &state) { imaplibRun(state, QStringLiteral("full")); }

// Header and text of 100 messages per command.
void BM_ImaplibBatched(benchmark::State &state) { imaplibRun(state, QStringLiteral("batched")); }

// Only the commands of a check that finds nothing new.
void BM_ImaplibState(benchmark::State &state) { imaplibRun(state, QStringLiteral("state")); }

} // namespace

BENCHMARK(BM_ImapCheck)
    ->ArgNames({"tls", "cache"})
    ->ArgsProduct({{0, 1}, {1, 0}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK(BM_Pop3Check)
    ->ArgNames({"tls", "cache"})
    ->ArgsProduct({{0, 1}, {1}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK(BM_ImaplibCheck)
    ->ArgName("tls")
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK(BM_ImaplibBatched)
    ->ArgName("tls")
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK(BM_ImapRecheck)
    ->ArgName("tls")
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
BENCHMARK(BM_ManyAccounts)
    ->ArgName("tls")
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK(BM_ImaplibAccounts)
    ->ArgName("tls")
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK(BM_ImaplibState)
    ->ArgName("tls")
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

int main(int argc, char **argv)
{
    HeapArenas::limit(); // as the program does
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
