#pragma once

#include <QIcon>
#include <QObject>
#include <QString>
#include <QSystemTrayIcon>
#include <QTimer>

#include <functional>
#include <memory>

class BalloonService;
class QMenu;

// The program's one icon in the notification area: a static picture (normal,
// querying, error) or the new-mail animation, in 16 or 32 pixels, its tool tip
// and menu, and the click, double-click and balloon-click actions the settings
// choose. Balloons go to the desktop's notification server when one is given,
// else to the tray itself. Main thread only.
class TrayIcon : public QObject
{
    Q_OBJECT

public:
    static constexpr int ToolTipLimit = 127;
    static constexpr int ClickIntervalMs = 500;

    explicit TrayIcon(bool highRes, int iconIndex, BalloonService *balloons);
    ~TrayIcon() override;

    void setPopupMenu(QMenu *menu);
    // Set only when the text changes; cut to what the notification area takes.
    void setToolTip(const QString &text);
    QString getToolTip() const { return toolTip; }
    // What the tray is given for a plain tool tip, so that it shows as it stands.
    static QString toolTipText(const QString &plain, bool statusNotifier);
    // Whether a StatusNotifierItem host took the icon (it reports no double click).
    bool onStatusNotifierHost() const { return statusNotifier; }
    bool showBalloon(const QString &title, const QString &text);
    // The tray's own balloon, for when no notification server answers.
    bool showTrayMessage(const QString &title, const QString &text);
    void setStaticIcon(bool highRes, int index, bool force);
    void startAnimation(bool highRes, int intervalMs, bool force);
    // -1 while animating.
    int getIconIndex() const { return animating ? -1 : iconIndex; }
    int getFrame() const { return frame; }
    bool isHighRes() const { return highRes; }
    bool isVisible() const { return tray.isVisible(); }
    QSystemTrayIcon &systemTrayIcon() { return tray; }

    // The notification area's events, also reached by tests.
    void onClick();
    void onDblClick();
    void onClickTimer();
    void onBalloonClick();

private:
    void showFrame();
    void onActivated(QSystemTrayIcon::ActivationReason reason);

    QSystemTrayIcon tray;
    BalloonService *balloons = nullptr;
    bool statusNotifier = false;
    QTimer clickTimer;
    QTimer animationTimer;
    QString toolTip;
    bool highRes = false;
    bool animating = false;
    int iconIndex = 0;
    int frame = 0;
    bool singleClickDone = false;
    bool doubleClickSeen = false;
};
