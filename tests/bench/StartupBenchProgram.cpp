// The program itself, telling on its standard output, with the monotonic
// clock's milliseconds, when a window is shown ("shown CLASS MS") and when its
// accounts have loaded their cached mails ("loaded MAILS MS"), and two seconds
// later the heap's state ("heap IN_USE_KB FREE_KB MAPPED_KB", mallinfo2 over all
// arenas; free is what the heap holds without using it).
#include "Accounts/MailList.h"
#include "Accounts/BasePropertyServer.h"
#include "Accounts/Servers.h"
#include "Program/Program.h"
#include "Settings/GlobalSettings.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

#include <malloc.h>

#include <cstdio>
#include <ctime>

namespace {

long long monotonicMs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

class WindowWatch : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && watched->isWidgetType()) {
            auto *widget = static_cast<QWidget *>(watched);
            if (widget->isWindow() && !(widget->windowType() == Qt::ToolTip || widget->windowType() == Qt::Popup)) {
                std::printf("shown %s %lld\n", widget->metaObject()->className(), monotonicMs());
                std::fflush(stdout);
            }
        }
        return false;
    }
};

void watchWindows() { QCoreApplication::instance()->installEventFilter(new WindowWatch(QCoreApplication::instance())); }

} // namespace

int main(int argc, char **argv)
{
    qAddPreRoutine(watchWindows);
    Program::setLoadedHandler([] {
        Servers *servers = GlobalSettings::instance->getServers();
        int mails = 0;
        for (int i = 0; i < servers->count(); ++i)
            mails += servers->get(i)->getMailList().count();
        std::printf("loaded %d %lld\n", mails, monotonicMs());
        std::fflush(stdout);
        QTimer::singleShot(2000, [] {
            const struct mallinfo2 heap = mallinfo2();
            std::printf("heap %zu %zu %zu\n", heap.uordblks / 1024, heap.fordblks / 1024, heap.hblkhd / 1024);
            std::fflush(stdout);
        });
    });
    return Program::run(argc, argv);
}
