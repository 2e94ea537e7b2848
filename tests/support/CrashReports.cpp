/*
 * Starts a program that is expected to die, collects how it ended and what it printed, and picks
 * facts out of the crash report text. runChild() always uses the environment from
 * crashChildEnvironment(), and the report helpers work on text that the caller has loaded, for
 * instance with readAll(). The helpers answer with an empty or zero value when they find nothing,
 * so a caller cannot tell a file it cannot open from an empty one.
 */
#include "support/CrashReports.h"

#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <sys/stat.h>

// The children crash or throw through Qt's event delivery on purpose: our own
// handlers must see the signals, and what an unwound Qt frame leaves behind is
// not a leak of ours.
QProcessEnvironment crashChildEnvironment()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const QString asanOptions = environment.value(QStringLiteral("ASAN_OPTIONS"));
    // Ours go last because a later option overrides an earlier one: "a=1" becomes
    // "a=1:handle_segv=0:handle_abort=0:detect_leaks=0".
    environment.insert(QStringLiteral("ASAN_OPTIONS"),
                       (asanOptions.isEmpty() ? QString() : asanOptions + QLatin1Char(':'))
                           + QStringLiteral("handle_segv=0:handle_abort=0:detect_leaks=0"));
    return environment;
}

ChildRun runChild(const QString &program, const QStringList &arguments)
{
    QProcess child;
    child.setProcessEnvironment(crashChildEnvironment());
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(program, arguments);
    // EXPECT records a failure without leaving the function, so the caller still gets a ChildRun.
    EXPECT_TRUE(child.waitForStarted());
    EXPECT_TRUE(child.waitForFinished(120000)) << "the child hangs";
    return {child.exitStatus(), child.exitCode(), QString::fromLocal8Bit(child.readAll())};
}

QString readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

mode_t fileMode(const QString &path)
{
    struct stat status
    {};
    // Keeps the permission bits with set-user-ID, set-group-ID and sticky, and drops the file
    // type; 0 also stands for a failed stat().
    return stat(QFile::encodeName(path).constData(), &status) == 0 ? (status.st_mode & 07777) : 0;
}

int reportCount(const QString &reportText)
{
    return int(reportText.count(QStringLiteral("==== Velmorant crash report ====")));
}

QString frameNaming(const QString &report, const QString &function)
{
    // Searching from the heading on keeps a function named earlier in the report from matching.
    const int backtrace = report.indexOf(QStringLiteral("Backtrace:"));
    for (const QString &line : report.mid(backtrace).split(QLatin1Char('\n'))) {
        if (line.contains(function))
            return line;
    }
    return {};
}

bool hasModuleFrameWithSourceLine(const QString &report, const QString &module)
{
    // The line number must start with 1 to 9, so ":0" does not count, and the module name is
    // escaped to match literally.
    const QRegularExpression frame(
        QStringLiteral("^#.* \\([^()]+:[1-9][0-9]*\\) \\[%1\\]\r?$").arg(QRegularExpression::escape(module)),
        QRegularExpression::MultilineOption);
    return frame.match(report.mid(report.indexOf(QStringLiteral("Backtrace:")))).hasMatch();
}
