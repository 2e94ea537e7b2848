// Start-up load of 10,000 cached mails (the argument: spread over 5 accounts
// of 2,000 or held by 1 account) against the floor of plainly reading the same
// files' bytes on one thread. The files are written once per layout, before
// the runs, into a temporary data folder, and stay in the page cache.
//
//   MailStoreLoadAll      MailStore::loadAll: read, decipher, check, parse,
//                         append, swap out, on a thread per core; the mails
//                         are freed untimed. Wall time, and the CPU time of
//                         all the process's threads
//   ReadAndDecipherFiles  the file reading and deciphering alone on one
//                         thread, no mails
//   ReadFileBytes         the floor: list the folders and read every file
//
// Counters: peak_MB is the rise of the resident high-water mark during the
// run above what was resident before it (reset per benchmark through
// /proc/self/clear_refs); held_MB the heap the loaded mails keep.
#include "Mail/CacheFiles.h"
#include "Mail/Mail.h"
#include "Mail/MailFile.h"
#include "Accounts/MailList.h"
#include "Accounts/MailStore.h"
#include "Accounts/BasePropertyServer.h"
#include "Accounts/Servers.h"
#include "Platform/ByteText.h"
#include "support/CacheTree.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <malloc.h>

#include <cstdint>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int totalMails = 10000;

struct Random
{
    uint32_t state = 7;
    uint32_t next()
    {
        state = state * 1103515245u + 12345u;
        return state >> 8;
    }
    int below(int n) { return int(next() % uint32_t(n)); }
};

// A message as a check fetches it: a full header and the first kilobytes of
// a plain or quoted-printable body.
QByteArray cachedMessage(Random &random, int n)
{
    static const char *const words[] = {
        "meeting",         "Friday",    "report", "quarter", "numbers", "please", "attached",
        "Gr=C3=BC=C3=9Fe", "K=C3=B6ln", "the",    "and",     "for",     "with",   "about"};
    QByteArray m;
    m += "Return-Path: <s" + QByteArray::number(n) + "@example.org>\r\n";
    for (int hop = 0; hop < 3; ++hop)
        m += "Received: from mx" + QByteArray::number(hop) + ".example.org (mx.example.org [192.0.2."
             + QByteArray::number(random.below(250)) + "])\r\n\tby mail.example.net with ESMTPS id "
             + QByteArray::number(random.next(), 16) + "\r\n\tfor <bob@example.net>; Tue, 1 Aug 2023 10:0"
             + QByteArray::number(hop) + ":00 +0200\r\n";
    m += "DKIM-Signature: v=1; a=rsa-sha256; d=example.org; s=sel1;\r\n\tb="
         + QByteArray(70, 'A' + char(random.below(26))) + "\r\n";
    m += "Message-ID: <" + QByteArray::number(random.next(), 16)
         + "@example.org>\r\n"
           "Date: Tue, 1 Aug 2023 10:00:00 +0200\r\n"
           "From: =?utf-8?Q?J=C3=B6rg_M=C3=BCller?= <joerg@example.de>\r\n"
           "To: Bob <bob@example.net>\r\n"
           "Subject: Report for week "
         + QByteArray::number(n % 52)
         + "\r\n"
           "MIME-Version: 1.0\r\n"
           "Content-Type: text/plain; charset=utf-8\r\n"
           "Content-Transfer-Encoding: quoted-printable\r\n\r\n";
    const int bodyBytes = 1000 + random.below(8000);
    QByteArray line;
    for (qsizetype start = m.size(); m.size() - start < bodyBytes;) {
        line += words[random.below(int(std::size(words)))];
        line += ' ';
        if (line.size() > 66) {
            m += line + "=\r\n";
            line.clear();
        }
    }
    return m;
}

// The data folder with the cached mails of a layout, written once.
const QString &dataFolder(int accountCount)
{
    static QTemporaryDir root;
    static std::map<int, QString> folders;
    QString &folder = folders[accountCount];
    if (!folder.isEmpty())
        return folder;
    folder = root.filePath(QStringLiteral("data-%1").arg(accountCount)) + u'/';
    Random random;
    for (int a = 1; a <= accountCount; ++a) {
        BasePropertyServer account(a);
        for (int i = 0; i < totalMails / accountCount; ++i)
            CacheTree::writeMail(folder, account,
                                 {QStringLiteral("%1.%2").arg(a).arg(i), cachedMessage(random, i), 45000.0 + i});
    }
    return folder;
}

std::vector<QString> accountFolders(int accountCount)
{
    std::vector<QString> folders;
    for (int a = 1; a <= accountCount; ++a)
        folders.push_back(dataFolder(accountCount) + QString::number(a));
    return folders;
}

long statusKB(const char *field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field, 0) == 0)
            return std::stol(line.substr(std::strlen(field)));
    return 0;
}

// Resets the resident high-water mark to what is resident now.
long resetPeak()
{
    malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << "5";
    return statusKB("VmRSS:");
}

void reportPeak(benchmark::State &state, long residentBeforeKB, qint64 bytes)
{
    state.counters["peak_MB"] = double(statusKB("VmHWM:") - residentBeforeKB) / 1024.0;
    state.counters["files_MB"] = double(bytes) / (1024.0 * 1024.0);
    state.SetItemsProcessed(state.iterations() * totalMails);
}

qint64 totalFileBytes(int accountCount)
{
    qint64 total = 0;
    for (const QString &folder : accountFolders(accountCount))
        for (const QFileInfo &info : QDir(folder).entryInfoList(QDir::Files))
            total += info.size();
    return total;
}

void MailStoreLoadAll(benchmark::State &state)
{
    const int accountCount = int(state.range(0));
    dataFolder(accountCount);
    const long before = resetPeak();
    double heldMB = 0;
    for (auto _ : state) {
        std::vector<std::unique_ptr<BasePropertyServer>> owned;
        Servers accounts;
        for (int a = 1; a <= accountCount; ++a) {
            owned.push_back(std::make_unique<BasePropertyServer>(a));
            accounts.append(owned.back().get());
        }
        const size_t heapBefore = mallinfo2().uordblks;
        MailStore::loadAll(dataFolder(accountCount), accounts);
        state.PauseTiming();
        heldMB = double(mallinfo2().uordblks - heapBefore) / (1024.0 * 1024.0);
        int loaded = 0;
        for (const auto &account : owned)
            loaded += account->getMailList().count();
        if (loaded != totalMails)
            state.SkipWithError("not every mail loaded");
        owned.clear(); // the accounts free their mails
        state.ResumeTiming();
    }
    state.counters["held_MB"] = heldMB;
    reportPeak(state, before, totalFileBytes(accountCount));
}

// Runs the procedure on the bytes of every cache file.
template <typename Procedure>
void forEachFile(int accountCount, Procedure procedure)
{
    for (const QString &folder : accountFolders(accountCount))
        for (const QString &name : QDir(folder).entryList(QDir::Files, QDir::Name))
            procedure(CacheFiles::read(folder + u'/' + name)->bytes);
}

void ReadAndDecipherFiles(benchmark::State &state)
{
    const int accountCount = int(state.range(0));
    dataFolder(accountCount);
    const long before = resetPeak();
    for (auto _ : state) {
        qint64 lines = 0;
        forEachFile(accountCount, [&](const QByteArray &bytes) {
            const auto content = MailFile::decode(bytes);
            if (content)
                lines += content->lines.size();
            else
                state.SkipWithError("damaged file");
        });
        benchmark::DoNotOptimize(lines);
    }
    reportPeak(state, before, totalFileBytes(accountCount));
}

void ReadFileBytes(benchmark::State &state)
{
    const int accountCount = int(state.range(0));
    dataFolder(accountCount);
    const long before = resetPeak();
    for (auto _ : state) {
        qint64 bytes = 0;
        forEachFile(accountCount, [&](const QByteArray &file) { bytes += file.size(); });
        benchmark::DoNotOptimize(bytes);
    }
    reportPeak(state, before, totalFileBytes(accountCount));
}

} // namespace

BENCHMARK(MailStoreLoadAll)
    ->ArgName("accounts")
    ->Arg(5)
    ->Arg(1)
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(3.0);
BENCHMARK(ReadAndDecipherFiles)->ArgName("accounts")->Arg(5)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(ReadFileBytes)->ArgName("accounts")->Arg(5)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(3.0);

BENCHMARK_MAIN();
