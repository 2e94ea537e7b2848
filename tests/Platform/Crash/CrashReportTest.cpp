/*
 * Runs the crash child in processes of its own, since some cases kill the process, and then reads
 * the report file left in one of two temporary folders. A parameterised test compares thread,
 * version, failure line and backtrace frame with a table of failures. Further tests cover the
 * choice between program folder and data folder, the number of reports in a run, appending, and
 * the mode and owner of the file. The tests of exception texts need no child and call
 * exceptionText directly.
 */
#include "Platform/Crash/BuildVersion.h"
#include "Platform/Crash/CrashReport.h"

#include "support/CrashReports.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// One way to fail, with what the child and its report must show for it. The name is the case
// argument of the child and, with its dashes replaced, also the name of the test.
struct ChildCase
{
    const char *name;
    const char *thread;   // registered name the report must give
    const char *function; // a function of the child the backtrace must name
    const char *failure;  // part of the "Failure:" line
    // When false, the child has to survive the failure and exit with 0.
    bool diesBySignal;
};

// GoogleTest finds this by the argument type; without it, a failing case would be printed as the
// bytes of the struct.
void PrintTo(const ChildCase &childCase, std::ostream *out) { *out << childCase.name; }

ChildRun runChild(const QString &which, const QString &programFolder, const QString &dataFolder)
{
    // The leading :: reaches the shared helper at global scope, which the function of the same
    // name here would otherwise hide.
    return ::runChild(QStringLiteral(CRASH_CHILD_PATH), {which, programFolder, dataFolder});
}

class CrashChildTest : public ::testing::TestWithParam<ChildCase>
{
protected:
    // GoogleTest builds a new fixture for each case, so a report cannot be left over from an
    // earlier one.
    QTemporaryDir programFolder;
    QTemporaryDir dataFolder;
};

TEST_P(CrashChildTest, LeavesOneReportNamingTheThreadAndTheFailingFunction)
{
    const ChildCase &childCase = GetParam();
    const ChildRun run = runChild(QString::fromLatin1(childCase.name), programFolder.path(), dataFolder.path());
    // After a death by signal the exit code has no meaning, so only the kind of exit is compared.
    if (childCase.diesBySignal)
        EXPECT_EQ(run.status, QProcess::CrashExit) << run.output.toStdString();
    else
        EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();

    const QString path = CrashReport::reportPath(programFolder.path());
    const QString report = readAll(path);
    // The checks below search this text, so the test ends here when there is none.
    ASSERT_FALSE(report.isEmpty()) << run.output.toStdString();
    EXPECT_EQ(reportCount(report), 1) << report.toStdString();
    EXPECT_EQ(fileMode(path), mode_t(0600));
    // The " (" after the name keeps a longer thread name with the same beginning from matching.
    EXPECT_TRUE(report.contains(QStringLiteral("\nThread: %1 (").arg(QLatin1String(childCase.thread))))
        << report.toStdString();
    EXPECT_TRUE(report.contains(QStringLiteral("\nVersion: %1\n").arg(BuildVersion::projectVersion())));
    EXPECT_TRUE(report.contains(QStringLiteral("\nFailure: %1").arg(QLatin1String(childCase.failure))))
        << report.toStdString();
    const QString frame = frameNaming(report, QLatin1String(childCase.function));
    EXPECT_FALSE(frame.isEmpty()) << report.toStdString();
    // The colon after the file name asks for more than the function: the frame must also carry its
    // source position.
    EXPECT_TRUE(frame.contains(QStringLiteral("CrashChild.cpp:"))) << frame.toStdString();
    // The data folder is only the fallback, so nothing may appear there while the program folder
    // takes the report.
    EXPECT_FALSE(QFile::exists(CrashReport::reportPath(dataFolder.path())));
}

INSTANTIATE_TEST_SUITE_P(
    Failures, CrashChildTest,
    ::testing::Values(
        ChildCase{"null-write", "CrashTestMain", "crashByNullWrite",
                  "Access violation (SIGSEGV) at address 0x0000000000000000", true},
        ChildCase{"worker-exception", "CrashTestWorker", "throwInWorker", "Uncaught exception (std::terminate)", true},
        ChildCase{"thread-exception", "CrashTestThread", "throwInProgramThread", "Exception ended the thread", false},
        ChildCase{"event-exception", "CrashTestMain", "throwFromEventHandler", "Exception in an event handler", false},
        ChildCase{"freeze", "CrashTestMain", "freezeMainThread", "Main thread frozen", false}),
    [](const ::testing::TestParamInfo<ChildCase> &info) {
        // Test names may hold only letters, digits and underscores: null-write becomes null_write.
        std::string name = info.param.name;
        std::replace(name.begin(), name.end(), '-', '_');
        return name;
    });

TEST(CrashReport, ExceptionsAreNamedWithTheirClassAndMessage)
{
    const QString text = CrashReport::exceptionText(std::make_exception_ptr(std::runtime_error("broken")));
    EXPECT_EQ(text, QStringLiteral("std::runtime_error: broken"));
    // A thrown int has no message, so its type name is the whole text; a null exception pointer
    // gives an empty one.
    EXPECT_EQ(CrashReport::exceptionText(std::make_exception_ptr(42)), QStringLiteral("int"));
    EXPECT_TRUE(CrashReport::exceptionText({}).isEmpty());
}

TEST(CrashReport, LongOrMultiLineMessagesAreCutAndFlattened)
{
    // Tests flattening and cutting at once: \r and \n each become a space, hence the two spaces
    // before xxx, and of more than 5000 characters fewer than 400 may remain.
    const std::string body = "RETR answer\r\n" + std::string(5000, 'x');
    const QString text = CrashReport::exceptionText(std::make_exception_ptr(std::runtime_error(body)));
    EXPECT_LT(text.size(), 400);
    EXPECT_FALSE(text.contains(QLatin1Char('\n')));
    EXPECT_FALSE(text.contains(QLatin1Char('\r')));
    EXPECT_TRUE(text.startsWith(QStringLiteral("std::runtime_error: RETR answer  xxx")));
}

TEST(CrashReport, ReportGoesToTheDataFolderWhenTheProgramFolderIsNotWritable)
{
    QTemporaryDir dataFolder;
    QTemporaryDir base;
    // This folder is never created, so no file can be opened in it, whatever rights the test runs
    // with.
    const QString missing = base.filePath(QStringLiteral("missing/folder"));
    const ChildRun run = runChild(QStringLiteral("null-write"), missing, dataFolder.path());
    EXPECT_EQ(run.status, QProcess::CrashExit);
    const QString path = CrashReport::reportPath(dataFolder.path());
    EXPECT_TRUE(readAll(path).contains(QStringLiteral("crashByNullWrite"))) << run.output.toStdString();
    EXPECT_EQ(fileMode(path), mode_t(0600));
}

TEST(CrashReport, ExceptionsThatTheProgramSurvivesAreReportedFiftyTimesARunAtMost)
{
    QTemporaryDir programFolder;
    QTemporaryDir dataFolder;
    const ChildRun run = runChild(QStringLiteral("many-event-exceptions"), programFolder.path(), dataFolder.path());
    // The child throws in 80 event handlers; exit code 0 shows that it also survived those beyond
    // the limit of 50 reports.
    EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
    const QString report = readAll(CrashReport::reportPath(programFolder.path()));
    EXPECT_EQ(reportCount(report), 50);
}

TEST(CrashReport, ReportsAreAppendedAndAnOlderWideModeIsNarrowed)
{
    QTemporaryDir programFolder;
    QTemporaryDir dataFolder;
    const QString path = CrashReport::reportPath(programFolder.path());
    {
        // The inner scope closes the file, so the old text is on disk before the child appends to
        // it.
        QFile older(path);
        ASSERT_TRUE(older.open(QIODevice::WriteOnly));
        older.write("an older report\n");
    }
    // Set explicitly because the mode of a newly created file depends on the umask.
    ASSERT_EQ(chmod(QFile::encodeName(path).constData(), 0644), 0);
    runChild(QStringLiteral("event-exception"), programFolder.path(), dataFolder.path());
    const QString report = readAll(path);
    // The old text must stay whole, with the new report directly behind it.
    EXPECT_TRUE(report.startsWith(QStringLiteral("an older report\n==== Velmorant crash report ====")));
    EXPECT_EQ(fileMode(path), mode_t(0600));
}

TEST(CrashReport, AReportFileThatIsNotTheUsersOwnIsLeftAloneForTheDataFolder)
{
    // Only root may give a file to another user.
    if (geteuid() != 0)
        GTEST_SKIP() << "planting another user's file needs root";
    constexpr uid_t otherUser = 65534;
    struct Planted
    {
        const char *name;
        bool fifo;
    };
    // The FIFO is a case of its own because opening one for writing can block until a reader
    // comes, which would leave the crashing child hanging.
    for (const Planted planted : {Planted{"regular file", false}, Planted{"FIFO", true}}) {
        SCOPED_TRACE(planted.name);
        QTemporaryDir programFolder;
        QTemporaryDir dataFolder;
        // A folder everybody may write to, and a report file another user put there.
        ASSERT_EQ(chmod(QFile::encodeName(programFolder.path()).constData(), 01777), 0);
        const QString path = CrashReport::reportPath(programFolder.path());
        const QByteArray native = QFile::encodeName(path);
        if (planted.fifo) {
            ASSERT_EQ(mkfifo(native.constData(), 0666), 0);
        } else {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("theirs\n");
        }
        // The umask may have taken bits from the mode at creation, so it is set again; the check
        // at the end compares it exactly.
        ASSERT_EQ(chmod(native.constData(), 0666), 0);
        ASSERT_EQ(chown(native.constData(), otherUser, otherUser), 0);

        const ChildRun run = runChild(QStringLiteral("null-write"), programFolder.path(), dataFolder.path());
        EXPECT_EQ(run.status, QProcess::CrashExit) << run.output.toStdString();
        EXPECT_TRUE(readAll(CrashReport::reportPath(dataFolder.path())).contains(QStringLiteral("crashByNullWrite")))
            << run.output.toStdString();
        struct stat info = {};
        // Looks at the entry without opening it, so it works for the FIFO too. Owner and mode must
        // be as planted, which shows that the child neither replaced nor narrowed the file.
        ASSERT_EQ(lstat(native.constData(), &info), 0);
        EXPECT_EQ(info.st_uid, otherUser);
        EXPECT_EQ(info.st_mode & 07777, mode_t(0666));
        // Reading the FIFO could block without a writer, so only the regular file has its contents
        // compared.
        if (!planted.fifo) {
            EXPECT_EQ(readAll(path), QStringLiteral("theirs\n"));
        }
    }
}

} // namespace
