// The preview's mail list with 10,000 mails of one account, written to the
// mail cache once and loaded from it as the program starts (MailStore::loadAll:
// read, check, parse, swap out). Each run fills the list, sorts it by each of
// the six keys through the column clicks and scrolls through every row with the
// painting:
//
//   PreviewWindow               the preview window opened and closed around it
//                               (PreviewWindowController, as the program drives it)
//   MailList                    the list controller on a bare list view
//   StandardItemModelFloor      the floor: a plain QStandardItemModel holding the
//                               same texts in a QTreeView doing the same
//
// The counter addedMB is the resident memory the window or list (or the
// floor's model) added over what the loaded mails already took.
#include "OffscreenWindowBench.h"

#include "Mail/Mail.h"
#include "Accounts/MailStore.h"
#include "Accounts/BasePropertyServer.h"
#include "Accounts/Servers.h"
#include "Forms/ListView/OwnerDataListView.h"
#include "Forms/Preview/PreviewParts.h"
#include "Forms/Preview/PreviewWindowController.h"
#include "../Forms/Preview/LinkedPreviewWindow.h"
#include "Forms/Preview/TFormPreview.h"
#include "Forms/Preview/controller/ComboBoxController.h"
#include "Forms/Preview/controller/MailListController.h"
#include "support/CacheTree.h"
#include "Platform/ByteText.h"
#include "Settings/GlobalSettings.h"
#include "support/FakeLinks.h"

#include <QApplication>
#include <QFile>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTreeView>

#include <benchmark/benchmark.h>

#include <memory>

#include <unistd.h>

namespace {

constexpr int MailCount = 10000;
constexpr int ColumnCount = 6;

double residentMB()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toDouble() * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0) : 0;
}

constexpr qint32 AccountId = 1;

// A message as a check leaves it in the cache: header and the first lines.
QByteArray cachedMessage(int i)
{
    static const char *const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const int k = (i * 7919) % MailCount; // a fixed shuffle
    QByteArray m;
    m += "Return-Path: <sender" + QByteArray::number(k % 500) + "@example.org>\r\n";
    m += "Received: from mx.example.org by mail.example.net; Tue, 1 Aug 2023 10:00:00 +0200\r\n";
    m += "Message-ID: <" + QByteArray::number(k) + "@example.org>\r\n";
    m += "Date: " + QByteArray::number(1 + k % 28) + " " + months[k % 12] + " 2025 "
         + QByteArray::number(k % 24).rightJustified(2, '0') + ":" + QByteArray::number(k % 60).rightJustified(2, '0')
         + ":00 +0100\r\n";
    m += "From: \"Sender " + QByteArray::number(k % 500) + "\" <sender" + QByteArray::number(k % 500)
         + "@example.org>\r\n";
    m += "To: Recipient " + QByteArray::number(k % 37) + " <to" + QByteArray::number(k % 37) + "@example.org>\r\n";
    m += "Subject: Subject number " + QByteArray::number(k) + " about things\r\n";
    m += "MIME-Version: 1.0\r\nContent-Type: text/plain; charset=utf-8\r\n\r\n";
    for (int line = 0; line < 20; ++line)
        m += "Some words of the body, line " + QByteArray::number(line) + ", of the mail about things.\r\n";
    return m;
}

// The mail cache of one account, written once into the data folder.
void writeCache()
{
    BasePropertyServer account(AccountId);
    const double received = 45000.0;
    for (int i = 0; i < MailCount; ++i) {
        const QByteArray message = cachedMessage(i);
        CacheTree::writeMail(MailStore::getDataFolder(), account,
                             {QStringLiteral("uid%1").arg(i), message, received + ((i * 7919) % MailCount) / 1440.0,
                              message.size() + (i * 31) % 100000, 0, i % 3 == 0});
    }
}

// The program's settings object with the account, its mails loaded from the
// cache as at start-up.
struct LoadedAccount
{
    LoadedAccount()
    {
        global.getServers()->append(account);
        MailStore::loadAll(MailStore::getDataFolder(), *global.getServers());
    }
    GlobalSettings global{false};
    BasePropertyServer *account = new BasePropertyServer(AccountId);
};

void scrollThrough(QTreeView *view)
{
    QScrollBar *bar = view->verticalScrollBar();
    for (int value = 0; value <= bar->maximum(); value += bar->pageStep()) {
        bar->setValue(value);
        view->viewport()->repaint();
    }
}

void BM_PreviewWindow(benchmark::State &state)
{
    LoadedAccount loaded;
    if (loaded.account->getMailList().count() != MailCount)
        state.SkipWithError("not every mail loaded from the cache");
    LinkedPreviewWindow window;
    const double before = residentMB();
    int rows = 0;
    for (auto _ : state) {
        window.showForServer(loaded.account);
        TFormPreview *form = window.getPreviewForm();
        form->resize(900, 700);
        flushPaints();
        for (int c = 0; c < ColumnCount; ++c)
            window.mailList().sortByColumn(c);
        flushPaints();
        scrollThrough(form->findChild<OwnerDataListView *>(QStringLiteral("MailListView")));
        state.PauseTiming();
        state.counters["addedMB"] = residentMB() - before;
        rows = window.mailList().count();
        state.ResumeTiming();
        window.hide();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    state.counters["rows"] = rows;
}
BENCHMARK(BM_PreviewWindow)->Unit(benchmark::kMillisecond);

void BM_MailList(benchmark::State &state)
{
    LoadedAccount loaded;
    (void)loaded;
    QWidget form;
    form.resize(900, 700);
    auto *view = new OwnerDataListView(&form);
    view->resize(900, 700);
    QList<OwnerDataListView::Column> columns;
    for (int c = 0; c < ColumnCount; ++c)
        columns.append({QStringLiteral("Column %1").arg(c), 140});
    view->setColumns(columns);
    PreviewParts parts;
    parts.form = [&form]() -> QWidget * { return &form; };
    parts.mailList = [view] { return view; };
    ComboBoxController combo(parts);
    MailListController list(parts, &combo);
    list.attachView(view);
    form.show();
    flushPaints();
    const double before = residentMB();
    for (auto _ : state) {
        list.fill(true);
        for (int c = 0; c < ColumnCount; ++c)
            list.sortByColumn(c);
        flushPaints();
        scrollThrough(view);
    }
    state.counters["addedMB"] = residentMB() - before;
    state.counters["rows"] = list.count();
}
BENCHMARK(BM_MailList)->Unit(benchmark::kMillisecond);

void BM_StandardItemModelFloor(benchmark::State &state)
{
    LoadedAccount loaded;
    BasePropertyServer *account = loaded.account;
    // The texts the list shows, made once (the list makes them at paint time).
    PreviewParts parts;
    ComboBoxController combo(parts);
    MailListController texts(parts, &combo);
    for (int i = 0; i < MailCount; ++i)
        texts.mails().add(account->getMailList().get(unsigned(i)));
    QTreeView view;
    view.resize(900, 700);
    view.setRootIsDecorated(false);
    view.setUniformRowHeights(true);
    view.show();
    flushPaints();
    const double before = residentMB();
    for (auto _ : state) {
        auto *model = new QStandardItemModel(MailCount, ColumnCount, &view);
        for (int row = 0; row < MailCount; ++row) {
            for (int c = 0; c < ColumnCount; ++c)
                model->setItem(row, c, new QStandardItem(texts.getText(row, c)));
        }
        view.setModel(model);
        for (int c = 0; c < ColumnCount; ++c)
            model->sort(c);
        flushPaints();
        scrollThrough(&view);
        state.PauseTiming();
        state.counters["addedMB"] = residentMB() - before;
        view.setModel(nullptr);
        delete model;
        state.ResumeTiming();
    }
}
BENCHMARK(BM_StandardItemModelFloor)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) { return runOffscreenWindowBenchmarks(argc, argv, writeCache); }
