/*
 * Exercises the main window as a user would, through its list, commands and tool bar, and checks
 * the result in accounts, settings and the calls the fakes recorded. A test usually prepares
 * accounts and callbacks, shows the window, acts, and then waits with EXPECT_SOON for effects that
 * arrive through the event loop. Hiding drops the list and its window, so widget pointers are
 * fetched again after the next showWindow(). Some tests change state of the whole process, such as
 * the theme, the language or the file chooser's presenter, and put it back before they end.
 */
#include "MainWindowFixture.h"
#include "../ToolbarButtons.h"

#include "Accounts/GarbageCollector.h"
#include "Forms/Toolbar/ToolbarCommands.h"
#include "Forms/FileChooser.h"
#include "Forms/FormHooks.h"
#include "Forms/ListView/OwnerDataListView.h"
#include "Forms/MainWindow/Listviewitems.h"
#include "Forms/Pictures/Pictures.h"
#include "Forms/QueryLog/TFormQueryLog.h"
#include "Forms/Toolbar/TFormToolbar.h"
#include "Forms/Sections.h"
#include "Forms/Theme/DarkTheme.h"
#include "Platform/DateTime.h"
#include "Platform/Texts/ProgramDates.h"
#include "Platform/Texts/Gettext.h"
#include "Settings/LanguageSelection.h"
#include "Settings/SettingsMain.h"
#include "support/WaitFor.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHeaderView>
#include <QStyle>
#include <QListWidget>
#include <QMap>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <thread>

namespace {

// Follows one list through a series of changes, so each step starts from the order the step before
// left behind. The collection is the source and the rows only follow it, which is why row counts
// and labels are awaited rather than read at once.
TEST_F(MainWindowFixture, ListMirrorsTheCollectionThroughAddsRemovalsMovesAndWorkerThreads)
{
    addAccount(QStringLiteral("one"));
    addAccount(QStringLiteral("two"));
    showWindow();
    EXPECT_SOON_EQ(labels(), (QStringList{QStringLiteral("one"), QStringLiteral("two")}), 5000);

    // Appended on a worker thread: the row arrives through the main thread.
    std::thread worker([this] {
        auto *account = new Pop3Server(-1, {}, {});
        account->setDescription(QStringLiteral("three"));
        global->getServers()->append(account);
    });
    // Joining proves only that append() has returned on the worker. The row still depends on the
    // main thread handling its events, hence the waiting check below.
    worker.join();
    EXPECT_SOON_EQ(list()->itemCount(), 3, 5000);
    EXPECT_EQ(cell(2, 0), QStringLiteral("three"));

    // Takes the account at index 2 and puts it at index 0, so one, two, three becomes three, one,
    // two.
    ASSERT_TRUE(global->getServers()->move(2, 0));
    EXPECT_SOON_EQ(labels(), (QStringList{QStringLiteral("three"), QStringLiteral("one"), QStringLiteral("two")}),
                   5000);

    // Fetched before the removal, because afterwards index 1 belongs to "two". remove() hands the
    // account back undeleted, so the test deletes it itself.
    BasePropertyServer *removed = global->getServers()->get(1);
    ASSERT_TRUE(global->getServers()->remove(1));
    delete removed;
    EXPECT_SOON_EQ(labels(), (QStringList{QStringLiteral("three"), QStringLiteral("two")}), 5000);

    // Status changes on a worker thread show at the next paint, read afresh.
    BasePropertyServer *two = global->getServers()->get(1);
    std::thread status([two] { two->setStatusText(QStringLiteral("5 mails")); });
    // The join orders the worker's write before the read below. No wait is needed, since cell()
    // asks the model directly and not the painted list.
    status.join();
    EXPECT_EQ(cell(1, 1), QStringLiteral("5 mails"));

    // Hidden, the list is detached; shown again, it mirrors the current collection.
    controller.hide();
    settle();
    EXPECT_EQ(controller.getListView(), nullptr);
    // Added while no list exists to be told about it. The collection is now three, two, four, so
    // the rebuilt list must show "four" in row 2.
    addAccount(QStringLiteral("four"));
    settle();
    showWindow();
    EXPECT_SOON_EQ(list()->itemCount(), 3, 5000);
    EXPECT_EQ(cell(2, 0), QStringLiteral("four"));
}

// Text from a server can contain markup, and Qt's tool tips turn rich by themselves when a text
// looks like HTML. The cell and getInfoTip() therefore return the raw text, while the tool tip
// role returns an escaped form. The account's own label is treated as plain text in its cell as
// well.
TEST_F(MainWindowFixture, ServerErrorTextShowsLiterallyInTheStatusCellAndToolTip)
{
    const QString hostile = QStringLiteral("-ERR <img src=\"http://x/\"> <b>gone</b> &amp;");
    Pop3Server *account = addAccount(QStringLiteral("<i>label</i>"));
    account->setStatusText(hostile);
    // With an error state set, getInfoTip() answers with the status text and not with the summary
    // of mails.
    account->setErrorState(1);
    showWindow();
    EXPECT_SOON_EQ(list()->itemCount(), 1, 5000);
    EXPECT_EQ(cell(0, 1), hostile);
    EXPECT_EQ(cell(0, 0), QStringLiteral("<i>label</i>"));
    EXPECT_EQ(controller.getListController().getInfoTip(0), hostile);
    const QString tip = cell(0, 0, Qt::ToolTipRole);
    EXPECT_FALSE(tip.contains(QStringLiteral("<img"))) << tip.toStdString();
    EXPECT_TRUE(tip.contains(QStringLiteral("&lt;img src=")));
    // The message already contains "&amp;", and escaping its ampersand gives "&amp;amp;". Without
    // that second step the tip would show a bare "&" and so differ from what the server sent.
    EXPECT_TRUE(tip.contains(QStringLiteral("&amp;amp;")));

    // The status bar shows plain text too.
    controller.setStatusText(hostile);
    EXPECT_EQ(child<QStatusBar>(controller.getMainForm(), "StatusBar1")->currentMessage(), hostile);
}

// Calls the drag functions directly with viewport coordinates instead of simulating a mouse drag.
// beginDrag() notes the selected row and returns it, canDropAt() judges a target, and
// moveDraggedServer() performs the move, so they are called in that order.
TEST_F(MainWindowFixture, DragFunctionsReorderTheAccountsAndKeepTheSelection)
{
    for (const char *name : {"a", "b", "c", "d"})
        addAccount(QString::fromLatin1(name));
    int refreshed = 0;
    previewLinks.on.refreshPreviewServerList = [&] { ++refreshed; };
    showWindow();
    EXPECT_SOON_EQ(list()->itemCount(), 4, 5000);
    ListViewController &rows = controller.getListController();

    // Nothing selected: the drop does nothing.
    EXPECT_EQ(rows.beginDrag(), -1);
    rows.moveDraggedServer(rowPoint(2).x(), rowPoint(2).y());
    EXPECT_EQ(labels(), (QStringList{"a", "b", "c", "d"}));

    // Cleared after the accounts were added, so that the flag checked at the end can only come
    // from the move.
    global->getSection(Settings::ServerSection)->setModified(false);
    select(0);
    EXPECT_EQ(rows.beginDrag(), 0);
    // Dropping a row on itself is refused, and so is a point just above the viewport's lower edge;
    // the centre of another row is accepted.
    EXPECT_FALSE(rows.canDropAt(rowPoint(0).x(), rowPoint(0).y()));
    EXPECT_FALSE(rows.canDropAt(rowPoint(0).x(), list()->viewport()->height() - 2));
    EXPECT_TRUE(rows.canDropAt(rowPoint(2).x(), rowPoint(2).y()));
    // Dragging row 0 to row 2 gives "a" the index 2 and moves "b" and "c" up by one: a, b, c, d
    // becomes b, c, a, d. The selection must follow the account, not the row number, so the
    // current row changes from 0 to 2.
    rows.moveDraggedServer(rowPoint(2).x(), rowPoint(2).y());
    EXPECT_SOON_EQ(labels(), (QStringList{"b", "c", "a", "d"}), 5000);
    EXPECT_EQ(rows.getSelectedServer()->getDescription(), QStringLiteral("a"));
    EXPECT_EQ(list()->currentIndex().row(), 2);
    EXPECT_TRUE(global->getSection(Settings::ServerSection)->isModified());
    // One move refreshes the preview's account list once; the earlier drop without a selection
    // must not have counted.
    EXPECT_EQ(refreshed, 1);
}

// An account can be referred to from several places at once: its row, the open query log, the
// preview and the notifications. Deleting it has to release every one of these checked here, or a
// window would go on using a pointer to an account that is gone.
TEST_F(MainWindowFixture, DeletingAnAccountClosesItsQueryLogAndLeavesNoWindowHoldingIt)
{
    Pop3Server *keep = addAccount(QStringLiteral("keep"));
    Pop3Server *doomed = addAccount(QStringLiteral("doomed"));
    doomed->getQueryLog().add(QStringLiteral("! <b>login failed</b>"));
    doomed->setErrorState(1);
    BaseServer *forgotten = nullptr;
    BaseServer *forgottenByNotify = nullptr;
    previewLinks.on.forgetServerInPreview = [&](BaseServer *server) { forgotten = server; };
    notify.on.forgetServerInNotify = [&](BaseServer *server) { forgottenByNotify = server; };
    showWindow();
    EXPECT_SOON_EQ(list()->itemCount(), 2, 5000);
    select(1);
    EXPECT_TRUE(action("ActionShowError")->isEnabled());
    action("ActionShowError")->trigger();
    QueryLogWindowController &log = controller.getQueryLogController();
    ASSERT_TRUE(log.isVisible());
    auto *form = qobject_cast<TFormQueryLog *>(log.getForm());
    EXPECT_EQ(form->getMemo()->toPlainText(), QStringLiteral("! <b>login failed</b>"));

    // "No" changes nothing.
    {
        // The presenter answers message boxes while it exists. The block ends its life before the
        // one that presses "Yes" is created, and its counter proves that the question was really
        // asked.
        ScriptedPresenter no([](TFormMessageDialog &dialog) { pressButton(dialog, QStringLiteral("&No")); });
        controller.deleteServer(doomed);
        EXPECT_EQ(no.calls, 1);
    }
    EXPECT_EQ(global->getServers()->count(), 2);
    EXPECT_TRUE(log.isVisible());

    ScriptedPresenter yes([](TFormMessageDialog &dialog) { pressButton(dialog, QStringLiteral("&Yes")); });
    global->getGarbageCollector()->lock(7); // keeps the account alive for the checks below
    controller.deleteServer(doomed);
    EXPECT_EQ(global->getServers()->count(), 1);
    EXPECT_FALSE(log.isVisible());
    // A hidden log window is not enough: the controller must also have let go of the account's
    // pointer.
    EXPECT_EQ(log.getServer(), nullptr);
    EXPECT_EQ(forgotten, doomed);
    EXPECT_EQ(forgottenByNotify, doomed);
    EXPECT_SOON_EQ(labels(), QStringList{QStringLiteral("keep")}, 5000);
    EXPECT_TRUE(global->getSection(Settings::ServerSection)->isModified());

    // The wizard's lines open without an account and without the clear command.
    const QStringList testLines{QStringLiteral("$ connecting"), QStringLiteral("< +OK")};
    // Given lines replace the account's own log as the text to show. The form is looked up again
    // below because the earlier one was closed.
    log.showLog(controller.getForm(), keep, &testLines);
    form = qobject_cast<TFormQueryLog *>(log.getForm());
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->getMemo()->toPlainText(), QStringLiteral("$ connecting\n< +OK"));
    // isVisibleTo() asks whether the button would show if the form did, so the answer does not
    // depend on the form already being on screen.
    EXPECT_FALSE(form->findChild<QPushButton *>(QStringLiteral("ButtonClear"))->isVisibleTo(form));
    // Ends the protection that kept the removed account alive, so "doomed" must not be used after
    // this line.
    global->getGarbageCollector()->unlock(7);
}

// Clearing is done from within the log window but reaches further: the window closes, the log is
// emptied, the error state returns to 0, the status text is rewritten, and the row's icon and the
// window's commands follow.
TEST_F(MainWindowFixture, ClearingTheLogResetsTheErrorAndTheCommands)
{
    Pop3Server *account = addAccount(QStringLiteral("broken"));
    account->getQueryLog().add(QStringLiteral("! refused"));
    account->setErrorState(1);
    account->setStatusText(QStringLiteral("refused"));
    showWindow();
    EXPECT_SOON_EQ(list()->itemCount(), 1, 5000);
    select(0);
    // Checked before the clearing too, so the change to the automatic icon further down is known
    // to come from it.
    EXPECT_EQ(controller.getListController().getImageIndex(0, 0), Listviewitems::IconError);
    action("ActionShowError")->trigger();
    TBaseForm *form = controller.getQueryLogController().getForm();
    ASSERT_NE(form, nullptr);
    form->findChild<QAction *>(QStringLiteral("ActionClear"))->trigger();
    EXPECT_FALSE(controller.getQueryLogController().isVisible());
    EXPECT_EQ(account->getErrorState(), 0);
    QStringList lines;
    account->getQueryLog().copyTo(lines);
    EXPECT_TRUE(lines.isEmpty());
    // The text "refused" described the error and is replaced by the mail count, which is 0 because
    // this account's mail list was never filled.
    EXPECT_EQ(account->getStatusText(), QStringLiteral("0 mails"));
    EXPECT_EQ(controller.getListController().getImageIndex(0, 0), Listviewitems::IconAutomatic);
    EXPECT_FALSE(action("ActionShowError")->isEnabled());
}

namespace {

// Whether the tool bar offers the button: in the bar or, when it does not fit
// the window, in the bar's extension menu.
bool offers(QToolBar *toolbar, const char *name)
{
    // May be null when no button has that name. The loop tests for this, since a null button would
    // otherwise equal a null result of widgetForAction(). The answer is the visibility of the
    // action and not of the button: a button pushed into the extension menu is hidden while its
    // action still counts as visible.
    auto *button = toolbar->findChild<QToolButton *>(QString::fromLatin1(name));
    for (QAction *entry : toolbar->actions()) {
        if (button && toolbar->widgetForAction(entry) == button)
            return entry->isVisible();
    }
    return false;
}

} // namespace

// At the window's first size the buttons that do not fit are behind the bar's
// "»" button: pressing it offers each of them, and its entries run their commands.
TEST_F(MainWindowFixture, ButtonsThatDoNotFitAreOfferedByTheToolbarsExtensionButton)
{
    int manualQueries = 0;
    core.on.queryManual = [&] { return ++manualQueries; };
    showWindow();
    QToolBar *toolbar = child<QToolBar>(controller.getMainForm(), "ToolBar");
    // The captions are what makes the bar too wide, so with icons alone the rest of this test
    // would have nothing to look at.
    ASSERT_EQ(toolbar->toolButtonStyle(), Qt::ToolButtonTextBesideIcon);
    auto *extension = toolbar->findChild<QToolButton *>(QStringLiteral("qt_toolbar_ext_button"));
    ASSERT_NE(extension, nullptr);
    // Eleven buttons with captions do not fit the window's usual width.
    EXPECT_SOON(extension->isVisible(), 5000);
    // Taken before the menu is opened and used as the expected content. An empty list would let
    // the comparison below succeed without proving anything, so the test stops in that case.
    const QStringList leftOut = buttonsLeftOut(toolbar);
    ASSERT_FALSE(leftOut.isEmpty());
    EXPECT_TRUE(extension->isEnabled());
    const QStringList offered = pressExtensionButton(toolbar);
    EXPECT_EQ(offered, leftOut) << "every button out of sight is in the menu, once";

    // A disabled menu entry would not run its command, so the command is enabled first, whatever
    // state the window gave it.
    action("ActionQueryManual")->setEnabled(true);
    const QString manual = action("ActionQueryManual")->text();
    ASSERT_TRUE(leftOut.contains(manual));
    // Passing a caption makes the helper choose that entry; the earlier call without one only
    // collected the captions.
    pressExtensionButton(toolbar, manual);
    EXPECT_EQ(manualQueries, 1) << "the menu's entry runs the command";
}

// Goes through the tool bar's settings window three times: cancelled, confirmed without a net
// change, and confirmed with one button hidden. The bar follows each tick at once, while the
// settings change only on confirmation and only if the result differs from what is stored.
TEST_F(MainWindowFixture, HiddenToolButtonsArePersistedByNameAndRestored)
{
    showWindow();
    QToolBar *toolbar = child<QToolBar>(controller.getMainForm(), "ToolBar");
    auto *newButton = toolbar->findChild<QToolButton *>(QStringLiteral("ToolButtonNew"));
    ASSERT_NE(newButton, nullptr);
    action("ActionConfigToolbar")->trigger();
    ToolbarController &choice = controller.getToolbarController();
    ASSERT_TRUE(choice.isVisible());
    auto *listBox = choice.getForm()->findChild<QListWidget *>(QStringLiteral("CheckListBox"));
    // The rows are addressed by number below, so count and order matter. Row 6 stands for
    // ToolButtonNew, as the checks after unticking it show.
    ASSERT_EQ(listBox->count(), 11);
    EXPECT_EQ(listBox->item(0)->text(), QStringLiteral("Start/stop query"));
    EXPECT_EQ(listBox->item(4)->text(), QStringLiteral("Show mails"));

    // Cancel puts the button back.
    listBox->item(6)->setCheckState(Qt::Unchecked);
    // The button goes before anything is confirmed, so cancelling has to undo a change that is
    // already visible.
    EXPECT_SOON(!offers(toolbar, "ToolButtonNew"), 5000);
    choice.getForm()->findChild<QAction *>(QStringLiteral("ActionCancel"))->trigger();
    EXPECT_SOON(offers(toolbar, "ToolButtonNew"), 5000);
    EXPECT_TRUE(Sections::main()->getHiddenButtons().isEmpty());

    // Ticking off and on again stores nothing.
    Sections::main()->setModified(false);
    action("ActionConfigToolbar")->trigger();
    // Looked up again after each opening, because the form and its list box need not be the ones
    // of the previous opening.
    listBox = choice.getForm()->findChild<QListWidget *>(QStringLiteral("CheckListBox"));
    listBox->item(6)->setCheckState(Qt::Unchecked);
    listBox->item(6)->setCheckState(Qt::Checked);
    choice.getForm()->findChild<QAction *>(QStringLiteral("ActionOk"))->trigger();
    EXPECT_FALSE(Sections::main()->isModified());

    action("ActionConfigToolbar")->trigger();
    listBox = choice.getForm()->findChild<QListWidget *>(QStringLiteral("CheckListBox"));
    listBox->item(6)->setCheckState(Qt::Unchecked);
    choice.getForm()->findChild<QAction *>(QStringLiteral("ActionOk"))->trigger();
    // What is stored is the names of the hidden buttons, so an empty list means that none is
    // hidden. A name, unlike a row number, stays valid when the order of the buttons changes.
    EXPECT_EQ(Sections::main()->getHiddenButtons(), QStringList{QStringLiteral("ToolButtonNew")});
    EXPECT_TRUE(Sections::main()->isModified());

    controller.hide();
    settle();
    showWindow();
    // The old tool bar went with the hidden window. The new one has to take the hidden button from
    // the settings, and the neighbouring edit button shows that the others stay.
    toolbar = child<QToolBar>(controller.getMainForm(), "ToolBar");
    EXPECT_SOON(!offers(toolbar, "ToolButtonNew"), 5000);
    EXPECT_TRUE(offers(toolbar, "ToolButtonEdit"));
}

// Replaces the file dialogs, message boxes and program start by recorders, then runs export,
// import and finally both with a cancelled dialog. The file is really written to the temporary
// directory and read back.
TEST_F(MainWindowFixture, ExportThenImportThroughTheDialogs)
{
    QList<FileChooser::Request> requests;
    QString answer = xdg.path(QStringLiteral("settings.reg"));
    // The presenter captures "answer" by reference and reads it at each call. Clearing the string
    // later therefore turns the same presenter into a cancelled dialog.
    FileChooser::setPresenter([&](QWidget *, const FileChooser::Request &request) {
        requests << request;
        return answer;
    });
    QStringList messages;
    ui.onMessage = [&](const QString &text, unsigned, int) {
        messages << text;
        return MessageCodes::ResultOk;
    };
    QString program;
    QStringList arguments;
    ui.onStart = [&](const QString &started, const QStringList &given, const QString &) {
        program = started;
        arguments = given;
    };
    showWindow();
    // Sets a known value for the export to contain: false must appear in the file as "0".
    Sections::main()->setLogo(false);

    action("ActionEinstellungenExport")->trigger();
    ASSERT_EQ(requests.size(), 1);
    EXPECT_TRUE(requests[0].save);
    EXPECT_TRUE(requests[0].confirmOverwrite);
    EXPECT_EQ(requests[0].defaultSuffix, QStringLiteral("reg"));
    ASSERT_TRUE(QFileInfo::exists(answer));
    QFile exported(answer);
    ASSERT_TRUE(exported.open(QIODevice::ReadOnly));
    const QByteArray content = exported.readAll();
    EXPECT_TRUE(content.contains("\"Logo\"=\"0\"")) << content.toStdString();

    action("ActionEinstellungenImport")->trigger();
    ASSERT_EQ(requests.size(), 2);
    EXPECT_FALSE(requests[1].save);
    EXPECT_TRUE(requests[1].mustExist);
    // Import does not read the file in this process. It starts the program again with "/r" and the
    // chosen path, so the test checks the start request instead of any setting.
    EXPECT_EQ(program, QCoreApplication::applicationFilePath());
    EXPECT_EQ(arguments, (QStringList{QStringLiteral("/r"), answer}));

    // A cancelled dialog does nothing.
    answer.clear();
    program.clear();
    // Earlier steps may have shown messages, so the cancelled dialogs are checked against this
    // count and not against zero.
    const qsizetype shown = messages.size();
    action("ActionEinstellungenImport")->trigger();
    action("ActionEinstellungenExport")->trigger();
    EXPECT_TRUE(program.isEmpty());
    EXPECT_EQ(messages.size(), shown);
    // The presenter is shared by the whole process and refers to local variables of this test, so
    // it must be removed before they go out of scope.
    FileChooser::setPresenter({});
}

// The enabled and checked states depend on three things: whether a row is selected, whether its
// account is being checked, and whether the tool bar is shown. The test changes them in turn and
// reads the commands after each change.
TEST_F(MainWindowFixture, CommandStatesFollowTheSelectionTheCheckAndTheToolbar)
{
    Pop3Server *busy = addAccount(QStringLiteral("busy"));
    addAccount(QStringLiteral("idle"), QueryMode::Manual);
    busy->setQueryRunning(true);
    showWindow();
    EXPECT_SOON_EQ(list()->itemCount(), 2, 5000);
    for (const char *name : {"ActionAbfragen", "ActionBearbeiten", "ActionLoeschen", "ActionSetManual"})
        EXPECT_FALSE(action(name)->isEnabled()) << name;

    select(0);
    // A running check leaves the query command enabled but blocks editing and deleting, which
    // would change the account while the check uses it.
    EXPECT_TRUE(action("ActionAbfragen")->isEnabled());
    EXPECT_FALSE(action("ActionBearbeiten")->isEnabled());
    EXPECT_FALSE(action("ActionLoeschen")->isEnabled());
    EXPECT_TRUE(action("ActionSetAutomatic")->isChecked());
    EXPECT_EQ(controller.getListController().getImageIndex(0, 0), Listviewitems::IconBusy);
    // Removing a busy account is refused without a question.
    ScriptedPresenter never([](TFormMessageDialog &dialog) { pressButton(dialog, QStringLiteral("&Yes")); });
    controller.deleteServer(busy);
    EXPECT_EQ(never.calls, 0);
    // Ended before the second half, where the idle account is selected and its commands must be
    // free again.
    busy->setQueryRunning(false);

    select(1);
    EXPECT_TRUE(action("ActionBearbeiten")->isEnabled());
    EXPECT_TRUE(action("ActionSetManual")->isChecked());
    // Clears the flag so that its return below is due to the mode command alone.
    global->getSection(Settings::ServerSection)->setModified(false);
    action("ActionSetDeactivated")->trigger();
    EXPECT_EQ(global->getServers()->get(1)->getMode(), QueryMode::Deactivated);
    EXPECT_TRUE(action("ActionSetDeactivated")->isChecked());
    EXPECT_TRUE(global->getSection(Settings::ServerSection)->isModified());
    // Italics mark a deactivated account, and the row has to take them from the new mode at once.
    EXPECT_EQ(controller.getListController().getFontStyle(1), FontStyles(FontStyle::Italic));

    EXPECT_TRUE(action("ActionConfigToolbar")->isEnabled());
    // Hiding the tool bar disables the commands that only shape it, while the toggle itself stays
    // usable to bring it back.
    action("ActionToggleToolbar")->trigger();
    EXPECT_FALSE(Sections::main()->getShowToolbar());
    for (const char *name : {"ActionToggleToolbarCaption", "ActionToggleToolbarPosition",
                             "ActionToggleToolbarLargeIcons", "ActionConfigToolbar"})
        EXPECT_FALSE(action(name)->isEnabled()) << name;
    action("ActionToggleToolbar")->trigger();
    EXPECT_TRUE(action("ActionConfigToolbar")->isEnabled());
}

// The caption's addition belongs to the controller and not to the window, so it can be set before
// a window exists and outlives its hiding. Without an addition the title is the program's name
// alone.
TEST_F(MainWindowFixture, CaptionSurvivesHidingAndFollowsTheUpdateCheck)
{
    const QString title = QApplication::applicationDisplayName();
    updateCheck.on.runUpdateCheck = [](bool manual, std::function<void(const QString &, int)> finished) {
        EXPECT_TRUE(manual);
        // The fake reports back at once, inside the command's own call. A text with code 0 means
        // that the check goes on: the text joins the title and the command stays disabled. The
        // later report with an empty text and code 1 ends it and frees the command.
        finished(QStringLiteral("Checking for new version"), 0);
    };
    FormHooks(&controller).setMainWindowCaption(QStringLiteral("Creating portable version"));
    showWindow();
    EXPECT_EQ(controller.getForm()->windowTitle(), title + QStringLiteral(" - Creating portable version"));
    controller.hide();
    settle();
    showWindow();
    EXPECT_EQ(controller.getForm()->windowTitle(), title + QStringLiteral(" - Creating portable version"));

    action("ActionNeueVersion")->trigger();
    EXPECT_EQ(controller.getForm()->windowTitle(), title + QStringLiteral(" - Checking for new version"));
    EXPECT_FALSE(action("ActionNeueVersion")->isEnabled());
    controller.onUpdateCheckFinished(QString(), 1);
    EXPECT_EQ(controller.getForm()->windowTitle(), title);
    EXPECT_TRUE(action("ActionNeueVersion")->isEnabled());
}

// With no accounts, a timer of the window opens the new-account wizard. The second half hides and
// shows the window again, which creates a new timer, yet the count must stay at one for the life
// of the controller.
TEST_F(MainWindowFixture, TheCloseBoxHidesTheWindowAndTheWizardComesOncePerRun)
{
    int wizards = 0;
    dialogs.on.showAddNewServer = [&](QWidget *) { ++wizards; };
    showWindow();
    EXPECT_SOON_EQ(wizards, 1, 10000);
    EXPECT_FALSE(child<QTimer>(controller.getMainForm(), "TimerNewServerWizard")->isActive());

    QCloseEvent close;
    QApplication::sendEvent(controller.getMainForm(), &close);
    // The event is ignored instead of accepted: the close box hides the window through the
    // controller and does not let Qt close it.
    EXPECT_FALSE(close.isAccepted());
    EXPECT_FALSE(controller.isVisible());
    settle();
    showWindow();
    // Waits until the new window's timer is no longer active, so that a second wizard has had its
    // chance before the count is read.
    EXPECT_SOON(!child<QTimer>(controller.getMainForm(), "TimerNewServerWizard")->isActive(), 10000);
    EXPECT_EQ(wizards, 1);
}

// One row of the table below: the account's state up to "mails", then the texts and icon expected
// for it. newCount feeds the "(1 new)" in the status, while mails is the number of mails really
// put into the list, which decides about the animation.
struct RowCase
{
    const char *name;
    QueryMode mode;
    qint32 errorState;
    bool busy;
    // In seconds. For an automatic account, -1 shows "active" in place of a number.
    qint32 countdown;
    qint32 newCount;
    int mails;
    QString status;
    QString pause;
    int icon;
};

// First checks texts and icons without a window, as the controller reads them straight from the
// accounts, then shows the window and checks the animation.
TEST_F(MainWindowFixture, RowTextsAndIcons)
{
    // The cases fix which state wins. An error beats deactivation and waiting mail, and
    // deactivation beats waiting mail. A running check shows its own icon and drops the new count,
    // so 2 new mails leave the status at "2 mails". Countdowns up to 60 stay plain seconds, while
    // 61 becomes 1 minute and 1 second, "1:01".
    const RowCase cases[] = {
        {"idle automatic", QueryMode::Automatic, 0, false, 60, 0, 0, QStringLiteral("2 mails"), QStringLiteral("60"),
         Listviewitems::IconAutomatic},
        {"countdown above a minute", QueryMode::Automatic, 0, false, 61, 0, 0, QStringLiteral("2 mails"),
         QStringLiteral("1:01"), Listviewitems::IconAutomatic},
        {"no countdown", QueryMode::Automatic, 0, false, -1, 0, 0, QStringLiteral("2 mails"), QStringLiteral("active"),
         Listviewitems::IconAutomatic},
        {"new mails", QueryMode::Manual, 0, false, 0, 1, 3, QStringLiteral("2 mails (1 new)"), QStringLiteral("manual"),
         Listviewitems::IconAnimation},
        {"checking hides the count", QueryMode::Automatic, 0, true, 5, 2, 0, QStringLiteral("2 mails"),
         QStringLiteral("5"), Listviewitems::IconBusy},
        {"error wins", QueryMode::Deactivated, 1, false, 0, 0, 3, QStringLiteral("2 mails"),
         QStringLiteral("deactivated"), Listviewitems::IconError},
        {"deactivated never animates", QueryMode::Deactivated, 0, false, 0, 0, 3, QStringLiteral("2 mails"),
         QStringLiteral("deactivated"), Listviewitems::IconDeactivated},
    };
    for (const RowCase &c : cases) {
        // The accounts are added in table order, so the index of a case is also its row number
        // below.
        Pop3Server *account = addAccount(QString::fromLatin1(c.name), c.mode);
        account->setStatusText(QStringLiteral("2 mails"));
        account->setErrorState(c.errorState);
        account->setQueryRunning(c.busy);
        account->setCountdown(c.countdown);
        account->setNewCount(c.newCount);
        for (int i = 0; i < c.mails; ++i)
            account->getMailList().append(new Mail(account));
    }
    ListViewController &rows = controller.getListController();
    for (int i = 0; i < 2; ++i)
        rows.animate(); // no window: nothing moves
    EXPECT_EQ(rows.getAnimationPhase(), 0);
    for (int row = 0; row < int(std::size(cases)); ++row) {
        const RowCase &c = cases[row];
        EXPECT_EQ(rows.getText(row, 1), c.status) << c.name;
        EXPECT_EQ(rows.getText(row, 2), c.pause) << c.name;
        EXPECT_EQ(rows.getImageIndex(row, 0), c.icon) << c.name;
        // Only the first column carries an icon; -1 means none.
        EXPECT_EQ(rows.getImageIndex(row, 1), -1);
    }
    // Each step moves the animation one frame on, swinging through twelve. The
    // window's own animation timer may have stepped while the window came up.
    core.on.hasMails = [] { return true; };
    showWindow();
    auto *animation = controller.getMainForm()->findChild<QTimer *>(QStringLiteral("TimerAnimation"));
    ASSERT_NE(animation, nullptr);
    // From here on only the calls below move the animation, which makes the phase predictable.
    animation->stop();
    const int shown = rows.getAnimationPhase();
    rows.animate();
    rows.animate();
    // Row 3 is the "new mails" case. The phase wraps at twelve: starting from 11, two steps lead
    // to 13 % 12 = 1. Starting from whatever phase the window had reached keeps the check
    // independent of the timer's earlier steps.
    EXPECT_EQ(rows.getImageIndex(3, 0), Listviewitems::IconAnimation + (shown + 2) % Listviewitems::AnimationFrames);
    // Ten more steps after the first two make twelve, a full round, so the picture is the starting
    // one again.
    for (int i = 0; i < 10; ++i)
        rows.animate();
    EXPECT_EQ(rows.getImageIndex(3, 0), Listviewitems::IconAnimation + shown % Listviewitems::AnimationFrames);
    // A row without an account: error icon, white, no text.
    EXPECT_EQ(rows.getImageIndex(99, 0), Listviewitems::IconError);
    EXPECT_EQ(rows.getBackgroundColor(99), QColor(Qt::white));
    EXPECT_TRUE(rows.getText(99, 0).isEmpty());
    EXPECT_TRUE(rows.getInfoTip(99).isEmpty());
}

// The dark theme: an account without a colour of its own is painted in the
// list's dark background with light text, a coloured one in its colour; the
// "Pause" column shows every mode text whole.
TEST_F(MainWindowFixture, AccountRowsInTheDarkThemeAndWholeModeTexts)
{
    // Style and palette belong to the whole application, so they are kept here and put back at the
    // end; otherwise later tests would run in dark colours.
    const QPalette before = QApplication::palette();
    const QString style = QApplication::style()->name();
    DarkTheme::setSpecificThemeMode(true, DarkTheme::darkStyleName, DarkTheme::lightStyleName);
    addAccount(QStringLiteral("plain"), QueryMode::Deactivated);
    // The number holds blue, green and red from the highest byte down: 0x80 is blue 128, and both
    // 0xFF bytes are green and red 255. That gives the QColor(255, 255, 128) expected below.
    addAccount(QStringLiteral("yellow"))->setColor(0x80FFFF);
    showWindow();
    const QColor base = list()->palette().color(QPalette::Base);
    EXPECT_LT(base.lightness(), 64);
    // Reads a painted pixel near the right edge of the status column, where the short text does
    // not reach, so the background is measured and not a letter.
    const auto shade = [&](int row) {
        const QRect cell = list()->visualRect(list()->model()->index(row, 1));
        return list()->viewport()->grab().toImage().pixelColor(cell.right() - 3, cell.center().y());
    };
    // The result is ignored on purpose: the comparison that follows reports both colours if the
    // wait ran out.
    waitFor([&] { return shade(0) == base; }, 5000);
    EXPECT_EQ(shade(0), base);
    EXPECT_EQ(shade(1), QColor(255, 255, 128));
    EXPECT_EQ(controller.getListController().getTextColor(0, base), QColor(Qt::white));

    QFont italic = list()->font();
    // Deactivated accounts are written in italics, so the width is measured in that font. The
    // spaces on both sides stand for the cell's margins.
    italic.setItalic(true);
    for (const char *text : {"manual", "deactivated", "active"}) {
        const QString shown = QLatin1Char(' ') + Gettext::_(text) + QLatin1Char(' ');
        EXPECT_LE(QFontMetrics(italic).horizontalAdvance(shown), list()->header()->sectionSize(2)) << text;
    }
    // Hidden before style and palette are restored, so the window is not restyled on its way out.
    controller.hide();
    QApplication::setStyle(style);
    QApplication::setPalette(before);
}

// In German every command of the main window has a German caption and hint
// (the window carries the hidden window's commands itself when it stands alone).
TEST_F(MainWindowFixture, EveryCommandSpeaksGerman)
{
    const auto texts = [this] {
        QMap<QString, QStringList> found;
        // Collects caption and hint under the object name, which does not change with the language
        // and so can pair the two runs. The name's prefix leaves out actions that Qt adds by
        // itself.
        for (QAction *command : controller.getMainForm()->findChildren<QAction *>())
            if (command->objectName().startsWith(QStringLiteral("Action")))
                found[command->objectName()] = {command->text(), command->statusTip()};
        return found;
    };
    showWindow();
    const QMap<QString, QStringList> english = texts();
    controller.hide();
    settle();
    // Switched while no window exists. The texts are taken up when the next one is built, so the
    // window is hidden and shown again around each language.
    ASSERT_TRUE(LanguageSelection::useLanguage(QStringLiteral("de"), QString()));
    showWindow();
    const QMap<QString, QStringList> german = texts();
    // Set back before the checks, so that a failing ASSERT cannot leave German switched on for
    // later tests.
    LanguageSelection::useLanguage(QStringLiteral("C"), QString());
    ASSERT_GT(english.size(), 20);
    // The same word in both languages.
    const QStringList alike{QStringLiteral("FAQ...")};
    for (auto it = english.cbegin(); it != english.cend(); ++it) {
        for (int i = 0; i < 2; ++i) {
            const QString text = it.value().at(i);
            // An empty hint is equal in both languages without being untranslated, so it is
            // skipped.
            if (!text.isEmpty() && !alike.contains(text)) {
                EXPECT_NE(german.value(it.key()).value(i), text) << it.key().toStdString();
            }
        }
    }
}

// Builds up one account step by step, without a window, and checks how the tip grows: the count
// alone, then the singular with a size, then a second line with the time of the last query.
TEST_F(MainWindowFixture, ToolTipTellsMailsSizeAndLastQuery)
{
    Pop3Server *account = addAccount(QStringLiteral("home"));
    ListViewController &rows = controller.getListController();
    EXPECT_EQ(rows.getInfoTip(0), QStringLiteral("'home' has 0 mails"));
    account->getMailList().append(new Mail(account));
    account->setMailboxSize(2048);
    // 2048 bytes are 2 KiB. Only the beginning and the end are compared, which leaves open how the
    // digits after the 2 are written.
    EXPECT_TRUE(rows.getInfoTip(0).startsWith(QStringLiteral("'home' has 1 mail (2")));
    EXPECT_TRUE(rows.getInfoTip(0).endsWith(QStringLiteral(" KiB)")));
    const QDateTime when(QDate(2026, 3, 4), QTime(5, 6, 7));
    account->setLastQuery(DateTime::fromQDateTime(when));
    // The one date order of every window: day first, as the mail list writes it.
    const QString written = ProgramDates::dateTime(when);
    // Day and month are both below 13, so a swapped order would be noticed: 4 March must read
    // 04/03, not 03/04.
    EXPECT_EQ(written, QStringLiteral("04/03/2026 05:06:07"));
    EXPECT_TRUE(written.contains(QStringLiteral("2026")));
    EXPECT_TRUE(rows.getInfoTip(0).endsWith(QStringLiteral(")\nLast query ") + written))
        << rows.getInfoTip(0).toStdString();
}

// The account rows show pictures of account states: the tray's pictures of
// normal, checking and error, and while mail waits the tray's new-mail
// pictures played forward and back, never a menu's pictures.
TEST_F(MainWindowFixture, AccountRowsShowStatePicturesAndTheNewMailAnimation)
{
    showWindow();
    auto *list = controller.getMainForm()->findChild<OwnerDataListView *>(QStringLiteral("ListViewServer"));
    ASSERT_NE(list, nullptr);
    const QList<QIcon> icons = list->smallImages();
    // The list's pictures are five state icons followed by the animation frames, so frame 0 has
    // index 5.
    ASSERT_EQ(icons.size(), 5 + Listviewitems::AnimationFrames);
    // Icons have no comparison of their own, so both sides are drawn at 16 by 16 pixels and the
    // images compared.
    const auto image = [](const QIcon &icon) { return icon.pixmap(16, 16).toImage(); };
    for (int state = 0; state < Pictures::TrayStaticCount; ++state)
        EXPECT_EQ(image(icons[state]), image(Pictures::trayStatic(state))) << "state " << state;
    QList<QImage> menuImages;
    for (int menu = 0; menu < Pictures::MenuCount; ++menu)
        menuImages << image(Pictures::menu(menu));
    for (int frame = 0; frame < Listviewitems::AnimationFrames; ++frame) {
        // Forward, the frame number is the picture's number. After the last picture it counts back
        // from twelve: frame 11 shows picture 12 - 11 = 1, and the next round begins with picture
        // 0, so the swing has no doubled picture there.
        const int picture = frame < Pictures::NewMailPictureCount ? frame : Listviewitems::AnimationFrames - frame;
        const QImage shown = image(icons[5 + frame]);
        EXPECT_EQ(shown, image(Pictures::newMailPicture(picture))) << "frame " << frame;
        EXPECT_FALSE(menuImages.contains(shown)) << "frame " << frame << " is a menu picture";
    }
}

} // namespace

// The menus and tool bar use the hidden window's own commands, which run their
// hidden-window handlers (the exit command quits and ends the program).
TEST_F(MainWindowFixture, HiddenWindowCommandsAreTheSharedObjects)
{
    // Records the argument of each quit call, so one comparison proves both that the exit button
    // quit once and that it asked for the program's end.
    std::vector<bool> quits;
    core.on.quit = [&](bool terminate) { quits.push_back(terminate); };
    int about = 0;
    information.on.showAbout = [&] { ++about; };
    showWindow();
    // Compares addresses, not texts: the window must use the very same action objects. A copy
    // could differ in its enabled state or run a handler a second time.
    for (const char *name : {"ActionToggleMain", "ActionQueryAll", "ActionQueryAutomatic", "ActionQueryManual",
                             "ActionEMailProgram", "ActionConfiguration", "ActionAbout", "ActionQuit"})
        EXPECT_EQ(action(name), sharedActions.action(QString::fromLatin1(name))) << name;
    auto *exitButton = child<QToolBar>(controller.getMainForm(), "ToolBar")
                           ->findChild<QToolButton *>(QStringLiteral("ToolButtonExit"));
    ASSERT_NE(exitButton, nullptr);
    EXPECT_EQ(ToolbarCommands::commandOf(exitButton), sharedActions.action(QStringLiteral("ActionQuit")));
    exitButton->click();
    EXPECT_EQ(quits, std::vector<bool>{true});
    action("ActionAbout")->trigger();
    EXPECT_EQ(about, 1) << "one handler, not one per window";
    // The main window's caption of the toggle command is the shared command's.
    EXPECT_EQ(sharedActions.action(QStringLiteral("ActionToggleMain"))->text(),
              QStringLiteral("Hide Velmorant Window"));
}

// The tool bar's buttons run the window's commands for the chosen account: its
// check, its editor, its mails; and the new-account wizard over the window.
TEST_F(MainWindowFixture, ToolbarButtonsRunTheCommandsForTheChosenAccount)
{
    addAccount(QStringLiteral("first"));
    Pop3Server *chosen = addAccount(QStringLiteral("chosen"));
    QStringList calls;
    core.on.query = [&](BaseServer *account) { calls << "query " + account->getDescription(); };
    core.on.hasMails = [] { return true; };
    dialogs.on.editServer = [&](BaseServer *account) { calls << "edit " + account->getDescription(); };
    dialogs.on.showAddNewServer = [&](QWidget *owner) {
        // Checks the owner as well, since the wizard has to open over this window.
        calls << QStringLiteral("new over %1").arg(owner == controller.getMainForm() ? "the window" : "another");
    };
    previewLinks.on.showPreviewForServer = [&](BaseServer *account) {
        calls << "mails " + (account ? account->getDescription() : QStringLiteral("of all"));
    };
    showWindow();
    controller.getMainForm()->resize(1600, 500); // every button in the bar, none behind »
    QCoreApplication::processEvents();
    EXPECT_SOON_EQ(list()->itemCount(), 2, 5000);
    // A real click on the second row, so the choice passes through the list's own mouse handling
    // and not through select(). The ASSERT then stops the test if another account is chosen, as
    // the calls below would be meaningless.
    QTest::mouseClick(list()->viewport(), Qt::LeftButton, Qt::NoModifier, rowPoint(1));
    ASSERT_EQ(controller.selectedServer(), chosen);
    for (const char *name : {"ToolButtonQuery", "ToolButtonEdit", "ToolButtonShowMails", "ToolButtonNew"}) {
        auto *button = child<QToolButton>(child<QToolBar>(controller.getMainForm(), "ToolBar"), name);
        ASSERT_NE(button, nullptr);
        // A click on a hidden or disabled button would do nothing and show up only as a missing
        // call, so this names the button at fault.
        ASSERT_TRUE(button->isVisible() && button->isEnabled()) << name;
        QTest::mouseClick(button, Qt::LeftButton);
    }
    // The list keeps the order of the clicks, so it also shows that no button ran its command
    // twice or ran another's.
    EXPECT_EQ(calls, (QStringList{"query chosen", "edit chosen", "mails chosen", "new over the window"}));
}
