#include "../../Data/MailModelTestSupport.h"
#include "../../support/XdgFixture.h"
#include "Data/Mailparser.h"
#include "Data/Servers.h"
#include "Forms/ListView/OwnerDataListView.h"
#include "Forms/Preview/MessageBrowser.h"
#include "Forms/Preview/PreviewWindowController.h"
#include "Forms/Preview/TFormPreview.h"
#include "Forms/WindowLinks.h"
#include "PreviewTestSupport.h"
#include "Platform/MainThreadReceiver.h"
#include "Settings/GlobalSettings.h"

#include <QAction>
#include <QItemSelectionModel>
#include <QLabel>

#include <gtest/gtest.h>

namespace {

// The entries the preview window installed point at a window that is gone.
void clearPreviewLinks()
{
    for (auto *entry : {&WindowLinks::showPreviewDefault, &WindowLinks::showPreviewNewMailServer,
                        &WindowLinks::hidePreview, &WindowLinks::refreshPreviewAfterQuery,
                        &WindowLinks::refreshPreviewServerList, &WindowLinks::applyPreviewSettings})
        *entry = nullptr;
    WindowLinks::togglePreview = nullptr;
    WindowLinks::showPreviewForServer = nullptr;
    WindowLinks::setPreviewNewMailServer = nullptr;
    WindowLinks::isPreviewVisible = nullptr;
    WindowLinks::forgetServerInPreview = nullptr;
    WindowLinks::removeMailFromPreview = nullptr;
    WindowLinks::refreshMailInPreview = nullptr;
}

// The program's settings object with accounts of its own, none loaded or saved.
class PreviewWindowFixture : public ::testing::Test
{
protected:
    // Render and mark threads still running, or their results still queued,
    // hold the settings' collector: they end before the settings do.
    ~PreviewWindowFixture() override
    {
        BasePropertyServer idleOwner{99};
        waitIdle(*settings.getGarbageCollector(), idleOwner, log);
        QCoreApplication::sendPostedEvents();
    }

    Mail *addMail(BasePropertyServer *account, const QString &uid, const QString &subject, const QString &body)
    {
        Mail *mail = new TrackedMail(account, log, uid);
        mail->getSource().assign({QStringLiteral("From: Ann <ann@example.invalid>"),
                                  QStringLiteral("To: bob@example.invalid"), QStringLiteral("Subject: ") + subject,
                                  QString(), body});
        MailParser().parse(mail);
        mail->setRead(false);
        account->getMailList().append(mail);
        return mail;
    }
    BasePropertyServer *addAccount(qint32 id)
    {
        auto *account = new BasePropertyServer(id);
        settings.getServers()->append(account);
        return account;
    }

    XdgFixture xdg;
    MainThreadReceiver receiver;
    FakeMailCache cache;
    FreeLog log;
    GlobalSettings settings{false};
};

} // namespace

TEST_F(PreviewWindowFixture, TheRoadOfReadingShowsAfterTheDelayThenMarksReadAndWritesTheFlags)
{
    BasePropertyServer *account = addAccount(1);
    Mail *first = addMail(account, QStringLiteral("u1"), QStringLiteral("First"), QStringLiteral("first body"));
    addMail(account, QStringLiteral("u2"), QStringLiteral("Second"), QStringLiteral("second body"));

    PreviewWindowController window;
    window.showForServer(account);
    TFormPreview *form = window.getPreviewForm();
    ASSERT_NE(form, nullptr);
    OwnerDataListView *list = form->mailListView();
    processUntil([&] { return list->itemCount() == 2; });
    ASSERT_EQ(list->itemCount(), 2);
    // "AllServers" is on by default: the line sums every account.
    EXPECT_TRUE(form->infoLabel()->text().startsWith(QStringLiteral("All servers contain 2 mails occupying")))
        << form->infoLabel()->text().toStdString();

    const int row = window.mailList().indexOf(first);
    ASSERT_GE(row, 0);
    list->selectionModel()->setCurrentIndex(list->model()->index(row, 0),
                                            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    EXPECT_FALSE(window.preview().isCurrentMail(first)) << "shown only after the display delay";
    processUntil([&] { return window.preview().isCurrentMail(first); });
    ASSERT_TRUE(window.preview().isCurrentMail(first));
    EXPECT_TRUE(form->richEdit()->toPlainText().contains(QStringLiteral("first body")));
    EXPECT_FALSE(first->isRead()) << "marked read only after the read delay";
    EXPECT_TRUE(form->action(QStringLiteral("ActionNachrichtBeantworten"))->isEnabled());
    EXPECT_TRUE(form->action(QStringLiteral("ActionNachrichtSpeichern"))->isEnabled());

    processUntil([&] { return first->isRead() && cache.flagUpdates.load() > 0; });
    EXPECT_TRUE(first->isRead());
    EXPECT_GT(cache.flagUpdates.load(), 0) << "the read flag reaches the mail cache";

    // A whole fetch resets the shown mail; its mail-changed event renders it again.
    window.installLinks();
    const quint64 before = window.preview().getGeneration();
    WindowLinks::call(WindowLinks::refreshMailInPreview, first);
    EXPECT_EQ(window.preview().getGeneration(), before) << "a mail on screen is not rendered again";
    window.preview().resetMail(first);
    WindowLinks::call(WindowLinks::refreshMailInPreview, first);
    EXPECT_GT(window.preview().getGeneration(), before);
    processUntil([&] { return window.preview().isCurrentMail(first); });

    window.hide();
    processUntil([&] { return window.getPreviewForm() == nullptr; });
    EXPECT_EQ(window.getPreviewForm(), nullptr) << "the form is released on hide";
    EXPECT_FALSE(window.preview().isCurrentMail(first)) << "hiding clears the display";
    clearPreviewLinks();
}

TEST_F(PreviewWindowFixture, CommandStatesFollowTheSelectionAndTheDeleteQueues)
{
    BasePropertyServer *account = addAccount(1);
    addMail(account, QStringLiteral("u1"), QStringLiteral("First"), QStringLiteral("first body"));

    PreviewWindowController window;
    window.showForServer(account);
    TFormPreview *form = window.getPreviewForm();
    ASSERT_NE(form, nullptr);
    for (const char *name : {"ActionNachrichtBeantworten", "ActionNachrichtSpeichern", "ActionGelesenStatus",
                             "ActionViewSourceText", "ActionQueryServerWithDeleteMarks"})
        EXPECT_FALSE(form->action(QString::fromLatin1(name))->isEnabled()) << name;
    EXPECT_TRUE(form->action(QStringLiteral("ActionAutoQueryOnDelete"))->isChecked());

    // With automatic queries on delete, only a deactivated account's queue enables the command.
    account->getDeleteQueue().push(QStringLiteral("u1"));
    window.updateToolbar();
    EXPECT_FALSE(form->action(QStringLiteral("ActionQueryServerWithDeleteMarks"))->isEnabled());
    account->setMode(QueryMode::Deactivated);
    window.updateToolbar();
    EXPECT_TRUE(form->action(QStringLiteral("ActionQueryServerWithDeleteMarks"))->isEnabled());
    window.hide();
}

TEST_F(PreviewWindowFixture, TogglingWithoutMailOpensTheMainWindowAndAnInstalledLinkShowsThePreview)
{
    PreviewWindowController window;
    window.installLinks();
    int mainShown = 0;
    WindowLinks::showMainWindow = [&] { ++mainShown; };
    WindowLinks::hasMails = [] { return false; };
    WindowLinks::call(WindowLinks::togglePreview, nullptr);
    EXPECT_EQ(mainShown, 1);
    EXPECT_FALSE(window.isVisible());

    BasePropertyServer *account = addAccount(2);
    addMail(account, QStringLiteral("u1"), QStringLiteral("Mail"), QStringLiteral("body"));
    WindowLinks::hasMails = [] { return true; };
    WindowLinks::call(WindowLinks::togglePreview, nullptr);
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(WindowLinks::call(WindowLinks::isPreviewVisible));
    WindowLinks::call(WindowLinks::togglePreview, nullptr);
    EXPECT_FALSE(window.isVisible());

    WindowLinks::showMainWindow = nullptr;
    WindowLinks::hasMails = nullptr;
    clearPreviewLinks();
}

TEST_F(PreviewWindowFixture, TheInfoLineWithoutACheckEndsWithTheCountSentence)
{
    BasePropertyServer *a = addAccount(1);
    BasePropertyServer *b = addAccount(2);
    addMail(a, QStringLiteral("u1"), QStringLiteral("One"), QStringLiteral("x"));
    addMail(b, QStringLiteral("u2"), QStringLiteral("Two"), QStringLiteral("y"));
    PreviewWindowController window;
    const QString text = window.statusText();
    EXPECT_TRUE(text.startsWith(QStringLiteral("All servers contain 2 mails occupying "))) << text.toStdString();
    EXPECT_TRUE(text.endsWith(QLatin1Char('.')));
    EXPECT_FALSE(text.contains(QStringLiteral("Last query")));
}
