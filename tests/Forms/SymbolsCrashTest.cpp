/*
 * Starts the child program once for each test button of the symbols window and reads the crash
 * report it leaves in a temporary folder. The child's exit code tells whether its event loop went
 * on with the window still there; the report tells whether the failure was traced to the button's
 * handler.
 */
#include "Platform/Crash/CrashReport.h"

#include "support/CrashReports.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

struct ButtonCase
{
    // Goes to the child as its first argument and also becomes the test's name, so it may hold
    // only letters, digits and underscores.
    const char *name;
    const char *function; // the button's handler, which the backtrace must name
    const char *failure;  // part of the "Failure:" line
};

// GoogleTest finds this by argument-dependent lookup and prints the name instead of the raw bytes.
void PrintTo(const ButtonCase &buttonCase, std::ostream *out) { *out << buttonCase.name; }

class SymbolsCrashTest : public ::testing::TestWithParam<ButtonCase>
{};

TEST_P(SymbolsCrashTest, TheButtonReachesTheCrashReportAndTheProgramGoesOn)
{
    const ButtonCase &buttonCase = GetParam();
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const ChildRun run =
        runChild(QStringLiteral(SYMBOLS_CRASH_CHILD_PATH), {QString::fromLatin1(buttonCase.name), folder.path()});
    EXPECT_EQ(run.status, QProcess::NormalExit) << run.output.toStdString();
    EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();

    const QString path = CrashReport::reportPath(folder.path());
    const QString report = readAll(path);
    EXPECT_EQ(reportCount(report), 1) << report.toStdString() << run.output.toStdString();
    // Readable and writable by the owner alone.
    EXPECT_EQ(fileMode(path), mode_t(0600));
    EXPECT_TRUE(report.contains(QStringLiteral("\nThread: SymbolsTestMain ("))) << report.toStdString();
    EXPECT_TRUE(report.contains(QStringLiteral("\nFailure: %1").arg(QLatin1String(buttonCase.failure))))
        << report.toStdString();
    const QString frame = frameNaming(report, QLatin1String(buttonCase.function));
    EXPECT_TRUE(frame.contains(QStringLiteral("TFormSymbols.cpp:"))) << report.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Buttons, SymbolsCrashTest,
    ::testing::Values(ButtonCase{"exception", "TFormSymbols::ButtonTestClick", "Exception in an event handler"},
                      ButtonCase{"freeze", "TFormSymbols::ButtonFreezeClick", "Main thread frozen"}),
    [](const ::testing::TestParamInfo<ButtonCase> &info) { return std::string(info.param.name); });

// Looks only at the message; how the child ended is checked by the test above.
TEST(SymbolsCrash, TheExceptionCarriesTheTestMessage)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    runChild(QStringLiteral(SYMBOLS_CRASH_CHILD_PATH), {QStringLiteral("exception"), folder.path()});
    EXPECT_TRUE(readAll(CrashReport::reportPath(folder.path())).contains(QStringLiteral("Test Exception")));
}

} // namespace
