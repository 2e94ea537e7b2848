/*
 * Runs the real preview window over accounts and mails held in memory, with a fake mail cache and
 * fake links to the rest of the program. The base fixture owns the settings and the accounts; the
 * layout fixture adds one filled account and a window, which open() shows and reopen() replaces.
 * Hiding the window releases its form, so what the next form shows must come from the settings,
 * and widget pointers taken earlier must be fetched again. Display and marking as read happen
 * after delays and partly on other threads, so those tests poll with waitFor().
 */
#include "support/RawLines.h"
#include "../../Data/MailModelTestSupport.h"
#include "../../support/XdgFixture.h"
#include "Mail/Mailparser.h"
#include "Accounts/Servers.h"
#include "Forms/ListView/OwnerDataListView.h"
#include "Forms/Sections.h"
#include "Forms/SharedActions.h"
#include "Forms/Toolbar/ToolbarController.h"
#include "Forms/Preview/MessageBrowser.h"
#include "Forms/Preview/PreviewWindowController.h"
#include "LinkedPreviewWindow.h"
#include "Forms/Preview/TFormPreview.h"
#include "Forms/Theme/DarkTheme.h"
#include "../RenderTestSupport.h"
#include "Platform/DateTime.h"
#include "Platform/Threadhelper.h"
#include "PreviewTestSupport.h"
#include "Platform/MainThreadReceiver.h"
#include "Settings/GlobalSettings.h"
#include "Settings/SettingsDetail.h"
#include "Settings/SettingsMain.h"
#include "../NamedChild.h"
#include "support/FakeLinks.h"
#include "support/WaitFor.h"
#include "../ToolbarButtons.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSplitter>
#include <QToolBar>
#include <QToolButton>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// The program's settings object with accounts of its own, none loaded or saved.
class PreviewWindowFixture : public ::testing::Test
{
protected:
    // Render and mark threads still running, or their results still queued,
    // hold the settings' collector: they end before the settings do.
    ~PreviewWindowFixture() override
    {
        // Workers stop first, so that no new one pins the collector. Then waitIdle() hands over a
        // probe mail, which needs an owner, and waits until it is freed. The last call delivers
        // results that are still queued for the main thread.
        ThreadHelper::stopWorkers();
        BasePropertyServer idleOwner{99};
        waitIdle(*settings.getGarbageCollector(), idleOwner, log);
        QCoreApplication::sendPostedEvents();
    }

    Mail *addMail(BasePropertyServer *account, const QString &uid, const QString &subject, const QString &body)
    {
        Mail *mail = new TrackedMail(account, log, uid);
        // The empty string is the blank line that ends the header; what follows it becomes the
        // body part.
        mail->getSource().assign(
            rawLines({QStringLiteral("From: Ann <ann@example.invalid>"), QStringLiteral("To: bob@example.invalid"),
                      QStringLiteral("Subject: ") + subject, QString(), body}));
        MailParser().parse(mail);
        // Marked unread before it is listed, so that the tests can watch the change to read.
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

    // The settings are declared last and so destroyed first, while the cache, the receiver and the
    // log that their mails report to still exist.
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

    LinkedPreviewWindow window;
    window.showForServer(account);
    TFormPreview *form = window.getPreviewForm();
    ASSERT_NE(form, nullptr);
    OwnerDataListView *list = child<OwnerDataListView>(form, "MailListView");
    ASSERT_TRUE(waitFor([&] { return list->itemCount() == 2; })) << list->itemCount();
    // "AllServers" is on by default: the line sums every account.
    EXPECT_TRUE(
        child<QLabel>(form, "LabelInfo")->text().startsWith(QStringLiteral("All servers contain 2 mails occupying")))
        << child<QLabel>(form, "LabelInfo")->text().toStdString();

    const int row = window.mailList().indexOf(first);
    ASSERT_GE(row, 0);
    // Moving the current index and selecting its row starts the display without a mouse click.
    list->selectionModel()->setCurrentIndex(list->model()->index(row, 0),
                                            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    // The order of the road, whatever the machine's speed: shown, then read.
    EXPECT_FALSE(window.preview().isCurrentMail(first)) << "shown only after the display delay";
    // Stays set once a poll has found the mail read but not yet shown, so the order is judged over
    // the whole wait and not just at its end.
    bool readBeforeShown = false;
    ASSERT_TRUE(waitFor([&] {
        readBeforeShown = readBeforeShown || (first->isRead() && !window.preview().isCurrentMail(first));
        return window.preview().isCurrentMail(first);
    }));
    EXPECT_FALSE(readBeforeShown) << "marked read only after it was shown";
    EXPECT_TRUE(child<MessageBrowser>(form, "RichEdit")->toPlainText().contains(QStringLiteral("first body")));
    EXPECT_TRUE(child<QAction>(form, "ActionNachrichtBeantworten")->isEnabled());
    EXPECT_TRUE(child<QAction>(form, "ActionNachrichtSpeichern")->isEnabled());

    // Both conditions are awaited together: the flag on the mail and the write to the cache need
    // not come at the same moment.
    EXPECT_TRUE(waitFor([&] { return first->isRead() && cache.flagUpdates.load() > 0; }))
        << "read " << first->isRead() << ", flag updates " << cache.flagUpdates.load();

    // A whole fetch resets the shown mail; its mail-changed event renders it again.
    PreviewLinks &links = window;
    // The generation rises when a render is started, so comparing it tells whether a refresh
    // rendered the mail again or left it alone. After resetMail() the mail no longer counts as
    // shown, and the same call has to render.
    const quint64 before = window.preview().getGeneration();
    links.refreshMailInPreview(first);
    EXPECT_EQ(window.preview().getGeneration(), before) << "a mail on screen is not rendered again";
    window.preview().resetMail(first);
    links.refreshMailInPreview(first);
    EXPECT_GT(window.preview().getGeneration(), before);
    EXPECT_TRUE(waitFor([&] { return window.preview().isCurrentMail(first); }));

    window.hide();
    EXPECT_TRUE(waitFor([&] { return window.getPreviewForm() == nullptr; })) << "the form is released on hide";
    EXPECT_FALSE(window.preview().isCurrentMail(first)) << "hiding clears the display";
}

TEST_F(PreviewWindowFixture, TheWindowLinksReachTheList)
{
    BasePropertyServer *account = addAccount(1);
    Mail *mail = addMail(account, QStringLiteral("m"), QStringLiteral("Mail"), QStringLiteral("body"));
    LinkedPreviewWindow window;
    window.showForServer(account);
    // The count is awaited after showing, but checked right after the removal: removing a mail
    // through the link has to take effect within the call.
    ASSERT_TRUE(waitFor([&] { return window.mailList().count() == 1; }));
    PreviewLinks &links = window;
    links.removeMailFromPreview(mail);
    EXPECT_EQ(window.mailList().count(), 0);
    window.hide();
}

TEST_F(PreviewWindowFixture, CommandStatesFollowTheSelectionAndTheDeleteQueues)
{
    BasePropertyServer *account = addAccount(1);
    addMail(account, QStringLiteral("u1"), QStringLiteral("First"), QStringLiteral("first body"));

    LinkedPreviewWindow window;
    window.showForServer(account);
    TFormPreview *form = window.getPreviewForm();
    ASSERT_NE(form, nullptr);
    // No mail is selected yet, which keeps the first four commands off; the last one is off
    // because the delete queue is empty.
    for (const char *name : {"ActionNachrichtBeantworten", "ActionNachrichtSpeichern", "ActionGelesenStatus",
                             "ActionViewSourceText", "ActionQueryServerWithDeleteMarks"})
        EXPECT_FALSE(child<QAction>(form, name)->isEnabled()) << name;
    EXPECT_TRUE(child<QAction>(form, "ActionAutoQueryOnDelete")->isChecked());

    // With automatic queries on delete, only a deactivated account's queue enables the command.
    account->getDeleteQueue().push(QStringLiteral("u1"));
    // The states are worked out anew in updateToolbar(), so it is called after each change to the
    // account. The queue holds one mail in both checks; only the account's mode differs.
    window.updateToolbar();
    EXPECT_FALSE(child<QAction>(form, "ActionQueryServerWithDeleteMarks")->isEnabled());
    // An automatic query will not come to a deactivated account, so its queued deletion needs the
    // manual command.
    account->setMode(QueryMode::Deactivated);
    window.updateToolbar();
    EXPECT_TRUE(child<QAction>(form, "ActionQueryServerWithDeleteMarks")->isEnabled());
    window.hide();
}

TEST_F(PreviewWindowFixture, TogglingWithoutMailOpensTheMainWindowAndAnInstalledLinkShowsThePreview)
{
    LinkedPreviewWindow window;
    PreviewLinks &links = window;
    int mainShown = 0;
    // The hooks stand in for the main window and the program core. The toggle goes by the answer
    // of hasMails, which is why that hook is replaced along with adding a mail.
    window.mainWindow.on.showMainWindow = [&] { ++mainShown; };
    window.core.on.hasMails = [] { return false; };
    links.togglePreview(nullptr);
    EXPECT_EQ(mainShown, 1);
    EXPECT_FALSE(window.isVisible());

    BasePropertyServer *account = addAccount(2);
    addMail(account, QStringLiteral("u1"), QStringLiteral("Mail"), QStringLiteral("body"));
    window.core.on.hasMails = [] { return true; };
    // With mail present the first toggle shows the preview and the second hides it again; the main
    // window is not involved.
    links.togglePreview(nullptr);
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(links.isPreviewVisible());
    links.togglePreview(nullptr);
    EXPECT_FALSE(window.isVisible());
}

TEST_F(PreviewWindowFixture, TheInfoLineWithoutACheckEndsWithTheCountSentence)
{
    BasePropertyServer *a = addAccount(1);
    BasePropertyServer *b = addAccount(2);
    addMail(a, QStringLiteral("u1"), QStringLiteral("One"), QStringLiteral("x"));
    addMail(b, QStringLiteral("u2"), QStringLiteral("Two"), QStringLiteral("y"));
    LinkedPreviewWindow window;
    // The window is never shown here; the line comes from the accounts alone. One mail in each of
    // two accounts gives 2. The size is left out of the comparison, and no query has run that
    // could add its own sentence.
    const QString text = window.statusText();
    EXPECT_TRUE(text.startsWith(QStringLiteral("All servers contain 2 mails occupying "))) << text.toStdString();
    EXPECT_TRUE(text.endsWith(QLatin1Char('.')));
    EXPECT_FALSE(text.contains(QStringLiteral("Last query")));
}

namespace {

// The preview window shown over one account with `mails` mails.
class PreviewLayoutFixture : public PreviewWindowFixture
{
protected:
    // gtest calls this after the constructors, so a derived fixture can still change the number of
    // mails in its own constructor.
    void SetUp() override
    {
        account = addAccount(1);
        for (int i = 0; i < mails; ++i)
            addMail(account, QStringLiteral("u%1").arg(i), QStringLiteral("Mail %1").arg(i), QStringLiteral("body"));
    }
    void TearDown() override
    {
        // The form is hidden and deleted while the window and the settings it refers to are still
        // there.
        window.hide();
        settle();
    }

    TFormPreview *open()
    {
        // Null is returned when no form was created, so tests assert the result. The fixed size
        // and the processed events give them a finished layout to measure.
        window.showForServer(account);
        TFormPreview *form = window.getPreviewForm();
        if (form)
            form->resize(700, 600);
        QCoreApplication::processEvents();
        return form;
    }
    void reopen()
    {
        // Without settling, the old form could still be waiting for its deletion when the next one
        // is opened. Pointers into the old form are invalid afterwards; form() gives the new one.
        window.hide();
        settle();
        open();
    }
    static void settle()
    {
        // One deletion can post further events, so a few rounds are run instead of one.
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCoreApplication::processEvents();
        }
    }
    TFormPreview *form() const { return window.getPreviewForm(); }
    // Gives null for a command the window does not have, which the test of the shared commands
    // relies on.
    QAction *action(const char *name) const { return windowCommand(form(), name); }
    QToolButton *button(const char *name) const { return form()->findChild<QToolButton *>(QString::fromLatin1(name)); }

    int mails = 3;
    BasePropertyServer *account = nullptr;
    // Being a member of the derived fixture, the window is destroyed before the base destructor
    // waits for the remaining threads.
    LinkedPreviewWindow window;
};

// Null as long as the dialog has no form.
QListWidget *checkList(ToolbarController &choice)
{
    return choice.getForm() ? choice.getForm()->findChild<QListWidget *>(QStringLiteral("CheckListBox")) : nullptr;
}

void sendWheel(QWidget *target, const QPoint &at, int delta)
{
    // The pixel delta is left empty, so the angle alone counts: 120 is one notch of a usual wheel,
    // and a negative value scrolls towards the end. The event is sent, not posted, so its effect
    // can be checked on return.
    QWheelEvent wheel(at, target->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(target, &wheel);
}

} // namespace

TEST_F(PreviewLayoutFixture, ToolbarCaptionsAndIconSizeAreStoredAndComeBackWithTheNextWindow)
{
    ASSERT_NE(open(), nullptr);
    QToolBar *toolbar = child<QToolBar>(form(), "ToolBar");
    EXPECT_EQ(toolbar->toolButtonStyle(), Qt::ToolButtonTextBesideIcon);
    EXPECT_EQ(toolbar->iconSize(), QSize(16, 16));
    expectButtonsLike(form(), Qt::ToolButtonTextBesideIcon, QSize(16, 16), 9);
    EXPECT_TRUE(action("ActionToggleToolbarCaption")->isChecked());
    EXPECT_FALSE(action("ActionToggleToolbarLargeIcons")->isChecked());

    // Both commands flip a setting: captions go from on to off, large icons from off to on. The
    // tool bar and the stored values are checked while the window is still open, so neither may
    // wait for it to close.
    action("ActionToggleToolbarCaption")->trigger();
    action("ActionToggleToolbarLargeIcons")->trigger();
    EXPECT_EQ(toolbar->toolButtonStyle(), Qt::ToolButtonIconOnly);
    EXPECT_EQ(toolbar->iconSize(), QSize(32, 32));
    expectButtonsLike(form(), Qt::ToolButtonIconOnly, QSize(32, 32), 9);
    EXPECT_FALSE(Sections::detail()->getShowToolbarCaptions());
    EXPECT_TRUE(Sections::detail()->getToolbarLargeIcons());
    EXPECT_FALSE(action("ActionToggleToolbarCaption")->isChecked());
    EXPECT_TRUE(action("ActionToggleToolbarLargeIcons")->isChecked());

    reopen();
    ASSERT_NE(form(), nullptr);
    EXPECT_EQ(child<QToolBar>(form(), "ToolBar")->toolButtonStyle(), Qt::ToolButtonIconOnly)
        << "a new form applies the settings";
    EXPECT_EQ(child<QToolBar>(form(), "ToolBar")->iconSize(), QSize(32, 32));
    expectButtonsLike(form(), Qt::ToolButtonIconOnly, QSize(32, 32), 9);
    EXPECT_FALSE(action("ActionToggleToolbarCaption")->isChecked());
    EXPECT_TRUE(action("ActionToggleToolbarLargeIcons")->isChecked());
    // The main window's section is not the preview's.
    EXPECT_TRUE(Sections::main()->getShowToolbarCaptions());
}

TEST_F(PreviewLayoutFixture, TheToolbarDialogHidesAButtonButNotItsCommand)
{
    ToolbarController choice;
    // Catches the window's request for the dialog and passes it to a real toolbar controller,
    // which changes the same tool bar.
    window.toolbar.on.configureToolbar = [&](QWidget *owner, QToolBar *toolbar, SettingsWindow *settings) {
        choice.show(owner, toolbar, settings);
    };
    ASSERT_NE(open(), nullptr);
    action("ActionConfigToolbar")->trigger();
    ASSERT_TRUE(choice.isVisible());
    EXPECT_EQ(choice.getToolbar(), child<QToolBar>(form(), "ToolBar"));
    QListWidget *list = checkList(choice);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->count(), 9);
    EXPECT_EQ(list->item(2)->text(), QStringLiteral("Delete mail(s)"));
    // Index 2 is the third entry, which belongs to ToolButtonDel. The button has to vanish while
    // the dialog is still open; the stored list is checked only after ActionOk.
    list->item(2)->setCheckState(Qt::Unchecked);
    // The result of the wait is not used, since the expectation after it gives the verdict.
    // isVisibleTo() asks about the button relative to its tool bar, so the state of the window on
    // screen plays no part.
    waitFor([&] { return !button("ToolButtonDel")->isVisibleTo(child<QToolBar>(form(), "ToolBar")); });
    EXPECT_FALSE(button("ToolButtonDel")->isVisibleTo(child<QToolBar>(form(), "ToolBar")));
    EXPECT_TRUE(action("ActionNachrichtLoeschen")->isVisible()) << "the menus keep the command";
    choice.getForm()->findChild<QAction *>(QStringLiteral("ActionOk"))->trigger();
    EXPECT_EQ(Sections::detail()->getHiddenButtons(), QStringList{QStringLiteral("ToolButtonDel")});
    EXPECT_TRUE(Sections::main()->getHiddenButtons().isEmpty());

    reopen();
    waitFor([&] { return !button("ToolButtonDel")->isVisibleTo(child<QToolBar>(form(), "ToolBar")); });
    EXPECT_FALSE(button("ToolButtonDel")->isVisibleTo(child<QToolBar>(form(), "ToolBar")));
    EXPECT_TRUE(button("ToolButtonSaveMail")->isVisibleTo(child<QToolBar>(form(), "ToolBar")));

    // A double click on the tool bar opens the dialog too.
    choice.hide();
    settle();
    // Sent straight to the tool bar, so no button under the point can take the double click.
    QMouseEvent click(QEvent::MouseButtonDblClick, QPointF(2, 2),
                      child<QToolBar>(form(), "ToolBar")->mapToGlobal(QPointF(2, 2)), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(child<QToolBar>(form(), "ToolBar"), &click);
    EXPECT_TRUE(choice.isVisible());
    choice.hide();
}

TEST_F(PreviewLayoutFixture, ColumnLayoutIsStoredOnDragAndOnHideAndRestoredByTheNextWindow)
{
    ASSERT_NE(open(), nullptr);
    OwnerDataListView *list = child<OwnerDataListView>(form(), "MailListView");
    // A drag stores the order at once.
    list->header()->moveSection(list->header()->visualIndex(0), 3);
    // Receives the stored layout in place of a second window, which shows what the drag has saved
    // before anything is hidden. It needs six columns like the list; their titles do not matter.
    OwnerDataListView probe;
    probe.setColumns({{QStringLiteral("a")},
                      {QStringLiteral("b")},
                      {QStringLiteral("c")},
                      {QStringLiteral("d")},
                      {QStringLiteral("e")},
                      {QStringLiteral("f")}});
    Sections::detail()->restoreColumns(&probe);
    // Moving column 0 to position 3 turns the order 0 1 2 3 4 5 into 1 2 3 0 4 5, so position 0
    // now holds column 1.
    EXPECT_EQ(probe.columnPosition(0), 3);
    EXPECT_EQ(probe.columnAt(0), 1);

    // Widths reach the settings when the window is hidden.
    list->setColumnWidth(2, 311);
    list->setColumnWidth(5, 77);
    reopen();
    // The old list went with its form, so it is looked up again before the widths are read.
    list = child<OwnerDataListView>(form(), "MailListView");
    EXPECT_EQ(list->columnWidth(2), 311);
    EXPECT_EQ(list->columnWidth(5), 77);
    EXPECT_EQ(list->columnPosition(0), 3);
    EXPECT_EQ(list->columnAt(0), 1);
}

TEST_F(PreviewLayoutFixture, TheSplitterKeepsTheMessagePartInsideAndComesBackOnReopen)
{
    // Stored before the form exists and far larger than the 600 pixels of the window, so applying
    // it unchecked would squeeze out the message part.
    Sections::detail()->setSplitter(5000);
    ASSERT_NE(open(), nullptr);
    QSplitter *splitter = child<QSplitter>(form(), "Splitter");
    QWidget *top = child<QWidget>(form(), "PanelTop");
    // What the two parts share is the splitter's height without the handle; of that, at least 50
    // pixels must remain below the list.
    EXPECT_LE(top->height(), splitter->height() - splitter->handleWidth() - 50)
        << "a stored position beyond the window leaves the message part its minimum";
    EXPECT_GT(top->height(), 0);

    // The two sizes add up to exactly the room there is, so the splitter does not rescale them and
    // the list part gets its 150 pixels.
    splitter->setSizes({150, splitter->height() - splitter->handleWidth() - 150});
    QCoreApplication::processEvents();
    ASSERT_EQ(top->height(), 150);
    reopen();
    // Nothing stores the position explicitly here: hiding the window in reopen() has to do it, and
    // the next form has to apply it.
    EXPECT_EQ(Sections::detail()->getSplitter(), 150);
    EXPECT_EQ(child<QWidget>(form(), "PanelTop")->height(), 150)
        << "the list part keeps its height through the placement";
    // A taller window gives the message part the room; the list part keeps its height.
    form()->resize(700, 900);
    QCoreApplication::processEvents();
    EXPECT_EQ(child<QWidget>(form(), "PanelTop")->height(), 150);
    // A smaller window still leaves the message part its minimum.
    form()->resize(700, 240);
    QCoreApplication::processEvents();
    splitter = child<QSplitter>(form(), "Splitter");
    // Only the upper limit is checked. In a window this low the list part may have to give up some
    // of its 150 pixels.
    EXPECT_LE(child<QWidget>(form(), "PanelTop")->height(), splitter->height() - splitter->handleWidth() - 50);
}

class PreviewWheelFixture : public PreviewLayoutFixture
{
protected:
    // Enough rows to overflow the list's pane; with the usual three there would be nothing to
    // scroll.
    PreviewWheelFixture() { mails = 80; }
};

TEST_F(PreviewWheelFixture, TheWheelScrollsAndFocusesThePaneUnderThePointer)
{
    ASSERT_NE(open(), nullptr);
    QApplication::setActiveWindow(form());
    ASSERT_TRUE(QTest::qWaitForWindowActive(form()));
    OwnerDataListView *list = child<OwnerDataListView>(form(), "MailListView");
    MessageBrowser *text = child<MessageBrowser>(form(), "RichEdit");
    QStringList lines;
    // Far more lines than fit, so the message pane has a scroll range too.
    for (int i = 0; i < 400; ++i)
        lines << QStringLiteral("line %1").arg(i);
    text->setPlainText(lines.join(u'\n'));
    QCoreApplication::processEvents();
    // The focus starts on a tool button (the selector is disabled with one account).
    QWidget *elsewhere = button("ToolButtonClose");
    elsewhere->setFocus();
    ASSERT_EQ(form()->focusWidget(), elsewhere);

    // Over the list: it scrolls and takes the focus.
    const int listBefore = list->verticalScrollBar()->value();
    sendWheel(list->viewport(), list->viewport()->rect().center(), -120);
    // The bar starts at the top, so a notch towards the end must raise its value.
    EXPECT_GT(list->verticalScrollBar()->value(), listBefore);
    EXPECT_EQ(form()->focusWidget(), list);

    // Over the message: the caret moves to the top of what is shown before the focus.
    text->verticalScrollBar()->setValue(text->verticalScrollBar()->maximum() / 2);
    const int textBefore = text->verticalScrollBar()->value();
    sendWheel(text->viewport(), text->viewport()->rect().center(), -120);
    EXPECT_EQ(form()->focusWidget(), text);
    EXPECT_GT(text->verticalScrollBar()->value(), textBefore) << "the focus did not scroll back to an old caret";
    // Block 0 is the first line; a higher number shows that the caret was moved into the visible
    // part.
    EXPECT_GT(text->textCursor().blockNumber(), 0);

    // While a modal dialog is open the wheel is left alone.
    elsewhere->setFocus();
    // Opened with show() and not exec(), so the test keeps control while the dialog blocks the
    // form. The focus was put back on the button first, so a list that reacted to the wheel would
    // be noticed.
    QDialog dialog(form());
    dialog.setModal(true);
    dialog.show();
    ASSERT_NE(QApplication::activeModalWidget(), nullptr);
    sendWheel(list->viewport(), list->viewport()->rect().center(), -120);
    EXPECT_NE(form()->focusWidget(), list);
    dialog.hide();
}

TEST_F(PreviewLayoutFixture, TheHiddenWindowsCommandsAreTheSharedOnesInTheMenus)
{
    // Without the hidden window the menus have no copies of its commands.
    ASSERT_NE(open(), nullptr);
    EXPECT_EQ(action("ActionQueryAll"), nullptr);
    EXPECT_EQ(form()->findChild<QAction *>(QStringLiteral("ActionConfiguration")), nullptr);
    // The links are set while no form exists, so that the next form builds its menus with the
    // shared commands.
    window.hide();
    settle();

    SharedActions shared;
    FakeInformation information;
    FakeDialogs dialogs;
    shared.link({window.core, information, dialogs, window.mainWindow, window});
    window.link({window.core, shared, window.mainWindow, window.toolbar});
    int queries = 0;
    // Counts how often the command reaches the program core.
    window.core.on.queryAll = [&] { return ++queries; };
    ASSERT_NE(open(), nullptr);
    auto *menuBar = form()->findChild<QMenuBar *>(QStringLiteral("MainMenu"));
    ASSERT_NE(menuBar, nullptr);
    const QList<QAction *> menus = menuBar->actions();
    ASSERT_GE(menus.size(), 2);
    QList<QAction *> file = menus[0]->menu()->actions();
    QList<QAction *> server = menus[1]->menu()->actions();
    // The menu must hold the very same action object, not one with an equal name, because
    // contains() compares pointers.
    EXPECT_TRUE(file.contains(shared.action(QStringLiteral("ActionConfiguration"))));
    for (const char *name : {"ActionQueryAutomatic", "ActionQueryAll", "ActionQueryManual"})
        EXPECT_TRUE(server.contains(shared.action(QString::fromLatin1(name)))) << name;
    // The automatic query comes first and a separator stands at index 3, which leaves indexes 0 to
    // 2 for the three query commands.
    EXPECT_EQ(server.indexOf(shared.action(QStringLiteral("ActionQueryAutomatic"))), 0);
    EXPECT_TRUE(server[3]->isSeparator());
    action("ActionQueryAll")->trigger();
    EXPECT_EQ(queries, 1);
    // One command object: disabling it anywhere disables it here.
    shared.action(QStringLiteral("ActionQueryAll"))->setEnabled(false);
    EXPECT_FALSE(action("ActionQueryAll")->isEnabled());
    // Done here and not left to TearDown: the shared commands and fakes are locals of this test,
    // and the form must be gone before they are.
    window.hide();
    settle();
}

namespace {

// Contrast of two colours as the accessibility guidelines measure it (1 to 21).
double contrast(const QColor &a, const QColor &b)
{
    // Each channel is turned from its stored sRGB value into linear light and then weighted, green
    // the most. White gives 1 and black 0.
    auto luminance = [](const QColor &c) {
        auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const double la = luminance(a.toRgb());
    const double lb = luminance(b.toRgb());
    // The lighter colour goes on top, so the order of the arguments does not matter. White against
    // black gives 1.05 / 0.05 = 21, and two equal colours give 1.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Text without a colour of its own yields the caller's fallback: the palette's text colour where
// the painted result counts, or transparent where a missing colour has to be noticed.
QColor colourOf(const QTextDocument &document, const QString &needle, const QColor &unset)
{
    const QTextCharFormat format = RenderTest::formatOf(document, needle);
    return format.hasProperty(QTextFormat::ForegroundBrush) ? format.foreground().color() : unset;
}

// A fresh window, in the application font at the given size (0: as it is).
class PreviewColumnFonts : public PreviewLayoutFixture, public ::testing::WithParamInterface<int>
{};

} // namespace

// Unless the user stored widths, the date columns hold a whole date and time in
// the bold of an unread row, whatever the font's size.
TEST_P(PreviewColumnFonts, DefaultDateColumnsHoldAFullDateTimeInTheListsFont)
{
    // Different digits, since in a proportional font the width of a date depends on them.
    const QList<QDateTime> moments{QDateTime(QDate(2026, 12, 17), QTime(13, 1, 10)),
                                   QDateTime(QDate(2088, 8, 28), QTime(18, 48, 58)),
                                   QDateTime(QDate(2000, 10, 10), QTime(10, 10, 10))};
    QFont font = QApplication::font();
    if (GetParam() > 0)
        font.setPointSize(GetParam());
    const QFont savedFont = QApplication::font();
    // Set before the window opens, because the default widths are to follow the font in force
    // then. The guard puts the old font back even when an assertion leaves the test early.
    QApplication::setFont(font);
    const auto restoreFont = qScopeGuard([&] { QApplication::setFont(savedFont); });
    ASSERT_NE(open(), nullptr);
    OwnerDataListView *list = child<OwnerDataListView>(form(), "MailListView");
    QFont bold = list->font();
    bold.setBold(true);
    const QFontMetrics metrics(bold);
    for (const QDateTime &moment : moments) {
        // The blanks on both sides stand for the margin around a cell's text, so a column that
        // fits the bare text exactly is too narrow.
        const QString cell =
            QLatin1Char(' ') + MailListController::formatDate(DateTime::fromQDateTime(moment)) + QLatin1Char(' ');
        for (const int column : {3, 4})
            EXPECT_GE(list->columnWidth(column), metrics.horizontalAdvance(cell))
                << "column " << column << ": " << cell.toStdString();
    }
    EXPECT_GE(list->columnWidth(2), metrics.horizontalAdvance(QStringLiteral(" Meeting on Thursday ")))
        << "the subject column holds an everyday subject";
    // The form goes before the guard at the end of the scope changes the application font back.
    window.hide();
    settle();
}

// Runs the test twice, once with the application font as it is and once at 14 points.
INSTANTIATE_TEST_SUITE_P(Fonts, PreviewColumnFonts, ::testing::Values(0, 14));

// On a dark background every part of the header block reads as well as the
// guidelines ask of normal text.
TEST_F(PreviewLayoutFixture, TheHeaderBlockIsReadableOnADarkBackground)
{
    const QPalette savedPalette = QApplication::palette();
    // Applied before opening, so the form and the document of the first shown mail are built with
    // the dark colours.
    QApplication::setPalette(DarkTheme::darkPalette());
    const auto restorePalette = qScopeGuard([&] { QApplication::setPalette(savedPalette); });
    ASSERT_NE(open(), nullptr);
    OwnerDataListView *list = child<OwnerDataListView>(form(), "MailListView");
    waitFor([&] { return list->itemCount() == mails; });
    ASSERT_EQ(list->itemCount(), mails);
    Mail *mail = window.mailList().getMail(0);
    list->selectionModel()->setCurrentIndex(list->model()->index(0, 0),
                                            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    waitFor([&] { return window.preview().isCurrentMail(mail); });
    ASSERT_TRUE(window.preview().isCurrentMail(mail));
    const QPalette palette = child<MessageBrowser>(form(), "RichEdit")->palette();
    const QColor background = palette.color(QPalette::Base);
    // Lightness runs from 0 to 255. This makes sure the dark palette has reached the message pane;
    // over a light background the contrasts below would say nothing about the dark theme.
    ASSERT_LT(background.lightness(), 64);
    const QTextDocument &document = *child<MessageBrowser>(form(), "RichEdit")->document();
    // Labels, the sender's address, the subject and the body are looked up by a piece of their
    // text, so each kind of text in the block is measured.
    for (const char *needle : {"From:", "To:", "Subject:", "Date created:", "ann@example.invalid", "Mail ", "body"}) {
        const QColor colour = colourOf(document, QString::fromLatin1(needle), palette.color(QPalette::Text));
        // 4.5 to 1 is the least contrast the guidelines accept for text of normal size.
        EXPECT_GE(contrast(colour, background), 4.5) << needle << " in " << colour.name().toStdString();
    }
    // The document was built for a dark background: its default text is white.
    EXPECT_EQ(colourOf(document, QStringLiteral("body"), Qt::transparent), QColor(Qt::white));
}
