/*
 * Drives the small windows around the main window through the fixture's controllers and compares
 * what the user would see with what reaches the settings. A test usually shows the main window,
 * triggers an action or controller call, finds widgets by object name and then reads the matching
 * section of the settings. The tool bar tests rest on the difference between a trial choice,
 * visible at once, and a stored one. Other tests replace hooks of the core, the preview links and
 * the dialogs with counting lambdas, so they can tell which way a request took.
 */
#include "MainWindowFixture.h"

#include "Forms/QueryLog/TFormQueryLog.h"
#include "Forms/Sections.h"
#include "Forms/Toolbar/TFormToolbar.h"
#include "Forms/Toolbar/ToolbarWidgetView.h"
#include "Settings/SettingsCommon.h"
#include "Settings/SettingsDetail.h"
#include "Settings/SettingsMain.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QToolBar>
#include <QToolButton>

namespace {

// A second tool bar like the preview's: named buttons around a separator.
QToolBar *previewToolbar(QWidget *parent)
{
    auto *toolbar = new QToolBar(parent);
    for (const char *name : {"ToolButtonClose", "-", "ToolButtonHeader"}) {
        // The dash only marks the place of the separator. It has no button and no name, so it must
        // not show up as a row of the choice.
        if (QString::fromLatin1(name) == QLatin1String("-")) {
            toolbar->addSeparator();
            continue;
        }
        auto *button = new QToolButton(toolbar);
        button->setObjectName(QString::fromLatin1(name));
        // The first 10 characters, "ToolButton", are cut off, so "ToolButtonClose" becomes the
        // action text "Close...". The choice is expected to list it as "Close", without the dots.
        button->setDefaultAction(new QAction(QString::fromLatin1(name).mid(10) + QStringLiteral("..."), toolbar));
        toolbar->addWidget(button);
    }
    return toolbar;
}

// Gives null while the choice has no form. The list is looked up on each call, so a caller never
// holds on to a list of an earlier form.
QListWidget *checkList(ToolbarController &choice)
{
    return choice.getForm() ? choice.getForm()->findChild<QListWidget *>(QStringLiteral("CheckListBox")) : nullptr;
}

// Every button of the main tool bar is in sight without scrolling.
TEST_F(MainWindowFixture, ToolbarChoiceShowsEveryButton)
{
    showWindow();
    ToolbarController &choice = controller.getToolbarController();
    action("ActionConfigToolbar")->trigger();
    QListWidget *list = checkList(choice);
    ASSERT_NE(list, nullptr);
    // With only a few rows the scrolling checks below would pass for nearly any window height.
    ASSERT_GT(list->count(), 8);
    // The row positions are measured on the exposed window, once its list has a real size.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(choice.getForm()));
    // visualItemRect is relative to the viewport, so the bottom of the last row can be compared
    // with the viewport's height directly.
    const QRect last = list->visualItemRect(list->item(list->count() - 1));
    EXPECT_LE(last.bottom(), list->viewport()->height()) << list->count() << " rows";
    EXPECT_EQ(list->verticalScrollBar()->maximum(), 0);
}

// Opens the choice for a second tool bar while an unconfirmed change to the first is still on
// screen. The first must fall back to its stored state, and OK must then write only to the section
// that was passed along with the second.
TEST_F(MainWindowFixture, ToolbarChoiceForAnotherToolbarFirstPutsTheFirstBack)
{
    showWindow();
    QToolBar *mainBar = child<QToolBar>(controller.getMainForm(), "ToolBar");
    ToolbarWidgetView mainView(mainBar);
    ToolbarController &choice = controller.getToolbarController();
    action("ActionConfigToolbar")->trigger();
    // Unchecking a row hides its button at once, before OK, which makes this a trial that can be
    // undone.
    checkList(choice)->item(0)->setCheckState(Qt::Unchecked);
    EXPECT_FALSE(mainView.isButtonVisible(0));

    QWidget previewWindow;
    QToolBar *preview = previewToolbar(&previewWindow);
    // The choice is still open for the main tool bar here. Closing it first would leave out the
    // switch that this test is about.
    choice.show(&previewWindow, preview, Sections::detail());
    EXPECT_TRUE(mainView.isButtonVisible(0)) << "the main tool bar is back as stored";
    ASSERT_EQ(checkList(choice)->count(), 2) << "separators are not listed";
    EXPECT_EQ(checkList(choice)->item(0)->text(), QStringLiteral("Close"));
    // Rows count buttons only: the header button is third in the tool bar after the separator, but
    // has row 1.
    checkList(choice)->item(1)->setCheckState(Qt::Unchecked);
    choice.getForm()->findChild<QAction *>(QStringLiteral("ActionOk"))->trigger();
    // Hidden buttons are stored by object name, not by caption or position.
    EXPECT_EQ(Sections::detail()->getHiddenButtons(), QStringList{QStringLiteral("ToolButtonHeader")});
    EXPECT_TRUE(Sections::main()->getHiddenButtons().isEmpty());

    // Refused without a tool bar or settings.
    choice.show(&previewWindow, nullptr, Sections::detail());
    choice.show(&previewWindow, preview, nullptr);
    // OK had already closed the choice, so a visible form here could only come from one of the two
    // calls above.
    EXPECT_FALSE(choice.isVisible());
}

// Compares the two ways to leave without OK. Escape shows the button again, while closing the
// window leaves it hidden but unsaved until the main window itself is hidden.
TEST_F(MainWindowFixture, ToolbarChoiceEscapeCancelsAndTheCloseBoxKeepsTheChoice)
{
    showWindow();
    ToolbarWidgetView mainView(child<QToolBar>(controller.getMainForm(), "ToolBar"));
    ToolbarController &choice = controller.getToolbarController();
    action("ActionConfigToolbar")->trigger();
    // Key presses reach shortcuts only in the active window, so the test waits for activation
    // before it sends Escape.
    ASSERT_TRUE(QTest::qWaitForWindowActive(choice.getForm()));
    checkList(choice)->item(1)->setCheckState(Qt::Unchecked);
    QTest::keyClick(choice.getForm(), Qt::Key_Escape);
    EXPECT_FALSE(choice.isVisible());
    EXPECT_TRUE(mainView.isButtonVisible(1));

    action("ActionConfigToolbar")->trigger();
    checkList(choice)->item(1)->setCheckState(Qt::Unchecked);
    // The event goes straight to the form, as from the window's close box. sendEvent does not take
    // ownership, so it can live on the stack.
    QCloseEvent close;
    QApplication::sendEvent(choice.getForm(), &close);
    EXPECT_FALSE(choice.isVisible());
    EXPECT_FALSE(mainView.isButtonVisible(1)) << "neither applied nor reverted";
    EXPECT_TRUE(Sections::main()->getHiddenButtons().isEmpty());
    // The main window stores it when it is hidden.
    controller.hide();
    settle();
    // Row 1 of the main tool bar is the automatic query button, the one unchecked before the close
    // event.
    EXPECT_EQ(Sections::main()->getHiddenButtons(), QStringList{QStringLiteral("ToolButtonQueryAutomatic")});
}

// A single long line must wrap inside the memo, so that the end of an error text can be read
// without scrolling sideways.
TEST_F(MainWindowFixture, TheQueryLogShowsALongErrorLineWhole)
{
    Pop3Server *account = addAccount(QStringLiteral("tls"));
    const QString line = QStringLiteral("# error: certificate verify failed [SSL Certificate Verification Error: "
                                        "Failed (Code 20: unable to get local issuer certificate)] at the end");
    account->getQueryLog().add(line);
    account->setErrorState(1);
    showWindow();
    QueryLogWindowController &log = controller.getQueryLogController();
    log.showLog(controller.getForm(), account, nullptr);
    auto *form = qobject_cast<TFormQueryLog *>(log.getForm());
    ASSERT_NE(form, nullptr);
    settle();
    QPlainTextEdit *memo = form->getMemo();
    // Wrapping is a matter of display only: the text read back has no added line breaks.
    EXPECT_EQ(memo->toPlainText(), line);
    // Nothing of the line lies beyond the memo's right edge.
    EXPECT_EQ(memo->horizontalScrollBar()->maximum(), 0);
    // The whole entry is one text block, so more than one layout line in the first block means
    // that it was wrapped.
    EXPECT_GT(memo->document()->firstBlock().layout()->lineCount(), 1) << "the line does not wrap";
    log.hide();
}

// One log window serves all accounts. Clearing it affects the account shown last, and Escape
// leaves the error state alone.
TEST_F(MainWindowFixture, QueryLogFollowsTheLatestAccountAndLeavesOnEscape)
{
    Pop3Server *first = addAccount(QStringLiteral("first"));
    Pop3Server *second = addAccount(QStringLiteral("second"));
    first->getQueryLog().add(QStringLiteral("! first failed"));
    first->setErrorState(1);
    second->getQueryLog().add(QStringLiteral("! second failed"));
    second->setErrorState(1);
    showWindow();
    QueryLogWindowController &log = controller.getQueryLogController();
    log.showLog(controller.getForm(), first, nullptr);
    // The window is not hidden in between, so this call has to replace the first account's text
    // rather than add to it.
    log.showLog(controller.getForm(), second, nullptr);
    auto *form = qobject_cast<TFormQueryLog *>(log.getForm());
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->getMemo()->toPlainText(), QStringLiteral("! second failed"));
    EXPECT_FALSE(form->windowFlags().testFlag(Qt::WindowCloseButtonHint));
    EXPECT_FALSE(form->windowFlags().testFlag(Qt::WindowSystemMenuHint));

    form->findChild<QAction *>(QStringLiteral("ActionCopyClipboard"))->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("! second failed"));
    EXPECT_TRUE(log.isVisible());

    form->findChild<QPushButton *>(QStringLiteral("ButtonClear"))->click();
    // Clear resets the error state of the account on display only; the first account keeps its 1
    // for the Escape check below.
    EXPECT_EQ(second->getErrorState(), 0);
    EXPECT_EQ(first->getErrorState(), 1);
    settle();

    log.showLog(controller.getForm(), first, nullptr);
    log.getForm()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(log.getForm()));
    QTest::keyClick(log.getForm(), Qt::Key_Escape);
    EXPECT_FALSE(log.isVisible());
    EXPECT_EQ(first->getErrorState(), 1) << "Escape only closes";
}

} // namespace

namespace {

// Runs a double click through combinations of setting, running query and waiting mails, and counts
// which of three hooks is reached.
TEST_F(MainWindowFixture, DoubleClickFollowsTheSetting)
{
    Pop3Server *account = addAccount(QStringLiteral("home"));
    int queries = 0;
    int previews = 0;
    int programs = 0;
    bool mails = false;
    // The comparison adds 1 for the right account and 0 for another one, so a call with the wrong
    // server shows up as a missing count.
    core.on.query = [&](BaseServer *server) { queries += server == account; };
    previewLinks.on.showPreviewForServer = [&](BaseServer *server) { previews += server == account; };
    core.on.startMailProgram = [&](BaseServer *server, bool interactive) {
        programs += server == account && interactive;
        return true;
    };
    // The lambda refers to the local variable, so each case changes the answer just by assigning
    // to it.
    core.on.hasMails = [&] { return mails; };
    showWindow();
    EXPECT_SOON_EQ(list()->itemCount(), 1, 5000);

    struct Case
    {
        // As the cases show, 1 queries the account, 2 opens the preview, 3 starts the mail program
        // and 0 does nothing.
        int setting;
        bool busy;
        bool mails;
        int queries, previews, programs;
    };
    // A running query blocks setting 1 but not setting 3, and setting 2 needs mails. For example
    // {2, false, true, 0, 1, 0} expects exactly one preview, while the same setting without mails
    // expects nothing.
    const Case cases[] = {
        {1, false, false, 1, 0, 0}, {1, true, false, 0, 0, 0}, {2, false, false, 0, 0, 0},
        {2, false, true, 0, 1, 0},  {3, true, false, 0, 0, 1}, {0, false, true, 0, 0, 0},
    };
    for (const Case &c : cases) {
        // The counters start again for each case, so the expected numbers are per double click and
        // not running totals.
        queries = previews = programs = 0;
        Sections::common()->setDoubleClick(c.setting);
        account->setQueryRunning(c.busy);
        mails = c.mails;
        select(0);
        controller.listDoubleClick();
        EXPECT_EQ(queries, c.queries) << c.setting;
        EXPECT_EQ(previews, c.previews) << c.setting;
        EXPECT_EQ(programs, c.programs) << c.setting;
        controller.updateActions();
        // The preview action depends on waiting mails alone: it is also enabled in the last case,
        // where the double click does nothing.
        EXPECT_EQ(action("ActionShowVorschau")->isEnabled(), c.mails);
    }
    // This restores the conditions of the first case, which gave one query. The empty selection is
    // then the only thing that can hold the query back.
    account->setQueryRunning(false);
    list()->selectionModel()->clearSelection();
    queries = 0;
    Sections::common()->setDoubleClick(1);
    controller.listDoubleClick();
    EXPECT_EQ(queries, 0) << "no account, nothing";
}

// An account with its own program leads to that account's page. One without, or no account at all,
// leads to the common settings page, and the answer No leads to neither.
TEST_F(MainWindowFixture, MissingMailProgramOpensTheRightConfiguration)
{
    Pop3Server *own = addAccount(QStringLiteral("own program"));
    own->setProgramName(QStringLiteral("/usr/bin/mailer"));
    Pop3Server *plain = addAccount(QStringLiteral("common program"));
    BaseServer *edited = nullptr;
    int settingsPages = 0;
    dialogs.on.editServerEMailProgramPage = [&](BaseServer *server) { edited = server; };
    dialogs.on.showEMailProgramPage = [&] { ++settingsPages; };
    {
        // The block ends this presenter's life after one question, before the one that answers Yes
        // is created.
        ScriptedPresenter no([](TFormMessageDialog &dialog) { pressButton(dialog, QStringLiteral("&No")); });
        controller.askOpenMailProgramConfiguration(own);
    }
    EXPECT_EQ(edited, nullptr);
    EXPECT_EQ(settingsPages, 0);
    ScriptedPresenter yes([](TFormMessageDialog &dialog) { pressButton(dialog, QStringLiteral("&Yes")); });
    controller.askOpenMailProgramConfiguration(own);
    EXPECT_EQ(edited, own);
    controller.askOpenMailProgramConfiguration(plain);
    controller.askOpenMailProgramConfiguration(nullptr);
    // One call came from the account without a program and one from the null account; the account
    // with its own program added none.
    EXPECT_EQ(settingsPages, 2);
}

} // namespace

namespace {

// Changes the layout, hides the window and shows it again. The form and its widgets are fetched
// anew afterwards, so no pointer from before the hide is used.
TEST_F(MainWindowFixture, ANewFormKeepsColumnsLogoAndToolbarPlacement)
{
    showWindow();
    list()->setColumnWidth(1, 222);
    list()->moveColumn(2, 0);
    action("ActionToggleLogo")->trigger();
    action("ActionToggleToolbarPosition")->trigger();
    // Both toggles are in the settings at once, before the window is hidden.
    EXPECT_FALSE(Sections::main()->getLogo());
    EXPECT_FALSE(Sections::main()->getToolbarAbove());
    controller.hide();
    settle();
    showWindow();
    EXPECT_EQ(list()->columnWidth(1), 222);
    // Position 0 now holds column 2, as moved above.
    EXPECT_EQ(list()->columnAt(0), 2);
    EXPECT_EQ(list()->columnCaption(0), QStringLiteral("Label"));
    EXPECT_FALSE(child<QWidget>(controller.getMainForm(), "PanelLogo")->isVisible());
    EXPECT_FALSE(action("ActionToggleLogo")->isChecked());
    EXPECT_FALSE(controller.getMainForm()->isToolbarAbove());
    // A tool bar that is not above the list stands upright, so the orientation has to come back
    // together with the setting.
    EXPECT_EQ(child<QToolBar>(controller.getMainForm(), "ToolBar")->orientation(), Qt::Vertical);
    EXPECT_FALSE(action("ActionToggleToolbarPosition")->isChecked());
}

} // namespace
