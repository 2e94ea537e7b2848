/*
 * Checks the deletion of selected mails, from the question to the accounts' delete queues.
 * collectSelectedMails() builds the pending list, the dialog shows it, and Yes or a direct call of
 * deleteMails() marks the mails and queues their ids. Hiding the dialog empties the pending list,
 * so a test that opens it again has to collect again first. The tests read the outcome from the
 * queues, the mail states and the list's selection.
 */
#include "PreviewListFixture.h"

#include "../NamedChild.h"
#include "../ScriptedPresenter.h"
#include "Forms/Preview/DeleteMails/DeleteMailsController.h"
#include "Forms/Preview/DeleteMails/TFormDeleteMails.h"
#include "Settings/SettingsDeleteMails.h"

#include <QAction>
#include <QLabel>
#include <QPushButton>

namespace {

class DeleteMailsTest : public PreviewListFixture
{
protected:
    void TearDown() override
    {
        // The dialog is closed first, while the fixture's form and list are still in place.
        deleter.hide();
        PreviewListFixture::TearDown();
    }

    // Accounts "one" and "two" with the mails m0..m3 (m0, m2 in one, m1, m3 in two).
    void addMails()
    {
        one = addAccount(QStringLiteral("one"));
        two = addAccount(QStringLiteral("two"));
        for (int i = 0; i < 4; ++i)
            mails.push_back(addMail(i % 2 ? two : one, QStringLiteral("m%1").arg(i), QStringLiteral("Sender %1").arg(i),
                                    QStringLiteral("Subject %1").arg(i)));
        // Sorting by sender, ascending, puts "Sender 0" to "Sender 3" in rows 0 to 3, so an index
        // into mails is also a row number. The sort levels are static and outlive a test;
        // unloading them makes the list read the text set here.
        detail->setMailListSorting(QStringLiteral("A+"));
        TMailArray::unloadSortLevels();
        showForm();
        list.fill(true);
        ASSERT_EQ(uids(), (QStringList{"m0", "m1", "m2", "m3"}));
    }

    // Reading empties the queue, so a second call on the same queue gives nothing. The ids come in
    // the order in which they were queued.
    static QStringList drain(Queue &queue)
    {
        QStringList ids;
        while (queue.notEmpty())
            ids << queue.popFirst();
        return ids;
    }

    // The mail leaves the preview and its account, as when the server lost it.
    void removeFromAccount(Mail *mail)
    {
        // The list lets go of the mail before it is freed. Afterwards the pointer in mails dangles
        // and must not be used again.
        list.removeMail(mail);
        mail->setState(MailState::Deleted);
        mail->getServer()->getMailList().removeDeleted(); // without a handler the list frees it
    }

    void showDialog()
    {
        // A failed ASSERT leaves only this helper, not the test that called it.
        deleter.show(&form);
        ASSERT_NE(deleter.getDeleteForm(), nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(deleter.getDeleteForm()));
    }

    Pop3Server *one = nullptr;
    Pop3Server *two = nullptr;
    // Not owned: the mails belong to their accounts, and an entry is valid only until its account
    // frees the mail.
    std::vector<Mail *> mails;
    DeleteMailsController deleter{&list};
};

} // namespace

TEST_F(DeleteMailsTest, TheDialogAsksForTheSelectedMailsNotYetMarkedAndYesQueuesTheirIds)
{
    addMails();
    for (int i : {0, 1, 2})
        mails[size_t(i)]->setSelected(true);
    // Three mails are selected, but m1 is marked already, so only m0 and m2 are collected.
    mails[1]->setState(MailState::MarkedForDeletion);
    ASSERT_EQ(deleter.collectSelectedMails(), 2);
    showDialog();
    TFormDeleteMails *dialog = deleter.getDeleteForm();
    EXPECT_TRUE(child<QLabel>(dialog, "Label")
                    ->text()
                    .startsWith(QStringLiteral("Do you really want to delete 2 mails remotely from your server?\n\n")));
    EXPECT_EQ(dialog->getListView()->itemCount(), 2);
    // Row 1 is the second collected mail, m2. Its columns are account, sender and subject.
    const QAbstractItemModel *rows = dialog->getListView()->model();
    EXPECT_EQ(rows->data(rows->index(1, 0)).toString(), QStringLiteral("one"));
    EXPECT_EQ(rows->data(rows->index(1, 1)).toString(), QStringLiteral("Sender 2"));
    EXPECT_EQ(rows->data(rows->index(1, 2)).toString(), QStringLiteral("Subject 2"));

    // Earlier steps may have updated the tool bar too, so only the difference counts: one update
    // for both mails together.
    const int updates = toolbarUpdates;
    dialog->findChild<QPushButton *>(QStringLiteral("ButtonYes"))->click();
    EXPECT_EQ(drain(one->getDeleteQueue()), (QStringList{"m0", "m2"}));
    EXPECT_TRUE(drain(two->getDeleteQueue()).isEmpty()) << "an already marked mail is not queued again";
    EXPECT_EQ(mails[0]->getState(), MailState::MarkedForDeletion);
    EXPECT_EQ(mails[3]->getState(), MailState::Normal);
    EXPECT_TRUE(list.getFontStyle(0).testFlag(FontStyle::StrikeOut));
    EXPECT_EQ(toolbarUpdates, updates + 1);
    EXPECT_FALSE(deleter.isVisible());
    EXPECT_EQ(deleter.getCount(), 0) << "hiding empties the pending list";
}

TEST_F(DeleteMailsTest, NoAndEscapeChangeNothing)
{
    addMails();
    mails[0]->setSelected(true);
    for (const bool escape : {false, true}) {
        // Neither answer changes the selection, so the second round collects the same mail again
        // after the first hide emptied the pending list.
        ASSERT_EQ(deleter.collectSelectedMails(), 1);
        showDialog();
        TFormDeleteMails *dialog = deleter.getDeleteForm();
        if (escape)
            QTest::keyClick(dialog, Qt::Key_Escape);
        else
            dialog->findChild<QPushButton *>(QStringLiteral("ButtonNo"))->click();
        settle();
        EXPECT_FALSE(deleter.isVisible());
        EXPECT_FALSE(one->getDeleteQueue().notEmpty());
        EXPECT_EQ(mails[0]->getState(), MailState::Normal);
    }
}

TEST_F(DeleteMailsTest, AMailThatLeftBeforeTheConfirmationIsSkipped)
{
    addMails();
    mails[0]->setSelected(true);
    mails[2]->setSelected(true);
    ASSERT_EQ(deleter.collectSelectedMails(), 2);
    // The collected mail is freed here while the question is pending, so deleteMails() may not
    // touch it through the pending list. It must find out that m0 has left and go on with m2.
    removeFromAccount(mails[0]);
    deleter.deleteMails();
    EXPECT_EQ(drain(one->getDeleteQueue()), QStringList{"m2"});
}

// The account's mailbox was recreated while the question was open: its mails
// left, and a new message came under one of their unique ids. The answer
// deletes only the mails it asked about, never a message listed since.
TEST_F(DeleteMailsTest, AMessageListedSinceUnderTheSameIdIsNeverMarked)
{
    addMails();
    mails[0]->setSelected(true);
    mails[2]->setSelected(true);
    ASSERT_EQ(deleter.collectSelectedMails(), 2);
    removeFromAccount(mails[0]);
    // Same account and same id as the mail that left, so a lookup by id alone would find this one.
    // The allocator may even reuse the freed address, so an equal pointer proves nothing either.
    Mail *newcomer = addMail(one, QStringLiteral("m0"), QStringLiteral("Other"), QStringLiteral("Another message"));
    deleter.deleteMails();
    EXPECT_EQ(drain(one->getDeleteQueue()), QStringList{"m2"});
    EXPECT_EQ(newcomer->getState(), MailState::Normal);
    EXPECT_EQ(mails[2]->getState(), MailState::MarkedForDeletion);
}

TEST_F(DeleteMailsTest, DeactivatedAccountsWarnOnceAndCancelChangesNothing)
{
    addMails();
    one->setMode(QueryMode::Deactivated);
    two->setMode(QueryMode::Deactivated);
    for (Mail *mail : mails)
        mail->setSelected(true);
    ASSERT_EQ(deleter.collectSelectedMails(), 4);
    {
        // Button 1 cancels and button 2 goes on. Each presenter lives only within its block, so
        // its answer and its count of calls belong to one deleteMails().
        ScriptedPresenter cancel([](TFormMessageDialog &dialog) { dialog.button(1)->click(); });
        deleter.deleteMails();
        EXPECT_EQ(cancel.calls, 1);
    }
    EXPECT_FALSE(one->getDeleteQueue().notEmpty());
    EXPECT_EQ(mails[0]->getState(), MailState::Normal);
    {
        ScriptedPresenter ok([](TFormMessageDialog &dialog) { dialog.button(2)->click(); });
        // Works without collecting again, because cancelling the warning leaves the pending list
        // as it was.
        deleter.deleteMails();
        EXPECT_EQ(ok.calls, 1) << "one warning for two deactivated accounts";
    }
    EXPECT_EQ(drain(one->getDeleteQueue()), (QStringList{"m0", "m2"}));
    EXPECT_EQ(drain(two->getDeleteQueue()), (QStringList{"m1", "m3"}));
}

TEST_F(DeleteMailsTest, ReadingOnMovesTheFocusToTheNextRowNotMarked)
{
    addMails();
    detail->setReadNextEmailAfetrDelete(true);
    mails[2]->setState(MailState::MarkedForDeletion);
    selectRows({1});
    // NoUpdate moves only the focus to row 1 and leaves the selection made above alone.
    view->selectionModel()->setCurrentIndex(view->model()->index(1, 0), QItemSelectionModel::NoUpdate);
    ASSERT_EQ(deleter.collectSelectedMails(), 1);
    deleter.deleteMails();
    // Row 1 is marked by this deletion and row 2 was before, so the search downwards ends at row
    // 3.
    EXPECT_EQ(list.getFocusedMail(), mails[3]) << "row 2 is marked already: row 3";
    EXPECT_TRUE(mails[3]->isSelected());
    EXPECT_FALSE(mails[1]->isSelected());
    EXPECT_EQ(viewSelectedRows(), QList<int>{3});

    // Every row below is marked: nothing is selected afterwards.
    ASSERT_EQ(deleter.collectSelectedMails(), 1);
    deleter.deleteMails();
    EXPECT_EQ(list.countSelected(), 0);
    EXPECT_TRUE(viewSelectedRows().isEmpty());
}

TEST_F(DeleteMailsTest, HidingTheDetailsShortensTheDialogAndIsRemembered)
{
    addMails();
    mails[0]->setSelected(true);
    detail->setDeleteShowDetails(true);
    ASSERT_EQ(deleter.collectSelectedMails(), 1);
    showDialog();
    TFormDeleteMails *dialog = deleter.getDeleteForm();
    // Both heights are taken before the list is hidden. With a dialog of 400 and a list of 150,
    // the dialog must shrink to 250.
    const int fullHeight = dialog->height();
    const int listHeight = dialog->getListView()->height();
    QAction *details = dialog->action(QStringLiteral("ActionDetails"));
    ASSERT_NE(details, nullptr);
    // The text names what the next trigger does, so it changes along with the state.
    EXPECT_EQ(details->text(), QStringLiteral("Hide &Details"));
    details->trigger();
    EXPECT_EQ(dialog->height(), fullHeight - listHeight);
    EXPECT_FALSE(dialog->getListView()->isVisible());
    EXPECT_EQ(details->text(), QStringLiteral("Show &Details"));
    EXPECT_FALSE(detail->getDeleteShowDetails());
    deleter.hide();
    settle();

    ASSERT_EQ(deleter.collectSelectedMails(), 1);
    showDialog();
    // The form is asked for anew, since the earlier pointer need not be the dialog shown now.
    EXPECT_FALSE(deleter.getDeleteForm()->getListView()->isVisible()) << "the next dialog opens without the list";
}
