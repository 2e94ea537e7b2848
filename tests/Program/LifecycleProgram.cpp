// The program itself, telling on its standard output when the start-up load
// has ended ("loaded" with the number of mails the accounts hold) and when one
// of its windows is shown ("shown" with the window's class and its native
// window), in their order. With LIFECYCLE_UNSAVED set it changes a setting
// as its windows come up ("ShowBalloonTips" off) without saving it.
// With LIFECYCLE_CHECK_ALL set it asks for a check of every account as soon as
// its windows are up, and tells when each check starts ("checked" with the
// number of mails the account holds at that moment). With LIFECYCLE_PREVIEW set
// it opens the preview window as its windows come up and tells, with the load's
// end, how many mails the preview lists ("preview" and the number); as the
// first account's rows come in it picks a mail in the middle of the list and
// scrolls it to the top, and tells with the load's end whether the picked mail
// is still the one focused and selected and at the top ("picked" with the rows
// listed when it was picked, then "kept" or "moved" with the subjects).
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
#include <QTimer>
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

OwnerDataListView *previewList()
{
    for (QWidget *window : QApplication::topLevelWidgets())
        if (auto *preview = qobject_cast<TFormPreview *>(window); preview && preview->isVisible())
            return preview->findChild<OwnerDataListView *>(QStringLiteral("MailListView"));
    return nullptr;
}

// A mail's subject names it: "Mail <i> of account <a>".
QString subjectAt(OwnerDataListView *list, int row)
{
    return list->model()->data(list->model()->index(row, 2)).toString();
}

struct Pick
{
    QString focused;
    QString top;
};

// Picks a mail as soon as the preview lists any, before the other accounts come.
void pickWhenListed(Pick &pick)
{
    auto *poll = new QTimer(QCoreApplication::instance());
    QObject::connect(poll, &QTimer::timeout, poll, [poll, &pick] {
        OwnerDataListView *list = previewList();
        if (!list || list->itemCount() == 0)
            return;
        poll->stop();
        const int row = list->itemCount() / 2;
        const QModelIndex index = list->model()->index(row, 0);
        list->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        list->scrollTo(index, QAbstractItemView::PositionAtTop);
        pick = {subjectAt(list, row), subjectAt(list, list->topIndex())};
        std::printf("picked %d\n", list->itemCount());
        std::fflush(stdout);
    });
    poll->start(10);
}

void tellPick(const Pick &pick)
{
    OwnerDataListView *list = previewList();
    if (!list || pick.focused.isEmpty())
        return;
    const QModelIndexList selected = list->selectionModel()->selectedRows();
    const QString focused = subjectAt(list, list->selectionModel()->currentIndex().row());
    const QString top = subjectAt(list, list->topIndex());
    const bool kept = focused == pick.focused && top == pick.top && selected.size() == 1
                      && subjectAt(list, selected.first().row()) == pick.focused;
    std::printf("%s focused '%s' top '%s' selected %d (picked '%s' top '%s')\n", kept ? "kept" : "moved",
                qPrintable(focused), qPrintable(top), int(selected.size()), qPrintable(pick.focused),
                qPrintable(pick.top));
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
    static Pick pick;
    if (qEnvironmentVariableIsSet("LIFECYCLE_PREVIEW")) {
        Program::setStartHandler([](const Program::Windows &windows) {
            windows.preview.showPreviewDefault();
            pickWhenListed(pick);
        });
    }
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
        tellPick(pick);
        std::fflush(stdout);
    });
    return Program::run(argc, argv);
}
