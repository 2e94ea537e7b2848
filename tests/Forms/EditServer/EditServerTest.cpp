/*
 * Drives the account editor through its widgets and checks what it shows and what reaches the
 * account. A test opens the form for an IMAP or POP3 account, changes widgets found by their
 * object names and triggers the OK or Cancel action. The outcome is read from the account, the
 * controller and the message texts that the fixture collects. Message boxes are answered by the
 * fixture with a preset result, so no test waits for a user.
 */
#include "Accounts/ImapServer.h"
#include "Forms/AccountDialogs.h"
#include "Forms/AddNewServer/AddNewServerController.h"
#include "Forms/Configuration/ConfigurationWindowController.h"
#include "Accounts/Pop3Server.h"
#include "Forms/ColorRef.h"
#include "Forms/EditServer/EditServerController.h"
#include "Forms/EditServer/TFormEdit.h"
#include "Forms/FormHooks.h"
#include "support/FakeLinks.h"
#include "Settings/GlobalSettings.h"
#include "Settings/SettingsCommon.h"
#include "support/FakeLinks.h"

#include "../NamedChild.h"
#include "../ScriptedPresenter.h"
#include "../TestController.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLineEdit>
#include <QLocale>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

// Member order matters here: the accounts, the settings and the fakes are declared before the
// controller and therefore outlive it. The presenter comes last because its callback uses the text
// list and the answer.
class EditServerTest : public ::testing::Test
{
protected:
    EditServerTest()
        : messages([this](TFormMessageDialog &dialog) {
              // The answer is read when a box appears, so a test can change it between two presses
              // of OK.
              shownTexts.append(dialog.getText());
              dialog.done(answer);
          })
    {
        // Any e-mail program path passes unless a test checks it.
        core.on.checkMailProgramPath = [](const QString &, bool) { return true; };
        controller.link({core, mainWindow, preview, desktop});
        // Both accounts start on the standard ports for unencrypted connections, which the TLS
        // tests expect to see swapped.
        imap->setDescription("Work");
        imap->setLogin("imap.example.org", "ann", "stored pw");
        imap->setPort(143);
        pop3->setDescription("Home");
        pop3->setLogin("pop.example.org", "bob", "pop pw");
        pop3->setPort(110);
    }
    ~EditServerTest() override
    {
        // This runs in the destructor's body, while the accounts and fakes still exist. Members
        // are destroyed only afterwards.
        controller.hide();
        processReleases();
    }

    // The form is whatever the controller reports after opening, so a test that closes the editor
    // and opens it again must take the pointer anew.
    TFormEdit *edit(BaseServer *account)
    {
        controller.editServer(nullptr, account);
        return controller.editForm();
    }
    // Asks the controller for the form on each call and so acts on the one open now.
    void pressOk() { child<QAction>(controller.editForm(), "ActionOK")->trigger(); }

    FormHooks windows{nullptr}; // the program's message box
    GlobalSettings settings{windows, false};
    std::unique_ptr<ImapServer> imap = std::make_unique<ImapServer>(-1, ServerEventHandler{}, MailEventHandler{});
    std::unique_ptr<Pop3Server> pop3 = std::make_unique<Pop3Server>(-1, ServerEventHandler{}, MailEventHandler{});
    FakeCore core;
    FakeMainWindow mainWindow;
    FakePreview preview;
    FakeDesktop desktop;
    EditServerController controller;
    QStringList shownTexts;
    int answer = MessageCodes::ResultOk;
    ScriptedPresenter messages;
};

TEST_F(EditServerTest, ShowsTheAccountAndStoresItBackOnOk)
{
    imap->setMode(QueryMode::Manual);
    imap->setIntervals(12, 7);
    imap->setFolder("Archive");
    imap->setHideAgeDays(14);
    imap->setColor(0xC0C0FF);
    TFormEdit *form = edit(imap.get());
    EXPECT_EQ(form->windowTitle(), "Change settings for 'Work'");
    EXPECT_EQ(child<QLineEdit>(form, "Bezeichnung")->text(), "Work");
    EXPECT_EQ(child<QLineEdit>(form, "Adresse")->text(), "imap.example.org");
    EXPECT_EQ(child<QLineEdit>(form, "Name")->text(), "ann");
    EXPECT_EQ(child<QLineEdit>(form, "ButtonedEditPassword")->text(), "stored pw");
    EXPECT_TRUE(child<QRadioButton>(form, "RadioManualQuery")->isChecked());
    // Manual mode greys out the query interval, yet the resume interval is still loaded from the
    // account.
    EXPECT_FALSE(child<QSpinBox>(form, "NumberBoxQueryInterval")->isEnabled());
    EXPECT_EQ(child<QSpinBox>(form, "NumberBoxResumeInterval")->value(), 7);
    EXPECT_EQ(child<QComboBox>(form, "ComboBoxImapFolder")->currentText(), "Archive");
    EXPECT_TRUE(child<QCheckBox>(form, "CheckBoxHideAgeDays")->isChecked());
    EXPECT_EQ(child<QLineEdit>(form, "EditServerType")->text(), "IMAP4");
    EXPECT_TRUE(child<QTabWidget>(form, "PageControl")->isTabVisible(TFormEdit::ImapTab));
    EXPECT_FALSE(child<QTabWidget>(form, "PageControl")->isTabVisible(TFormEdit::Pop3Tab));
    EXPECT_EQ(child<QCheckBox>(form, "CheckBoxStartTLS")->text(),
              "Use &STARTTLS"); // the login is never sent without it
    EXPECT_EQ(form->color(), 0xC0C0FFu);
    EXPECT_EQ(child<QTabWidget>(form, "PageControl")->currentIndex(), int(TFormEdit::CommonTab));

    // Records which account the main window is told to refresh when OK is pressed.
    BaseServer *refreshed = nullptr;
    mainWindow.on.refreshServerRow = [&](BaseServer *account) { refreshed = account; };
    child<QLineEdit>(form, "Bezeichnung")->setText("Office");
    child<QRadioButton>(form, "RadioAutomaticQuery")->setChecked(true);
    child<QSpinBox>(form, "NumberBoxQueryInterval")->setValue(5);
    child<QComboBox>(form, "ComboBoxImapFolder")->setCurrentText("INBOX/Team");
    child<QCheckBox>(form, "CheckBoxHideAgeDays")->setChecked(false);
    child<QCheckBox>(form, "CheckBoxStartTLS")->setChecked(true);
    pressOk();
    EXPECT_FALSE(controller.isVisible());
    EXPECT_EQ(imap->getDescription(), "Office");
    EXPECT_EQ(imap->getMode(), QueryMode::Automatic);
    EXPECT_EQ(imap->getInterval(), 5);
    EXPECT_EQ(imap->getFolder(), "INBOX/Team");
    EXPECT_EQ(imap->getHideAgeDays(), 0); // unchecked: 0 whatever the box holds
    EXPECT_TRUE(imap->isStartTls());
    // The colour was not touched in the form and must come back as it was loaded.
    EXPECT_EQ(imap->getColor(), 0xC0C0FFu);
    EXPECT_EQ(refreshed, imap.get());
    EXPECT_TRUE(settings.getSection(Settings::ServerSection)->isModified());
}

TEST_F(EditServerTest, CancelLeavesTheAccountUntouched)
{
    TFormEdit *form = edit(pop3.get());
    EXPECT_EQ(child<QLineEdit>(form, "EditServerType")->text(), "POP3");
    // The caption follows the protocol: STLS is the POP3 command, STARTTLS the IMAP one.
    EXPECT_EQ(child<QCheckBox>(form, "CheckBoxStartTLS")->text(), "Use &STLS");
    EXPECT_FALSE(child<QTabWidget>(form, "PageControl")->isTabVisible(TFormEdit::ImapTab));
    // The text is changed in the widget before cancelling, so an editor that wrote each change
    // straight to the account would fail here.
    child<QLineEdit>(form, "Bezeichnung")->setText("Changed");
    child<QAction>(form, "ActionCancel")->trigger();
    EXPECT_FALSE(controller.isVisible());
    EXPECT_EQ(pop3->getDescription(), "Home");
}

TEST_F(EditServerTest, ImplicitTlsSwapsTheLoadedStandardPort)
{
    // Loading with TLS on turns 110 into 995 and 143 into 993. A port that already fits stays, as
    // does 1143, which is no standard port. Without TLS, a stored 995 is shown as it is: loading
    // does not swap it back to 110.
    const struct
    {
        bool imapAccount;
        int storedPort;
        bool tls;
        int shownPort;
    } cases[] = {
        {false, 110, true, 995}, {true, 143, true, 993},   {false, 995, false, 995},
        {true, 993, true, 993},  {true, 1143, true, 1143},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.storedPort);
        // The cast gives both branches a common type. The two account classes are unrelated
        // pointer types to the conditional operator otherwise.
        BaseServer *account = c.imapAccount ? static_cast<BaseServer *>(imap.get()) : pop3.get();
        account->setPort(c.storedPort);
        // Only the first flag varies between the cases, so the port shown depends on it alone.
        account->setSecurity(c.tls, false, false, false, false);
        TFormEdit *form = edit(account);
        EXPECT_EQ(child<QSpinBox>(form, "NumberBoxPort")->value(), c.shownPort);
        // The editor is closed and pending releases are run before the next case, so that each
        // port is loaded by an opening of its own.
        controller.hide();
        processReleases();
    }
}

TEST_F(EditServerTest, TheTlsBoxSwapsStandardPortsBothWays)
{
    TFormEdit *form = edit(pop3.get());
    EXPECT_EQ(child<QSpinBox>(form, "NumberBoxPort")->value(), 110);
    // The accept box is grey while the account has no TLS and becomes usable once the TLS box is
    // ticked.
    EXPECT_FALSE(child<QCheckBox>(form, "CheckBoxAlwaysAccept")->isEnabled());
    child<QCheckBox>(form, "CheckBoxTLS")->setChecked(true);
    EXPECT_EQ(child<QSpinBox>(form, "NumberBoxPort")->value(), 995);
    EXPECT_TRUE(child<QCheckBox>(form, "CheckBoxAlwaysAccept")->isEnabled());
    child<QCheckBox>(form, "CheckBoxTLS")->setChecked(false);
    EXPECT_EQ(child<QSpinBox>(form, "NumberBoxPort")->value(), 110);
    // A port typed by the user that is no standard port must survive the TLS box. Otherwise 2110
    // would be lost to 995.
    child<QSpinBox>(form, "NumberBoxPort")->setValue(2110);
    child<QCheckBox>(form, "CheckBoxTLS")->setChecked(true);
    EXPECT_EQ(child<QSpinBox>(form, "NumberBoxPort")->value(), 2110);
}

TEST_F(EditServerTest, StandardPortsOfTheOtherProtocolAreRefused)
{
    // A port is refused only when it is the other protocol's standard port for the chosen TLS
    // state. For IMAP that is 995 with TLS and 110 without, so 110 with TLS is stored. For POP3 it
    // is 993 with TLS and 143 without, so 993 without TLS is stored.
    const struct
    {
        bool imapAccount;
        bool tls;
        int port;
        const char *message; // "" when stored
    } cases[] = {
        {true, true, 995, "You cannot use the standard POP3 ports together with the IMAP4 protocol!"},
        {true, false, 110, "You cannot use the standard POP3 ports together with the IMAP4 protocol!"},
        {true, true, 110, ""},
        {false, true, 993, "You cannot use the standard IMAP4 ports together with the POP3 protocol!"},
        {false, false, 143, "You cannot use the standard IMAP4 ports together with the POP3 protocol!"},
        {false, false, 993, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.port);
        shownTexts.clear();
        BaseServer *account = c.imapAccount ? static_cast<BaseServer *>(imap.get()) : pop3.get();
        // Port 1 is nobody's standard port here: the TLS box leaves it alone, and finding it again
        // after OK proves that nothing was stored.
        account->setPort(1);
        TFormEdit *form = edit(account);
        // The TLS box goes first because changing it can rewrite the port box. The port set
        // afterwards stands.
        child<QCheckBox>(form, "CheckBoxTLS")->setChecked(c.tls);
        child<QSpinBox>(form, "NumberBoxPort")->setValue(c.port);
        pressOk();
        if (*c.message) {
            EXPECT_EQ(shownTexts, QStringList{c.message});
            EXPECT_TRUE(controller.isVisible());
            EXPECT_EQ(child<QTabWidget>(form, "PageControl")->currentIndex(), int(TFormEdit::ProtocolTab));
            EXPECT_EQ(account->getPort(), 1);
            // A refusal leaves the editor open, so the test closes it itself. After a successful
            // OK it is already hidden.
            controller.hide();
        } else {
            EXPECT_TRUE(shownTexts.isEmpty());
            EXPECT_FALSE(controller.isVisible());
            EXPECT_EQ(account->getPort(), c.port);
        }
        processReleases();
    }
}

TEST_F(EditServerTest, ColourSlidersAndEditsShowOneColour)
{
    TFormEdit *form = edit(imap.get());
    // Red is the lowest byte and blue the highest: 0x123456 splits into red 0x56, green 0x34 and
    // blue 0x12. The edits show the same bytes in hex.
    form->setColor(0x123456);
    EXPECT_EQ(child<QSlider>(form, "TrackBarRed")->value(), 0x56);
    EXPECT_EQ(child<QSlider>(form, "TrackBarGreen")->value(), 0x34);
    EXPECT_EQ(child<QSlider>(form, "TrackBarBlue")->value(), 0x12);
    EXPECT_EQ(child<QLineEdit>(form, "EditRed")->text(), "56");
    EXPECT_EQ(child<QLineEdit>(form, "EditBlue")->text(), "12");
    EXPECT_EQ(child<QFrame>(form, "PanelSelectedColor")->palette().color(QPalette::Window),
              ColorRef::toColor(0x123456));
    // Moving one slider replaces its byte alone, while the others' change
    // reactions (run by setColor itself) leave the colour alone.
    child<QSlider>(form, "TrackBarGreen")->setValue(0xA0);
    // Only the middle byte changes: 0x34 becomes 0xA0, while 0x12 and 0x56 stay.
    EXPECT_EQ(form->color(), 0x12A056u);
    EXPECT_EQ(child<QLineEdit>(form, "EditGreen")->text(), "A0");
    // All three sliders have to move here. If the first one's change reaction rebuilt the colour
    // from sliders not yet moved, the result would not be white.
    form->setColor(0xFFFFFF);
    EXPECT_EQ(form->color(), 0xFFFFFFu);
    EXPECT_EQ(child<QSlider>(form, "TrackBarRed")->value(), 0xFF);
}

TEST_F(EditServerTest, HexEditsAreReadDigitByDigit)
{
    // A single digit is the low one, so A gives 0x0A, and case does not matter. The blank in "1 "
    // adds nothing, giving 0x01 and not 0x10. G1 reads as 1, and text without any hex digit reads
    // as 0. The first row thus makes blue 01, green FF, red 0A.
    const struct
    {
        const char *red, *green, *blue;
        quint32 color;
    } cases[] = {
        {"A", "ff", "1 ", 0x01FF0A},
        {"G1", "00", "0", 0x000001},
        {"", "7", "zz", 0x000700},
    };
    // The form stays open for all rows, so each row also has to replace the colour left by the one
    // before.
    TFormEdit *form = edit(imap.get());
    for (const auto &c : cases) {
        SCOPED_TRACE(c.color);
        child<QLineEdit>(form, "EditRed")->setText(c.red);
        child<QLineEdit>(form, "EditGreen")->setText(c.green);
        child<QLineEdit>(form, "EditBlue")->setText(c.blue);
        // A double click takes what the three edits hold.
        QTest::mouseDClick(child<QLineEdit>(form, "EditBlue"), Qt::LeftButton);
        EXPECT_EQ(form->color(), c.color);
    }
}

TEST_F(EditServerTest, ASwatchPressedWithTheLeftButtonChoosesItsColour)
{
    TFormEdit *form = edit(imap.get());
    form->setColor(0xFFFFFF);
    QPushButton *swatch = child<QPushButton>(form, "Shape8");
    // The events go straight to the swatch, and no release follows. The colour therefore has to
    // change on the press itself, not on a completed click.
    QMouseEvent right(QEvent::MouseButtonPress, QPointF(2, 2), QPointF(2, 2), Qt::RightButton, Qt::RightButton,
                      Qt::NoModifier);
    QApplication::sendEvent(swatch, &right);
    EXPECT_EQ(form->color(), 0xFFFFFFu);
    QMouseEvent left(QEvent::MouseButtonPress, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(swatch, &left);
    // Read from the low byte up, this is red FF, green 90 and blue 90.
    EXPECT_EQ(form->color(), 0x9090FFu);
}

TEST_F(EditServerTest, ASessionOnlyPasswordIsKept)
{
    // With nothing stored, the password exists for this session only: the account has a password,
    // but the stored one reads as empty. Pressing OK with the box untouched must neither drop the
    // session password nor store it.
    pop3->setLogin("pop.example.org", "bob", "");
    pop3->setSessionPassword("typed at start");
    TFormEdit *form = edit(pop3.get());
    EXPECT_EQ(child<QLineEdit>(form, "ButtonedEditPassword")->text(), "");
    child<QLineEdit>(form, "Bezeichnung")->setText("Home 2");
    pressOk();
    EXPECT_EQ(pop3->getDescription(), "Home 2");
    EXPECT_TRUE(pop3->hasPassword());
    EXPECT_EQ(pop3->getPassword(), ""); // still not stored

    // A new password typed in the box becomes the stored one.
    form = edit(pop3.get());
    child<QLineEdit>(form, "ButtonedEditPassword")->setText("now stored");
    pressOk();
    EXPECT_EQ(pop3->getPassword(), "now stored");
}

// Changing the host discards the session password. As none is stored either, the account then has
// no password at all, and the old one cannot be sent to the new server.
TEST_F(EditServerTest, ASessionPasswordDoesNotFollowTheLoginToAnotherServer)
{
    pop3->setLogin("pop.example.org", "bob", "");
    pop3->setSessionPassword("typed at start");
    TFormEdit *form = edit(pop3.get());
    child<QLineEdit>(form, "Adresse")->setText("pop.elsewhere.example");
    pressOk();
    EXPECT_EQ(pop3->getHost(), "pop.elsewhere.example");
    EXPECT_FALSE(pop3->hasPassword());
}

TEST_F(EditServerTest, AChangedPasswordWithUmlautsAsksFirst)
{
    TFormEdit *form = edit(pop3.get());
    child<QLineEdit>(form, "ButtonedEditPassword")->setText("gr\u00fcn");
    // The editor opens on the common tab, so another tab is chosen first. Only then does the check
    // below show that a cancelled warning turns back to the password's tab.
    form->selectTab(TFormEdit::ProtocolTab);
    answer = MessageCodes::ResultCancel;
    pressOk();
    EXPECT_EQ(shownTexts.size(), 1);
    EXPECT_TRUE(controller.isVisible());
    EXPECT_EQ(child<QTabWidget>(form, "PageControl")->currentIndex(), int(TFormEdit::CommonTab));
    EXPECT_EQ(pop3->getPassword(), "pop pw");
    // The form is still open with the typed password, so the second OK tries the same change
    // again, and this time it goes through.
    answer = MessageCodes::ResultOk;
    pressOk();
    EXPECT_EQ(pop3->getPassword(), "gr\u00fcn");
    // An unchanged password is never checked.
    pop3->setLogin("pop.example.org", "bob", "\u00e4\u00f6\u00fc");
    shownTexts.clear();
    edit(pop3.get());
    pressOk();
    EXPECT_TRUE(shownTexts.isEmpty());
}

TEST_F(EditServerTest, APasswordThatDiffersOnlyInInvisibleOrComposedCharactersIsChanged)
{
    // Each differs from the stored "gr\u00fcn pw" in its code points alone: a
    // collating comparison (in a German locale here) calls them equal and
    // would skip the warning.
    const QLocale previous;
    // The default locale belongs to the whole process, so it is put back after the loop. The
    // checks in the loop record failures without returning, so one of them cannot skip that step.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    for (const QString &typed : {QStringLiteral("gru\u0308n pw"), QStringLiteral("gr\u00fcn\u00ad pw"),
                                QStringLiteral("gr\u00fcn\u200b pw"), QStringLiteral("GR\u00dcN PW")}) {
        SCOPED_TRACE(typed.toStdString());
        // Each pass stores what was typed, so the original password is set again before the next
        // comparison.
        pop3->setLogin("pop.example.org", "bob", "gr\u00fcn pw");
        shownTexts.clear();
        TFormEdit *form = edit(pop3.get());
        child<QLineEdit>(form, "ButtonedEditPassword")->setText(typed);
        pressOk();
        EXPECT_EQ(shownTexts.size(), 1) << "the changed password was not checked";
        EXPECT_EQ(pop3->getPassword(), typed);
    }
    QLocale::setDefault(previous);
}

TEST_F(EditServerTest, DeactivatingAfterAnErrorShowsThirtyAndKeepsMinusOne)
{
    // A resume interval of -1 opens the editor as deactivated. The greyed box shows 30 in its
    // place, and OK must not copy that number: the account keeps -1.
    imap->setIntervals(10, -1);
    TFormEdit *form = edit(imap.get());
    EXPECT_TRUE(child<QRadioButton>(form, "Deaktivieren")->isChecked());
    EXPECT_EQ(child<QSpinBox>(form, "NumberBoxResumeInterval")->value(), 30);
    EXPECT_FALSE(child<QSpinBox>(form, "NumberBoxResumeInterval")->isEnabled());
    pressOk();
    EXPECT_EQ(imap->getResumeInterval(), -1);
}

TEST_F(EditServerTest, SwitchingTheProgramRadioReloadsTheStoredProgram)
{
    imap->setProgramName("/usr/bin/mailer");
    imap->setProgramParameter("-new");
    TFormEdit *form = edit(imap.get());
    EXPECT_TRUE(child<QRadioButton>(form, "RadioEMailBestimmtes")->isChecked());
    // This text is typed but never stored. Choosing the default program empties and greys the
    // path, and coming back loads the account's path again, not the typed one.
    child<QLineEdit>(form, "EMailPfad")->setText("/typed/other");
    child<QRadioButton>(form, "RadioEMailDefault")->setChecked(true);
    EXPECT_EQ(child<QLineEdit>(form, "EMailPfad")->text(), "");
    EXPECT_FALSE(child<QLineEdit>(form, "EMailPfad")->isEnabled());
    child<QRadioButton>(form, "RadioEMailBestimmtes")->setChecked(true);
    EXPECT_EQ(child<QLineEdit>(form, "EMailPfad")->text(), "/usr/bin/mailer");
    EXPECT_EQ(child<QLineEdit>(form, "EMailOptionen")->text(), "-new");
}

TEST_F(EditServerTest, ARejectedProgramPathTurnsToItsTab)
{
    // Replaces the fixture's check that accepts every path: now only an empty path passes, so
    // pressing OK with this program fails.
    core.on.checkMailProgramPath = [](const QString &path, bool) { return path.isEmpty(); };
    imap->setProgramName("/missing/mailer");
    TFormEdit *form = edit(imap.get());
    pressOk();
    EXPECT_TRUE(controller.isVisible());
    EXPECT_EQ(child<QTabWidget>(form, "PageControl")->currentIndex(), int(TFormEdit::EMailProgramTab));
    // The editor also keeps hold of its account, so the user can correct the path and press OK
    // again.
    EXPECT_EQ(controller.account(), imap.get());
}

TEST_F(EditServerTest, ReadStatusWarningOnlyForAChangeByTheUser)
{
    imap->setHideSeen(true);
    imap->setSyncReadStatus(true);
    TFormEdit *form = edit(imap.get());
    EXPECT_TRUE(shownTexts.isEmpty()); // loading never warns
    // Hiding seen mails and synchronizing the read status were both on when loaded. Leaving that
    // pair and returning to it is no new choice.
    child<QCheckBox>(form, "CheckBoxHideSeenMails")->setChecked(false);
    child<QCheckBox>(form, "CheckBoxHideSeenMails")->setChecked(true); // back to the stored pair: no warning
    EXPECT_TRUE(shownTexts.isEmpty());
    // The account changes behind the open editor, so the editor is closed and opened again to load
    // the new pair: hiding on, synchronizing off.
    imap->setSyncReadStatus(false);
    controller.hide();
    processReleases();
    form = edit(imap.get());
    // Now the user creates the pair that was not stored, which warns once. The fixture answers OK,
    // so the box stays ticked.
    child<QCheckBox>(form, "CheckBoxImap4SynchronizeReadStatus")->setChecked(true);
    ASSERT_EQ(shownTexts.size(), 1);
    EXPECT_TRUE(shownTexts[0].startsWith("You selected synchronizing the read status"));
    EXPECT_TRUE(child<QCheckBox>(form, "CheckBoxImap4SynchronizeReadStatus")->isChecked());
}

TEST_F(EditServerTest, HideIfEditingHidesOnlyForThatAccount)
{
    edit(imap.get());
    // The request names an account. It must not close an editor that shows a different one.
    controller.hideIfEditing(pop3.get());
    EXPECT_TRUE(controller.isVisible());
    controller.hideIfEditing(imap.get());
    EXPECT_FALSE(controller.isVisible());
}

TEST_F(EditServerTest, TheLinksOpenTheEditorAndItsProgramTab)
{
    // This local variable hides the fixture's member of the same name for the rest of the test.
    ConfigurationWindowController settings;
    AddNewServerController wizard;
    AccountDialogs dialogs(settings, controller, wizard, mainWindow);
    dialogs.editServer(pop3.get());
    ASSERT_TRUE(controller.isVisible());
    EXPECT_EQ(controller.account(), pop3.get());
    EXPECT_EQ(child<QTabWidget>(controller.editForm(), "PageControl")->currentIndex(), int(TFormEdit::CommonTab));
    // The editor is still open for the POP3 account. The call moves it to the other account and to
    // the program tab without closing it first.
    dialogs.editServerEMailProgramPage(imap.get());
    EXPECT_EQ(controller.account(), imap.get());
    EXPECT_EQ(child<QTabWidget>(controller.editForm(), "PageControl")->currentIndex(), int(TFormEdit::EMailProgramTab));
    dialogs.hideEditorIfEditing(imap.get());
    EXPECT_FALSE(controller.isVisible());
}
