/*
 * Reads the desktop's colour scheme over the session bus from a fake portal that publishes the
 * same service, path and interface as the real one. The fixture runs the fake on its own thread,
 * and a test calls publish() when it wants a portal to answer.
 */
#include "Forms/Theme/DarkTheme.h"

#include <QDBusConnection>
#include <QDBusVariant>
#include <QObject>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>

// The desktop portal's settings interface as far as the theme reads it. It
// answers on a thread of its own, since the reader blocks the main thread.
class FakePortal : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")

public:
    // Atomic because the test sets these on the main thread while Read() runs on the portal's.
    std::atomic<uint> scheme{1};
    std::atomic<bool> nested{true}; // older portals wrap the value twice

public slots:
    QDBusVariant Read(const QString &nameSpace, const QString &key)
    {
        if (nameSpace != QStringLiteral("org.freedesktop.appearance") || key != QStringLiteral("color-scheme"))
            return QDBusVariant(QVariant(QStringLiteral("unknown")));
        const QVariant value = QVariant::fromValue(scheme.load());
        // Nested, scheme 1 travels as a variant holding a variant holding 1; otherwise as a
        // variant holding 1.
        return nested ? QDBusVariant(QVariant::fromValue(QDBusVariant(value))) : QDBusVariant(value);
    }
};

class PortalColorSchemeTest : public ::testing::Test
{
protected:
    static constexpr const char *connectionName = "fake-portal";

    PortalColorSchemeTest()
    {
        thread.start();
        portal.moveToThread(&thread);
    }
    ~PortalColorSchemeTest() override
    {
        // The connection goes first, so no further call reaches the portal. The thread must have
        // finished before the members go, as destroying a running QThread aborts the program.
        QDBusConnection::disconnectFromBus(QString::fromLatin1(connectionName));
        thread.quit();
        thread.wait();
        DarkTheme::setColorSchemeReader(nullptr);
    }

    bool publish()
    {
        QDBusConnection bus =
            QDBusConnection::connectToBus(QDBusConnection::SessionBus, QString::fromLatin1(connectionName));
        // The object is registered before the name, so whoever sees the service also finds its
        // object.
        return bus.registerObject(QStringLiteral("/org/freedesktop/portal/desktop"), &portal,
                                  QDBusConnection::ExportAllSlots)
               && bus.registerService(QStringLiteral("org.freedesktop.portal.Desktop"));
    }

    QThread thread;
    FakePortal portal;
};

TEST_F(PortalColorSchemeTest, NoPortalMeansNoAnswer)
{
    // Holds only where no real portal is on the session bus.
    EXPECT_FALSE(DarkTheme::readPortalColorScheme().has_value());
    EXPECT_FALSE(DarkTheme::darkModeIsEnabled());
}

TEST_F(PortalColorSchemeTest, ThePortalsSchemeDecides)
{
    ASSERT_TRUE(publish());
    const struct
    {
        uint scheme;
        bool nested;
        // Only scheme 1 means dark; 2 (light) and 0 (no preference) do not.
        bool dark;
    } cases[] = {{1, true, true}, {1, false, true}, {2, true, false}, {0, false, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.scheme);
        portal.scheme = c.scheme;
        portal.nested = c.nested;
        EXPECT_EQ(DarkTheme::readPortalColorScheme(), std::optional<uint>(c.scheme));
        EXPECT_EQ(DarkTheme::darkModeIsEnabled(), c.dark);
    }
}

#include "PortalColorSchemeTest.moc"
