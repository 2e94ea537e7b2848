/*
 * Runs the program as child processes on temporary XDG folders and checks how it ends: on SIGTERM
 * while checks are running, and when an import start displaces a running copy. A test first
 * prepares the folders, then starts a child and waits for its output to show how far it is, and
 * only then tells it to end. The child's exit state, its error output and the settings file it
 * leaves behind are what the tests judge, as nothing inside the child can be inspected. Both the
 * settings file and the instance socket are found through the same folders that were put in the
 * child's environment.
 */
#include "Accounts/ImapServer.h"
#include "Accounts/Servers.h"
#include "Settings/GlobalSettings.h"
#include "Settings/SettingsBase.h"
#include "support/SilentServer.h"
#include "support/TestPeers.h"
#include "support/WaitFor.h"
#include "support/XdgFixture.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <unistd.h>

namespace {

ImapServer *addAccount(Servers &servers, const QString &host, quint16 port, const QString &password)
{
    auto *account = new ImapServer(0, nullptr, nullptr);
    account->setDescription(host);
    account->setLogin(host, QStringLiteral("alice"), password);
    account->setPort(port);
    servers.append(account);
    return account;
}

// The environment of a program run on the test's own folders.
QProcessEnvironment programEnvironment(const XdgFixture &xdg, const QTemporaryDir &runtime)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), xdg.path("config"));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), xdg.path("data"));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return environment;
}

// Waits until the program has printed its line for the given number of checks, and is true only if
// it is still running then. A program that ends early stops the wait at once instead of using up
// the time limit, and the state test after the wait turns that into false.
bool startAndWaitForChecks(QProcess &program, int checks)
{
    program.start(QStringLiteral(CHECKING_PROGRAM), {});
    QString output;
    // The line break is part of the text looked for, so waiting for 1 is not satisfied by
    // "checking 12".
    const QString line = QStringLiteral("checking %1\n").arg(checks);
    return waitFor([&] {
               // Each read empties the channel and may bring half a line, so the pieces are
               // collected over the polls.
               output += QString::fromUtf8(program.readAllStandardOutput());
               return output.contains(line) || program.state() == QProcess::NotRunning;
           })
           && program.state() == QProcess::Running;
}

// The error output is read after the end, when it is complete. A failed ASSERT leaves just this
// helper; the calling test goes on.
void expectCleanEnd(QProcess &program)
{
    ASSERT_TRUE(waitFor([&] { return program.state() == QProcess::NotRunning; }, 60000));
    const QString errors = QString::fromUtf8(program.readAllStandardError());
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0) << errors.toStdString();
    for (const char *report : {"AddressSanitizer", "LeakSanitizer", "runtime error:"})
        EXPECT_FALSE(errors.contains(QLatin1String(report))) << errors.toStdString();
}

// A file that cannot be opened gives an empty text, so a caller can poll with this before the
// program has written the file.
QString hiveText(const XdgFixture &xdg)
{
    QFile hive(xdg.path("config/Kestrovan/Velmorant/settings.reg"));
    return hive.open(QIODevice::ReadOnly) ? QString::fromUtf8(hive.readAll()) : QString();
}

TEST(SessionEnd, SigtermDuringRunningChecksSavesTheSettingsAndExitsWithZero)
{
    XdgFixture xdg;
    QTemporaryDir runtime;
    ASSERT_TRUE(runtime.isValid());
    SilentServer silent;
    ASSERT_NE(silent.port, 0);
    {
        // The block ends the test's own settings object before the child starts, so that only the
        // child works on the saved file from then on.
        GlobalSettings settings(false);
        addAccount(*settings.getServers(), TestPeers::value("DOVECOT_HOST"), TestPeers::port("IMAP_PORT"),
                   TestPeers::value("ALICE_PASS"));
        addAccount(*settings.getServers(), QStringLiteral("127.0.0.1"), silent.port, QStringLiteral("secret"));
        // Marked by hand so that the save covers the accounts just appended to the list.
        settings.getSection(Settings::ServerSection)->setModified(true);
        ASSERT_TRUE(settings.save());
    }

    QProcess program;
    program.setProcessEnvironment(programEnvironment(xdg, runtime));
    // Two accounts were saved, so "checking 2" is the sign that the signal will arrive with both
    // checks begun.
    ASSERT_TRUE(startAndWaitForChecks(program, 2)) << program.readAllStandardError().toStdString();

    ::kill(static_cast<pid_t>(program.processId()), SIGTERM);
    expectCleanEnd(program);
    // The setup above never turns this setting off, so the 0 has to come from the child.
    EXPECT_TRUE(hiveText(xdg).contains(QStringLiteral("\"ShowBalloonTips\"=\"0\"")));
    // The instance lock went with the program.
    EXPECT_FALSE(QFile::exists(runtime.filePath(QStringLiteral("velmorant/instance.socket"))));
}

TEST(SessionEnd, AnImportStartEndsTheRunningCopyImportsTheFileAndRuns)
{
    XdgFixture xdg;
    QTemporaryDir runtime;
    ASSERT_TRUE(runtime.isValid());
    QProcess first;
    first.setProcessEnvironment(programEnvironment(xdg, runtime));
    // With no accounts the line is "checking 0"; it shows that the first copy is up before the
    // second start has to deal with it.
    ASSERT_TRUE(startAndWaitForChecks(first, 0));

    // The blank in the file name is deliberate: the switch and the path are separate arguments
    // here, and the path must come through whole.
    const QString file = xdg.path("exported settings.reg");
    xdg.write("exported settings.reg",
              "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Kestrovan\\Velmorant\\Settings]\r\n"
              "\"SoundName\"=\"/imported/ding.wav\"\r\n");
    QProcess second;
    second.setProcessEnvironment(programEnvironment(xdg, runtime));
    second.start(QStringLiteral(VELMORANT_PROGRAM), {QStringLiteral("/r"), file});

    // The first copy quits, and the import start takes over with the imported settings.
    expectCleanEnd(first);
    // Both conditions are needed: the imported value shows that the file was read, and the socket,
    // looked for after the first copy has ended, that the second one has become the running
    // instance.
    ASSERT_TRUE(waitFor([&] {
        return hiveText(xdg).contains(QStringLiteral("\"SoundName\"=\"/imported/ding.wav\""))
               && QFile::exists(runtime.filePath(QStringLiteral("velmorant/instance.socket")));
    }));
    EXPECT_EQ(second.state(), QProcess::Running);
    ::kill(static_cast<pid_t>(second.processId()), SIGTERM);
    expectCleanEnd(second);
}

} // namespace
