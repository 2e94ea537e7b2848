#include "Platform/Crash/CrashReport.h"

#include "Platform/Crash/BuildVersion.h"
#include "Platform/Crash/StackTrace.h"
#include "Platform/Crash/ThrowSite.h"
#include "Platform/Crash/SignalSafeText.h"
#include "Platform/ThreadNames.h"

#include <QDateTime>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QMetaObject>
#include <QObject>

#include <atomic>
#include <csignal>
#include <cstring>
#include <cxxabi.h>
#include <execinfo.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <typeinfo>
#include <unistd.h>

namespace CrashReport {
namespace {

constexpr int pathCapacity = 4096;
constexpr int maximumFrames = 128;
constexpr int exceptionTextLimit = 300;
constexpr unsigned fallbackSeconds = 10; // a fatal report that takes longer is written without symbols
// An event handler that throws on every timer tick must not fill the disk.
constexpr int caughtExceptionReportLimit = 50;
std::atomic<int> caughtExceptionReports{0};

// Set up at install time so that the signal handlers need no allocation to
// find the files.
char programReportPath[pathCapacity];
char dataReportPath[pathCapacity];
std::atomic<bool> installed{false};

// The first fatal failure writes the report; any later one (a second signal
// while the first is handled, abort() after terminate) only ends the process.
std::atomic<bool> fatalReportClaimed{false};

// The fatal signal being reported, for the fallback writer.
struct PendingSignal
{
    int number = 0;
    void *faultAddress = nullptr;
    void *frames[maximumFrames];
    int frameCount = 0;
    std::atomic<bool> writeStarted{false};
} pending;

const int fatalSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};

void copyPath(char *target, const QString &folder)
{
    target[0] = '\0';
    if (folder.isEmpty())
        return;
    const QByteArray path = QFile::encodeName(reportPath(folder));
    if (path.size() < pathCapacity)
        std::memcpy(target, path.constData(), std::size_t(path.size()) + 1);
}

// Opens the report file for appending, beside the program first. A file there
// that is not this user's own regular file (planted in a folder others may
// write to) is left alone and the next folder tried; O_NONBLOCK keeps a
// planted FIFO from holding the open. Async-signal-safe.
int openReportFile()
{
    for (const char *path : {programReportPath, dataReportPath}) {
        if (path[0] == '\0')
            continue;
        const int fd = open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
        if (fd < 0)
            continue;
        struct stat info;
        if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != geteuid()) {
            close(fd);
            continue;
        }
        fchmod(fd, 0600); // also when an older file was made with a wider mode
        return fd;
    }
    return -1;
}

bool writeAll(int fd, const char *data, std::size_t size)
{
    while (size > 0) {
        const ssize_t written = write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += written;
        size -= std::size_t(written);
    }
    return true;
}

bool writeReportBytes(const char *data, std::size_t size)
{
    const int fd = openReportFile();
    if (fd < 0)
        return false;
    const bool written = writeAll(fd, data, size);
    close(fd);
    return written;
}

const char *signalName(int number)
{
    switch (number) {
    case SIGSEGV: return "Access violation (SIGSEGV)";
    case SIGBUS: return "Bus error (SIGBUS)";
    case SIGILL: return "Illegal instruction (SIGILL)";
    case SIGFPE: return "Arithmetic error (SIGFPE)";
    case SIGABRT: return "Abort (SIGABRT)";
    default: return "Fatal signal";
    }
}

long systemThreadId() { return long(syscall(SYS_gettid)); }

QString describedThread(const QString &name, long id)
{
    QString label = name;
    if (label.isEmpty())
        label = id == long(getpid()) ? QStringLiteral("main thread") : QStringLiteral("unnamed thread");
    return QStringLiteral("%1 (system id %2)").arg(label).arg(id);
}

QByteArray composeReport(const Report &report)
{
    QStringList lines;
    lines << QStringLiteral("==== Velmorant crash report ====");
    lines << QStringLiteral("Time: %1")
                 .arg(QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss 'UTC'")));
    lines << QStringLiteral("Version: %1").arg(BuildVersion::projectVersion());
    lines << QStringLiteral("Process: %1").arg(getpid());
    lines << QStringLiteral("Thread: %1")
                 .arg(describedThread(report.threadName.isEmpty()
                                          ? QString::fromUtf8(ThreadNames::currentNameForCrashReport())
                                          : report.threadName,
                                      report.systemThreadId != 0 ? report.systemThreadId : systemThreadId()));
    lines << QStringLiteral("Failure: %1").arg(report.heading);
    if (!report.exception.isEmpty())
        lines << QStringLiteral("Exception: %1").arg(report.exception);
    lines << QStringLiteral("Backtrace:");
    lines << StackTrace::describeFrames(report.frames, report.firstFrameIsExact);
    lines << QString();
    return lines.join(QLatin1Char('\n')).toUtf8() + '\n';
}

// The report of a fatal signal without symbols, when symbolising did not finish
// in time. Async-signal-safe.
void writeFallbackReport()
{
    SignalSafeText text;
    text.append("==== Velmorant crash report ====\nTime: ");
    text.appendUtcTime(time(nullptr));
    text.append("\nVersion: ");
    text.append(BuildVersion::projectVersionText());
    text.append("\nProcess: ");
    text.appendDecimal(getpid());
    text.append("\nThread: ");
    const char *name = ThreadNames::currentNameForCrashReport();
    text.append(name[0] != '\0' ? name : "unnamed thread");
    text.append(" (system id ");
    text.appendDecimal(systemThreadId());
    text.append(")\nFailure: ");
    text.append(signalName(pending.number));
    text.append(" at address ");
    text.appendAddress(reinterpret_cast<quintptr>(pending.faultAddress));
    text.append("\nBacktrace (no symbols):\n");
    for (int i = 0; i < pending.frameCount; ++i) {
        text.append("#");
        text.appendDecimal(i);
        text.append(" ");
        text.appendAddress(reinterpret_cast<quintptr>(pending.frames[i]));
        text.append("\n");
    }
    text.append("\n");
    writeReportBytes(text.data(), text.size());
}

void endWithSignal(int number)
{
    signal(number, SIG_DFL);
    raise(number); // delivered with the default action once the handler returns
}

void onFallbackAlarm(int)
{
    if (!pending.writeStarted.exchange(true))
        writeFallbackReport();
    endWithSignal(pending.number);
    _exit(128 + pending.number);
}

void onFatalSignal(int number, siginfo_t *info, void *context)
{
    if (fatalReportClaimed.exchange(true)) {
        // A failure while the first one is reported: keep at least the plain report.
        if (pending.number != 0 && !pending.writeStarted.exchange(true))
            writeFallbackReport();
        endWithSignal(number);
        return;
    }
    pending.number = number;
    pending.faultAddress = info ? info->si_addr : nullptr;
    pending.frameCount = backtrace(pending.frames, maximumFrames);

    // Symbolising allocates and reads files, which a damaged process may not
    // survive: the alarm writes the plain report instead if it hangs.
    signal(SIGALRM, onFallbackAlarm);
    alarm(fallbackSeconds);
    Report report;
    report.heading = QStringLiteral("%1 at address 0x%2")
                         .arg(QString::fromLatin1(signalName(number)),
                              StackTrace::addressText(reinterpret_cast<quintptr>(pending.faultAddress)));
    // From the interrupted code on: without this handler and the signal trampoline.
    report.frames =
        StackTrace::framesFrom(pending.frames, pending.frameCount, StackTrace::interruptedProgramCounter(context), 2);
    report.firstFrameIsExact = true;
    const QByteArray text = composeReport(report);
    if (!pending.writeStarted.exchange(true))
        writeReportBytes(text.constData(), std::size_t(text.size()));
    alarm(0);
    endWithSignal(number);
}

void onTerminate()
{
    if (!fatalReportClaimed.exchange(true)) {
        Report report;
        report.heading = QStringLiteral("Uncaught exception (std::terminate)");
        if (std::exception_ptr current = std::current_exception())
            report.exception = exceptionText(current);
        report.frames = StackTrace::captureFrames(0);
        append(report);
    }
    std::abort();
}

// Symbolising reads the debug information on this stack, which takes far more
// than a minimal signal stack; the pages are only touched when a crash uses them.
void installAlternateStack()
{
    constexpr std::size_t size = 8 * 1024 * 1024;
    void *stack =
        mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_STACK, -1, 0);
    if (stack == MAP_FAILED)
        return;
    stack_t alternate{};
    alternate.ss_sp = stack;
    alternate.ss_size = size;
    sigaltstack(&alternate, nullptr);
}

QString cleaned(QString text)
{
    if (text.size() > exceptionTextLimit)
        text = text.left(exceptionTextLimit) + QStringLiteral("...");
    for (QChar &character : text) {
        if (character < QLatin1Char(' '))
            character = QLatin1Char(' ');
    }
    return text;
}

QString typeName(const std::type_info *type)
{
    if (!type)
        return QStringLiteral("unknown exception");
    int status = 0;
    char *plain = abi::__cxa_demangle(type->name(), nullptr, nullptr, &status);
    const QString name = QString::fromUtf8(status == 0 && plain ? plain : type->name());
    std::free(plain);
    return name;
}

} // namespace

QString reportPath(const QString &folder) { return QDir(folder).filePath(QString::fromLatin1(reportFileName)); }

void install(const QString &programFolder, const QString &dataFolder)
{
    copyPath(programReportPath, programFolder);
    copyPath(dataReportPath, dataFolder);
    // backtrace() loads its unwinder on first use: do that now, not in a handler.
    void *warmUp[2];
    backtrace(warmUp, 2);
    installAlternateStack();
    struct sigaction action
    {};
    action.sa_sigaction = onFatalSignal;
    // SA_NODEFER: a fault while reporting reaches the handler again, which then
    // writes the plain report, instead of the kernel ending the process silently.
    action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_NODEFER;
    sigemptyset(&action.sa_mask);
    for (int number : fatalSignals)
        sigaction(number, &action, nullptr);
    std::set_terminate(onTerminate);
    installed.store(true);
}

bool isInstalled() { return installed.load(); }

bool append(const Report &report)
{
    if (!installed.load())
        return false;
    const QByteArray text = composeReport(report);
    return writeReportBytes(text.constData(), std::size_t(text.size()));
}

QString exceptionText(std::exception_ptr exception)
{
    if (!exception)
        return {};
    try {
        std::rethrow_exception(exception);
    } catch (const std::exception &failure) {
        return cleaned(QStringLiteral("%1: %2").arg(typeName(&typeid(failure)), QString::fromUtf8(failure.what())));
    } catch (...) {
        return cleaned(typeName(abi::__cxa_current_exception_type()));
    }
}

bool deliverGuarded(QObject *receiver, QEvent *event, const std::function<bool()> &deliver)
{
    // Taken before the delivery: the receiver may be gone after it.
    const char *receiverClass = receiver ? receiver->metaObject()->className() : "no receiver";
    const int eventType = event ? int(event->type()) : 0;
    try {
        return deliver();
    } catch (...) {
        reportCaughtException(QStringLiteral("Exception in an event handler (receiver %1, event type %2)")
                                  .arg(QString::fromLatin1(receiverClass))
                                  .arg(eventType));
        return false;
    }
}

void reportCaughtException(const QString &heading)
{
    if (!installed.load() || caughtExceptionReports.fetch_add(1) >= caughtExceptionReportLimit)
        return;
    Report report;
    report.heading = heading;
    report.exception = exceptionText(std::current_exception());
    report.frames = ThrowSite::framesOfLastThrow(abi::__cxa_current_exception_type());
    if (report.frames.empty())
        report.frames = StackTrace::captureFrames(1);
    append(report);
}

} // namespace CrashReport
