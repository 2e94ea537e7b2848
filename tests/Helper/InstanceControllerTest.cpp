/*
 * Settles, between real holder processes and controllers in this process, which copy may run and
 * what a refused start sends to the running one. Both sides use one folder below a temporary root;
 * a holder prints "acquired" and each command it receives, and the tests poll those lines. Folder
 * and probe settings are static in InstanceController, so the fixture sets them before a test and
 * drops the folder override afterwards. The last tests turn to the folder itself: its mode, a
 * symbolic link in its place, and the choice made from the environment.
 */
#include "Services/InstanceController.h"
#include "support/WaitFor.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/stat.h>

namespace {

// A holder process in its own runtime folder, and its printed lines.
class Holder
{
public:
    // The constructor does not wait for the child, so a test must see its "acquired" line before
    // relying on the lock being held.
    explicit Holder(const QString &folder, QStringList extra = {})
    {
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(QStringLiteral(INSTANCE_HOLDER), QStringList{folder} + extra);
    }
    // A holder started with --ignore-quit is still running here. It is killed and waited for, so
    // that it is gone before the fixture removes the temporary folder.
    ~Holder()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished();
        }
    }
    bool sawLine(const QString &line)
    {
        return waitFor([&] {
            // Output arrives in pieces. It is collected over all calls, so a line read by an
            // earlier call is still found.
            output += QString::fromUtf8(process.readAllStandardOutput());
            return output.split(u'\n').contains(line);
        });
    }
    // Takes what has arrived and does not wait; a caller expecting later lines wraps it in
    // waitFor.
    int count(const QString &line)
    {
        output += QString::fromUtf8(process.readAllStandardOutput());
        return int(output.split(u'\n').count(line));
    }
    bool ended()
    {
        return waitFor([&] { return process.state() == QProcess::NotRunning; });
    }

    QProcess process;
    QString output;
};

class InstanceControllerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        InstanceController::setFolderForTesting(folder());
        InstanceController::setProbes(100, 100);
    }
    // An empty name ends the override, which the tests of the environment also rely on.
    void TearDown() override { InstanceController::setFolderForTesting(QString()); }

    // The fixture does not create this subfolder; that is left to InstanceController.
    QString folder() const { return root.filePath(QStringLiteral("velmorant")); }

    QTemporaryDir root;
};

TEST_F(InstanceControllerTest, SecondStartMakesTheFirstShowItsWindowAndEnds)
{
    Holder first(folder());
    ASSERT_TRUE(first.sawLine("acquired"));

    Holder second(folder());
    ASSERT_TRUE(second.ended());
    // The holder program returns 3 when tryAcquire() fails, so the second copy never entered its
    // event loop.
    EXPECT_EQ(second.process.exitCode(), 3);
    EXPECT_TRUE(first.sawLine("command 0"));

    // The same through this process's own controller.
    InstanceController here;
    EXPECT_FALSE(here.tryAcquire());
    EXPECT_FALSE(here.holdsLock());
    // One command came from the second process and one from `here`, which makes two. The count is
    // polled because the holder prints it in its own time.
    EXPECT_TRUE(waitFor([&] { return first.count("command 0") == 2; }));
}

TEST_F(InstanceControllerTest, ImportStartMakesTheFirstQuitAndThenRuns)
{
    Holder first(folder());
    ASSERT_TRUE(first.sawLine("acquired"));
    InstanceController::setProbes(50, 20);
    EXPECT_TRUE(InstanceController::closeRunningInstance());
    ASSERT_TRUE(first.ended());
    // Exit code 0 means that the holder left its event loop through the quit command and released
    // the lock itself.
    EXPECT_EQ(first.process.exitCode(), 0);
    // The number of requests depends on how soon the holder leaves, so only a lower bound is
    // fixed.
    EXPECT_GE(first.count("command 1"), 1);

    InstanceController here;
    EXPECT_TRUE(here.tryAcquire());
    EXPECT_TRUE(here.holdsLock());
}

TEST_F(InstanceControllerTest, ACopyThatDoesNotQuitIsAskedOncePerProbe)
{
    Holder first(folder(), {QStringLiteral("--ignore-quit")});
    ASSERT_TRUE(first.sawLine("acquired"));
    InstanceController::setProbes(5, 20);
    EXPECT_FALSE(InstanceController::closeRunningInstance());
    // The first probe setting is the number of requests: with 5, a holder that stays gets five
    // commands before closeRunningInstance() gives up.
    EXPECT_TRUE(waitFor([&] { return first.count("command 1") == 5; }));
    EXPECT_EQ(first.process.state(), QProcess::Running);
}

TEST_F(InstanceControllerTest, NoRunningCopyNeedsNoProbe)
{
    InstanceController::setProbes(1000000, 1000); // a probe would hang the test
    EXPECT_TRUE(InstanceController::closeRunningInstance());
}

// SIGKILL gives the holder no chance to clean up, so its socket file stays while its lock goes
// with the process. The next holder must listen at the same path, which the command sent to itself
// shows.
TEST_F(InstanceControllerTest, AKilledHolderFreesTheLockAtOnceAndItsSocketIsReplaced)
{
    Holder first(folder());
    ASSERT_TRUE(first.sawLine("acquired"));
    ::kill(static_cast<pid_t>(first.process.processId()), SIGKILL);
    ASSERT_TRUE(first.ended());
    ASSERT_TRUE(QFileInfo::exists(InstanceController::socketPath())); // left behind

    std::vector<int> received;
    InstanceController here([&](int command) { received.push_back(command); });
    EXPECT_TRUE(here.tryAcquire());
    ASSERT_TRUE(here.holdsLock());
    EXPECT_TRUE(InstanceController::sendCommand(InstanceController::ShowMainWindow));
    EXPECT_TRUE(waitFor([&] { return received == std::vector<int>{InstanceController::ShowMainWindow}; }));
}

TEST_F(InstanceControllerTest, AStaleSocketFileIsReplacedByTheLockHolder)
{
    // The call also creates the folder, without which the stale file could not be opened for
    // writing.
    ASSERT_FALSE(InstanceController::folder().isEmpty());
    QFile stale(InstanceController::socketPath());
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.close();

    std::vector<int> received;
    InstanceController here([&](int command) { received.push_back(command); });
    ASSERT_TRUE(here.tryAcquire());
    EXPECT_TRUE(InstanceController::sendCommand(InstanceController::Quit));
    EXPECT_TRUE(waitFor([&] { return received == std::vector<int>{InstanceController::Quit}; }));

    // A second start is told apart from the holder.
    InstanceController other;
    // The lock belongs to one controller and not to the process: `other` is refused beside `here`
    // and succeeds once `here` has released it.
    EXPECT_FALSE(other.tryAcquire());
    here.release();
    EXPECT_TRUE(other.tryAcquire());
}

TEST_F(InstanceControllerTest, TheFolderIsPrivateToTheUser)
{
    ASSERT_FALSE(InstanceController::folder().isEmpty());
    struct stat info = {};
    ASSERT_EQ(::stat(QFile::encodeName(folder()).constData(), &info), 0);
    // The mask leaves the permission bits alone, without the file type that st_mode also carries.
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    // A folder others may enter is closed before use.
    ASSERT_EQ(::chmod(QFile::encodeName(folder()).constData(), 0755), 0);
    EXPECT_EQ(InstanceController::folder(), folder());
    ASSERT_EQ(::stat(QFile::encodeName(folder()).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    // A symbolic link in its place is not followed: no lock, no socket there.
    const QString elsewhere = root.filePath(QStringLiteral("elsewhere"));
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    const QString link = root.filePath(QStringLiteral("linked"));
    ASSERT_TRUE(QFile::link(elsewhere, link));
    InstanceController::setFolderForTesting(link);
    EXPECT_TRUE(InstanceController::folder().isEmpty());
    InstanceController here;
    // Without a usable folder the start is still allowed, but without a lock. Only holdsLock()
    // tells this apart from a normal start.
    EXPECT_TRUE(here.tryAcquire());
    EXPECT_FALSE(here.holdsLock());
    EXPECT_TRUE(QDir(elsewhere).isEmpty());
}

TEST_F(InstanceControllerTest, WithoutARuntimeFolderTheUsersHomeIsUsedNeverTmp)
{
    InstanceController::setFolderForTesting(QString());
    const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
    // qgetenv() gives an empty value for an unset variable as well, so this flag decides whether
    // to put it back.
    const bool hadRuntime = qEnvironmentVariableIsSet("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", root.path().toUtf8());
    EXPECT_EQ(InstanceController::folder(), root.filePath(QStringLiteral("velmorant")));
    qunsetenv("XDG_RUNTIME_DIR");
    const QString fallback = InstanceController::folder();
    if (hadRuntime)
        qputenv("XDG_RUNTIME_DIR", saved);
    EXPECT_TRUE(fallback.startsWith(QDir::homePath() + u'/')) << fallback.toStdString();
    EXPECT_FALSE(fallback.startsWith(QStringLiteral("/tmp"))) << fallback.toStdString();
}

TEST_F(InstanceControllerTest, MissingParentsOfTheHomeFallbackAreMadePrivateWhateverTheUmask)
{
    InstanceController::setFolderForTesting(QString());
    const QByteArray savedHome = qgetenv("HOME");
    const QByteArray savedRuntime = qgetenv("XDG_RUNTIME_DIR");
    const bool hadRuntime = qEnvironmentVariableIsSet("XDG_RUNTIME_DIR");
    const QString home = root.filePath(QStringLiteral("home"));
    ASSERT_TRUE(QDir().mkpath(home));
    qputenv("HOME", QFile::encodeName(home));
    qunsetenv("XDG_RUNTIME_DIR");
    // With a umask of 0 no permission bit is taken away, so a mode of 0700 can only come from the
    // code that makes the folders.
    const mode_t savedUmask = ::umask(0);
    const QString made = InstanceController::folder();
    ::umask(savedUmask);
    qputenv("HOME", savedHome);
    if (hadRuntime)
        qputenv("XDG_RUNTIME_DIR", savedRuntime);

    EXPECT_EQ(made, home + QStringLiteral("/.cache/velmorant-runtime"));
    // The parent .cache did not exist either, so it must be as private as the folder inside it.
    for (const QString &folder : {home + QStringLiteral("/.cache"), made}) {
        struct stat info = {};
        ASSERT_EQ(::stat(QFile::encodeName(folder).constData(), &info), 0) << folder.toStdString();
        EXPECT_EQ(info.st_mode & 0777, 0700u) << folder.toStdString();
    }
}

} // namespace
