// The preview window open while the start-up load hands over one account after
// the other: each account's rows come in where they sort, and the user's
// clicked mail, the shown mail and the rows in view stay as they were.
#include "../../Data/MailModelTestSupport.h"
#include "../../support/XdgFixture.h"
#include "../NamedChild.h"
#include "Accounts/Servers.h"
#include "Forms/ListView/OwnerDataListView.h"
#include "Forms/Preview/TFormPreview.h"
#include "LinkedPreviewWindow.h"
#include "Mail/Mailparser.h"
#include "Platform/MainThreadReceiver.h"
#include "Platform/Threadhelper.h"
#include "PreviewTestSupport.h"
#include "Settings/GlobalSettings.h"
#include "support/RawLines.h"
#include "support/WaitFor.h"

#include <QApplication>
#include <QComboBox>
#include <QItemSelectionModel>
#include <QLabel>
#include <QScopeGuard>
#include <QTest>

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

class PreviewDuringTheLoad : public ::testing::Test
{
protected:
    ~PreviewDuringTheLoad() override
    {
        window.hide();
        ThreadHelper::stopWorkers();
        BasePropertyServer idleOwner{99};
        waitIdle(*settings.getGarbageCollector(), idleOwner, log);
        QCoreApplication::sendPostedEvents();
    }

    BasePropertyServer *addAccount(qint32 id)
    {
        auto *account = new BasePropertyServer(id);
        settings.getServers()->append(account);
        return account;
    }

    // The account's cached mails as the load hands them over: senders that
    // interleave with the other accounts' (the list sorts by sender), some equal.
    void loadMails(BasePropertyServer *account, int count, int offset)
    {
        for (Mail *mail : cachedMails(account, count, offset))
            account->getMailList().append(mail);
        window.addMailsToPreview(account);
    }
    std::vector<Mail *> cachedMails(BasePropertyServer *account, int count, int offset)
    {
        std::vector<Mail *> mails;
        for (int i = 0; i < count; ++i) {
            const int sender = (i * 7 + offset) % 90;
            auto *mail = new TrackedMail(account, log, QStringLiteral("a%1-%2").arg(account->getUniqueId()).arg(i));
            mail->getSource().assign(
                rawLines({QStringLiteral("From: Sender %1 <s%1@example.invalid>").arg(sender, 2, 10, QLatin1Char('0')),
                          QStringLiteral("To: bob@example.invalid"), QStringLiteral("Subject: mail %1").arg(i),
                          QString(), QStringLiteral("body %1").arg(i)}));
            MailParser().parse(mail);
            mail->setRead(false);
            mails.push_back(mail);
        }
        return mails;
    }

    OwnerDataListView *list() const { return child<OwnerDataListView>(window.getPreviewForm(), "MailListView"); }
    Mail *focusedMail() { return window.mailList().getMail(list()->selectionModel()->currentIndex().row()); }
    Mail *topMail() { return window.mailList().getMail(list()->topIndex()); }
    QList<Mail *> selectedMails()
    {
        QList<Mail *> mails;
        for (const QModelIndex &row : list()->selectionModel()->selectedRows())
            mails << window.mailList().getMail(row.row());
        return mails;
    }
    QStringList rowUids()
    {
        QStringList uids;
        for (int row = 0; row < window.mailList().count(); ++row)
            uids << window.mailList().getMail(row)->getUid();
        return uids;
    }
    qsizetype listedMails() const
    {
        qsizetype mails = 0;
        for (int i = 0; i < settings.getServers()->count(); ++i)
            mails += settings.getServers()->get(i)->getMailCount();
        return mails;
    }

    XdgFixture xdg;
    MainThreadReceiver receiver;
    FakeMailCache cache;
    FreeLog log;
    GlobalSettings settings{false};
    LinkedPreviewWindow window;
};

} // namespace

TEST_F(PreviewDuringTheLoad, ArrivingAccountsAddTheirRowsAndTheClickedMailStaysShownInView)
{
    BasePropertyServer *first = addAccount(1);
    BasePropertyServer *second = addAccount(2);
    BasePropertyServer *third = addAccount(3);
    loadMails(first, 200, 0);
    window.showDefault();
    TFormPreview *form = window.getPreviewForm();
    ASSERT_NE(form, nullptr);
    form->resize(900, 700);
    QApplication::setActiveWindow(form);
    ASSERT_TRUE(QTest::qWaitForWindowActive(form));
    ASSERT_EQ(list()->itemCount(), 200);

    // The user scrolls into the middle and clicks a mail, which is shown.
    list()->scrollTo(list()->model()->index(120, 0), QAbstractItemView::PositionAtTop);
    QCoreApplication::processEvents();
    const int clickedRow = list()->topIndex() + 3;
    QTest::mouseClick(list()->viewport(), Qt::LeftButton, Qt::NoModifier,
                      list()->visualRect(list()->model()->index(clickedRow, 2)).center());
    Mail *clicked = window.mailList().getMail(clickedRow);
    ASSERT_TRUE(waitFor([&] { return window.preview().isCurrentMail(clicked); }));
    Mail *inView = topMail();
    ASSERT_NE(inView, clicked);

    for (const auto &[account, offset] : {std::pair{second, 3}, std::pair{third, 5}}) {
        loadMails(account, 200, offset);
        const std::string what = "after account " + std::to_string(account->getUniqueId());
        // The count follows the accounts at once.
        EXPECT_EQ(list()->itemCount(), listedMails()) << what;
        EXPECT_EQ(window.mailList().count(), listedMails()) << what;
        EXPECT_EQ(focusedMail(), clicked) << what;
        EXPECT_EQ(selectedMails(), QList<Mail *>{clicked}) << what;
        EXPECT_TRUE(clicked->isSelected()) << what;
        EXPECT_TRUE(window.preview().isCurrentMail(clicked)) << what;
        EXPECT_EQ(topMail(), inView) << what << ": the rows in view moved";
        // Every row in the place a fill of the whole list gives it.
        const QStringList incremental = rowUids();
        window.mailList().fill(false);
        EXPECT_EQ(rowUids(), incremental) << what;
        list()->scrollTo(list()->model()->index(window.mailList().indexOf(inView), 0),
                         QAbstractItemView::PositionAtTop);
        list()->selectionModel()->setCurrentIndex(list()->model()->index(window.mailList().indexOf(clicked), 0),
                                                  QItemSelectionModel::NoUpdate);
        if (HasFailure())
            return;
    }
    // Still the user's: a key press moves on from the clicked mail.
    QTest::keyClick(list(), Qt::Key_Down);
    EXPECT_EQ(focusedMail(), window.mailList().getMail(window.mailList().indexOf(clicked) + 1));
    EXPECT_TRUE(
        child<QLabel>(form, "LabelInfo")->text().startsWith(QStringLiteral("All servers contain 600 mails occupying")))
        << child<QLabel>(form, "LabelInfo")->text().toStdString();
}

// Opened before any account's mails are in, the window lists them as they come;
// an account shown on its own leaves the others' rows out.
TEST_F(PreviewDuringTheLoad, AnEmptyWindowFillsAsTheAccountsComeAndASingleAccountKeepsToItself)
{
    BasePropertyServer *first = addAccount(1);
    BasePropertyServer *second = addAccount(2);
    BasePropertyServer *third = addAccount(3);
    window.showDefault();
    ASSERT_NE(window.getPreviewForm(), nullptr);
    EXPECT_EQ(list()->itemCount(), 0);
    loadMails(first, 30, 0);
    EXPECT_EQ(list()->itemCount(), 30);
    loadMails(second, 30, 1);
    EXPECT_EQ(list()->itemCount(), 60);

    // The user chooses the first account in the selector.
    auto *box = child<QComboBox>(window.getPreviewForm(), "CBServer");
    ASSERT_EQ(box->count(), 3);
    box->setCurrentIndex(0);
    emit box->activated(0);
    ASSERT_EQ(list()->itemCount(), 30);
    loadMails(third, 30, 2);
    EXPECT_EQ(list()->itemCount(), 30) << "another account's rows in a window showing one account";
    // The same account's mails handed over twice are listed once.
    window.addMailsToPreview(first);
    EXPECT_EQ(list()->itemCount(), 30);
}

// The mail read on screen is marked read after its delay, also when rows come
// in above it meanwhile.
TEST_F(PreviewDuringTheLoad, TheShownMailIsMarkedReadWhenRowsComeInAboveIt)
{
    BasePropertyServer *first = addAccount(1);
    BasePropertyServer *second = addAccount(2);
    loadMails(first, 40, 0);
    std::vector<Mail *> arriving = cachedMails(second, 40, 3);
    // The account owns them even when the test ends early.
    const auto handOver = qScopeGuard([&] {
        for (Mail *mail : std::exchange(arriving, {}))
            second->getMailList().append(mail);
    });
    window.showDefault();
    TFormPreview *form = window.getPreviewForm();
    ASSERT_NE(form, nullptr);
    QApplication::setActiveWindow(form);
    ASSERT_TRUE(QTest::qWaitForWindowActive(form));
    const int row = 30;
    Mail *clicked = window.mailList().getMail(row);
    list()->scrollTo(list()->model()->index(row, 0));
    QTest::mouseClick(list()->viewport(), Qt::LeftButton, Qt::NoModifier,
                      list()->visualRect(list()->model()->index(row, 2)).center());
    ASSERT_TRUE(waitFor([&] { return window.preview().isCurrentMail(clicked); }));
    ASSERT_FALSE(clicked->isRead());
    for (Mail *mail : std::exchange(arriving, {}))
        second->getMailList().append(mail);
    window.addMailsToPreview(second);
    ASSERT_GT(window.mailList().indexOf(clicked), row) << "no row came in above the shown mail";
    ASSERT_FALSE(clicked->isRead()) << "marked read before the rows came";
    EXPECT_TRUE(waitFor([&] { return clicked->isRead(); }, 10000)) << "the shown mail was never marked read";
    EXPECT_EQ(focusedMail(), clicked);
}
