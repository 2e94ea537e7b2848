// Cached mails through the program's own windows, wired as the program wires
// them: the core, the main window, the preview window and the tray menu. The
// mails are there to be shown whatever their account's state, also while the
// start-up load still brings them, and the texts say what is known.
#include "Accounts/Pop3Server.h"
#include "Accounts/Servers.h"
#include "Forms/Core/MainController.h"
#include "Forms/ListView/OwnerDataListView.h"
#include "Forms/MainWindow/MainWindowController.h"
#include "Forms/MainWindow/TFormVelmorant.h"
#include "Forms/NamedChild.h"
#include "Forms/Preview/PreviewWindowController.h"
#include "Forms/SharedActions.h"
#include "Mail/Mail.h"
#include "Platform/DateTime.h"
#include "Platform/MainThreadReceiver.h"
#include "Settings/GlobalSettings.h"
#include "support/FakeLinks.h"
#include "support/FakeUi.h"
#include "support/XdgFixture.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QStatusBar>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

inline void PrintTo(const QString &text, std::ostream *os) { *os << '"' << text.toStdString() << '"'; }

namespace {

class CachedMailsWindows : public ::testing::Test
{
protected:
    // Loaded settings made for the program's start: the cached mails still to come.
    void makeSettings(GlobalSettings::CachedMails mails)
    {
        global = std::make_unique<GlobalSettings>(ui, mails == GlobalSettings::CachedMails::Later, mails);
        shared.link({core, information, dialogs, mainWindow, preview});
        core.link({notify, information, dialogs, mainWindow, preview});
        mainWindow.link({core, shared, updateCheck, notify, dialogs, preview});
        preview.link({core, shared, mainWindow, mainWindow.getToolbarController()});
        core.createTrayIcon();
    }

    void TearDown() override
    {
        preview.hide();
        mainWindow.hide();
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCoreApplication::processEvents();
        }
    }

    Pop3Server *addAccount(const QString &label)
    {
        auto *account = new Pop3Server(-1, {}, {});
        account->setDescription(label);
        account->setMode(QueryMode::Manual);
        global->getServers()->append(account);
        return account;
    }

    static void addMails(BasePropertyServer *account, int count)
    {
        for (int i = 0; i < count; ++i) {
            Mail *mail = account->getMailList().createMail();
            mail->setUid(QStringLiteral("m%1").arg(i));
            account->getMailList().append(mail);
        }
    }

    // The main window shown and active, its first account chosen, as the user has it.
    TFormVelmorant *openMainWindow()
    {
        mainWindow.show();
        TFormVelmorant *form = mainWindow.getMainForm();
        if (!form)
            return nullptr;
        QApplication::setActiveWindow(form);
        if (!QTest::qWaitForWindowActive(form))
            return nullptr;
        OwnerDataListView *list = mainWindow.getListView();
        list->setFocus();
        list->selectionModel()->setCurrentIndex(list->model()->index(0, 0),
                                                QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        return form;
    }

    QString statusCell(int row) const
    {
        OwnerDataListView *list = mainWindow.getListView();
        return list->model()->data(list->model()->index(row, 1)).toString();
    }
    QString statusBar() const { return child<QStatusBar>(mainWindow.getMainForm(), "StatusBar1")->currentMessage(); }
    QAction *trayItem(const char *name) const { return core.getTrayMenu()->findChild<QAction *>(name); }

    XdgFixture xdg;
    MainThreadReceiver receiver;
    FakeUi ui;
    std::unique_ptr<GlobalSettings> global;
    FakeNotify notify;
    FakeInformation information;
    FakeDialogs dialogs;
    FakeUpdateCheck updateCheck;
    SharedActions shared;
    MainWindowController mainWindow;
    PreviewWindowController preview;
    MainController core{{nullptr, nullptr, nullptr, nullptr, [] { return DateTime::now(); }, true}};
};

} // namespace

TEST_F(CachedMailsWindows, AnAccountInErrorShowsItsCachedMailsThroughF8AndTheTrayMenu)
{
    makeSettings(GlobalSettings::CachedMails::Now);
    Pop3Server *account = addAccount(QStringLiteral("Work"));
    addMails(account, 4);
    account->setErrorState(-1);
    account->setStatusText(QStringLiteral("login refused"));
    TFormVelmorant *form = openMainWindow();
    ASSERT_NE(form, nullptr);
    core.timer();

    EXPECT_TRUE(windowCommand(form, "ActionShowVorschau")->isEnabled());
    QTest::keyClick(form, Qt::Key_F8);
    ASSERT_TRUE(preview.isVisible()) << "F8 opened nothing";
    EXPECT_EQ(preview.mailList().count(), 4);

    preview.hide();
    ASSERT_NE(trayItem("TrayShowMailPreviewWindow"), nullptr);
    trayItem("TrayShowMailPreviewWindow")->trigger();
    EXPECT_TRUE(preview.isVisible()) << "the tray's preview item did not show the preview";
    EXPECT_TRUE(form->isVisible()) << "the tray's preview item toggled the main window";
    trayItem("TrayShowMailPreviewWindow")->trigger();
    EXPECT_FALSE(preview.isVisible());
    EXPECT_TRUE(form->isVisible());
    // The error is still what the account's row says.
    EXPECT_EQ(statusCell(0), QStringLiteral("login refused"));
}

TEST_F(CachedMailsWindows, DuringTheLoadF8OpensThePreviewAndTheTextsSayTheMailsAreLoading)
{
    makeSettings(GlobalSettings::CachedMails::Later);
    ASSERT_TRUE(global->isLoadingCachedMails());
    Pop3Server *first = addAccount(QStringLiteral("Home"));
    Pop3Server *second = addAccount(QStringLiteral("Work"));
    TFormVelmorant *form = openMainWindow();
    ASSERT_NE(form, nullptr);
    core.timer();
    EXPECT_EQ(statusBar(), QStringLiteral("Loading cached mails..."));
    EXPECT_EQ(statusCell(0), QStringLiteral("Loading cached mails..."));

    // Pressed before any account's mails are in.
    QTest::keyClick(form, Qt::Key_F8);
    ASSERT_TRUE(preview.isVisible()) << "F8 during the load opened nothing";
    EXPECT_EQ(preview.mailList().count(), 0);

    // The first account's mails come in, as the load hands them over.
    addMails(first, 4);
    preview.addMailsToPreview(first);
    mainWindow.refreshServerRow(first);
    EXPECT_EQ(preview.mailList().count(), 4);
    core.timer();
    EXPECT_EQ(statusBar(), QStringLiteral("4 mails available (loading cached mails...)"));
    EXPECT_EQ(statusCell(0), QStringLiteral("4 mails"));
    EXPECT_EQ(statusCell(1), QStringLiteral("Loading cached mails..."));

    // The load ends; the second account had no cached mails. Neither was checked.
    global->endCachedMailLoad();
    core.timer();
    EXPECT_EQ(statusBar(), QStringLiteral("4 mails available"));
    EXPECT_EQ(statusCell(0), QStringLiteral("4 mails"));
    EXPECT_EQ(statusCell(1), QStringLiteral("0 mails"));
    EXPECT_EQ(second->getStatusText(), QString()) << "the account's own status is its checks'";
    EXPECT_TRUE(windowCommand(form, "ActionShowVorschau")->isEnabled());
}

// With no cached mail anywhere and nothing loading, the preview has nothing to
// show: its commands stay off and the tray's item toggles the main window.
TEST_F(CachedMailsWindows, WithoutAnyMailThePreviewStaysClosed)
{
    makeSettings(GlobalSettings::CachedMails::Now);
    addAccount(QStringLiteral("Home"));
    TFormVelmorant *form = openMainWindow();
    ASSERT_NE(form, nullptr);
    core.timer();
    EXPECT_FALSE(windowCommand(form, "ActionShowVorschau")->isEnabled());
    QTest::keyClick(form, Qt::Key_F8);
    EXPECT_FALSE(preview.isVisible());
    EXPECT_EQ(statusBar(), QStringLiteral("no mail"));
}
