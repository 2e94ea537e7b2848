#include "Platform/Crash/CrashReport.h"

#include "support/CrashReports.h"
#include "support/WaitFor.h"
#include "support/XdgFixture.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <unistd.h>

namespace {

// The program runs from a folder of the test's own (a hard link, so that the
// program's folder is that one), on the test's own XDG folders.
class ProgramCrashTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(programFolder.isValid());
        ASSERT_TRUE(runtime.isValid());
        program = programFolder.filePath(QStringLiteral("velmorant"));
        if (::link(VELMORANT_PROGRAM, QFile::encodeName(program).constData()) != 0) {
            ASSERT_TRUE(QFile::copy(QStringLiteral(VELMORANT_PROGRAM), program));
        }
    }

    void start(QProcess &process)
    {
        QProcessEnvironment environment = crashChildEnvironment();
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), xdg.path("config"));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), xdg.path("data"));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        process.setProcessEnvironment(environment);
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(program, {});
        // The instance socket is made after the crash layer is in place.
        ASSERT_TRUE(waitFor([&] {
            return QFile::exists(runtime.filePath(QStringLiteral("velmorant/instance.socket")))
                   || process.state() == QProcess::NotRunning;
        }));
        ASSERT_EQ(process.state(), QProcess::Running) << process.readAll().toStdString();
    }

    XdgFixture xdg;
    QTemporaryDir runtime;
    QTemporaryDir programFolder;
    QString program;
};

TEST_F(ProgramCrashTest, AFatalSignalLeavesOneReportBesideTheProgram)
{
    QProcess process;
    start(process);
    // To the main thread itself: a signal to the process may land on whichever
    // thread is starting at that moment, with no frame of the program on its stack.
    ::tgkill(pid_t(process.processId()), pid_t(process.processId()), SIGSEGV);
    ASSERT_TRUE(waitFor([&] { return process.state() == QProcess::NotRunning; }, 120000));
    EXPECT_EQ(process.exitStatus(), QProcess::CrashExit);

    const QString path = CrashReport::reportPath(programFolder.path());
    const QString report = readAll(path);
    EXPECT_EQ(reportCount(report), 1) << process.readAll().toStdString();
    EXPECT_EQ(fileMode(path), mode_t(0600));
    EXPECT_TRUE(report.contains(QStringLiteral("SIGSEGV"))) << report.toStdString();
    EXPECT_TRUE(report.contains(QStringLiteral("\nBacktrace:"))) << report.toStdString();
    // The program's own frames name their source files and lines in every build type.
    EXPECT_TRUE(hasModuleFrameWithSourceLine(report, QStringLiteral("velmorant"))) << report.toStdString();
}

TEST_F(ProgramCrashTest, AQuitThroughTheSessionEndLeavesNoReport)
{
    QProcess process;
    start(process);
    ::kill(pid_t(process.processId()), SIGTERM);
    ASSERT_TRUE(waitFor([&] { return process.state() == QProcess::NotRunning; }, 120000));
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0) << process.readAll().toStdString();
    EXPECT_FALSE(QFile::exists(CrashReport::reportPath(programFolder.path())));
}

} // namespace
