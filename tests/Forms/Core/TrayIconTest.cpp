/*
 * Checks the tray icon's clicks, picture, tool tip and default menu item by calling its handlers
 * directly, with no tray host needed. The core is made first, and createTrayIcon() must come
 * before the icon or menu is fetched. The settings choose the action by number; its effect appears
 * in calls or as a busy account. A tick then brings the picture, the tool tip and the default item
 * up to date.
 */
#include "CoreFixture.h"

#include "Forms/Core/TrayIcon.h"
#include "Forms/Core/TrayMenu.h"
#include "support/WaitFor.h"

#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QTest>
#include <QToolTip>

namespace {

// What a docked tray icon's tool tip shows: the icon hands its text to
// QToolTip, whose label is read back as the text it displays.
QString shownByToolTip(const QString &text)
{
    QToolTip::showText(QPoint(20, 20), text);
    QLabel *tip = nullptr;
    // Qt offers no access to this label, so it is found by its object name. The test for
    // visibility passes over one that is already hidden.
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (widget->objectName() == QStringLiteral("qtooltip_label") && widget->isVisible())
            tip = qobject_cast<QLabel *>(widget);
    // A missing tool tip gives a readable mismatch in the caller instead of a null pointer here.
    if (!tip)
        return QStringLiteral("(no tool tip)");
    // The label's text() would return the source with its tags and entities. Selecting everything
    // by keyboard gives the text as displayed, and that needs a selectable label.
    tip->setTextInteractionFlags(Qt::TextSelectableByKeyboard);
    QTest::keyClick(tip, Qt::Key_A, Qt::ControlModifier);
    const QString shown = tip->selectedText();
    QToolTip::hideText();
    return shown;
}

class Tray : public CoreFixture
{
protected:
    void SetUp() override
    {
        CoreFixture::SetUp();
        // Must be set before a test calls makeCore().
        withTray = true;
        preview.on.togglePreview = [this](QWidget *) { calls.append(QStringLiteral("togglePreview")); };
        preview.on.showPreviewNewMailServer = [this] { calls.append(QStringLiteral("previewNewMail")); };
    }
    void TearDown() override { CoreFixture::TearDown(); }
};

TEST_F(Tray, TheDefaultMenuItemFollowsTheDoubleClickSetting)
{
    struct Case
    {
        int doubleClick;
        bool mails;
        const char *item;
    };
    for (const Case &c : {Case{0, false, "TrayShowVelmorantWindow"}, Case{1, false, "TrayQueryAllServers"},
                          Case{2, false, "TrayStartEMailProgram"}, Case{3, false, "TrayShowVelmorantWindow"},
                          Case{3, true, "TrayShowMailPreviewWindow"}, Case{4, false, "TrayQueryAutomaticServers"},
                          Case{7, false, ""}}) {
        // The account is added once and stays, so cases 4 and 7 also run with a mail although they
        // say false. The case of 3 without mails must therefore stand before the one with mails.
        if (c.mails && settings->getServers()->count() == 0)
            addMails(addAccount(QStringLiteral("Box"), QueryMode::Manual), 1, 1);
        common()->setTrayDoubleClick(c.doubleClick);
        MainController &core = makeCore();
        core.createTrayIcon();
        core.timer(); // counts the mails and marks the default item
        ASSERT_NE(core.getTrayMenu(), nullptr);
        EXPECT_EQ(TrayMenu::defaultItem(*core.getTrayMenu()), QString::fromLatin1(c.item))
            << "double click " << c.doubleClick << " mails " << c.mails;
    }
}

TEST_F(Tray, ASingleClickActsAfterTheIntervalAndADoubleClickAtOnceInstead)
{
    common()->setTrayLeftClick(2);
    common()->setTrayDoubleClick(1);
    Pop3Server *account = addAccount(QStringLiteral("Box"), QueryMode::Manual);
    MainController &core = makeCore();
    core.createTrayIcon();
    TrayIcon &tray = *core.getTrayIcon();

    tray.onClick();
    // The click alone does nothing yet, as a second one could still turn it into a double click.
    EXPECT_TRUE(calls.isEmpty());
    ASSERT_TRUE(waitFor([&] { return calls.contains(QStringLiteral("togglePreview")); }));
    EXPECT_FALSE(account->isBusy());

    calls.clear();
    tray.onClick();
    tray.onDblClick();
    EXPECT_TRUE(account->isBusy()); // checks all accounts at once
    // Ends the interval by hand instead of waiting for it.
    tray.onClickTimer();            // the pending single click does nothing
    EXPECT_FALSE(calls.contains(QStringLiteral("togglePreview")));
}

TEST_F(Tray, ABalloonClickRunsItsActionAndTheNextClickCountsNormally)
{
    common()->setTrayBalloonClick(0);
    common()->setTrayLeftClick(2);
    MainController &core = makeCore();
    core.createTrayIcon();
    TrayIcon &tray = *core.getTrayIcon();
    tray.onBalloonClick();
    // Comparing the whole list shows that the balloon click did not also count as a left click,
    // which would add togglePreview.
    EXPECT_EQ(calls, QStringList{QStringLiteral("previewNewMail")});
    tray.onClick();
    tray.onClickTimer();
    EXPECT_TRUE(calls.contains(QStringLiteral("togglePreview")));
}

TEST_F(Tray, TheTickSetsPictureAndToolTipAsPlainText)
{
    Pop3Server *account = addAccount(QStringLiteral("Box"), QueryMode::Manual);
    account->setErrorState(-1);
    MainController &core = makeCore();
    core.createTrayIcon();
    TrayIcon &tray = *core.getTrayIcon();
    // A bare ampersand, a complete tag, ready-made entities and an unclosed tag: each must be
    // displayed exactly as written.
    for (const QString &status : {QStringLiteral("Connection refused & closed"), QStringLiteral("<i>refused</i>"),
                                  QStringLiteral("a &lt; b &amp; c"), QStringLiteral("<b>bold")}) {
        account->setStatusText(status);
        core.timer();
        EXPECT_EQ(tray.getIconIndex(), 2);
        const QString plain = QStringLiteral("Velmorant: \"Box\": ") + status;
        EXPECT_EQ(tray.getToolTip(), plain);
        // The system icon may hold an escaped form, so the displayed result is compared and not
        // the stored string.
        EXPECT_EQ(shownByToolTip(tray.systemTrayIcon().toolTip()).toStdString(), plain.toStdString());
        // A StatusNotifierItem host takes the title as plain text.
        EXPECT_EQ(TrayIcon::toolTipText(plain, true), plain);
    }

    account->setErrorState(0);
    addMails(account, 2, 2);
    core.timer();
    EXPECT_EQ(tray.getIconIndex(), -1); // animating
    // Longer than the limit, and made of a letter that needs no escaping, so only the cut decides
    // the length.
    const QString longText(300, QLatin1Char('x'));
    tray.setToolTip(longText);
    EXPECT_EQ(tray.getToolTip().size(), TrayIcon::ToolTipLimit);
}

} // namespace
