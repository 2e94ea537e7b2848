/*
 * Drives one QSystemTrayIcon from two sides: picture changes, which end in showFrame(), and mouse
 * events, which end in an action chosen by the settings. A single click is held back until
 * clickTimer runs out, so that a double click within that time can take its place; singleClickDone
 * and doubleClickSeen carry the outcome between the handlers. Clicks on a balloon of the service
 * and on one of the tray itself meet in onBalloonClick(). Actions are skipped while the common
 * settings or the main controller do not exist.
 */
#include "Forms/Core/TrayIcon.h"

#include "Forms/Core/MainController.h"
#include "Forms/Core/TrayMenu.h"
#include "Forms/Links/MainWindowLinks.h"
#include "Forms/Links/PreviewLinks.h"
#include "Forms/Pictures/Pictures.h"
#include "Forms/Sections.h"
#include "Forms/Desktop/BalloonService.h"
#include "Forms/Desktop/StatusNotifierHost.h"
#include "Settings/SettingsCommon.h"

#include <QMenu>
#include <QTextDocument>

namespace {

int pixels(bool highRes) { return highRes ? 32 : 16; }

QIcon sized(const QIcon &icon, bool highRes) { return QIcon(icon.pixmap(pixels(highRes), pixels(highRes))); }

} // namespace

TrayIcon::TrayIcon(bool highRes, int iconIndex, BalloonService *balloons)
    : balloons(balloons), statusNotifier(StatusNotifierHost::isRegistered()), highRes(highRes), iconIndex(iconIndex)
{
    clickTimer.setSingleShot(true);
    clickTimer.setInterval(ClickIntervalMs);
    connect(&clickTimer, &QTimer::timeout, this, &TrayIcon::onClickTimer);
    connect(&animationTimer, &QTimer::timeout, this, [this] {
        // Wraps from the last picture back to 0; a later animation goes on from the frame where
        // this one stopped.
        frame = (frame + 1) % Pictures::TrayAnimationCount;
        showFrame();
    });
    connect(&tray, &QSystemTrayIcon::activated, this, &TrayIcon::onActivated);
    connect(&tray, &QSystemTrayIcon::messageClicked, this, &TrayIcon::onBalloonClick);
    if (balloons)
        balloons->setClickHandler([this] { onBalloonClick(); });
    showFrame();
    tray.setVisible(true);
}

TrayIcon::~TrayIcon()
{
    // The handler captures this, so it must be cleared before the icon is gone; the service
    // therefore has to outlive the icon.
    if (balloons)
        balloons->setClickHandler(nullptr);
    tray.setVisible(false);
}

// The tray does not take ownership: the caller must keep the menu alive as long as it is set.
void TrayIcon::setPopupMenu(QMenu *menu) { tray.setContextMenu(menu); }

void TrayIcon::setToolTip(const QString &text)
{
    const QString cut = text.left(ToolTipLimit);
    // Compared after the cut: two texts that differ only past the first 127 characters count as
    // the same.
    if (cut == toolTip)
        return;
    toolTip = cut;
    tray.setToolTip(toolTipText(cut, statusNotifier));
}

QString TrayIcon::toolTipText(const QString &plain, bool statusNotifier)
{
    // A docked icon shows its tool tip through QToolTip, which reads text that
    // looks like markup as markup: only such text is turned into markup that
    // shows it as it stands. A StatusNotifierItem host takes the title as plain
    // text.
    if (statusNotifier || !Qt::mightBeRichText(plain))
        return plain;
    return Qt::convertFromPlainText(plain, Qt::WhiteSpaceNormal);
}

bool TrayIcon::showBalloon(const QString &title, const QString &text)
{
    // A hidden icon counts as handled: the caller gets true though nothing is shown.
    if (!tray.isVisible())
        return true;
    if (balloons)
        return balloons->showBalloon(title, text, Pictures::program().pixmap(32, 32).toImage());
    return showTrayMessage(title, text);
}

bool TrayIcon::showTrayMessage(const QString &title, const QString &text)
{
    if (!QSystemTrayIcon::supportsMessages())
        return false;
    tray.showMessage(title, text, Pictures::program());
    return true;
}

void TrayIcon::setStaticIcon(bool newHighRes, int index, bool force)
{
    // Called every second: the picture is drawn again only when it changes.
    if (!animating && !force && tray.isVisible() && index == iconIndex)
        return;
    if (animating || force || !tray.isVisible()) {
        // Cleared before showFrame() below, which picks the static picture or the animation by
        // this flag.
        animating = false;
        animationTimer.stop();
        highRes = newHighRes;
    }
    iconIndex = index;
    showFrame();
    if (!tray.isVisible())
        tray.setVisible(true);
}

void TrayIcon::startAnimation(bool newHighRes, int intervalMs, bool force)
{
    // Without force a running animation keeps its pace and resolution; with force the interval
    // starts anew, but the frame is not reset.
    if (animating && !force)
        return;
    animating = true;
    highRes = newHighRes;
    animationTimer.start(intervalMs);
    showFrame();
}

void TrayIcon::showFrame()
{
    tray.setIcon(animating ? sized(Pictures::trayAnimation(frame), highRes)
                           : sized(Pictures::trayStatic(iconIndex), highRes));
}

void TrayIcon::onActivated(QSystemTrayIcon::ActivationReason reason)
{
    if (reason == QSystemTrayIcon::Trigger)
        onClick();
    else if (reason == QSystemTrayIcon::DoubleClick)
        onDblClick();
}

void TrayIcon::onClick()
{
    // The second click of a double click.
    if (clickTimer.isActive())
        return;
    singleClickDone = false;
    doubleClickSeen = false;
    // The first click only opens a window of 500 ms; its action waits for onClickTimer(). When a
    // double click is reported after 300 ms, onDblClick() acts and the timer then does nothing;
    // after 700 ms the single-click action has already run.
    clickTimer.start();
}

void TrayIcon::onDblClick()
{
    // The single-click action already ran: a late second click is ignored.
    if (singleClickDone)
        return;
    // Set before the checks below, so the single-click action is dropped even when no double-click
    // action can run.
    doubleClickSeen = true;
    SettingsCommon *common = Sections::common();
    MainController *core = MainController::instance();
    if (!common || !core)
        return;
    switch (static_cast<TrayDoubleClickAction>(common->getTrayDoubleClick())) {
    case TrayDoubleClickAction::ToggleMain: TrayMenu::toggleMainWindow(core->windows().mainWindow); break;
    case TrayDoubleClickAction::QueryAll: core->queryAll(); break;
    case TrayDoubleClickAction::StartEMailProgram: core->startMailProgram(nullptr, true); break;
    case TrayDoubleClickAction::TogglePreview: core->windows().preview.togglePreview(nullptr); break;
    case TrayDoubleClickAction::QueryAutomatic: core->queryAutomatic(); break;
    }
}

void TrayIcon::onClickTimer()
{
    // Also ends the window when this is called directly, so that the next onClick() starts a new
    // one.
    clickTimer.stop();
    if (doubleClickSeen) {
        doubleClickSeen = false;
        return;
    }
    singleClickDone = true;
    SettingsCommon *common = Sections::common();
    MainController *core = MainController::instance();
    if (!common || !core)
        return;
    switch (common->getTrayLeftClick()) {
    case 1: TrayMenu::toggleMainWindow(core->windows().mainWindow); break;
    case 2: core->windows().preview.togglePreview(nullptr); break;
    default: break;
    }
}

void TrayIcon::onBalloonClick()
{
    if (balloons)
        balloons->hideBalloon();
    SettingsCommon *common = Sections::common();
    MainController *core = MainController::instance();
    if (!common || !core)
        return;
    switch (common->getTrayBalloonClick()) {
    case 0: core->windows().preview.showPreviewNewMailServer(); break;
    case 1: core->windows().mainWindow.showMainWindow(); break;
    case 2: core->startMailProgram(nullptr, true); break;
    default: break;
    }
}
