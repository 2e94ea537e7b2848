// The program itself, telling on its standard output when the start-up load
// has ended ("loaded" with the number of mails the accounts hold) and when one
// of its windows is shown ("shown" with the window's class), in their order.
#include "Data/MailList.h"
#include "Data/Server/BasePropertyServer.h"
#include "Data/Servers.h"
#include "Program.h"
#include "Settings/GlobalSettings.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

#include <cstdio>

namespace {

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
                std::printf("shown %s\n", widget->metaObject()->className());
                std::fflush(stdout);
            }
        }
        return false;
    }
};

// Runs as the application object comes to be, before anything is loaded.
void watchWindows()
{
    QCoreApplication::instance()->installEventFilter(new WindowWatch(QCoreApplication::instance()));
}

} // namespace

int main(int argc, char **argv)
{
    qAddPreRoutine(watchWindows);
    Program::setLoadedHandler([] {
        Servers *servers = GlobalSettings::instance->getServers();
        int mails = 0;
        for (int i = 0; i < servers->count(); ++i)
            mails += servers->get(i)->getMailList().count();
        std::printf("loaded %d\n", mails);
        std::fflush(stdout);
    });
    return Program::run(argc, argv);
}
