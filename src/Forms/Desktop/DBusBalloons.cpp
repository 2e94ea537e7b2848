/*
 * Sends balloons over D-Bus with at most one Notify call under way, because the id to replace is
 * known only from the reply. What is asked for meanwhile is held in m_queued or m_hideQueued, of
 * which at most one is set, and onNotifyFinished() carries it out. m_currentId is what the next
 * balloon replaces, m_clickableId what a click may refer to. Calls and signal handlers share this
 * state without locks, so they belong on one thread.
 */
#include "Forms/Desktop/DBusBalloons.h"

#include "Forms/Desktop/BalloonText.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QVariantMap>

namespace {

const QString Service = QStringLiteral("org.freedesktop.Notifications");
const QString Path = QStringLiteral("/org/freedesktop/Notifications");
const QString Interface = QStringLiteral("org.freedesktop.Notifications");
const QString DefaultAction = QStringLiteral("default");
constexpr int CallTimeoutMs = 10000;
constexpr int ServerDecidesExpiry = -1;

// The "image-data" hint: (width, height, row stride, has alpha, bits per
// sample, channels, RGBA bytes).
QDBusArgument imageData(const QImage &icon)
{
    // Fixes the byte order to R, G, B, A whatever the icon's format; a 32 x 32 icon gives a stride
    // of 128 and 4096 bytes.
    const QImage rgba = icon.convertToFormat(QImage::Format_RGBA8888);
    QDBusArgument argument;
    argument.beginStructure();
    argument << rgba.width() << rgba.height() << int(rgba.bytesPerLine()) << true << 8 << 4
             << QByteArray(reinterpret_cast<const char *>(rgba.constBits()), rgba.sizeInBytes());
    argument.endStructure();
    return argument;
}

} // namespace

DBusBalloons::DBusBalloons(const QDBusConnection &connection, const QString &applicationName, QObject *parent)
    : QObject(parent), m_connection(connection), m_applicationName(applicationName)
{
    if (!m_connection.isConnected())
        return;
    // The slots are named as text, so a mismatch in their signature shows only at run time.
    m_connection.connect(Service, Path, Interface, QStringLiteral("ActionInvoked"), this,
                         SLOT(onActionInvoked(uint, QString)));
    m_connection.connect(Service, Path, Interface, QStringLiteral("NotificationClosed"), this,
                         SLOT(onNotificationClosed(uint, uint)));
}

bool DBusBalloons::showBalloon(const QString &title, const QString &text, const QImage &icon)
{
    Request request{title, text, icon};
    if (!m_connection.isConnected())
        return fallBack(request);
    m_hideQueued = false;
    // With A under way, then B and C: C overwrites B and is sent after A's reply, to replace A.
    // True means taken, not yet shown.
    if (m_callPending) {
        // Sent once the server has told the id of the balloon it replaces.
        m_queued = std::move(request);
        return true;
    }
    send(request);
    return true;
}

void DBusBalloons::send(const Request &request)
{
    // The summary is plain text by the protocol; the body may be read as markup.
    QVariantMap hints;
    if (!request.icon.isNull())
        hints.insert(QStringLiteral("image-data"), QVariant::fromValue(imageData(request.icon)));
    QDBusMessage call = QDBusMessage::createMethodCall(Service, Path, Interface, QStringLiteral("Notify"));
    // Id 0 asks for a new balloon, any other for replacing that one; actions are listed as pairs
    // of key and label.
    call << m_applicationName << m_currentId << QString() << BalloonText::singleLine(request.title)
         << BalloonText::escapeMarkup(BalloonText::lines(request.text)) << QStringList{DefaultAction, QString()}
         << hints << ServerDecidesExpiry;
    m_callPending = true;
    // A child of this object, so no reply is handled after its destruction; the request is copied
    // along for the fallback.
    auto *watcher = new QDBusPendingCallWatcher(m_connection.asyncCall(call, CallTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, request](QDBusPendingCallWatcher *finished) { onNotifyFinished(finished, request); });
}

void DBusBalloons::onNotifyFinished(QDBusPendingCallWatcher *watcher, const Request &request)
{
    watcher->deleteLater();
    m_callPending = false;
    const QDBusPendingReply<uint> reply = *watcher;
    if (reply.isError()) {
        m_currentId = 0;
        // With a newer balloon waiting, the failed one is dropped instead of going to the
        // fallback.
        if (!m_queued)
            fallBack(request);
    } else {
        m_currentId = reply.value();
        m_clickableId = m_currentId;
    }
    if (m_queued) {
        // Moved out first, as send() still needs it after m_queued is emptied.
        const Request next = std::move(*m_queued);
        m_queued.reset();
        send(next);
    } else if (m_hideQueued) {
        hideBalloon();
    }
}

bool DBusBalloons::fallBack(const Request &request)
{
    return m_fallback && m_fallback(BalloonText::singleLine(request.title), BalloonText::lines(request.text));
}

void DBusBalloons::hideBalloon()
{
    m_queued.reset();
    // The id to close is not known before the reply, so the wish is only noted.
    if (m_callPending) {
        m_hideQueued = true;
        return;
    }
    m_hideQueued = false;
    if (m_currentId == 0 || !m_connection.isConnected())
        return;
    QDBusMessage call = QDBusMessage::createMethodCall(Service, Path, Interface, QStringLiteral("CloseNotification"));
    call << m_currentId;
    m_connection.call(call, QDBus::NoBlock);
    m_currentId = 0;
}

void DBusBalloons::onActionInvoked(uint id, const QString &actionKey)
{
    // The signal can also concern other programs' notifications; the test for 0 covers the time
    // before the first balloon, when m_clickableId is 0.
    if (id == 0 || id != m_clickableId || actionKey != DefaultAction)
        return;
    if (m_clickHandler)
        m_clickHandler();
}

void DBusBalloons::onNotificationClosed(uint id, uint)
{
    // The next balloon is a new one: the server may not reuse a closed id.
    if (id != 0 && id == m_currentId)
        m_currentId = 0;
}
