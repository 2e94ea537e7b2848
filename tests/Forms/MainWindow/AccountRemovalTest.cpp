/*
 * Deletes an account from the main window while the preview and its delete dialog still show that
 * account's mails, then checks what remains of the question. A test adds the doomed account last,
 * opens the dialog with askToDeleteEveryMail and calls deleteLastAccount, which picks the last
 * row. The account's destructor sets a shared flag, and the helpers wait for that flag rather than
 * for the row to vanish. The collector frees an account only when no user holds it, so the waiting
 * code locks and unlocks it to give it the occasion.
 */
#include "support/RawLines.h"
#include "MainWindowFixture.h"
#include "../NamedChild.h"

#include "../../Data/MailModelTestSupport.h"
#include "Accounts/GarbageCollector.h"
#include "Mail/Mailparser.h"
#include "Forms/Preview/DeleteMails/DeleteMailsController.h"
#include "Forms/Preview/DeleteMails/TFormDeleteMails.h"
#include "Forms/Preview/PreviewWindowController.h"
#include "Forms/Preview/TFormPreview.h"

#include <QLabel>
#include <QToolBar>
#include <QToolButton>

#include <atomic>
#include <memory>

namespace {

// Tells when the collector has freed it.
class WatchedAccount : public Pop3Server
{
public:
    // The flag is shared because the test and the account may let go of it in either order, and
    // atomic so that the destructor may run on another thread than the one waiting.
    explicit WatchedAccount(std::shared_ptr<std::atomic<bool>> freed) : Pop3Server(-1, {}, {}), freed(std::move(freed))
    {}
    ~WatchedAccount() override { *freed = true; }

private:
    std::shared_ptr<std::atomic<bool>> freed;
};

// The main window beside the preview window, both with their links: an
// account is deleted the way the user does it while the preview's windows
// still show its mails.
class AccountRemovalTest : public MainWindowFixture
{
protected:
    void SetUp() override
    {
        // The base fixture goes first: the preview's links refer to the core, the actions and the
        // controller it sets up.
        MainWindowFixture::SetUp();
        preview.link({core, sharedActions, controller, controller.getToolbarController()});
    }
    void TearDown() override
    {
        preview.hide();
        settle();
        // The preview's readers hold the collector until they are done.
        auto freed = std::make_shared<std::atomic<bool>>(false);
        // Once this sentinel is freed, no reader holds the collector any more and the base fixture
        // can take down the settings. It has a flag of its own, which hides the member freed; the
        // member is already true after a successful deletion and would end the wait at once.
        auto *sentinel = new WatchedAccount(freed);
        global->getGarbageCollector()->addServer(sentinel);
        global->getGarbageCollector()->lock(testUser);
        global->getGarbageCollector()->unlock(testUser);
        waitFor([&] { return freed->load(); });
        MainWindowFixture::TearDown();
    }

    PreviewLinks &previewWindow() override { return preview; }

    Mail *addMail(BasePropertyServer *account, const QString &uid)
    {
        Mail *mail = account->getMailList().createMail();
        mail->setUid(uid);
        mail->getSource().assign(rawLines({QStringLiteral("From: Ann <ann@example.invalid>"),
                                           QStringLiteral("Subject: ") + uid, QString(), QStringLiteral("body")}));
        // Parsed before it is appended, so the list receives a mail whose headers are already
        // filled in.
        MailParser().parse(mail);
        account->getMailList().append(mail);
        return mail;
    }

    // Returns void because the ASSERT macros need it. A failed one leaves only this function; the
    // caller carries on.
    static void clickButton(QWidget *window, const char *name)
    {
        auto *button = window->findChild<QToolButton *>(QString::fromLatin1(name));
        ASSERT_NE(button, nullptr) << name;
        ASSERT_TRUE(button->isVisible()) << name;
        QTest::mouseClick(button, Qt::LeftButton);
    }

    // An account the collector reports freeing, listed last.
    Pop3Server *addDoomedAccount()
    {
        // All accounts made here share the one member flag, so a test can watch a single doomed
        // account.
        auto *doomed = new WatchedAccount(freed);
        doomed->setDescription(QStringLiteral("doomed"));
        global->getServers()->append(doomed);
        return doomed;
    }

    // Both windows open, every mail of the preview selected and its delete
    // button pressed: the dialog asks.
    TFormDeleteMails *askToDeleteEveryMail(int mailCount)
    {
        showWindow();
        controller.getMainForm()->resize(1600, 500);
        EXPECT_SOON_EQ(list()->itemCount(), global->getServers()->count(), 5000);
        preview.showDefault();
        TFormPreview *previewForm = preview.getPreviewForm();
        if (!previewForm || !QTest::qWaitForWindowExposed(previewForm))
            return nullptr;
        previewForm->resize(1600, 700);
        OwnerDataListView *mails = child<OwnerDataListView>(previewForm, "MailListView");
        EXPECT_SOON_EQ(mails->itemCount(), mailCount, 5000);
        // A click on the first row and a Shift click on the last select the whole range: with
        // mailCount 3, rows 0 and 2 are clicked and 1 comes along.
        QTest::mouseClick(mails->viewport(), Qt::LeftButton, {}, mails->rowBounds(0).center());
        QTest::mouseClick(mails->viewport(), Qt::LeftButton, Qt::ShiftModifier,
                          mails->rowBounds(mailCount - 1).center());
        clickButton(child<QToolBar>(previewForm, "ToolBar"), "ToolButtonDel");
        TFormDeleteMails *dialog = preview.deleteMails().getDeleteForm();
        return dialog && dialog->isVisible() ? dialog : nullptr;
    }

    // The main window's remove button on the last account's row, answered Yes;
    // true once the collector has freed the account.
    bool deleteLastAccount()
    {
        // With "keep" and "doomed" listed, itemCount() is 2 and row 1 is clicked.
        QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, rowPoint(list()->itemCount() - 1));
        // Has to exist before the click, because the question is answered while the click is still
        // being handled.
        ScriptedPresenter yes([](TFormMessageDialog &box) { pressButton(box, QStringLiteral("&Yes")); });
        clickButton(controller.getMainForm(), "ToolButtonRemove");
        // The collector frees when its last user leaves: a reader of the preview, say.
        GarbageCollector *collector = global->getGarbageCollector();
        // Unless exactly one question was asked, the wait is skipped. Each poll locks and unlocks
        // again, since a reader may still have held the account the time before.
        return yes.calls == 1 && waitFor([&] {
                   collector->lock(testUser);
                   collector->unlock(testUser);
                   return freed->load();
               });
    }

    static constexpr GarbageCollector::UserId testUser = 987654321;

    FakeMailCache cache;
    PreviewWindowController preview;
    std::shared_ptr<std::atomic<bool>> freed = std::make_shared<std::atomic<bool>>(false);
};

TEST_F(AccountRemovalTest, AnAccountDeletedWhileTheDeleteDialogAsksLeavesItsQuestion)
{
    Pop3Server *keep = addAccount(QStringLiteral("keep"));
    Pop3Server *doomed = addDoomedAccount();
    addMail(keep, QStringLiteral("k1"));
    addMail(doomed, QStringLiteral("d1"));
    addMail(doomed, QStringLiteral("d2"));
    // One mail of "keep" and two of "doomed" make the 3.
    TFormDeleteMails *dialog = askToDeleteEveryMail(3);
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(
        child<QLabel>(dialog, "Label")->text().startsWith(QStringLiteral("Do you really want to delete 3 mails")));

    // From here on doomed points to a freed object and must not be used.
    ASSERT_TRUE(deleteLastAccount());

    // The question keeps only the mail of the account that is left.
    ASSERT_EQ(preview.deleteMails().getDeleteForm(), dialog);
    EXPECT_TRUE(child<QLabel>(dialog, "Label")
                    ->text()
                    .startsWith(QStringLiteral("Do you really want to delete 1 mail remotely")))
        << child<QLabel>(dialog, "Label")->text().toStdString();
    EXPECT_EQ(dialog->getListView()->itemCount(), 1);
    QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("ButtonYes")), Qt::LeftButton);
    EXPECT_FALSE(dialog->isVisible());
    // Draining the queue shows that Yes queued k1 alone, with nothing twice.
    QStringList queued;
    while (keep->getDeleteQueue().notEmpty())
        queued << keep->getDeleteQueue().popFirst();
    EXPECT_EQ(queued, QStringList{QStringLiteral("k1")});
}

TEST_F(AccountRemovalTest, TheDialogClosesWhenEveryMailItAskedForWentWithItsAccount)
{
    // This account has no mails, so the two asked about all belong to the doomed one and none is
    // left once it goes.
    addAccount(QStringLiteral("keep"));
    Pop3Server *doomed = addDoomedAccount();
    addMail(doomed, QStringLiteral("d1"));
    addMail(doomed, QStringLiteral("d2"));
    ASSERT_NE(askToDeleteEveryMail(2), nullptr);

    ASSERT_TRUE(deleteLastAccount());
    EXPECT_FALSE(preview.deleteMails().isVisible());
    EXPECT_EQ(preview.deleteMails().getCount(), 0);
}

} // namespace
