// The account list of an idle program: what the once-a-second tick and the
// new-mail animation repaint, and what a repaint costs.
#include "MainWindowFixture.h"

#include "Forms/Core/MainController.h"
#include "Forms/MainWindow/Listviewitems.h"

#include <QHeaderView>
#include <QPaintEvent>
#include <QRegion>

#include <ctime>

namespace {

// Collects what is painted of a widget.
class PaintRecorder : public QObject
{
public:
    explicit PaintRecorder(QWidget *widget) { widget->installEventFilter(this); }

    QRegion painted;
    int paints = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            painted += static_cast<QPaintEvent *>(event)->region();
            ++paints;
        }
        return false;
    }
};

double threadCpuMs()
{
    timespec spent{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &spent);
    return double(spent.tv_sec) * 1000.0 + double(spent.tv_nsec) / 1e6;
}

// An account described by a megabyte of text, with a mail (so its icon is
// animated) and a countdown: each second's tick repaints its countdown cell
// alone, and a repaint of its row lays out no more of the description than the
// cell shows. Before, every tick repainted the whole row and each paint laid
// out the whole megabyte to elide it: 45 to 75 % of a core while idle. The CPU
// limit is generous for a sanitizer build; a release build needs a few
// milliseconds.
TEST_F(MainWindowFixture, AnIdleAccountWithAMegabyteDescriptionRepaintsLittleAndCheaply)
{
    Pop3Server *account = addAccount(QStringLiteral("word ").repeated(1024 * 1024 / 5));
    account->setCountdown(600);
    account->getMailList().append(account->getMailList().createMail());
    ASSERT_GT(account->getMailCount(), 0);
    core.on.hasMails = [] { return true; };
    showWindow();
    MainController ticks(MainController::Facilities{.clock = {}, .trayIcon = false});
    ticks.link({notify, information, dialogs, controller, previewLinks});
    settle();

    OwnerDataListView *view = list();
    const QRect row = view->rowBounds(0);
    ASSERT_FALSE(row.isEmpty());
    const auto cell = [&](ServerListColumn column) {
        QHeaderView *header = view->header();
        return QRect(header->sectionViewportPosition(int(column)), row.top(), header->sectionSize(int(column)),
                     row.height());
    };
    const QRect labelText = cell(ServerListColumn::Label).adjusted(view->smallImageSize().width(), 0, 0, 0);
    const QRect status = cell(ServerListColumn::Status);
    const QRect countdown = cell(ServerListColumn::Pause);

    PaintRecorder recorder(view->viewport());
    const double start = threadCpuMs();
    for (int second = 0; second < 5; ++second) {
        ticks.timer();
        for (int frame = 0; frame < 5; ++frame) {
            emit controller.getMainForm()->animationTick();
            QCoreApplication::processEvents();
        }
    }
    const double spent = threadCpuMs() - start;

    EXPECT_EQ(account->getCountdown(), 595);
    EXPECT_GE(recorder.paints, 5);
    EXPECT_TRUE(recorder.painted.intersects(countdown));
    EXPECT_FALSE(recorder.painted.intersects(status));
    EXPECT_FALSE(recorder.painted.intersects(labelText));
    EXPECT_LT(spent, 1000.0) << "ms of CPU for 5 ticks and 25 animation frames";
}

} // namespace
