/*
 * Plays the notification service on a bus connection for the balloon tests. After registerOnBus,
 * incoming calls run the public slots from the event loop of the object's thread; these fill the
 * public vectors, which the tests read directly. Signals go the other way, built by hand in
 * emitSignal.
 */
#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

#include <vector>

// org.freedesktop.Notifications as a test needs it: records what it is sent,
// hands out ids, and raises the server's signals on request.
class FakeNotificationServer : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    struct Notification
    {
        QString appName;
        uint replacesId = 0;
        QString appIcon;
        QString summary;
        QString body;
        QStringList actions;
        QVariantMap hints;
        int expireTimeout = 0;
        // The id Notify returned, kept so that a test can compare it with the replacesId of a
        // later balloon.
        uint answeredId = 0;
    };

    explicit FakeNotificationServer(const QDBusConnection &connection) : m_connection(connection) {}

    bool registerOnBus()
    {
        // The object is registered before the name, so whoever sees the name can already call it;
        // if the first step fails, the name is not claimed.
        return m_connection.registerObject(QStringLiteral("/org/freedesktop/Notifications"), this,
                                           QDBusConnection::ExportAllSlots)
               && m_connection.registerService(QStringLiteral("org.freedesktop.Notifications"));
    }

    void emitSignal(const QString &name, const QVariantList &arguments)
    {
        QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/Notifications"),
                                                         QStringLiteral("org.freedesktop.Notifications"), name);
        signal.setArguments(arguments);
        // Sent as a raw message, so a test can raise a signal with any name and arguments, stray
        // ones included.
        m_connection.send(signal);
    }

    std::vector<Notification> notifications;
    std::vector<uint> closed;

public slots:
    uint Notify(const QString &appName, uint replacesId, const QString &appIcon, const QString &summary,
                const QString &body, const QStringList &actions, const QVariantMap &hints, int expireTimeout)
    {
        // A replacement keeps its id and uses up no new one: new, replace 7, new gives 7, 7, 8.
        const uint id = replacesId != 0 ? replacesId : m_nextId++;
        notifications.push_back({appName, replacesId, appIcon, summary, body, actions, hints, expireTimeout, id});
        return id;
    }
    void CloseNotification(uint id) { closed.push_back(id); }
    QStringList GetCapabilities() { return {QStringLiteral("actions"), QStringLiteral("body-markup")}; }

private:
    QDBusConnection m_connection;
    uint m_nextId = 7;
};
