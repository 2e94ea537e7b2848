/*
 * Builds the surroundings in which a MainController can be tested without windows, and records
 * what it asks of them. SetUp connects the fakes to three lists: calls for actions, statuses for
 * status texts and boxes for messages. A test then fills the settings and adds accounts, and calls
 * makeCore last, because accounts and flags such as withTray are meant to be in place when the
 * core begins. TearDown takes the core down before the settings it works with.
 */
#pragma once

#include "Accounts/Pop3Server.h"
#include "Accounts/Servers.h"
#include "Forms/Core/MainController.h"
#include "Platform/DateTime.h"
#include "Settings/GlobalSettings.h"
#include "Settings/SettingsCommon.h"
#include "Settings/UiHooks.h"
#include "support/FakeUi.h"
#include "support/FakeLinks.h"
#include "support/XdgFixture.h"

#include <gtest/gtest.h>

#include <QStringList>
#include <QTcpServer>

#include <memory>

// Settings without a file, real accounts in the collection, the core without a
// tray, and the windows' entries recorded.
class CoreFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Takes connections into its backlog and never answers: a started check
        // stays busy until it is aborted.
        ASSERT_TRUE(silentServer.listen(QHostAddress::LocalHost));
        settings = std::make_unique<GlobalSettings>(ui, false);
        common()->setMailsRead(false);
        common()->setTrayIconShowQuerySymbol(true);
        mainWindow.on.setMainWindowStatusText = [this](const QString &text) { statuses.append(text); };
        mainWindow.on.showMainWindow = [this] { calls.append(QStringLiteral("showMainWindow")); };
        mainWindow.on.startUpdateCheck = [this](bool manual) {
            calls.append(manual ? QStringLiteral("update manual") : QStringLiteral("update"));
        };
        notify.on.beep = [this] { calls.append(QStringLiteral("beep")); };
        notify.on.showNotify = [this](BaseServer *account) {
            calls.append(QStringLiteral("showNotify ") + account->getDescription());
        };
        notify.on.showNewMailBalloon = [this](const QList<BaseServer *> &accounts) {
            QStringList names;
            for (const BaseServer *account : accounts)
                names << account->getDescription();
            calls.append(QStringLiteral("balloon ") + names.join(QLatin1Char(',')));
            return true;
        };
        ui.onMessage = [this](const QString &text, unsigned, int) {
            boxes.append(text);
            // Runs while the core is still inside its message call, so a test can change things at
            // the moment a box would be open.
            if (onBox)
                onBox();
            return MessageCodes::ResultOk;
        };
    }

    void TearDown() override
    {
        // The core works on accounts that the settings hold, so it has to go first.
        core.reset();
        settings.reset();
    }

    // Creates and links the core; a second call replaces the first core and ends the validity of
    // the returned reference.
    MainController &makeCore(MainController::Facilities facilities = {})
    {
        facilities.trayIcon = withTray;
        // The clock reads the member now at each call, so time stands still until a test changes
        // it.
        if (!facilities.clock)
            facilities.clock = [this] { return now; };
        core = std::make_unique<MainController>(facilities);
        core->link({notify, information, dialogs, mainWindow, preview});
        return *core;
    }

    SettingsCommon *common() { return settings->getCommon(); }

    // An account whose started check waits for a greeting that never comes.
    Pop3Server *addAccount(const QString &name, QueryMode mode, bool withPassword = true)
    {
        return addAccount(new Pop3Server(0, ServerEventHandler(), MailEventHandler()), name, mode, withPassword);
    }

    // Takes an account made by the caller and returns it with its own type, so tests can add
    // derived accounts without a cast.
    template <class Account>
    Account *addAccount(Account *account, const QString &name, QueryMode mode, bool withPassword = true)
    {
        account->setDescription(name);
        account->setMode(mode);
        account->setLogin(QStringLiteral("127.0.0.1"), QStringLiteral("user"),
                          withPassword ? QStringLiteral("secret") : QString());
        account->setPort(silentServer.serverPort());
        // Far enough from 0 that a timer tick does not start a check, unless a test lowers it.
        account->setCountdown(600);
        settings->getServers()->append(account);
        return account;
    }

    // New and spam marks both start at the first mail. For count 3, newCount 2 and spam 1, m0 is
    // new spam, m1 is new and m2 is old. The account's new count is 2, spam included.
    static void addMails(BasePropertyServer *account, int count, int newCount, int spam = 0)
    {
        for (int i = 0; i < count; ++i) {
            Mail *mail = account->getMailList().createMail();
            mail->setUid(QStringLiteral("m%1").arg(i));
            account->getMailList().append(mail);
            mail->setNew(i < newCount);
            mail->setSpam(i < spam);
        }
        account->setNewCount(newCount);
    }

    QString lastStatus() const { return statuses.isEmpty() ? QString() : statuses.last(); }

    XdgFixture xdg;
    QTcpServer silentServer;
    FakeUi ui;
    std::unique_ptr<GlobalSettings> settings;
    FakeNotify notify;
    FakeInformation information;
    FakeDialogs dialogs;
    FakeMainWindow mainWindow;
    FakePreview preview;
    std::unique_ptr<MainController> core;
    bool withTray = false;
    double now = DateTime::now();
    QStringList statuses;
    QStringList calls;
    QStringList boxes;
    std::function<void()> onBox;
};
