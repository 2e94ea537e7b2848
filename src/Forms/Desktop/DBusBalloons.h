#pragma once

#include "Forms/Desktop/BalloonService.h"

#include <QDBusConnection>
#include <QObject>

#include <optional>

class QDBusPendingCallWatcher;

// Balloons as desktop notifications (org.freedesktop.Notifications). Each
// balloon replaces the previous one through its id; the default action is the
// click. Calls are asynchronous, so a slow or missing server never blocks the
// main thread; while one call is under way only the newest later balloon is
// kept and sent after it. When no server answers, the fallback shows the
// balloon some other way.
class DBusBalloons final : public QObject, public BalloonService
{
    Q_OBJECT
public:
    using Fallback = std::function<bool(const QString &title, const QString &text)>;

    DBusBalloons(const QDBusConnection &connection, const QString &applicationName, QObject *parent = nullptr);

    bool showBalloon(const QString &title, const QString &text, const QImage &icon) override;
    void hideBalloon() override;
    void setClickHandler(ClickHandler handler) override { m_clickHandler = std::move(handler); }
    void setFallback(Fallback fallback) { m_fallback = std::move(fallback); }

    // The server's id of the balloon shown now; 0 for none.
    uint currentId() const { return m_currentId; }

private slots:
    void onActionInvoked(uint id, const QString &actionKey);
    void onNotificationClosed(uint id, uint reason);

private:
    struct Request
    {
        QString title;
        QString text;
        QImage icon;
    };

    void send(const Request &request);
    void onNotifyFinished(QDBusPendingCallWatcher *watcher, const Request &request);
    bool fallBack(const Request &request);

    QDBusConnection m_connection;
    QString m_applicationName;
    uint m_currentId = 0;
    // The last balloon shown, which stays clickable after it was closed:
    // servers may report the close before the click.
    uint m_clickableId = 0;
    bool m_callPending = false;
    bool m_hideQueued = false;
    std::optional<Request> m_queued;
    ClickHandler m_clickHandler;
    Fallback m_fallback;
};
