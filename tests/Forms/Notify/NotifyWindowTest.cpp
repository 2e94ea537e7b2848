/*
 * Drives the notification window through its controller: showNotify brings an account into the
 * window as a row, the tests trigger the window's actions, and fakes for the core and the preview
 * record what those start. Closing only hides the window; the form is freed when the deferred
 * deletes run, which releaseHiddenForms forces, and the next showNotify then begins with no rows.
 * Fakes are set up before the action that calls them. Several tests free or unlist accounts while
 * their rows are still shown, which pins down how rows and accounts relate.
 */
#include "NotifyFixture.h"
#include "../ToolbarButtons.h"

#include "Forms/Toolbar/ToolbarCommands.h"
#include "Forms/Sections.h"
#include "Settings/SettingsCommon.h"
#include "Settings/SettingsDetail.h"
#include "Settings/SettingsNotify.h"

#include <QTest>
#include <QToolBar>
#include <QToolButton>

namespace {

using Rows = std::vector<QStringList>;

TEST_F(NotifyFixture, ChecksOfOneAccountAddUpWhileTheWindowStaysOpen)
{
    ImapServer *work = addAccount(QStringLiteral("Work"), 7, 2);
    controller->showNotify(work);
    ASSERT_TRUE(controller->isVisible());
    EXPECT_EQ(rows(), (Rows{{"Work", "7", "2"}}));

    // The two numbers behave differently on a second check: the mail count is replaced (7 becomes
    // 10), while the new mails are added to those already shown (2 and 3 make 5).
    setMails(work, 10, 3);
    controller->showNotify(work);
    EXPECT_EQ(rows(), (Rows{{"Work", "10", "5"}}));

    action("ActionOK")->trigger();
    EXPECT_FALSE(controller->isVisible());
    // The form is still there after hiding, so the deferred delete has to run before form() can be
    // null.
    releaseHiddenForms();
    EXPECT_EQ(form(), nullptr) << "a closed window is released with its rows";

    // The earlier sum of 5 went with the form, so this check counts from 1 again.
    setMails(work, 11, 1);
    controller->showNotify(work);
    EXPECT_EQ(rows(), (Rows{{"Work", "11", "1"}}));
}

TEST_F(NotifyFixture, EachAccountHasItsRowAndTheLatestIsSelected)
{
    ImapServer *home = addAccount(QStringLiteral("Home"), 1, 1);
    ImapServer *work = addAccount(QStringLiteral("Work"), 4, 4);
    controller->showNotify(home);
    controller->showNotify(work);
    controller->showNotify(home);
    // Rows keep the order in which their accounts first came up. Home's second check adds to its
    // row, 1 and 1 to 2, and moves the selection back there instead of adding a third row.
    EXPECT_EQ(rows(), (Rows{{"Home", "1", "2"}, {"Work", "4", "4"}}));
    EXPECT_EQ(form()->getListView()->currentItem(), form()->getListView()->topLevelItem(0));
    EXPECT_EQ(form()->selectedServer(), home);
}

TEST_F(NotifyFixture, NoAccountOpensNothing)
{
    // A null account is accepted but brings up no window, and a balloon for a list holding just
    // null reports that none was shown.
    controller->showNotify(nullptr);
    EXPECT_FALSE(controller->isVisible());
    EXPECT_FALSE(controller->showBalloon({nullptr}));
}

TEST_F(NotifyFixture, HostileDescriptionsAreShownLiterally)
{
    const QString markup = QStringLiteral("<b>Boss</b> &amp; <img src=x>");
    ImapServer *hostile = addAccount(markup, 1, 1);
    ImapServer *lines = addAccount(QStringLiteral("Work\nFake row\t2"), 1, 1);
    controller->showNotify(hostile);
    controller->showNotify(lines);
    // Markup is kept letter for letter, while the line break and the tab each become a space, so a
    // description can neither start a second row nor pass for another column.
    EXPECT_EQ(rows(), (Rows{{markup, "1", "1"}, {"Work Fake row 2", "1", "1"}}));
}

TEST_F(NotifyFixture, ARemovedMailLowersItsAccountsMailCountAndNoMoreNewMailsThanThat)
{
    ImapServer *work = addAccount(QStringLiteral("Work"), 3, 3);
    ImapServer *home = addAccount(QStringLiteral("Home"), 3, 1);
    ImapServer *other = addAccount(QStringLiteral("Other"), 2, 2);
    for (ImapServer *account : {work, home, other})
        controller->showNotify(account);

    // As the core hands a removed mail on, then frees it.
    for (ImapServer *account : {work, home}) {
        // The mail is handed to the window before it is deleted, since the link works on the mail
        // it is given; the other order would pass a dangling pointer. Deleting it falls to this
        // handler.
        account->getMailList().setEventHandler([this](Mail *mail, MailEvent event) {
            if (event == MailEvent::MailRemoved) {
                links().removeMailFromNotify(mail);
                delete mail;
            }
            return true;
        });
        account->getMailList().get(1)->setState(MailState::Deleted);
        account->getMailList().removeDeleted();
    }
    // The new mails are capped at what is left. Work had 3 of 3 new and drops to 2 of 2; Home had
    // 1 new among 3 and keeps it among 2. Other lost no mail and stays as it was.
    EXPECT_EQ(rows(), (Rows{{"Work", "2", "2"}, {"Home", "2", "1"}, {"Other", "2", "2"}}));
}

TEST_F(NotifyFixture, ADeletedAccountLeavesTheWindow)
{
    ImapServer *work = addAccount(QStringLiteral("Work"), 1, 1);
    ImapServer *home = addAccount(QStringLiteral("Home"), 1, 1);
    controller->showNotify(work);
    controller->showNotify(home);
    // The window is told while the account still exists, and its row goes at once. Without this
    // call the row would stay, as the next test shows.
    links().forgetServerInNotify(static_cast<BaseServer *>(home));
    deleteAccount(home);
    EXPECT_EQ(rows(), (Rows{{"Work", "1", "1"}}));
}

TEST_F(NotifyFixture, AnAccountGoneUnannouncedIsNoAccount)
{
    ImapServer *work = addAccount(QStringLiteral("Work"), 1, 1);
    controller->showNotify(work);
    ASSERT_TRUE(action("ActionMailWindowSelected")->isEnabled());
    deleteAccount(work);

    // A new account may be given the freed one's address: it is not the row's.
    ImapServer *other = addAccount(QStringLiteral("Other"), 1, 1);
    controller->showNotify(other);
    // The dead account's row keeps its text, and the new account gets a row of its own, even if it
    // sits at the same address. Matching rows by pointer alone would add its mails to Work's row.
    EXPECT_EQ(rows(), (Rows{{"Work", "1", "1"}, {"Other", "1", "1"}}));

    selectRow(0);
    // The row can still be selected, but it no longer leads to an account, so the command that
    // needs one is disabled.
    EXPECT_EQ(form()->selectedServer(), nullptr);
    EXPECT_FALSE(action("ActionMailWindowSelected")->isEnabled());

    std::vector<BaseServer *> started;
    core.on.startMailProgram = [&](BaseServer *account, bool interactive) {
        EXPECT_TRUE(interactive);
        started.push_back(account);
        return true;
    };
    // The e-mail program stays available without an account: it is started with null, and the
    // window closes as usual.
    action("ActionEMailProgram")->trigger();
    EXPECT_EQ(started, std::vector<BaseServer *>{nullptr}) << "the global e-mail program";
    EXPECT_FALSE(controller->isVisible());
}

TEST_F(NotifyFixture, AnAccountNoLongerListedDisablesOpenSelected)
{
    ImapServer *work = addAccount(QStringLiteral("Work"), 1, 1);
    controller->showNotify(work);
    Servers *servers = settings.getServers();
    // The account leaves the list but stays alive here, so what counts is whether it is listed,
    // not whether the pointer still works. The list no longer frees it, which is why the test
    // deletes it at the end.
    servers->remove(servers->indexOf(work));

    int opened = 0;
    preview.on.showPreviewForServer = [&](BaseServer *) { ++opened; };
    QAction *selected = action("ActionMailWindowSelected");
    // A disabled action ignores trigger(), so it is enabled by hand to let the command run. The
    // command then has to notice by itself that the account is gone: it opens nothing, disables
    // the action and leaves the window up.
    selected->setEnabled(true); // as it was before the account went
    selected->trigger();
    EXPECT_EQ(opened, 0);
    EXPECT_FALSE(selected->isEnabled());
    EXPECT_TRUE(controller->isVisible());
    delete work;
}

TEST_F(NotifyFixture, OpenSelectedShowsThatAccountsMails)
{
    addAccount(QStringLiteral("Home"), 1, 1);
    ImapServer *work = addAccount(QStringLiteral("Work"), 1, 1);
    controller->showNotify(work);
    // The setting starts as true so that the last check can prove the command switched it off: the
    // preview is to show this one account, not all of them.
    Sections::detail()->setAllServers(true);

    std::vector<BaseServer *> opened;
    preview.on.showPreviewForServer = [&](BaseServer *account) {
        EXPECT_FALSE(controller->isVisible()) << "hidden first";
        opened.push_back(account);
    };
    action("ActionMailWindowSelected")->trigger();
    EXPECT_EQ(opened, std::vector<BaseServer *>{work});
    EXPECT_FALSE(Sections::detail()->getAllServers());
}

TEST_F(NotifyFixture, CommandsCloseTheWindow)
{
    ImapServer *work = addAccount(QStringLiteral("Work"), 1, 1);
    QStringList calls;
    // The fake notes whether the window was still visible when it was called, so the comparison at
    // the end also proves that hiding comes before the preview opens.
    preview.on.showPreviewDefault = [&] { calls << (controller->isVisible() ? "preview while shown" : "preview"); };
    core.on.startMailProgram = [&](BaseServer *account, bool) {
        calls << (account == work ? "program of Work" : "other program");
        return true;
    };
    // The window is shown again straight after each close, without running the deferred deletes in
    // between. ActionOK adds no entry to the calls, as it does nothing but close.
    for (const char *name : {"ActionMailWindowOpen", "ActionEMailProgram", "ActionOK"}) {
        controller->showNotify(work);
        ASSERT_TRUE(controller->isVisible());
        action(name)->trigger();
        EXPECT_FALSE(controller->isVisible()) << name;
    }
    EXPECT_EQ(calls, (QStringList{"preview", "program of Work"}));
}

TEST_F(NotifyFixture, EscapeAndTheCloseBoxCloseTheWindow)
{
    ImapServer *work = addAccount(QStringLiteral("Work"), 1, 1);
    // Both ways must end like the OK command: hidden at once, and freed when the deferred deletes
    // run.
    const std::function<void(TFormNotify *)> ways[] = {
        [](TFormNotify *shown) { QTest::keyClick(shown, Qt::Key_Escape); },
        [](TFormNotify *shown) { shown->close(); },
    };
    for (const auto &closeWindow : ways) {
        controller->showNotify(work);
        ASSERT_TRUE(controller->isVisible());
        closeWindow(form());
        EXPECT_FALSE(controller->isVisible());
        releaseHiddenForms();
        EXPECT_EQ(form(), nullptr);
    }
}

TEST_F(NotifyFixture, ActionsCarryTheirCaptionsHintsAndKeys)
{
    controller->showNotify(addAccount(QStringLiteral("Work"), 1, 1));
    struct Expected
    {
        const char *name;
        const char *caption;
        const char *hint;
        QKeySequence key;
        const char *button;
    };
    // The ampersand marks the caption's mnemonic and is part of the compared text; the hint is
    // compared with the action's status tip. Each tool button must lead back to the very same
    // action object, so that enabling or triggering one affects the other.
    const Expected table[] = {
        {"ActionOK", "&OK", "Close notification window", QKeySequence(Qt::Key_Escape), "ToolButtonOK"},
        {"ActionEMailProgram", "&E-mail Program", "Start e-mail program", QKeySequence(Qt::ALT | Qt::Key_P),
         "ToolButtonEMailProgram"},
        {"ActionMailWindowOpen", "Open Mail &Window", "Show the mail list and preview window",
         QKeySequence(Qt::ALT | Qt::Key_E), "ToolButtonDetailOpen"},
        {"ActionMailWindowSelected", "Open &Selected Mails", "Show the mail list and preview window of selected server",
         QKeySequence(Qt::ALT | Qt::Key_S), "ToolButtonDetailSelected"},
    };
    for (const Expected &expected : table) {
        QAction *found = action(expected.name);
        ASSERT_NE(found, nullptr) << expected.name;
        EXPECT_EQ(found->text(), expected.caption);
        EXPECT_EQ(found->statusTip(), expected.hint);
        EXPECT_EQ(found->shortcut(), expected.key) << expected.name;
        auto *button = form()->findChild<QToolButton *>(QLatin1String(expected.button));
        ASSERT_NE(button, nullptr) << expected.button;
        EXPECT_EQ(ToolbarCommands::commandOf(button), found);
    }
    EXPECT_EQ(form()->windowTitle(), QApplication::applicationDisplayName());
}

TEST_F(NotifyFixture, ToolBarFollowsAndTogglesItsStoredSettings)
{
    controller->showNotify(addAccount(QStringLiteral("Work"), 1, 1));
    QToolBar *bar = form()->getToolBar();
    // The stored value is read first instead of assumed, so the test holds for either default.
    // After the toggle, the setting, the bar's style and the action's check mark must all have
    // flipped together.
    const bool captions = Sections::notify()->getShowToolbarCaptions();
    EXPECT_EQ(bar->toolButtonStyle() != Qt::ToolButtonIconOnly, captions);
    EXPECT_EQ(action("ActionToggleToolbarCaption")->isChecked(), captions);

    action("ActionToggleToolbarCaption")->trigger();
    EXPECT_EQ(Sections::notify()->getShowToolbarCaptions(), !captions);
    EXPECT_EQ(bar->toolButtonStyle() != Qt::ToolButtonIconOnly, !captions);
    EXPECT_EQ(action("ActionToggleToolbarCaption")->isChecked(), !captions);

    const bool large = Sections::notify()->getToolbarLargeIcons();
    action("ActionToggleToolbarLargeIcons")->trigger();
    EXPECT_EQ(Sections::notify()->getToolbarLargeIcons(), !large);
    // "large" is the value before the toggle: a bar that had large icons is now at 16 pixels, one
    // that had small icons at 32.
    EXPECT_EQ(bar->iconSize().width(), large ? 16 : 32);
    EXPECT_EQ(action("ActionToggleToolbarLargeIcons")->isChecked(), !large);

    // The buttons themselves show what the bar says.
    expectButtonsLike(bar, bar->toolButtonStyle(), bar->iconSize(), 4);
}

TEST_F(NotifyFixture, StaysOnTopWithoutTakingTheFocusWhenAsked)
{
    for (bool onTop : {false, true}) {
        // The setting is changed before the window opens, and each pass releases the form at its
        // end, so that the next one builds a new form under the new value. Both window properties
        // follow this one setting: on top means shown without activation too.
        Sections::common()->setAlwaysOnTop(onTop);
        controller->showNotify(addAccount(QStringLiteral("Work"), 1, 1));
        ASSERT_NE(form(), nullptr);
        EXPECT_EQ(form()->windowFlags().testFlag(Qt::WindowStaysOnTopHint), onTop);
        EXPECT_EQ(form()->testAttribute(Qt::WA_ShowWithoutActivating), onTop);
        controller->hide();
        releaseHiddenForms();
    }
}

TEST_F(NotifyFixture, LinksReachTheController)
{
    ImapServer *work = addAccount(QStringLiteral("Work"), 1, 1);
    // From here on the controller is reached through its links interface alone, as other windows
    // do it. The LED's own answer comes back to the caller, whether the request was to switch on
    // or off.
    links().showNotify(static_cast<BaseServer *>(work));
    EXPECT_EQ(rows(), (Rows{{"Work", "1", "1"}}));

    led->answer = true;
    EXPECT_TRUE(links().setScrollLockLed(true));
    led->answer = false;
    EXPECT_FALSE(links().setScrollLockLed(false));
    EXPECT_EQ(led->requests, (std::vector<bool>{true, false}));

    QStringList balloons;
    core.on.showBalloon = [&](const QString &title, const QString &) {
        balloons << title;
        return true;
    };
    EXPECT_TRUE(links().showNewMailBalloon(QList<BaseServer *>{work}));
    EXPECT_EQ(balloons, QStringList{"1 new mail on 'Work'."});
}

TEST(NotifyControllerLed, NoLedSwitchesNothing)
{
    // The keyboard may be null. Both calls then report false instead of reaching for a device, and
    // no link() is needed for that.
    NotifyController controller(std::make_unique<RecordingMelodyOutput>(), nullptr);
    EXPECT_FALSE(controller.setScrollLockLed(true));
    EXPECT_FALSE(controller.setScrollLockLed(false));
}

} // namespace

// A narrow window (or a longer caption, as in German) leaves the last buttons
// out of sight: the bar's real » button offers them, and its entry runs the
// command for the chosen row's account.
TEST_F(NotifyFixture, AButtonOutOfSightRunsFromTheToolbarsExtensionButton)
{
    addAccount(QStringLiteral("Home"), 1, 1);
    ImapServer *work = addAccount(QStringLiteral("Work"), 1, 1);
    controller->showNotify(work);
    // 260 pixels are too few for all the buttons, so the bar has to move some into its extension
    // menu. Qt gives that button the object name looked up below.
    form()->resize(260, form()->height());
    QToolBar *toolbar = form()->findChild<QToolBar *>(QStringLiteral("ToolBar"));
    ASSERT_NE(toolbar, nullptr);
    auto *extension = toolbar->findChild<QToolButton *>(QStringLiteral("qt_toolbar_ext_button"));
    ASSERT_NE(extension, nullptr);
    EXPECT_SOON(extension->isVisible(), 5000);
    const QStringList leftOut = buttonsLeftOut(toolbar);
    // The caption is taken from the action itself, as the menu entry is found by that text.
    const QString selected = action("ActionMailWindowSelected")->text();
    ASSERT_TRUE(leftOut.contains(selected));
    // Without an entry named, pressing the button just lists the menu and leaves the window open,
    // so it can be pressed again below to run the command.
    EXPECT_EQ(pressExtensionButton(toolbar), leftOut) << "every button out of sight is in the menu, once";

    std::vector<BaseServer *> opened;
    preview.on.showPreviewForServer = [&](BaseServer *account) { opened.push_back(account); };
    pressExtensionButton(toolbar, selected);
    // Home is in the account list but was never shown, so the command must pass on Work, the
    // account of the selected row.
    EXPECT_EQ(opened, std::vector<BaseServer *>{work});
    EXPECT_FALSE(controller->isVisible());
}
