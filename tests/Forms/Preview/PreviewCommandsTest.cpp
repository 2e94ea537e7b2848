// The preview's list commands driven as a user drives them: keys, clicks and
// double clicks on the real list, the real pop-up menu, in English and German.
#include "../NamedChild.h"
#include "support/FakeLinks.h"
#include "support/RawLines.h"
#include "../../Data/MailModelTestSupport.h"
#include "../../support/XdgFixture.h"
#include "Mail/Mailparser.h"
#include "Accounts/Servers.h"
#include "../ToolbarButtons.h"
#include "Forms/Base/WidgetPlacement.h"
#include "Forms/ListView/OwnerDataListView.h"
#include "Forms/Preview/MessageBrowser.h"
#include "Forms/Preview/PreviewWindowController.h"
#include "LinkedPreviewWindow.h"
#include "Forms/Preview/TFormPreview.h"
#include "Forms/Sections.h"
#include "Platform/MainThreadReceiver.h"
#include "PreviewTestSupport.h"
#include "Settings/GlobalSettings.h"
#include "Settings/LanguageSelection.h"
#include "Settings/SettingsCommon.h"
#include "Settings/SettingsDetail.h"
#include "support/WaitFor.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QScreen>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

class PreviewCommands : public ::testing::Test
{
public:
    void SetUp() override
    {
        account = new BasePropertyServer(1);
        settings.getServers()->append(account);
        for (int i = 0; i < 3; ++i) {
            Mail *mail = new TrackedMail(account, log, QStringLiteral("u%1").arg(i));
            mail->getSource().assign(
                rawLines({QStringLiteral("From: Ann <ann@example.invalid>"), QStringLiteral("Subject: Mail %1").arg(i),
                          QString(), QStringLiteral("body")}));
            MailParser().parse(mail);
            mail->setRead(false);
            account->getMailList().append(mail);
        }
        Sections::common()->setConfirmDeletion(false);
    }
    void TearDown() override
    {
        window.hide();
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCoreApplication::processEvents();
        }
        BasePropertyServer idleOwner{99};
        waitIdle(*settings.getGarbageCollector(), idleOwner, log);
    }

    // The window shown and active, so that its keys reach it.
    TFormPreview *open()
    {
        window.showForServer(account);
        TFormPreview *form = window.getPreviewForm();
        if (!form)
            return nullptr;
        form->resize(800, 600);
        QApplication::setActiveWindow(form);
        if (!QTest::qWaitForWindowActive(form))
            return nullptr;
        list()->setFocus();
        return form;
    }
    OwnerDataListView *list() const { return child<OwnerDataListView>(window.getPreviewForm(), "MailListView"); }
    QAction *action(const char *name) const { return child<QAction>(window.getPreviewForm(), name); }
    QPoint rowPoint(int row) const { return list()->visualRect(list()->model()->index(row, 2)).center(); }
    void click(int row, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::mouseClick(list()->viewport(), Qt::LeftButton, modifiers, rowPoint(row));
    }
    // What the window system delivers for a double click: press and release,
    // then the second press as a double click, and its release.
    void doubleClick(int row)
    {
        QWidget *viewport = list()->viewport();
        const QPoint at = rowPoint(row);
        QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, at);
        QMouseEvent second(QEvent::MouseButtonDblClick, at, viewport->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                           Qt::NoModifier);
        QApplication::sendEvent(viewport, &second);
        QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, at);
    }
    Mail *mail(int row) { return window.mailList().getMail(row); }
    int deleteMarked()
    {
        int marked = 0;
        for (int row = 0; row < 3; ++row)
            marked += mail(row)->getState() != MailState::Normal ? 1 : 0;
        return marked;
    }

    XdgFixture xdg;
    MainThreadReceiver receiver;
    FakeMailCache cache;
    FreeLog log;
    GlobalSettings settings{false};
    BasePropertyServer *account = nullptr;
    LinkedPreviewWindow window;
};

} // namespace

// After any "Select ..." command a click on one mail selects that mail alone:
// Del and Space then act on it, not on the mails selected before.
TEST_F(PreviewCommands, AClickAfterSelectAllLeavesOneMailForDeleteAndSpace)
{
    struct Case
    {
        const char *how;
        std::function<void(PreviewCommands &)> selectAll;
    };
    const Case cases[] = {
        {"Ctrl+A", [](PreviewCommands &t) { QTest::keyClick(t.list(), Qt::Key_A, Qt::ControlModifier); }},
        {"the menu command", [](PreviewCommands &t) { t.action("ActionSelectAll")->trigger(); }},
        {"Select unread", [](PreviewCommands &t) { QTest::keyClick(t.list(), Qt::Key_U, Qt::ControlModifier); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.how);
        ASSERT_NE(open(), nullptr);
        ASSERT_EQ(list()->itemCount(), 3);
        c.selectAll(*this);
        ASSERT_EQ(window.mailList().countSelected(), 3);
        EXPECT_EQ(list()->selectionModel()->selectedRows().size(), 3) << "the view shows what the mails hold";

        click(1);
        EXPECT_EQ(window.mailList().countSelected(), 1);
        EXPECT_TRUE(mail(1)->isSelected());
        QTest::keyClick(list(), Qt::Key_Space);
        EXPECT_TRUE(mail(1)->isRead());
        EXPECT_FALSE(mail(0)->isRead());
        EXPECT_FALSE(mail(2)->isRead());

        QTest::keyClick(list(), Qt::Key_Delete);
        EXPECT_EQ(deleteMarked(), 1);
        EXPECT_NE(mail(1)->getState(), MailState::Normal);
        // Back to where the next case starts.
        for (int row = 0; row < 3; ++row) {
            mail(row)->setState(MailState::Normal);
            mail(row)->setRead(false);
        }
        account->getDeleteQueue().clear();
        window.hide();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// The commands that need a selection follow it at once: the click that selects
// enables them, the click that deselects disables them, before anything else runs.
TEST_F(PreviewCommands, CommandsFollowEachClickAtOnce)
{
    ASSERT_NE(open(), nullptr);
    const char *needSelection[] = {"ActionNachrichtLoeschen", "ActionGelesenStatus", "ActionNachrichtBeantworten"};
    for (const char *name : needSelection)
        EXPECT_FALSE(action(name)->isEnabled()) << name;
    click(0);
    for (const char *name : needSelection)
        EXPECT_TRUE(action(name)->isEnabled()) << name << " after selecting";
    click(0, Qt::ControlModifier);
    ASSERT_EQ(window.mailList().countSelected(), 0);
    for (const char *name : needSelection)
        EXPECT_FALSE(action(name)->isEnabled()) << name << " after deselecting";
    click(0, Qt::ControlModifier);
    for (const char *name : needSelection)
        EXPECT_TRUE(action(name)->isEnabled()) << name << " after selecting again";
    QTest::keyClick(list(), Qt::Key_Delete);
    EXPECT_NE(mail(0)->getState(), MailState::Normal) << "Del works right after the click";
}

// A double click on a mail toggles its read mark; the list's pop-up offers that
// command as its default.
TEST_F(PreviewCommands, DoubleClickTogglesTheReadMarkAsThePopupsDefault)
{
    ASSERT_NE(open(), nullptr);
    doubleClick(2);
    EXPECT_TRUE(mail(2)->isRead());
    EXPECT_FALSE(mail(1)->isRead());
    doubleClick(2);
    EXPECT_FALSE(mail(2)->isRead());
    auto *popup = window.getPreviewForm()->findChild<QMenu *>(QStringLiteral("PopupMenuList"));
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->defaultAction(), action("ActionGelesenStatus"));
}

namespace {

class PreviewAltKeys : public PreviewCommands, public ::testing::WithParamInterface<const char *>
{
protected:
    void SetUp() override
    {
        // English has no catalogue: the ids are shown.
        const bool german = QByteArray(GetParam()) == "de";
        ASSERT_EQ(LanguageSelection::useLanguage(QString::fromLatin1(GetParam()), QString()), german);
        PreviewCommands::SetUp();
        // A second account with mail: the selector takes the focus only when it has a choice.
        auto *second = new BasePropertyServer(2);
        settings.getServers()->append(second);
        Mail *mail = new TrackedMail(second, log, QStringLiteral("second"));
        mail->getSource().assign(rawLines({QStringLiteral("Subject: Second"), QString(), QStringLiteral("body")}));
        MailParser().parse(mail);
        second->getMailList().append(mail);
    }
    void TearDown() override
    {
        PreviewCommands::TearDown();
        LanguageSelection::useLanguage(QStringLiteral("C"), QString());
    }
};

} // namespace

// Alt+S is the spam-log command's key: the caption of the account selector
// must not take it too, or neither works.
TEST_P(PreviewAltKeys, AltSTogglesTheSpamLogAndTheSelectorKeepsAKeyOfItsOwn)
{
    Sections::common()->setSpamCheck(true);
    ASSERT_NE(open(), nullptr);
    click(0);
    waitFor([&] { return window.preview().isCurrentMail(mail(0)); });
    QAction *spamLog = action("ActionViewSpamLog");
    ASSERT_TRUE(spamLog->isEnabled());
    const bool before = spamLog->isChecked();
    QTest::keyClick(list(), Qt::Key_S, Qt::AltModifier);
    EXPECT_NE(spamLog->isChecked(), before) << "Alt+S reached the command";

    auto *label = window.getPreviewForm()->findChild<QLabel *>(QStringLiteral("LabelMessages"));
    ASSERT_NE(label, nullptr);
    const QKeySequence key = QKeySequence::mnemonic(label->text());
    ASSERT_FALSE(key.isEmpty()) << label->text().toStdString();
    EXPECT_NE(key, QKeySequence(Qt::ALT | Qt::Key_S));
    QTest::keySequence(window.getPreviewForm(), key);
    EXPECT_TRUE(child<QComboBox>(window.getPreviewForm(), "CBServer")->hasFocus())
        << "the caption's key focuses the selector";
}

INSTANTIATE_TEST_SUITE_P(Languages, PreviewAltKeys, ::testing::Values("C", "de"));

// The list, the header block and the info line write a date in one order.
TEST_F(PreviewCommands, EveryDateOfTheWindowInOneOrder)
{
    Mail *dated = new TrackedMail(account, log, QStringLiteral("dated"));
    dated->getSource().assign(
        rawLines({QStringLiteral("From: Ann <ann@example.invalid>"), QStringLiteral("Subject: Dated"),
                  QStringLiteral("Date: Thu, 17 Dec 2026 09:05:00 +0000"), QString(), QStringLiteral("body")}));
    MailParser().parse(dated);
    account->getMailList().append(dated);
    account->setLastQuery(dated->getDate());
    ASSERT_NE(open(), nullptr);
    const int row = window.mailList().indexOf(dated);
    ASSERT_GE(row, 0);
    const QString cell = list()->model()->data(list()->model()->index(row, 3)).toString();
    ASSERT_TRUE(cell.contains(QStringLiteral("2026"))) << cell.toStdString();
    EXPECT_TRUE(cell.startsWith(QStringLiteral("17"))) << "day first: " << cell.toStdString();
    const QString info = child<QLabel>(window.getPreviewForm(), "LabelInfo")->text();
    EXPECT_TRUE(info.contains(cell)) << info.toStdString() << " | " << cell.toStdString();
    click(row);
    waitFor([&] { return window.preview().isCurrentMail(dated); });
    EXPECT_TRUE(child<MessageBrowser>(window.getPreviewForm(), "RichEdit")->toPlainText().contains(cell));
}

// A first opening: the window stands apart from the others, inside the
// screen, and shows a good part of a mail, not a handful of lines.
TEST_F(PreviewCommands, TheFirstOpeningIsPlacedApartAndShowsAReadableMail)
{
    QStringList source{QStringLiteral("From: Ann <ann@example.invalid>"), QStringLiteral("Subject: Long"), QString()};
    for (int i = 0; i < 80; ++i)
        source << QStringLiteral("line %1").arg(i);
    Mail *longMail = new TrackedMail(account, log, QStringLiteral("long"));
    longMail->getSource().assign(rawLines(source));
    MailParser().parse(longMail);
    account->getMailList().append(longMail);

    window.showForServer(account);
    TFormPreview *form = window.getPreviewForm();
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form));
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_TRUE(area.contains(form->frameGeometry())) << "inside the screen";
    const QPoint offCentre = form->frameGeometry().center() - area.center();
    EXPECT_LE(offCentre.manhattanLength(), 8) << "centred, not in the corner where every window lands";

    // Two more windows opened first-time do not land on each other.
    QWidget second;
    second.resize(300, 200);
    WidgetPlacement(&second).setNormal(QRect(0, 0, 300, 200));
    second.show();
    QWidget third;
    third.resize(300, 200);
    WidgetPlacement(&third).setNormal(QRect(0, 0, 300, 200));
    third.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&third));
    EXPECT_NE(third.frameGeometry().topLeft(), second.frameGeometry().topLeft()) << "cascaded";

    const int row = window.mailList().indexOf(longMail);
    list()->setFocus();
    click(row);
    waitFor([&] { return window.preview().isCurrentMail(longMail); });
    MessageBrowser *text = child<MessageBrowser>(form, "RichEdit");
    const int lines = text->viewport()->height() / QFontMetrics(text->font()).lineSpacing();
    EXPECT_GE(lines, 15) << "lines of the mail in sight: " << lines;
}

// At the window's first size the tool bar has two rows, the save button ending
// the first, and every button is in sight or behind its row's "»".
TEST_F(PreviewCommands, TheToolbarHasTwoRowsAndEveryButtonIsReachableAtTheFirstSize)
{
    window.showForServer(account);
    TFormPreview *form = window.getPreviewForm();
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form));
    QCoreApplication::processEvents();
    const auto top = [form](const char *name) {
        auto *button = form->findChild<QToolButton *>(QString::fromLatin1(name));
        return button ? button->mapTo(form, QPoint(0, 0)).y() : -1;
    };
    EXPECT_EQ(top("ToolButtonClose"), top("ToolButtonSaveMail"));
    EXPECT_GT(top("ToolButtonRetrieveFull"), top("ToolButtonSaveMail")) << "the second row starts here";
    EXPECT_EQ(top("ToolButtonRetrieveFull"), top("ToolButtonSourceText"));
    int buttons = 0;
    for (QToolBar *row : {child<QToolBar>(form, "ToolBar"), child<QToolBar>(form, "ToolBarRow2")}) {
        for (QToolButton *button : row->findChildren<QToolButton *>(Qt::FindDirectChildrenOnly))
            buttons += button->objectName().startsWith(QStringLiteral("ToolButton")) ? 1 : 0;
        const QStringList leftOut = buttonsLeftOut(row);
        if (!leftOut.isEmpty()) {
            EXPECT_EQ(pressExtensionButton(row), leftOut) << row->objectName().toStdString();
        }
    }
    EXPECT_EQ(buttons, 9);
}

// The e-mail program goes to the core from the key and from the real tool-bar
// button, always as the user's own request; Escape closes the window.
TEST_F(PreviewCommands, TheMailProgramKeyAndButtonReachTheCoreAndEscapeCloses)
{
    QList<bool> requests;
    window.core.on.startMailProgram = [&](BaseServer *, bool interactive) {
        requests.append(interactive);
        return true;
    };
    TFormPreview *form = open();
    ASSERT_NE(form, nullptr);
    QTest::keyClick(list(), Qt::Key_P, Qt::AltModifier);
    EXPECT_EQ(requests, QList<bool>{true});
    auto *button = form->findChild<QToolButton *>(QStringLiteral("ToolButtonEMail"));
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(requests, (QList<bool>{true, true}));
    QTest::keyClick(list(), Qt::Key_Escape);
    EXPECT_FALSE(window.isVisible());
}

// Choosing an account in the selector lists that account's mails and says so in
// the info line; the entry after the accounts lists all of them again.
TEST_F(PreviewCommands, TheAccountSelectorListsTheChosenAccountsMails)
{
    auto *other = new BasePropertyServer(2);
    other->setDescription(QStringLiteral("Other"));
    settings.getServers()->append(other);
    Mail *extra = new TrackedMail(other, log, QStringLiteral("v0"));
    extra->getSource().assign(rawLines(
        {QStringLiteral("From: Bob <bob@example.invalid>"), QStringLiteral("Subject: Other"), QString(), QString()}));
    MailParser().parse(extra);
    other->getMailList().append(extra);
    Sections::detail()->setAllServers(false);
    TFormPreview *form = open();
    ASSERT_NE(form, nullptr);
    auto *box = child<QComboBox>(form, "CBServer");
    ASSERT_EQ(box->count(), 3) << "two accounts and all of them";
    ASSERT_EQ(list()->itemCount(), 3);

    box->setFocus();
    QTest::keyClick(box, Qt::Key_Down);
    EXPECT_EQ(list()->itemCount(), 1);
    EXPECT_EQ(window.getSelectedServer(), other);
    EXPECT_TRUE(child<QLabel>(form, "LabelInfo")->text().startsWith(QStringLiteral("Selected server contains 1 mail")))
        << child<QLabel>(form, "LabelInfo")->text().toStdString();

    QTest::keyClick(box, Qt::Key_Down);
    EXPECT_EQ(list()->itemCount(), 4);
    EXPECT_TRUE(Sections::detail()->getAllServers());
    EXPECT_TRUE(child<QLabel>(form, "LabelInfo")->text().startsWith(QStringLiteral("All servers contain 4 mails")));
}

// The info line's command hides and shows it and the choice is kept.
TEST_F(PreviewCommands, TheInfoLineCommandHidesItAndTheNextWindowKeepsThat)
{
    TFormPreview *form = open();
    ASSERT_NE(form, nullptr);
    auto *info = child<QWidget>(form, "PanelInfo");
    ASSERT_TRUE(info->isVisible());
    action("ActionToggleShowInfoPanel")->trigger();
    EXPECT_FALSE(info->isVisible());
    EXPECT_FALSE(action("ActionToggleShowInfoPanel")->isChecked());
    EXPECT_FALSE(Sections::detail()->getShowInfoPanel());
    window.hide();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    form = open();
    ASSERT_NE(form, nullptr);
    EXPECT_FALSE(child<QWidget>(form, "PanelInfo")->isVisible());
    action("ActionToggleShowInfoPanel")->trigger();
    EXPECT_TRUE(child<QWidget>(form, "PanelInfo")->isVisible());
}
