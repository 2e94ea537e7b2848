/*
 * Drives DBusBalloons against a fake notification server over a real session bus and checks what
 * arrives on each side. SetUp gives server and client a bus connection each, so a balloon travels
 * from showBalloon over the bus to Notify, and the id travels back. Both ends live in the test's
 * thread, so nothing is delivered until waitUntil runs the event loop; the tests therefore wait
 * first and then read the server's records. Clicks and fallback texts come back through handlers
 * that write to the fixture. The last test works without a bus and needs no waiting.
 */
#include "FakeNotificationServer.h"
#include "WaitUntil.h"

#include "Forms/Desktop/DBusBalloons.h"

#include <QDBusArgument>
#include <QImage>

#include <gtest/gtest.h>

namespace {

// Qt hands out the existing connection when a name is already in use, so server and client must
// pass different names to be separate peers on the bus.
QDBusConnection connectionNamed(const QString &name)
{
    return QDBusConnection::connectToBus(QString::fromLocal8Bit(qgetenv("DBUS_SESSION_BUS_ADDRESS")), name);
}

class DBusBalloonsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Static, because gtest builds a new fixture for each test: the counter goes on (client-1,
        // client-2, ...) and no test picks up a connection name used by an earlier one.
        static int round = 0;
        ++round;
        serverName = QStringLiteral("fake-server-%1").arg(round);
        clientName = QStringLiteral("client-%1").arg(round);
        serverConnection = std::make_unique<QDBusConnection>(connectionNamed(serverName));
        ASSERT_TRUE(serverConnection->isConnected());
        server = std::make_unique<FakeNotificationServer>(*serverConnection);
        // The server owns its bus name before the client exists, so the first balloon of a test
        // already finds it.
        ASSERT_TRUE(server->registerOnBus());
        balloons = std::make_unique<DBusBalloons>(connectionNamed(clientName), QStringLiteral("Velmorant"));
        balloons->setClickHandler([this] { ++clicks; });
        // Returning true reports the fallback as shown. Tests that expect a server can leave
        // fallbacks alone; it fills only when the balloon takes the other way.
        balloons->setFallback([this](const QString &title, const QString &text) {
            fallbacks.push_back({title, text});
            return true;
        });
    }
    void TearDown() override
    {
        // The client goes first, while its server and both connections still exist. The server
        // object goes before the connection it is registered on, and the names are disconnected
        // last, since Qt keeps a connection open as long as a QDBusConnection object refers to it.
        balloons.reset();
        serverConnection->unregisterService(QStringLiteral("org.freedesktop.Notifications"));
        server.reset();
        serverConnection.reset();
        QDBusConnection::disconnectFromBus(serverName);
        QDBusConnection::disconnectFromBus(clientName);
    }

    // Waits for the client's side as well: the server records a balloon before its answer has
    // travelled back, so the count alone would let a test read currentId() too early. The count is
    // a minimum; a test that needs an exact number has to check the size itself.
    bool waitForNotifications(size_t count)
    {
        return waitUntil([&] { return server->notifications.size() >= count && balloons->currentId() != 0; });
    }

    QString serverName;
    QString clientName;
    // Held by pointer because QDBusConnection has no default constructor and TearDown must release
    // it before disconnecting the name.
    std::unique_ptr<QDBusConnection> serverConnection;
    std::unique_ptr<FakeNotificationServer> server;
    std::unique_ptr<DBusBalloons> balloons;
    int clicks = 0;
    std::vector<std::pair<QString, QString>> fallbacks;
};

TEST_F(DBusBalloonsTest, NotifyCarriesTheBalloonWithEscapedBodyAndPlainTitle)
{
    QImage icon(32, 24, QImage::Format_ARGB32);
    icon.fill(QColor(10, 20, 30, 255));
    // The title holds a line break and the body markup characters, CR LF, a tab and a control
    // character, so one balloon covers both ways of treating text.
    ASSERT_TRUE(balloons->showBalloon(QStringLiteral("2 new mails on 'Home & Work'.\nForged"),
                                      QStringLiteral("Eve <eve@x>:  <b>Win</b> & more\r\nBob:  tab\there\x01"), icon));
    ASSERT_TRUE(waitForNotifications(1));
    const auto &sent = server->notifications.at(0);
    EXPECT_EQ(sent.appName, QStringLiteral("Velmorant"));
    EXPECT_EQ(sent.replacesId, 0u);
    // The title stays on one line and keeps its & as it is: it is sent as plain text, so escaping
    // would show up as &amp;.
    EXPECT_EQ(sent.summary, QStringLiteral("2 new mails on 'Home & Work'. Forged"));
    // In the body the line feed survives while CR, tab and \x01 turn into one blank each, hence
    // the blank before \n and the one at the end. <, > and & are escaped because the body is read
    // as markup.
    EXPECT_EQ(sent.body, QStringLiteral("Eve &lt;eve@x&gt;:  &lt;b&gt;Win&lt;/b&gt; &amp; more \nBob:  tab here "));
    // Actions are a flat list of key and label pairs, so the single action "default" takes two
    // entries, the label being empty.
    EXPECT_EQ(sent.actions, (QStringList{QStringLiteral("default"), QString()}));
    // -1 leaves the display time to the server.
    EXPECT_EQ(sent.expireTimeout, -1);
    // 7 is the first id the fake server hands out; the client must have taken it from the answer.
    EXPECT_EQ(balloons->currentId(), 7u);

    ASSERT_TRUE(sent.hints.contains(QStringLiteral("image-data")));
    // Qt has no type of its own for this structure, so the hint arrives as an unread QDBusArgument
    // that has to be taken apart by hand.
    const QDBusArgument image = sent.hints.value(QStringLiteral("image-data")).value<QDBusArgument>();
    int width = 0, height = 0, stride = 0, bitsPerSample = 0, channels = 0;
    bool hasAlpha = false;
    QByteArray bytes;
    image.beginStructure();
    // The fields must be read in exactly the order they were written; the argument is a stream
    // without field names.
    image >> width >> height >> stride >> hasAlpha >> bitsPerSample >> channels >> bytes;
    image.endStructure();
    EXPECT_EQ(width, 32);
    EXPECT_EQ(height, 24);
    // Rows carry no padding: 32 pixels of 4 bytes make 128 bytes, and 24 rows make the 3072 bytes
    // expected below.
    EXPECT_EQ(stride, 32 * 4);
    EXPECT_TRUE(hasAlpha);
    EXPECT_EQ(bitsPerSample, 8);
    EXPECT_EQ(channels, 4);
    ASSERT_EQ(bytes.size(), 32 * 4 * 24);
    // The fill colour 10, 20, 30, 255 is 0a 14 1e ff. Format_ARGB32 stores a pixel as one 32-bit
    // number, which lies in memory as B, G, R, A on a little-endian machine, so the bytes have to
    // be reordered before sending.
    EXPECT_EQ(QByteArray(bytes.constData(), 4), QByteArray("\x0a\x14\x1e\xff", 4)); // RGBA order
}

TEST_F(DBusBalloonsTest, BalloonWithoutIconSendsNoImage)
{
    balloons->showBalloon(QStringLiteral("t"), QStringLiteral("x"), QImage());
    ASSERT_TRUE(waitForNotifications(1));
    EXPECT_FALSE(server->notifications.at(0).hints.contains(QStringLiteral("image-data")));
}

TEST_F(DBusBalloonsTest, NextBalloonReplacesThePreviousOne)
{
    balloons->showBalloon(QStringLiteral("first"), QStringLiteral("a"), QImage());
    ASSERT_TRUE(waitForNotifications(1));
    balloons->showBalloon(QStringLiteral("second"), QStringLiteral("b"), QImage());
    ASSERT_TRUE(waitForNotifications(2));
    // The fake server answers a replacement with the id it replaces, so both balloons carry the
    // same id.
    EXPECT_EQ(server->notifications.at(1).replacesId, server->notifications.at(0).answeredId);
    EXPECT_EQ(server->notifications.at(1).summary, QStringLiteral("second"));
}

TEST_F(DBusBalloonsTest, BalloonsShownBeforeTheServerAnswersReplaceToo)
{
    // Without the first id a second balloon would stand beside the first:
    // only the newest waiting balloon is sent, once the id is known.
    balloons->showBalloon(QStringLiteral("first"), QStringLiteral("a"), QImage());
    // The event loop has not run since the first call, so its answer cannot have arrived: these
    // two have to wait inside the client, and the third takes the place of the second.
    balloons->showBalloon(QStringLiteral("second"), QStringLiteral("b"), QImage());
    balloons->showBalloon(QStringLiteral("third"), QStringLiteral("c"), QImage());
    ASSERT_TRUE(waitForNotifications(2));
    // waitForNotifications accepts more than two; this demands exactly two.
    ASSERT_TRUE(waitUntil([&] { return server->notifications.size() == 2 && balloons->currentId() != 0; }));
    const auto &notifications = server->notifications;
    EXPECT_EQ(notifications.at(0).summary, QStringLiteral("first"));
    EXPECT_EQ(notifications.at(1).summary, QStringLiteral("third"));
    EXPECT_EQ(notifications.at(1).replacesId, notifications.at(0).answeredId);
    // One more round trip: nothing else was queued behind the third.
    balloons->showBalloon(QStringLiteral("fourth"), QStringLiteral("d"), QImage());
    ASSERT_TRUE(waitForNotifications(3));
    // Had the second balloon been kept as well, the count would be four.
    EXPECT_EQ(server->notifications.size(), 3u);
}

TEST_F(DBusBalloonsTest, DefaultActionOfTheShownBalloonRunsTheClickHandler)
{
    balloons->showBalloon(QStringLiteral("t"), QStringLiteral("x"), QImage());
    ASSERT_TRUE(waitForNotifications(1));
    const uint id = balloons->currentId();
    // The server's signals reach every listener on the bus, so the client has to compare the id,
    // and then the action key, before it counts a click.
    server->emitSignal(QStringLiteral("ActionInvoked"), {id + 100, QStringLiteral("default")}); // another program's
    server->emitSignal(QStringLiteral("ActionInvoked"), {id, QStringLiteral("reply")});
    server->emitSignal(QStringLiteral("ActionInvoked"), {id, QStringLiteral("default")});
    ASSERT_TRUE(waitUntil([&] { return clicks > 0; }));
    // Signals arrive in order: a stray one before the real click would have counted already.
    server->emitSignal(QStringLiteral("ActionInvoked"), {id, QStringLiteral("default")});
    ASSERT_TRUE(waitUntil([&] { return clicks > 1; }));
    EXPECT_EQ(clicks, 2);
}

TEST_F(DBusBalloonsTest, ClickReportedAfterTheCloseStillCounts)
{
    balloons->showBalloon(QStringLiteral("t"), QStringLiteral("x"), QImage());
    ASSERT_TRUE(waitForNotifications(1));
    const uint id = balloons->currentId();
    // 2u keeps the argument unsigned: D-Bus matches signals by argument type, and both arguments
    // of this one are unsigned.
    server->emitSignal(QStringLiteral("NotificationClosed"), {id, 2u});
    server->emitSignal(QStringLiteral("ActionInvoked"), {id, QStringLiteral("default")});
    ASSERT_TRUE(waitUntil([&] { return clicks == 1; }));
    // The click counted although the current id is gone, so the client has to remember the closed
    // id apart from the one it would replace.
    EXPECT_EQ(balloons->currentId(), 0u);
    // The closed balloon is not replaced: the next one is new.
    balloons->showBalloon(QStringLiteral("next"), QStringLiteral("y"), QImage());
    ASSERT_TRUE(waitForNotifications(2));
    EXPECT_EQ(server->notifications.at(1).replacesId, 0u);
}

TEST_F(DBusBalloonsTest, HideClosesTheShownBalloon)
{
    balloons->showBalloon(QStringLiteral("t"), QStringLiteral("x"), QImage());
    ASSERT_TRUE(waitForNotifications(1));
    const uint id = balloons->currentId();
    balloons->hideBalloon();
    // The close request crosses the bus like a balloon does, so it is awaited before the id is
    // compared.
    ASSERT_TRUE(waitUntil([&] { return !server->closed.empty(); }));
    EXPECT_EQ(server->closed, std::vector<uint>{id});
    EXPECT_EQ(balloons->currentId(), 0u);
}

TEST_F(DBusBalloonsTest, NoServerOnTheBusFallsBackWithPlainTexts)
{
    // Gives up only the name; the object stays registered. A call to the name then has no
    // receiver, which is how a desktop without a notification service looks to the client.
    serverConnection->unregisterService(QStringLiteral("org.freedesktop.Notifications"));
    balloons->showBalloon(QStringLiteral("New\nmail"), QStringLiteral("a <b> & c\nline"), QImage());
    ASSERT_TRUE(waitUntil([&] { return !fallbacks.empty(); }));
    EXPECT_EQ(fallbacks.at(0).first, QStringLiteral("New mail"));
    // The fallback gets the body unescaped, since it takes plain text, but with control characters
    // already handled.
    EXPECT_EQ(fallbacks.at(0).second, QStringLiteral("a <b> & c\nline"));
    EXPECT_TRUE(server->notifications.empty());
}

// With no connection there is no answer to wait for, so showBalloon decides within the call and
// returns what the fallback returned, or false when none is set.
TEST(DBusBalloonsWithoutBus, FallsBackAtOnceAndReportsTheFallbackResult)
{
    DBusBalloons balloons(
        QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/bus"), QStringLiteral("no-bus")),
        QStringLiteral("Velmorant"));
    int calls = 0;
    EXPECT_FALSE(balloons.showBalloon(QStringLiteral("t"), QStringLiteral("x"), QImage()));
    // True for the first call only, so the two results below can only come from the fallback's own
    // return value.
    balloons.setFallback([&](const QString &, const QString &) { return ++calls == 1; });
    EXPECT_TRUE(balloons.showBalloon(QStringLiteral("t"), QStringLiteral("x"), QImage()));
    EXPECT_FALSE(balloons.showBalloon(QStringLiteral("t"), QStringLiteral("x"), QImage()));
    EXPECT_EQ(calls, 2);
    QDBusConnection::disconnectFromBus(QStringLiteral("no-bus"));
}

} // namespace
