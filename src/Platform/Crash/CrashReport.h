#pragma once

#include <QString>

#include <exception>
#include <functional>
#include <vector>

class QEvent;
class QObject;

// Crash reports: fatal signals, std::terminate, exceptions escaping an event
// handler and main-thread freezes each append one report to "bugreport.txt"
// (mode 0600) beside the program, or in the data folder when the program's
// folder is not writable or its report file is not the user's own. A report
// holds the time, the version, the thread's name, the failure and a symbolised
// backtrace; no settings, passwords or mail. Nothing is sent anywhere.
namespace CrashReport {

inline constexpr const char *reportFileName = "bugreport.txt";

// Installs the handlers for fatal signals (on an alternate stack of the calling
// thread) and std::terminate. Call once, early, on the main thread.
void install(const QString &programFolder, const QString &dataFolder);
bool isInstalled();

// The report file in the given folder.
QString reportPath(const QString &folder);

// What one report says; the time, version and process come from the writer.
struct Report
{
    QString heading;         // "Access violation (SIGSEGV) at address ..."
    QString threadName;      // empty: the calling thread's registered name
    long systemThreadId = 0; // 0: the calling thread
    QString exception;       // class and message of the exception, or empty
    std::vector<void *> frames;
    bool firstFrameIsExact = false; // the innermost frame is a program counter, not a return address
};

// Appends one report; false when neither folder took it (or nothing is installed).
bool append(const Report &report);

// Text of the exception being handled: "Class: message". Messages are cut to
// a few hundred characters and control characters replaced: they come from
// servers and parsers and must not carry a whole mail into the report.
QString exceptionText(std::exception_ptr exception);

// Reports the exception being handled (call it inside a catch block) with the
// stack where it was thrown when that is known, else the stack of the caller.
// The program goes on after these, so only the first 50 of a run are written.
void reportCaughtException(const QString &heading);

// Runs one event delivery; an exception escaping it is reported and the event
// counts as not handled, so the program goes on. The application class's
// notify() calls this around its base class's notify().
bool deliverGuarded(QObject *receiver, QEvent *event, const std::function<bool()> &deliver);

} // namespace CrashReport
