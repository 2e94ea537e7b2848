// Whether a StatusNotifierItem host is there, answered by a watcher of the
// test's own on the private session bus.
#include "Forms/Desktop/StatusNotifierHost.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QObject>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>

class FakeWatcher : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ isHostRegistered)

public:
    bool isHostRegistered() const { return hostRegistered; }
    std::atomic<bool> hostRegistered{false};
};

namespace {

// The watcher answers on a thread of its own: the question blocks the main thread.
class StatusNotifierHostTest : public ::testing::Test
{
protected:
    StatusNotifierHostTest()
    {
        thread.start();
        watcher.moveToThread(&thread);
    }
    ~StatusNotifierHostTest() override
    {
        QDBusConnection::disconnectFromBus(QStringLiteral("fake-watcher"));
        thread.quit();
        thread.wait();
    }
    bool publish()
    {
        QDBusConnection bus =
            QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("fake-watcher"));
        return bus.registerObject(QStringLiteral("/StatusNotifierWatcher"), &watcher,
                                  QDBusConnection::ExportAllProperties)
               && bus.registerService(QStringLiteral("org.kde.StatusNotifierWatcher"));
    }

    QThread thread;
    FakeWatcher watcher;
};

TEST_F(StatusNotifierHostTest, OnlyAWatcherWithARegisteredHostCounts)
{
    EXPECT_FALSE(StatusNotifierHost::isRegistered()) << "no watcher on the bus";
    ASSERT_TRUE(publish());
    EXPECT_FALSE(StatusNotifierHost::isRegistered()) << "a watcher without a host";
    watcher.hostRegistered = true;
    EXPECT_TRUE(StatusNotifierHost::isRegistered());
}

} // namespace

#include "StatusNotifierHostTest.moc"
