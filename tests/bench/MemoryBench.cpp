// Memory each cached mail holds once the start-up load has swapped it out: the
// cache of 10 accounts × 1,000 mails with the header fields a real mailbox has
// (a folded "From" with an encoded name, "To", "Cc", "Reply-To", a subject of
// varying length, a POP3-like unique id) is written once with the project's
// own code, then loaded as at start-up (MailStore::loadAll).
//
//   LoadedMailsHeld     loadAll into fresh accounts; the mails are freed untimed
//
// Counters, per loaded mail:
//   heap_bytes_per_mail  the rise of the heap in use (mallinfo2, chunk headers
//                        included) over the accounts without mails
//   rss_bytes_per_mail   the rise of the resident memory after the load, with
//                        the heap's free pages given back (malloc_trim)
//   object_bytes         sizeof(Mail), the part of it inside the object itself
#include "Mail/Mail.h"
#include "Accounts/MailList.h"
#include "Accounts/MailStore.h"
#include "Accounts/BasePropertyServer.h"
#include "Accounts/Servers.h"
#include "support/CacheTree.h"

#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include <malloc.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int accountCount = 10;
constexpr int mailsPerAccount = 1000;
constexpr int totalMails = accountCount * mailsPerAccount;

QByteArray cachedMessage(int account, int n)
{
    static const char *const names[] = {"J=C3=B6rg_M=C3=BCller", "Anna_Schmidt", "Support_Team",
                                        "Fran=C3=A7oise_Dupont", "Newsletter"};
    static const char *const subjects[] = {"Re: Meeting on Friday", "Your invoice for March is ready",
                                           "Fwd: Report for the third quarter, with the numbers you asked for", "Hello",
                                           "[list] Weekly digest: 14 new messages in 5 topics"};
    const int k = (n * 7919 + account) % 997;
    QByteArray m;
    m += "Return-Path: <sender" + QByteArray::number(k) + "@example.org>\r\n";
    m += "Received: from mx.example.org (mx.example.org [192.0.2." + QByteArray::number(k % 250)
         + "])\r\n\tby mail.example.net; Tue, 1 Aug 2023 10:00:00 +0200\r\n";
    m += "Message-ID: <" + QByteArray::number(k * 104729 + n, 16) + "@example.org>\r\n";
    m += "Date: Tue, 1 Aug 2023 10:" + QByteArray::number(10 + k % 50) + ":00 +0200\r\n";
    m += QByteArray("From: =?utf-8?Q?") + names[k % 5] + "?=\r\n <sender" + QByteArray::number(k) + "@example.org>\r\n";
    m += "To: Bob Example <bob@example.net>\r\n";
    if (k % 4 == 0)
        m += "Cc: Carol <carol@example.net>, Dave <dave@example.net>\r\n";
    if (k % 3 == 0)
        m += "Reply-To: list" + QByteArray::number(k % 7) + "@lists.example.org\r\n";
    m += QByteArray("Subject: ") + subjects[k % 5] + "\r\n";
    m += "MIME-Version: 1.0\r\nContent-Type: text/plain; charset=utf-8\r\n\r\n";
    for (int line = 0; line < 30; ++line)
        m += "Some words of the body, line " + QByteArray::number(line) + ", of the mail about things.\r\n";
    return m;
}

// A unique id as POP3 servers hand them out.
QString uidOf(int account, int n)
{
    return QStringLiteral("%1-%2-00%3fa91c7e2b4d").arg(account).arg(n).arg(n * 31 % 1000);
}

const QString &dataFolder()
{
    static QTemporaryDir root;
    static QString folder;
    if (!folder.isEmpty())
        return folder;
    folder = root.path() + u'/';
    for (int a = 1; a <= accountCount; ++a) {
        BasePropertyServer account(a);
        for (int i = 0; i < mailsPerAccount; ++i)
            CacheTree::writeMail(folder, account, {uidOf(a, i), cachedMessage(a, i), 45000.0 + i});
    }
    return folder;
}

long residentKB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    return 0;
}

void LoadedMailsHeld(benchmark::State &state)
{
    dataFolder();
    double heapPerMail = 0;
    double residentPerMail = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<std::unique_ptr<BasePropertyServer>> owned;
        Servers accounts;
        for (int a = 1; a <= accountCount; ++a) {
            owned.push_back(std::make_unique<BasePropertyServer>(a));
            accounts.append(owned.back().get());
        }
        malloc_trim(0);
        const size_t heapBefore = mallinfo2().uordblks;
        const long residentBefore = residentKB();
        state.ResumeTiming();

        MailStore::loadAll(dataFolder(), accounts);

        state.PauseTiming();
        malloc_trim(0);
        heapPerMail = double(mallinfo2().uordblks - heapBefore) / totalMails;
        residentPerMail = double(residentKB() - residentBefore) * 1024.0 / totalMails;
        int loaded = 0;
        for (const auto &account : owned)
            loaded += account->getMailList().count();
        if (loaded != totalMails)
            state.SkipWithError("not every mail loaded");
        owned.clear(); // the accounts free their mails
        state.ResumeTiming();
    }
    state.counters["heap_bytes_per_mail"] = heapPerMail;
    state.counters["rss_bytes_per_mail"] = residentPerMail;
    state.counters["object_bytes"] = double(sizeof(Mail));
    state.SetItemsProcessed(state.iterations() * totalMails);
}

} // namespace

BENCHMARK(LoadedMailsHeld)->Unit(benchmark::kMillisecond)->Iterations(5);

BENCHMARK_MAIN();
