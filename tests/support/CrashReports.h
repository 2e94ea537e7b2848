#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <sys/types.h>

// Running a program that is meant to fail and reading the crash reports it left.
struct ChildRun
{
    QProcess::ExitStatus status = QProcess::NormalExit;
    int exitCode = -1;
    QString output;
};

// The environment for such a child: under AddressSanitizer ASan's own SIGSEGV
// and abort handlers are off, so that the crash layer's handler is the one that
// runs, as in the program's normal build.
QProcessEnvironment crashChildEnvironment();

// Runs the program to its end (two minutes at most) with that environment.
ChildRun runChild(const QString &program, const QStringList &arguments);

QString readAll(const QString &path);
mode_t fileMode(const QString &path);
// The reports in a report file's text.
int reportCount(const QString &reportText);
// The backtrace line naming the function, or an empty text.
QString frameNaming(const QString &report, const QString &function);
// Whether a backtrace line of the module (as in "[velmorant]") gives a source
// file and a line in it, as in "(../../src/Program/Program.cpp:212)": only the module's
// debug information knows those.
bool hasModuleFrameWithSourceLine(const QString &report, const QString &module);
