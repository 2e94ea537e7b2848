#pragma once

#include "Platform/Crash/CrashReport.h"
#include "support/WaitFor.h"

#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <string>

// The real program, told to end, is gone within the limit (else it is killed
// and the test fails) with exit 0 and no sanitizer or crash report in the
// folder it ran from.
inline void expectProgramEnd(QProcess &process, const std::string &what, int limitMs, const QString &programFolder)
{
    const bool ended = waitFor([&] { return process.state() == QProcess::NotRunning; }, limitMs);
    if (!ended) {
        ADD_FAILURE() << what << ": still running " << limitMs << " ms after it was told to end";
        process.kill();
        process.waitForFinished();
    }
    const QString errors = QString::fromUtf8(process.readAllStandardError());
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit) << what << "\n" << errors.toStdString();
    EXPECT_EQ(process.exitCode(), 0) << what << "\n" << errors.toStdString();
    for (const char *report : {"AddressSanitizer", "LeakSanitizer", "runtime error:", "ThreadSanitizer"})
        EXPECT_FALSE(errors.contains(QLatin1String(report))) << what << "\n" << errors.toStdString();
    EXPECT_FALSE(QFile::exists(CrashReport::reportPath(programFolder))) << what;
}
