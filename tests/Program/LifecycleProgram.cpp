// The program itself, telling on its standard output when the start-up load
// has ended ("loaded" with the number of mails the accounts hold) and when one
// of its windows is shown ("shown" with the window's class and its native
// window), in their order. With LIFECYCLE_UNSAVED set it changes a setting
// as its windows come up ("ShowBalloonTips" off) without saving it.
// With LIFECYCLE_CHECK_ALL set it asks for a check of every account as soon as
// its windows are up, and tells when each check starts ("checked" with the
// number of mails the account holds at that moment). With LIFECYCLE_PREVIEW set
// it opens the preview window as its windows come up and tells, with the load's
// end, how many mails the preview lists ("preview" and the number).
#include "Accounts/MailList.h"
#include "Accounts/BaseServer.h"
#include "Accounts/Servers.h"
#include "Forms/Core/MainController.h"
#include "Forms/Links/PreviewLinks.h"
#include "Forms/ListView/OwnerDataListView.h"
#include "Forms/MessageDispatcher.h"
#include "Forms/Preview/TFormPreview.h"
#include "Program/Program.h"
#include "Settings/GlobalSettings.h"
#include "Settings/SettingsCommon.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

#include <cstdio>
#include <mutex>
#include <set>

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
                std::printf("shown %s %llu\n", widget->metaObject()->className(),
                            static_cast<unsigned long long>(widget->winId()));
                std::fflush(stdout);
            }
        }
        return false;
    }
};

// Runs as the application object comes to be, before anything is loaded.
void watchWindows() { QCoreApplication::instance()->installEventFilter(new WindowWatch(QCoreApplication::instance())); }

// A check raises its first status change inside startQuery, on the thread
// that starts it: the account's list is seen as the check finds it.
bool watchChecks(BasePropertyServer *entry, ServerEvent event)
{
    static std::mutex lock;
    static std::set<BasePropertyServer *> seen;
    auto *account = dynamic_cast<BaseServer *>(entry);
    if (account && account->isBusy()) {
        std::lock_guard guard(lock);
        if (seen.insert(account).second) {
            std::printf("checked %d\n", account->getMailList().count());
            std::fflush(stdout);
        }
    }
    return MessageDispatcher::postServerEvent(entry, event);
}

} // namespace

int main(int argc, char **argv)
{
    qAddPreRoutine(watchWindows);
    if (qEnvironmentVariableIsSet("LIFECYCLE_CHECK_ALL")) {
        Program::setStartHandler([](const Program::Windows &) {
            GlobalSettings::instance->getServers()->setCallbacks(&watchChecks, &MessageDispatcher::postMailEvent);
            MainController::instance()->queryAll();
        });
    }
    if (qEnvironmentVariableIsSet("LIFECYCLE_UNSAVED")) {
        Program::setStartHandler(
            [](const Program::Windows &) { GlobalSettings::instance->getCommon()->setShowBalloonTips(false); });
    }
    if (qEnvironmentVariableIsSet("LIFECYCLE_PREVIEW"))
        Program::setStartHandler([](const Program::Windows &windows) { windows.preview.showPreviewDefault(); });
    Program::setLoadedHandler([] {
        Servers *servers = GlobalSettings::instance->getServers();
        int mails = 0;
        for (int i = 0; i < servers->count(); ++i)
            mails += servers->get(i)->getMailList().count();
        std::printf("loaded %d\n", mails);
        for (QWidget *window : QApplication::topLevelWidgets())
            if (auto *preview = qobject_cast<TFormPreview *>(window); preview && preview->isVisible())
                std::printf("preview %d\n",
                            preview->findChild<OwnerDataListView *>(QStringLiteral("MailListView"))->itemCount());
        std::fflush(stdout);
    });
    return Program::run(argc, argv);
}
