/*
 * Supplies the shared setting for tests that drive the main window controller: temporary settings,
 * accounts held in the real collection, and fakes in place of the core, dialogs, notifications and
 * preview. SetUp() links the parts together but opens no window, so a test adds accounts and sets
 * fake callbacks first and then calls showWindow(). The helpers that read the list or a command
 * need that window and must not be used after it is hidden. TearDown() hides the window and lets
 * pending deletions run while the linked objects still exist.
 */
#pragma once

#include "Mail/Mail.h"
#include "Forms/NamedChild.h"
#include "Forms/ScriptedPresenter.h"
#include "Accounts/Pop3Server.h"
#include "Accounts/Servers.h"
#include "Forms/ListView/OwnerDataListView.h"
#include "Forms/MainWindow/MainWindowController.h"
#include "Forms/MainWindow/TFormVelmorant.h"
#include "Forms/SharedActions.h"
#include "Platform/MainThreadReceiver.h"
#include "Settings/GlobalSettings.h"
#include "Settings/UiHooks.h"
#include "support/FakeUi.h"
#include "support/FakeLinks.h"
#include "support/WaitFor.h"
#include "support/XdgFixture.h"

#include <QAbstractItemModel>
#include <QCoreApplication>
#include <QEvent>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

// Clicks the message box's button of that caption.
inline void pressButton(TFormMessageDialog &dialog, const QString &caption)
{
    for (QPushButton *button : dialog.findChildren<QPushButton *>()) {
        if (button->text() == caption) {
            // Returns at once, because the click may close the dialog and invalidate the remaining
            // buttons. Captions are compared with their mnemonic sign, as in "&Yes".
            button->click();
            return;
        }
    }
    ADD_FAILURE() << "no button " << caption.toStdString();
}

// The main window over a real (not loaded) settings object and real POP3
// accounts that never connect.
class MainWindowFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        sharedActions.link({core, information, dialogs, controller, previewWindow()});
        controller.link({core, sharedActions, updateCheck, notify, dialogs, previewWindow()});
    }
    void TearDown() override
    {
        controller.hide();
        settle();
    }

    Pop3Server *addAccount(const QString &label, QueryMode mode = QueryMode::Automatic)
    {
        // The collection holds the new account from here on; the returned pointer is for the
        // test's further set-up.
        auto *account = new Pop3Server(-1, {}, {});
        account->setDescription(label);
        account->setMode(mode);
        global->getServers()->append(account);
        return account;
    }

    void showWindow()
    {
        controller.show();
        // A failed ASSERT leaves this helper only; the calling test runs on.
        ASSERT_NE(controller.getMainForm(), nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(controller.getMainForm()));
    }

    // The preview window the main window is linked to.
    virtual PreviewLinks &previewWindow() { return previewLinks; }

    static void settle()
    {
        // Deferred deletions are sent explicitly, since processEvents() alone does not deliver
        // them. Repeating covers events that handling posts anew.
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCoreApplication::processEvents();
        }
    }

    OwnerDataListView *list() const { return controller.getListView(); }
    QString cell(int row, int column, int role = Qt::DisplayRole) const
    {
        return list()->model()->data(list()->model()->index(row, column), role).toString();
    }
    QStringList labels() const
    {
        QStringList result;
        for (int row = 0; row < list()->itemCount(); ++row)
            result << cell(row, 0);
        return result;
    }
    void select(int row)
    {
        list()->selectionModel()->select(list()->model()->index(row, 0),
                                         QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    QAction *action(const char *name) const { return windowCommand(controller.getMainForm(), name); }
    QPoint rowPoint(int row) const { return list()->rowBounds(row).center(); }

    XdgFixture xdg;
    MainThreadReceiver receiver;
    FakeUi ui;
    std::unique_ptr<GlobalSettings> global = std::make_unique<GlobalSettings>(ui, false);
    FakeCore core;
    FakeUpdateCheck updateCheck;
    SharedActions sharedActions;
    FakeNotify notify;
    FakeInformation information;
    FakeDialogs dialogs;
    FakePreview previewLinks;
    // Declared last and so destroyed first, before the objects linked into it.
    MainWindowController controller;
};
