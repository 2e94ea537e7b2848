/*
 * Drives a MainController through the events of a running program, such as finished checks, key
 * presses, timer ticks and password prompts, and compares what it did with what the fixture's
 * fakes recorded. A test first puts settings and accounts in place, then calls makeCore, and only
 * then sends events. Steps leave their traces in calls, message boxes in boxes, and started mail
 * programs in files that the tests' shell scripts write. Effects that come through the event loop
 * or from another process are awaited rather than checked at once.
 */
#include "CoreFixture.h"

#include "Forms/Core/TrayIcon.h"
#include "Forms/NewMailRecorders.h"
#include "Forms/Password/PasswordWindowController.h"
#include "Forms/Password/TFormPassword.h"
#include "Forms/Desktop/FullScreenProbe.h"
#include "Forms/Desktop/HotKeyService.h"
#include "Settings/SettingsBase.h"
#include "support/WaitFor.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QFile>
#include <QTemporaryDir>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <map>

namespace {

// The answer comes from a field, so a test decides it without any window on a real desktop.
class FixedFullScreen : public FullScreenProbe
{
public:
    bool isFullScreenInFront() override { return fullScreen; }
    bool fullScreen = false;
};

// Refuses a combination that is already taken, as another X client's grab does.
class TakenKeys : public HotKeyService
{
public:
    bool registerHotKey(int id, quint16 shortcut) override
    {
        // A refusal leaves the map untouched, so an id that already had a key still has it
        // afterwards.
        if (shortcut == taken)
            return false;
        // The scan includes the id's own entry, so asking again for the shortcut it already holds
        // is refused as well.
        for (const auto &[other, key] : keys)
            if (key == shortcut)
                return false;
        // An id holds one shortcut at a time: a second successful call replaces the first.
        keys[id] = shortcut;
        return true;
    }
    void unregisterHotKey(int id) override { keys.erase(id); }
    // The handler is dropped because this fake produces no key presses; tests that need one call
    // the core's onHotKey themselves.
    void setHandler(Handler) override {}
    std::map<int, quint16> keys;
    // Set this before the core registers anything. It stands for one combination held outside the
    // map, whatever id asks for it.
    quint16 taken = 0;
};

using CoreEvents = CoreFixture;

// One row of the notification table. The new and spam marks are both counted from the first mail
// of the list, so they overlap: with newMails 2 and spam 1, the first mail is new spam and the
// second is new and not spam.
struct ChainCase
{
    // Becomes the last part of the test's name, so it may hold only letters, digits and
    // underscores and must differ from row to row.
    const char *name;
    int newMails;
    int spam;
    bool spamNoNotification;
    bool fullScreen;
    const char *calls; // what the chain did, joined by "|"
    // The files handed to the sound player, joined in the same way; empty when nothing was to be
    // played.
    const char *sounds;
};

class NewMailChain : public CoreFixture, public ::testing::WithParamInterface<ChainCase>
{};

TEST_P(NewMailChain, RunsTheStepsTheSettingsChoose)
{
    const ChainCase &c = GetParam();
    // Sound, speaker, dialog and balloon are all switched on, so a step that is absent from the
    // result was held back by the spam or full-screen rule and not by its own setting.
    common()->setPlaySound(true);
    common()->setSoundName(QStringLiteral("/sounds/common.wav"));
    common()->setPlaySpeaker(true);
    common()->setShowDialog(true);
    common()->setShowBalloonTips(true);
    common()->setShowVelmorant(false);
    common()->setRunProgram(false);
    common()->setSuppressNotifications(true);
    common()->setSpamNoNotification(c.spamNoNotification);
    // The fixture starts with false. Only from true can the last check see that new mail turned
    // the flag off.
    common()->setMailsRead(true);
    RecordingSound sound;
    FixedFullScreen screen;
    screen.fullScreen = c.fullScreen;
    Pop3Server *account = addAccount(QStringLiteral("Inbox"), QueryMode::Manual);
    // Three mails in each case, so even the rows with two new mails have an old one among them.
    addMails(account, 3, c.newMails, c.spam);
    // The empty clock and the final false are only placeholders: makeCore fills in the fixture's
    // clock and overwrites the tray flag with withTray.
    MainController &core = makeCore({nullptr, nullptr, &sound, &screen, {}, false});

    core.onServerEvent(account, ServerEvent::QueryFinished);
    core.onServerEvent(account, ServerEvent::QueryFinished); // a check notifies once
    EXPECT_EQ(calls.join(QLatin1Char('|')), QString::fromUtf8(c.calls));
    EXPECT_EQ(sound.played.join(QLatin1Char('|')), QString::fromUtf8(c.sounds));
    // New mail turns MailsRead off, spam or not.
    EXPECT_EQ(common()->getMailsRead(), c.newMails == 0);
}

// The spam rows differ in one input each. With two new mails and one spam, a wanted mail is left
// and the whole chain runs; with two spam, nothing is left and the chain stays silent, unless
// spamNoNotification is off. In front of a full-screen window the beep and the sound remain, while
// the dialog and the balloon are dropped.
INSTANTIATE_TEST_SUITE_P(
    Cases, NewMailChain,
    ::testing::Values(ChainCase{"Full", 2, 0, true, false, "beep|showNotify Inbox|balloon Inbox", "/sounds/common.wav"},
                      ChainCase{"OneOfTwoIsSpam", 2, 1, true, false, "beep|showNotify Inbox|balloon Inbox",
                                "/sounds/common.wav"},
                      ChainCase{"AllNewAreSpam", 2, 2, true, false, "", ""},
                      ChainCase{"SpamNotifiesWhenAllowed", 2, 2, false, false, "beep|showNotify Inbox|balloon Inbox",
                                "/sounds/common.wav"},
                      ChainCase{"FullScreenKeepsOnlySoundAndMelody", 1, 0, true, true, "beep", "/sounds/common.wav"},
                      ChainCase{"NoNewMail", 0, 0, true, false, "", ""}),
    [](const ::testing::TestParamInfo<ChainCase> &info) { return std::string(info.param.name); });

TEST_F(CoreEvents, TheAccountsSoundWinsOverTheCommonOne)
{
    common()->setPlaySound(true);
    common()->setSoundName(QStringLiteral("/sounds/common.wav"));
    RecordingSound sound;
    Pop3Server *account = addAccount(QStringLiteral("Inbox"), QueryMode::Manual);
    account->setSoundName(QStringLiteral("/sounds/account.wav"));
    MainController &core = makeCore({nullptr, nullptr, &sound, nullptr, {}, false});
    // Called directly instead of through a finished check, so the account needs no mails and the
    // spam and once-per-check rules play no part.
    core.notifyNewMail(account);
    EXPECT_EQ(sound.played, QStringList{QStringLiteral("/sounds/account.wav")});
}

TEST_F(CoreEvents, EventsOfAnAccountOutsideTheCollectionAreIgnored)
{
    common()->setShowDialog(true);
    // Built by hand and not through addAccount, so it never enters the settings' collection.
    Pop3Server stray(0, ServerEventHandler(), MailEventHandler());
    // The new mail matters: without it the silence below would prove nothing, as an account with
    // no news is not announced anyway.
    addMails(&stray, 1, 1);
    MainController &core = makeCore();
    core.onServerEvent(&stray, ServerEvent::QueryFinished);
    EXPECT_TRUE(calls.isEmpty());
    // The event is dropped before the account is marked, not merely before the steps run.
    EXPECT_FALSE(stray.isNotified());
}

TEST_F(CoreEvents, AFailedHotKeyKeepsItsSettingAndWarnsOnlyWithAName)
{
    TakenKeys keys;
    // Id 0 will fail because the combination is held elsewhere, id 2 because id 1 got the same one
    // first. Both ways of failing must end alike.
    keys.taken = 0x4000 | 'M';
    common()->setHotKey(0, 0x4000 | 'M');
    common()->setHotKey(1, 0x4000 | 'K');
    common()->setHotKey(2, 0x4000 | 'K'); // the same combination twice
    MainController &core = makeCore({&keys, nullptr, nullptr, nullptr, {}, false});
    // Ids are registered in rising order, which is why id 1 gets the doubled combination and id 2
    // is refused. The empty name asks for no message on failure.
    for (int id = 0; id < MainController::HotKeyCount; ++id)
        core.registerHotKey(id, common()->getHotKey(id), QString());
    EXPECT_TRUE(boxes.isEmpty());
    // The setting survives the refusal although the service holds no key for this id, so the
    // configured key is not lost when some other program happens to have it.
    EXPECT_EQ(common()->getHotKey(0), 0x4000 | 'M');
    EXPECT_EQ(common()->getHotKey(2), 0x4000 | 'K');
    EXPECT_EQ(keys.keys.count(0), 0u);
    EXPECT_EQ(keys.keys.at(1), 0x4000 | 'K');
    EXPECT_EQ(keys.keys.count(2), 0u);

    // With a name the same refusal is reported. The angle brackets must come through as typed, not
    // be taken for markup or escaped.
    EXPECT_FALSE(core.registerHotKey(3, 0x4000 | 'M', QStringLiteral("Query <all>")));
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes.first(), QStringLiteral("Cannot register hot key for 'Query <all>'!"));
    // Shortcut 0 is a success, not a refusal, so here the setting does change: id 1 goes from its
    // former combination to 0.
    EXPECT_TRUE(core.registerHotKey(1, 0, QStringLiteral("Main window")));
    EXPECT_EQ(common()->getHotKey(1), 0);
}

TEST_F(CoreEvents, ThePasswordPromptAsksInTurnAndSkipsADeletedAccount)
{
    // The accounts get no password, which makes a query go to the prompt instead of to the server.
    Pop3Server *first = addAccount(QStringLiteral("First"), QueryMode::Manual, false);
    Pop3Server *deleted = addAccount(QStringLiteral("Deleted"), QueryMode::Manual, false);
    Pop3Server *third = addAccount(QStringLiteral("Third"), QueryMode::Manual, false);
    MainController &core = makeCore();
    PasswordWindowController &prompt = core.passwords();
    core.query(first);
    core.query(deleted);
    core.query(deleted); // waits once
    core.query(third);
    // Four requests, yet two are waiting: First is the one shown and does not count, and the
    // repeated request for the second account adds nothing.
    EXPECT_EQ(prompt.waiting(), 2);
    ASSERT_NE(prompt.passwordForm(), nullptr);
    EXPECT_TRUE(prompt.passwordForm()->windowTitle().endsWith(QStringLiteral(": First")));

    // The second account is deleted while it waits.
    Servers *servers = settings->getServers();
    // Taking the account out of the collection does not free it, so the test deletes it itself,
    // and in this order, so that the collection holds no dangling pointer.
    servers->remove(servers->indexOf(deleted));
    delete deleted;

    SettingsBase *accountsSection = settings->getSection(Settings::ServerSection);
    // Adding and removing accounts may have set the flag. Clearing it here leaves the prompt as
    // the only thing that can set it before the checks below.
    accountsSection->setModified(false);
    prompt.passwordForm()
        ->findChild<QLineEdit *>(QStringLiteral("ButtonedEditPassword"))
        ->setText(QStringLiteral("pw"));
    // Confirming does two things in one go: it starts the check of First and moves the prompt on.
    // The form is therefore fetched from the controller again after each click, not kept in a
    // variable.
    prompt.passwordForm()->findChild<QPushButton *>(QStringLiteral("ButtonOk"))->click();
    EXPECT_TRUE(first->hasPassword());
    // The check stays in progress because the fixture's server accepts the connection but sends no
    // greeting.
    EXPECT_TRUE(first->isBusy());
    EXPECT_FALSE(accountsSection->isModified()); // a session password is not saved
    ASSERT_NE(prompt.passwordForm(), nullptr);
    EXPECT_TRUE(prompt.passwordForm()->windowTitle().endsWith(QStringLiteral(": Third")));
    // Third has moved from the queue into the prompt, and the deleted account was passed over, so
    // the queue is empty.
    EXPECT_EQ(prompt.waiting(), 0);

    prompt.passwordForm()
        ->findChild<QLineEdit *>(QStringLiteral("ButtonedEditPassword"))
        ->setText(QStringLiteral("kept"));
    // The ticked box is the only difference from the first answer, and so the reason why the
    // accounts now count as modified and have to be saved.
    prompt.passwordForm()->findChild<QCheckBox *>(QStringLiteral("CheckBoxSavePassword"))->setChecked(true);
    prompt.passwordForm()->findChild<QPushButton *>(QStringLiteral("ButtonOk"))->click();
    EXPECT_TRUE(third->hasPassword());
    EXPECT_TRUE(accountsSection->isModified());
    EXPECT_FALSE(prompt.isVisible());
}

TEST_F(CoreEvents, ClosingThePromptReleasesTheWaitingAccounts)
{
    Pop3Server *first = addAccount(QStringLiteral("First"), QueryMode::Automatic, false);
    Pop3Server *second = addAccount(QStringLiteral("Second"), QueryMode::Automatic, false);
    // The intervals are minutes and the countdown runs in seconds. Two different values show that
    // each account returns to its own interval: 5 gives 300 and 7 gives 420.
    first->setIntervals(5, 0);
    second->setIntervals(7, 0);
    // Replaces the 600 set by addAccount, so that a single timer tick makes both accounts due.
    first->setCountdown(0);
    second->setCountdown(0);
    MainController &core = makeCore();
    core.timer();
    PasswordWindowController &prompt = core.passwords();
    ASSERT_TRUE(prompt.isVisible());
    // One tick asked for both: First is shown and Second waits behind it.
    EXPECT_EQ(prompt.waiting(), 1);
    prompt.passwordForm()->close();
    EXPECT_FALSE(prompt.isVisible());
    EXPECT_EQ(prompt.waiting(), 0);
    // Both ask again at their next turn.
    EXPECT_EQ(first->getCountdown(), 5 * 60);
    EXPECT_EQ(second->getCountdown(), 7 * 60);
}

TEST_F(CoreEvents, TheCoreEndsWhileThePromptIsShownWithAccountsWaiting)
{
    Pop3Server *first = addAccount(QStringLiteral("First"), QueryMode::Manual, false);
    Pop3Server *second = addAccount(QStringLiteral("Second"), QueryMode::Manual, false);
    MainController &core = makeCore();
    core.query(first);
    core.query(second);
    ASSERT_TRUE(core.passwords().isVisible());
    ASSERT_EQ(core.passwords().waiting(), 1);
    // A QPointer turns null when its object is destroyed, so it can be read safely after the core
    // is gone, which a plain pointer could not.
    QPointer<TFormPassword> form = core.passwords().passwordForm();
    // The local reference hides the member of the same name, hence this->. From here on the
    // reference is dangling and must not be used; TearDown then resets an already empty pointer.
    this->core.reset();
    EXPECT_TRUE(form.isNull()) << "the prompt goes with its controller";
}

// A prompt kept away by another window's modal dialog.
class RefusedPrompt : public CoreFixture
{
protected:
    void SetUp() override
    {
        // The base comes first, as addAccount needs the settings and the listening server it
        // creates.
        CoreFixture::SetUp();
        account = addAccount(QStringLiteral("Automatic"), QueryMode::Automatic, false);
        account->setIntervals(5, 0);
        account->setCountdown(0);
        // Must come before show(): Qt applies a change of modality to a window only when it is
        // next shown.
        modal.setModal(true);
        modal.show();
    }

    // The account's countdown runs out while the dialog is open.
    void askWhileTheDialogIsOpen()
    {
        // A precondition of the whole scenario: if the dialog were not the active modal window,
        // nothing would keep the prompt away. A failure here leaves only this helper, and the
        // calling test goes on.
        ASSERT_EQ(QApplication::activeModalWidget(), &modal);
        core->timer();
        EXPECT_FALSE(core->passwords().isVisible());
        // The prompt was refused, but the request is kept, and that is what allows it to come back
        // later.
        EXPECT_EQ(core->passwords().waiting(), 1);
    }

    // Types and clicks through input events instead of setting the text directly, so the prompt
    // also has to be able to take input after its return.
    void enterPassword()
    {
        TFormPassword *form = core->passwords().passwordForm();
        ASSERT_NE(form, nullptr);
        EXPECT_TRUE(form->windowTitle().endsWith(QStringLiteral(": Automatic")));
        QTest::keyClicks(form->findChild<QLineEdit *>(QStringLiteral("ButtonedEditPassword")), QStringLiteral("pw"));
        QTest::mouseClick(form->findChild<QPushButton *>(QStringLiteral("ButtonOk")), Qt::LeftButton);
    }

    Pop3Server *account = nullptr;
    QDialog modal; // another window's, a message box say
};

TEST_F(RefusedPrompt, ComesBackWhenTheDialogEndsAndTheAccountCountsDownMeanwhile)
{
    makeCore();
    askWhileTheDialogIsOpen();
    // The refused request has already put the countdown back from 0 to the full 300 seconds. The
    // next tick brings it to 299, so a waiting account neither stands still nor asks again every
    // second.
    EXPECT_EQ(account->getCountdown(), 5 * 60) << "it waits for its next turn";
    core->timer();
    EXPECT_EQ(account->getCountdown(), 5 * 60 - 1);

    // Escape rejects a QDialog and closes it. The prompt returns on its own some time afterwards,
    // without a new query, so the test polls for it.
    QTest::keyClick(&modal, Qt::Key_Escape);
    EXPECT_SOON(core->passwords().isVisible(), 5000);
    EXPECT_EQ(core->passwords().waiting(), 0);
    enterPassword();
    EXPECT_TRUE(account->hasPassword());
    EXPECT_TRUE(account->isBusy());
    EXPECT_FALSE(core->passwords().isVisible());
}

TEST_F(RefusedPrompt, AFurtherRequestForTheWaitingAccountIsAskedOnceNothingKeepsThePromptAway)
{
    makeCore();
    askWhileTheDialogIsOpen();
    // The account is already queued by the timer. A request by hand must neither force the prompt
    // past the dialog nor queue it a second time.
    core->query(account); // by hand, the dialog still open
    EXPECT_FALSE(core->passwords().isVisible());
    EXPECT_EQ(core->passwords().waiting(), 1) << "waits once";

    // No events are processed between hiding the dialog and the query, so it is the query that
    // opens the prompt, ahead of the delayed return. That return is let through at the end of the
    // test.
    modal.hide();
    core->query(account);
    EXPECT_TRUE(core->passwords().isVisible());
    EXPECT_EQ(core->passwords().waiting(), 0);
    enterPassword();
    EXPECT_TRUE(account->isBusy());
    // Asked once: the prompt's return after the dialog finds nothing more to ask.
    QCoreApplication::processEvents();
    EXPECT_FALSE(core->passwords().isVisible());
}

} // namespace

namespace {

TEST_F(CoreEvents, TheEMailProgramGetsHostileParametersAsPlainArguments)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString program = folder.filePath(QStringLiteral("mail-client"));
    const QString received = folder.filePath(QStringLiteral("arguments"));
    {
        // The inner scope closes the file before the script is started: its text is flushed then,
        // and Linux refuses to execute a file that is still open for writing.
        QFile script(program);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        // Prints one argument per line to a temporary name and renames it at the end. The test
        // waits for the final name, so once the file exists it is complete.
        script.write(
            QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$@\" > '%1.part'\nmv '%1.part' '%1'\n").arg(received).toUtf8());
    }
    QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString touched = folder.filePath(QStringLiteral("x"));
    const QString substituted = folder.filePath(QStringLiteral("y"));
    common()->setProgramName(program);
    // Both kinds of command substitution and a command separator. The two paths show which part
    // would have run: x for the separator, y for a substitution.
    common()->setProgramParameter(QStringLiteral("; touch %1 $(touch %2) `touch %2`").arg(touched, substituted));
    MainController &core = makeCore();
    ASSERT_TRUE(core.startMailProgram(nullptr, true));
    ASSERT_TRUE(waitFor([&] { return QFile::exists(received); }));
    QFile arguments(received);
    ASSERT_TRUE(arguments.open(QIODevice::ReadOnly));
    // Splitting at the spaces gives seven arguments with the shell characters still in them. The
    // output ends with a newline, and SkipEmptyParts drops the empty piece behind it.
    EXPECT_EQ(QString::fromUtf8(arguments.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts),
              (QStringList{QStringLiteral(";"), QStringLiteral("touch"), touched, QStringLiteral("$(touch"),
                           substituted + QLatin1Char(')'), QStringLiteral("`touch"), substituted + QLatin1Char('`')}));
    // Had a shell read the parameters, its touch commands would have created these files.
    EXPECT_FALSE(QFile::exists(touched));
    EXPECT_FALSE(QFile::exists(substituted));
    EXPECT_TRUE(boxes.isEmpty());
}

TEST_F(CoreEvents, AWebMailAddressMustBeAnHttpUrl)
{
    MainController &core = makeCore();
    // The scheme is matched without regard to case.
    EXPECT_TRUE(core.checkMailProgramPath(QStringLiteral("HTTPs://mail.example.org/"), true));
    EXPECT_FALSE(core.checkMailProgramPath(QStringLiteral("http"), true)); // tested as a file name
    ASSERT_EQ(boxes.size(), 1);
    // Starts with the letters http but is no http address, so a test for the bare prefix would let
    // it through. The text behind it must not reach a shell either.
    common()->setProgramName(QStringLiteral("httpx:;rm -rf ~"));
    EXPECT_FALSE(core.startMailProgram(nullptr, true));
    // One message from the failed path check above and one from this start.
    EXPECT_EQ(boxes.size(), 2);
    EXPECT_EQ(boxes.last(), QStringLiteral("Cannot start E-mail program."));
}

} // namespace

namespace {

// A script in a folder of its own that is put first on PATH; each start
// appends a line to its log.
class MailProgramOnPath : public CoreFixture
{
protected:
    void SetUp() override
    {
        CoreFixture::SetUp();
        ASSERT_TRUE(folder.isValid());
        log = folder.filePath(QStringLiteral("started"));
        const QString program = folder.filePath(QStringLiteral("velmorant-test-mailer"));
        QFile script(program);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        // Appends instead of overwriting, so the number of lines is the number of starts.
        script.write(QStringLiteral("#!/bin/sh\necho started >> '%1'\n").arg(log).toUtf8());
        // Closed by hand because the file object lives until the end of SetUp, and the text has to
        // be on disk before the script can run.
        script.close();
        QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        oldPath = qgetenv("PATH");
        // The folder goes in front, so its script wins over a program of the same name elsewhere,
        // and the old entries stay available to the rest of the process.
        qputenv("PATH", folder.path().toLocal8Bit() + ':' + oldPath);
    }
    void TearDown() override
    {
        // The environment belongs to the whole process, so without this later tests would search a
        // folder that no longer exists.
        qputenv("PATH", oldPath);
        CoreFixture::TearDown();
    }
    // Counts the finished lines of the log. Before the first start there is no log, which counts
    // as 0.
    int starts() const
    {
        QFile file(log);
        return file.open(QIODevice::ReadOnly) ? file.readAll().count('\n') : 0;
    }

    QTemporaryDir folder;
    QString log;
    QByteArray oldPath;
};

TEST_F(MailProgramOnPath, ABareCommandNameStartsFromTheMenuTheHotKeyAndTheChain)
{
    common()->setProgramName(QStringLiteral("velmorant-test-mailer"));
    common()->setRunProgram(true);
    common()->setTrayDoubleClick(static_cast<int>(TrayDoubleClickAction::StartEMailProgram));
    // Has to be set before makeCore, which copies it into the core's facilities.
    withTray = true;
    Pop3Server *account = addAccount(QStringLiteral("Box"), QueryMode::Manual);
    // No account is selected in the main window, so the start from the tray has to work without
    // one.
    mainWindow.on.selectedServer = [] { return static_cast<BaseServer *>(nullptr); };
    MainController &core = makeCore();
    core.createTrayIcon();
    ASSERT_NE(core.getTrayMenu(), nullptr);
    auto *item = core.getTrayMenu()->findChild<QAction *>(QStringLiteral("TrayStartEMailProgram"));
    ASSERT_NE(item, nullptr);

    item->trigger();
    // Each start is awaited before the next way is tried, so the count tells which of the four
    // failed. The program runs as a process of its own and writes its line some time after the
    // call returns.
    ASSERT_TRUE(waitFor([&] { return starts() == 1; })) << boxes.join(u'\n').toStdString();
    core.getTrayIcon()->onDblClick();
    ASSERT_TRUE(waitFor([&] { return starts() == 2; }));
    // The hot key's action is called by its number, with no key service involved.
    core.onHotKey(static_cast<int>(HotKeyAction::StartEMailProgram));
    ASSERT_TRUE(waitFor([&] { return starts() == 3; }));
    core.notifyNewMail(account);
    ASSERT_TRUE(waitFor([&] { return starts() == 4; }));
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(u'\n').toStdString();
}

TEST_F(MailProgramOnPath, ANameFoundNowhereOnThePathIsReportedAsMissing)
{
    MainController &core = makeCore();
    EXPECT_TRUE(core.checkMailProgramPath(QStringLiteral("velmorant-test-mailer"), true));
    EXPECT_TRUE(boxes.isEmpty());
    // Not looked for in the working folder: a name without a slash is a command.
    QFile local(QStringLiteral("velmorant-test-nowhere"));
    // A file with this very name now exists in the working folder, so a lookup relative to that
    // folder would find it and the check would wrongly succeed.
    ASSERT_TRUE(local.open(QIODevice::WriteOnly));
    local.close();
    EXPECT_FALSE(core.checkMailProgramPath(QStringLiteral("velmorant-test-nowhere"), true));
    local.remove();
    common()->setProgramName(QStringLiteral("velmorant-test-nowhere"));
    EXPECT_FALSE(core.startMailProgram(nullptr, false));
    // The check and the failed start together leave a single message.
    EXPECT_EQ(boxes.size(), 1);
    // Checking a path looks the program up but does not run it.
    EXPECT_EQ(starts(), 0);
}

} // namespace

namespace {

// Only the balloon speaks; every account of the check has new mail and is checking.
class CheckBalloons : public CoreFixture
{
protected:
    // Call this before makeCore. The settings for the other steps are switched off so that
    // balloons are the only news, and the accounts are marked as checking without a real query,
    // which leaves the test to decide when each one ends.
    QList<Pop3Server *> checkingAccounts(int count)
    {
        common()->setShowBalloonTips(true);
        common()->setShowDialog(false);
        common()->setPlaySound(false);
        common()->setPlaySpeaker(false);
        common()->setShowVelmorant(false);
        common()->setShowDetails(false);
        common()->setRunProgram(false);
        QList<Pop3Server *> accounts;
        for (int i = 0; i < count; ++i) {
            Pop3Server *account = addAccount(QStringLiteral("A%1").arg(i), QueryMode::Manual);
            // The number of new mails alternates, 1 for A0, 2 for A1, 1 for A2, always out of two
            // mails.
            addMails(account, 2, 1 + i % 2);
            account->setQueryRunning(true);
            accounts << account;
        }
        return accounts;
    }
    void finish(MainController &core, Pop3Server *account)
    {
        // The flag must be cleared before the event: the core holds the balloon back while an
        // account is still checking, and the last one to finish would otherwise count as running
        // itself.
        account->setQueryRunning(false);
        core.onServerEvent(account, ServerEvent::QueryFinished);
    }
    QStringList balloons() const { return calls.filter(QStringLiteral("balloon ")); }
};

} // namespace

// Two accounts that report new mail in one check make one balloon naming both:
// the second account's news never hides the first's.
TEST_F(CheckBalloons, OneBalloonNamesEveryAccountOfTheCheck)
{
    const QList<Pop3Server *> accounts = checkingAccounts(2);
    MainController &core = makeCore();
    finish(core, accounts[0]);
    EXPECT_TRUE(balloons().isEmpty()) << "the other account is still checking";
    finish(core, accounts[1]);
    EXPECT_EQ(balloons(), QStringList{QStringLiteral("balloon A0,A1")});

    // The next check starts afresh.
    accounts[1]->setQueryRunning(true);
    // An account is announced once per check, so its mark has to be cleared before it can report
    // again. The balloon then names A1 alone, which shows that the names of the previous check
    // were dropped.
    accounts[1]->setNotified(false);
    finish(core, accounts[1]);
    EXPECT_EQ(balloons().last(), QStringLiteral("balloon A1"));
}

// An account that takes long does not hold back the others' news; its own
// comes later in a balloon that still names theirs.
TEST_F(CheckBalloons, ASlowAccountJoinsTheBalloonAlreadyShown)
{
    const QList<Pop3Server *> accounts = checkingAccounts(2);
    MainController &core = makeCore();
    finish(core, accounts[0]);
    // A0 is done but A1 still checks, so the balloon comes from the waiting time running out. Ten
    // times that time leaves room for a slow machine.
    EXPECT_SOON(!balloons().isEmpty(), MainController::BalloonWaitMs * 10);
    EXPECT_EQ(balloons(), QStringList{QStringLiteral("balloon A0")});
    finish(core, accounts[1]);
    // The second balloon comes at once, as no account is checking any more, and it repeats A0.
    EXPECT_EQ(balloons(), (QStringList{QStringLiteral("balloon A0"), QStringLiteral("balloon A0,A1")}));
}

TEST_F(CheckBalloons, TwoHundredAccountsMakeOneBalloon)
{
    const QList<Pop3Server *> accounts = checkingAccounts(200);
    MainController &core = makeCore();
    // Events are not processed inside the loop, so the waiting time cannot run out halfway and
    // split the news. The balloon comes with the last account.
    for (Pop3Server *account : accounts)
        finish(core, account);
    ASSERT_EQ(balloons().size(), 1);
    // 200 names joined by commas have 199 commas between them, and the names themselves contain
    // none.
    EXPECT_EQ(balloons().first().count(QLatin1Char(',')), 199);
}
