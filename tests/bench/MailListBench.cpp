// The preview's mail list with 10,000 mails of one account: filling the list,
// sorting it by each of the six keys through the column clicks, and scrolling
// through every row with the painting. The floor is a plain QStandardItemModel
// holding the same texts in a QTreeView doing the same. The counter addedMB is
// the resident memory the list (or the floor's model) added.
#include "Data/Mail.h"
#include "Data/Server/Pop3Server.h"
#include "Data/Servers.h"
#include "Forms/ListView/OwnerDataListView.h"
#include "Forms/Preview/PreviewParts.h"
#include "Forms/Preview/controller/ComboBoxController.h"
#include "Forms/Preview/controller/MailListController.h"
#include "Platform/DateTime.h"
#include "Platform/MainThreadReceiver.h"
#include "Settings/GlobalSettings.h"

#include <QApplication>
#include <QFile>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTreeView>

#include <benchmark/benchmark.h>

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

void flushPaints()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

void fillAccount(BasePropertyServer *account)
{
    const double start = DateTime::fromQDateTime(QDateTime(QDate(2026, 1, 1), QTime(0, 0)));
    for (int i = 0; i < MailCount; ++i) {
        Mail *mail = account->getMailList().createMail();
        const int k = (i * 7919) % MailCount; // a fixed shuffle
        mail->setUid(QStringLiteral("uid%1").arg(i));
        mail->setFrom(QStringLiteral("\"Sender %1\" <sender%1@example.org>").arg(k % 500));
        mail->setTo(QStringLiteral("Recipient %1 <to%1@example.org>").arg(k % 37));
        mail->setSubject(QStringLiteral("Subject number %1 about things").arg(k));
        mail->setDate(start + k / 1440.0);
        mail->setReceivedDate(start + k / 1440.0 + 1.0 / 86400);
        mail->setSize(1000 + (k * 31) % 100000);
        mail->setRead(i % 3 == 0);
        account->getMailList().append(mail);
    }
}

void scrollThrough(QTreeView *view)
{
    QScrollBar *bar = view->verticalScrollBar();
    for (int value = 0; value <= bar->maximum(); value += bar->pageStep()) {
        bar->setValue(value);
        view->viewport()->repaint();
    }
}

void BM_MailList(benchmark::State &state)
{
    GlobalSettings global(false);
    auto *account = new Pop3Server(-1, {}, {});
    global.getServers()->append(account);
    fillAccount(account);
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
    GlobalSettings global(false);
    auto *account = new Pop3Server(-1, {}, {});
    global.getServers()->append(account);
    fillAccount(account);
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

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    MainThreadReceiver receiver;
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toUtf8());
    qputenv("XDG_DATA_HOME", home.filePath(QStringLiteral("data")).toUtf8());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
