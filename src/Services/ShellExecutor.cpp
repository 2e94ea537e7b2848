#include "Services/ShellExecutor.h"

#include "Platform/MainThreadCall.h"
#include "Platform/NestedLoops.h"
#include "Accounts/ServerTexts.h"
#include "Platform/Threadhelper.h"
#include "Platform/Texts/TextFormat.h"
#include "Settings/UiHooks.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QStandardPaths>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include <atomic>
#include <chrono>
#include <cerrno>
#include <memory>
#include <mutex>
#include <optional>
#include <spawn.h>
#include <string>
#include <sys/syscall.h>
#include <thread>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace ShellExecutor {
namespace {

using ServerTexts::_;

std::mutex openerLock;
QString openerProgram = QStringLiteral("xdg-open");
// Runs a program as the administrator after the desktop's authentication agent asked.
const QString elevator = QStringLiteral("pkexec");

constexpr int imageError = 27;

// xdg-open's exit codes, as start failures.
int openerFailure(int exitCode)
{
    switch (exitCode) {
    case 0: return 0;
    case 2: return ENOENT;  // the file does not exist
    default: return EINVAL; // no handler, or it failed
    }
}

struct Spawned
{
    pid_t pid = -1;
    int error = 0; // errno of a failed start
};

Spawned spawn(const QString &program, const QStringList &arguments)
{
    std::vector<std::string> texts;
    texts.reserve(arguments.size() + 1);
    texts.push_back(program.toStdString());
    for (const QString &argument : arguments)
        texts.push_back(argument.toStdString());
    std::vector<char *> argv;
    for (std::string &text : texts)
        argv.push_back(text.data());
    argv.push_back(nullptr);

    Spawned result;
    if (program.isEmpty()) {
        result.error = ENOENT;
        return result;
    }
    // posix_spawnp searches PATH only for a name without a slash, and never
    // passes anything through a shell.
    result.error = ::posix_spawnp(&result.pid, argv[0], nullptr, nullptr, argv.data(), environ);
    if (result.error != 0)
        result.pid = -1;
    return result;
}

int waitForExit(pid_t pid)
{
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Waits for the child on the main thread's event loop (the process's pidfd
// becomes readable at its end), so no thread is left behind when the wait is
// given up. The exit code, or nothing when it was given up because the
// program's event loops were told to end, or the child did not exit normally.
std::optional<int> waitKeepingEvents(pid_t pid)
{
    const QCoreApplication *application = QCoreApplication::instance();
    if (!application || QThread::currentThread() != application->thread()) {
        const int exitCode = waitForExit(pid);
        return exitCode < 0 ? std::nullopt : std::optional<int>(exitCode);
    }
    int status = 0;
    bool reaped = false;
    const auto ended = [pid, &status, &reaped] {
        if (reaped)
            return true;
        pid_t result;
        do
            result = ::waitpid(pid, &status, WNOHANG);
        while (result < 0 && errno == EINTR);
        reaped = result == pid || (result < 0 && errno == ECHILD);
        return reaped;
    };
    QEventLoop loop;
    QTimer poll; // only where the kernel offers no pidfd
    std::unique_ptr<QSocketNotifier> notifier;
    const int pidfd = int(::syscall(SYS_pidfd_open, pid, 0));
    if (pidfd >= 0) {
        notifier = std::make_unique<QSocketNotifier>(pidfd, QSocketNotifier::Read);
        QObject::connect(notifier.get(), &QSocketNotifier::activated, &loop, [&] {
            if (ended())
                loop.quit();
        });
    } else {
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            if (ended())
                loop.quit();
        });
        poll.start(100);
    }
    bool done = ended();
    if (!done) {
        // Returns at the child's end, or at once when the application is ending.
        const NestedLoops::Scope scope([&loop] { loop.quit(); });
        loop.exec();
        done = ended();
    }
    notifier.reset();
    if (pidfd >= 0)
        ::close(pidfd);
    if (!done || !WIFEXITED(status))
        return std::nullopt;
    return WEXITSTATUS(status);
}

// The started program's exit code, or nothing when shut-down came first: the
// program runs on, and the process's end leaves it to init.
std::optional<int> waitForExitUnlessStopped(pid_t pid)
{
    for (;;) {
        int status = 0;
        const pid_t ended = ::waitpid(pid, &status, WNOHANG);
        if (ended == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        if (ended < 0 && errno != EINTR)
            return -1;
        if (ThreadHelper::currentTerminated())
            return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
}

void reportOnMainThread(UiHooks &ui, const QString &errorText, const QString &file, int error)
{
    if (error == 0 || errorText.isEmpty())
        return;
    const QString text = failureText(errorText, file, error);
    MainThreadCall::run([&ui, text] { ui.showMessage(text, MessageCodes::Ok | MessageCodes::IconError, imageError); });
}

void startThread(UiHooks &ui, const QString &program, const QStringList &arguments, const QString &file,
                 const QString &errorText, bool isOpener)
{
    auto body = [&ui, program, arguments, file, errorText, isOpener] {
        const Spawned spawned = spawn(program, arguments);
        int error = spawned.error;
        if (spawned.pid > 0) {
            const std::optional<int> exitCode = waitForExitUnlessStopped(spawned.pid);
            if (!exitCode)
                return;
            if (isOpener)
                error = openerFailure(*exitCode);
        }
        reportOnMainThread(ui, errorText, file, error);
    };
    ThreadHelper::AnonymousThread::create(std::move(body), QStringLiteral("ShellExecutorThread"))->start();
}

} // namespace

QString findProgram(const QString &program)
{
    if (program.isEmpty())
        return {};
    if (!program.contains(u'/'))
        return QStandardPaths::findExecutable(program);
    // A file that may not be run is still found: its start names the reason.
    return QFileInfo(program).isFile() ? program : QString();
}

QString reasonText(int error)
{
    switch (error) {
    case ENOMEM: return _("not enough memory");
    case ENOENT: return _("File not found");
    case ENOTDIR: return _("Path not found");
    case EACCES:
    case EPERM: return _("Access denied");
    case ENOEXEC:
    case ELIBBAD: return _("invalid format");
    case E2BIG: return _("Argument list too long");
    case ENAMETOOLONG: return _("File name too long");
    case ELOOP: return _("Too many levels of symbolic links");
    case ETXTBSY: return _("Program file is busy");
    case EAGAIN: return _("Too many processes");
    case EMFILE:
    case ENFILE: return _("Too many open files");
    case EIO: return _("Input/output error");
    // The opener's failures among them: no program for it, or that program failed.
    default: return _("Common error");
    }
}

QString failureText(const QString &errorText, const QString &file, int error)
{
    return errorText + u'\n' + file + QStringLiteral("\n\n")
           + TextFormat::format(_("Cause of error: %s"), {reasonText(error)});
}

void start(UiHooks &ui, const QString &program, const QStringList &arguments, const QString &errorText)
{
    startThread(ui, program, arguments, program, errorText, false);
}

void open(UiHooks &ui, const QString &target, const QString &errorText)
{
    startThread(ui, opener(), {target}, target, errorText, true);
}

bool isSafeMailUrl(const QString &url)
{
    const QUrl parsed(url, QUrl::TolerantMode);
    if (!parsed.isValid())
        return false;
    const QString scheme = parsed.scheme().toLower();
    return scheme == u"http" || scheme == u"https" || scheme == u"mailto";
}

bool openMailUrl(UiHooks &ui, const QString &url, const QString &errorText)
{
    if (!isSafeMailUrl(url))
        return false;
    open(ui, url, errorText);
    return true;
}

bool runAndWait(UiHooks &ui, const QString &program, const QStringList &arguments, const QString &errorText,
                bool elevate)
{
    const auto fail = [&](int error) {
        const QString text = errorText + u'\n' + program + QStringLiteral("\n\n") + qt_error_string(error);
        ui.showMessage(text, MessageCodes::Ok | MessageCodes::IconError, imageError);
        return false;
    };
    const Spawned spawned = elevate ? spawn(elevator, QStringList{program} + arguments) : spawn(program, arguments);
    if (spawned.pid <= 0)
        return fail(spawned.error);
    const std::optional<int> exitCode = waitKeepingEvents(spawned.pid);
    if (elevate && exitCode) {
        // pkexec's own answers; the elevated copy itself never exits with them.
        if (*exitCode == 126)
            return fail(ECANCELED); // the user dismissed the authentication
        if (*exitCode == 127)
            return fail(EACCES); // not authorised, or the agent failed
    }
    return true;
}

void setOpener(const QString &program)
{
    std::lock_guard guard(openerLock);
    openerProgram = program;
}

QString opener()
{
    std::lock_guard guard(openerLock);
    return openerProgram;
}

} // namespace ShellExecutor
