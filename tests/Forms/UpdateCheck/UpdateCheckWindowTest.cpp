/*
 * Runs the update check end to end: a local HTTP server hands out a version file, the starter link
 * runs the check, and a scripted presenter reads and closes the message box that comes up. Every
 * test first sets the addresses, through serve() or directly, then calls check() and looks at the
 * recorded messages in seen. The local version, the addresses, the memory of a failed automatic
 * check and the HTTP limits are static state shared by the whole process, so the fixture sets them
 * up before a test and puts them back afterwards.
 */
#include "Forms/FormHooks.h"
#include "Forms/MessageBox/TFormMessageDialog.h"
#include "Forms/UpdateCheck/UpdateCheckStarter.h"
#include "Services/UpdateCheck.h"
#include "Platform/Http/HttpSend.h"
#include "Platform/MainThreadReceiver.h"
#include "Settings/GlobalSettings.h"
#include "Settings/SettingsCommon.h"
#include "Settings/UiHooks.h"
#include "support/FakeHttpServer.h"
#include "support/WaitFor.h"

#include "../ScriptedPresenter.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>

#include <gtest/gtest.h>

#include <memory>

namespace {

// What one message box held, copied while the dialog was open, so that a test can look at it after
// the dialog is gone.
struct Seen
{
    QString text;
    QString shownText; // what the dialog's text label holds
    bool plainText = false;
};

// The update check started the way the main window starts it, its messages
// shown in the program's own message box.
class UpdateCheckWindowTest : public ::testing::Test
{
protected:
    UpdateCheckWindowTest()
    {
        // The versions served below start with 3, so against 2.9 they count as newer and lead to a
        // message.
        UpdateCheck::setLocalVersion({QStringLiteral("2.9"), false, false});
        // A failure remembered from an earlier test would silence the first automatic report that
        // the last test counts on.
        UpdateCheck::forgetAutomaticFailure();
        HttpLimits limits;
        limits.connectTimeoutMs = 3000;
        limits.lowSpeedSeconds = 1;
        HttpSend::setLimits(limits);
    }
    ~UpdateCheckWindowTest() override
    {
        UpdateCheck::setLocalVersion({});
        UpdateCheck::setAddresses(QString(), QString());
        UpdateCheck::forgetAutomaticFailure();
        HttpSend::setLimits(HttpLimits());
    }

    // Runs one check through the link and gives the codes the caller was told.
    QList<int> check(bool manual)
    {
        // The callback writes to this local list by reference, so the function has to wait for
        // code 1, the closing one, before it returns. Code 0 alone comes with a text.
        QList<int> codes;
        starter.runUpdateCheck(manual, [&codes](const QString &text, int code) {
            EXPECT_EQ(text, code == 0 ? QStringLiteral("Checking for new version") : QString());
            codes << code;
        });
        EXPECT_TRUE(waitFor([&] { return codes.contains(1); }));
        return codes;
    }

    void serve(const QByteArray &version)
    {
        // The new server is built before the old one is released, so a second call in one test
        // gets another port and the address has to be set again.
        server = std::make_unique<FakeHttpServer>(
            [version](const FakeHttpServer::Request &) { return FakeHttpServer::reply(200, "OK", version); });
        UpdateCheck::setAddresses(QStringLiteral("http://127.0.0.1:%1/velmorant2_version.txt").arg(server->port()),
                                  QStringLiteral("https://download.example.test/download.shtml"));
    }

    FormHooks windows{nullptr}; // the check's messages go to the program's message box
    // Takes a reference to windows, which therefore has to be declared above it.
    GlobalSettings global{windows, false};
    MainThreadReceiver receiver;
    UpdateCheckStarter starter;
    std::unique_ptr<FakeHttpServer> server;
    QList<Seen> seen;
    // Declared after seen, so it is destroyed before the list its callback appends to.
    ScriptedPresenter presenter{[this](TFormMessageDialog &dialog) {
        Seen entry{dialog.getText(), QString(), false};
        // The text is read from the label as well as from getText(), because only the label tells
        // whether markup would be rendered. Without a label holding the word, shownText stays
        // empty and plainText false.
        for (QLabel *label : dialog.findChildren<QLabel *>())
            if (label->text().contains(QStringLiteral("version"))) {
                entry.shownText = label->text();
                entry.plainText = label->textFormat() == Qt::PlainText;
            }
        seen.append(entry);
        dialog.done(MessageCodes::ResultNo);
    }};
};

} // namespace

TEST_F(UpdateCheckWindowTest, HostileVersionTextIsShownPlainOnOneLineAndCut)
{
    // Markup, a line break that would start a text of its own, a direction
    // override, and far more than a version.
    serve("3.0<b>bold</b><img src=\"http://tracker.example/\">\r\n\r\nDo you want to open http://evil.example/?"
          "\xE2\x80\xAE"
          + QByteArray(300, '9'));
    // The 300 nines make the served text far longer than the limit, so the length check below
    // really sees a cut.
    EXPECT_EQ(check(true), (QList<int>{0, 2, 1}));
    ASSERT_EQ(seen.size(), 1);
    EXPECT_TRUE(seen[0].plainText);
    EXPECT_EQ(seen[0].shownText, seen[0].text);
    const QString text = seen[0].text;
    const QString lead = QStringLiteral("The current Velmorant version is ");
    const qsizetype from = text.indexOf(lead);
    ASSERT_GE(from, 0) << text.toStdString();
    const qsizetype to = text.indexOf(QStringLiteral(".\nYour Velmorant version is"), from);
    ASSERT_GT(to, from) << text.toStdString();
    // The remote version is what lies between the lead and the full stop that starts the local
    // version's line. The end is searched from the lead onwards.
    const QString remote = text.mid(from + lead.size(), to - from - lead.size());
    EXPECT_LE(remote.size(), UpdateCheck::maxVersionLength);
    EXPECT_TRUE(remote.startsWith(QStringLiteral("3.0<b>bold</b><img src="))) << remote.toStdString();
    EXPECT_FALSE(remote.contains(QLatin1Char('\n')) || remote.contains(QLatin1Char('\r')));
    // The download page offered is the program's own, whatever the file said.
    EXPECT_TRUE(text.endsWith(QStringLiteral("\n\nhttps://download.example.test/download.shtml")));
}

TEST_F(UpdateCheckWindowTest, DirectionOverrideAndLineBreaksBecomeBlanks)
{
    serve("3.1\xE2\x80\xAE\x01\x7F"
          "x\r\ny");
    check(true);
    ASSERT_EQ(seen.size(), 1);
    // The direction override, \x01 and \x7F give one blank each, so three stand before x. CR and
    // LF give one each, so two stand before y.
    EXPECT_TRUE(seen[0].text.contains(QStringLiteral("version is 3.1   x  y.\n"))) << seen[0].text.toStdString();
}

TEST_F(UpdateCheckWindowTest, CutNeverSplitsACharacter)
{
    // 38 characters, then one outside the basic plane (two UTF-16 units).
    serve("3." + QByteArray(36, '0')
          + "\xF0\x9F\x98\x80"
            "tail");
    check(true);
    ASSERT_EQ(seen.size(), 1);
    // 2 + 36 units and the 2 of the last character make 40, which still fits; "tail" is dropped.
    EXPECT_TRUE(seen[0].text.contains(QStringLiteral("version is 3.") + QString(36, QLatin1Char('0'))
                                      + QString::fromUtf8("\xF0\x9F\x98\x80") + QStringLiteral(".\n")))
        << seen[0].text.toStdString();
    // Now 2 + 37 = 39 units come first and the pair would end at 41. Half of it would fit, but the
    // whole character goes and 39 units stay.
    serve("3." + QByteArray(37, '0') + "\xF0\x9F\x98\x80");
    seen.clear();
    check(true);
    ASSERT_EQ(seen.size(), 1);
    EXPECT_TRUE(
        seen[0].text.contains(QStringLiteral("version is 3.") + QString(37, QLatin1Char('0')) + QStringLiteral(".\n")))
        << seen[0].text.toStdString();
}

TEST_F(UpdateCheckWindowTest, FailedAutomaticCheckIsReportedOnceADayAndAManualOneAlways)
{
    // The inner block lets the server pick a free port and then closes it, so the check meets a
    // port where nobody listens.
    quint16 port = 0;
    {
        FakeHttpServer gone([](const FakeHttpServer::Request &) { return FakeHttpServer::Reply{}; });
        port = gone.port();
    }
    UpdateCheck::setAddresses(QStringLiteral("http://127.0.0.1:%1/velmorant2_version.txt").arg(port), QString());
    EXPECT_EQ(check(false), (QList<int>{0, 1}));
    ASSERT_EQ(seen.size(), 1);
    EXPECT_TRUE(seen[0].text.startsWith(QStringLiteral("Update request could not be performed.")));
    // Two more automatic failures add no message, so the count stays at 1. The manual check after
    // them fails in the same way and brings it to 2.
    check(false);
    check(false);
    EXPECT_EQ(seen.size(), 1);
    check(true);
    EXPECT_EQ(seen.size(), 2);
    // None of the four failed checks may count as a performed one, so the time of the last check
    // stays at zero.
    EXPECT_EQ(GlobalSettings::instance->getCommon()->getLastUpdateCheck(), 0.0);
}
