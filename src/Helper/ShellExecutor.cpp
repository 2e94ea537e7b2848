/*
 * Starts programs and opens targets without a shell, and reports failures in a message box. start
 * and open hand the work to a separate thread, which spawns the program, waits for it and passes a
 * failure to the main thread; runAndWait spawns in the caller's thread and returns once the
 * program has ended. The opener's name is shared between threads and is read and written under
 * openerLock. install makes the start-program hook lead here.
 */
#include "Helper/ShellExecutor.h"

#include "Data/MainThreadCall.h"
#include "Data/Server/ServerTexts.h"
#include "Helper/Threadhelper.h"
#include "Platform/Texts/TextFormat.h"
#include "Settings/UiHooks.h"

#include <QEventLoop>
#include <QUrl>

#include <atomic>
#include <chrono>
#include <cerrno>
#include <memory>
#include <mutex>
#include <optional>
#include <spawn.h>
#include <string>
#include <thread>
#include <sys/wait.h>
#include <vector>

extern char **environ;

namespace ShellExecutor {
namespace {

using ServerTexts::_;

std::mutex openerLock;
QString openerProgram = QStringLiteral("xdg-open");

constexpr int imageError = 27;

// xdg-open's exit codes, as start failures.
int openerFailure(int exitCode)
{
    switch (exitCode) {
    case 0:
        return 0;
    case 2:
        return ENOENT; // the file does not exist
    // An opener ended by a signal arrives as -1 and lands here as well.
    default:
        return EINVAL; // no handler, or it failed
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
    // Pointers are taken only when texts is complete, since a growing vector could move the
    // strings and leave argv dangling. The strings must live until the spawn call has returned.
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
    // posix_spawnp returns the error number and leaves the pid unspecified on failure; -1 gives
    // callers a value they can test.
    if (result.error != 0)
        result.pid = -1;
    return result;
}

int waitForExit(pid_t pid)
{
    int status = 0;
    // A signal can interrupt the wait before the program ends, so EINTR just waits again.
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The started program's exit code, or nothing when shut-down came first: the
// program runs on, and the process's end leaves it to init.
std::optional<int> waitForExitUnlessStopped(pid_t pid)
{
    // With WNOHANG waitpid answers 0 while the program runs, so the loop looks again every 250 ms
    // and notices a shut-down about that soon. The wait also collects the ended child, which would
    // otherwise remain as a zombie.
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

void reportOnMainThread(const QString &errorText, const QString &file, int error)
{
    // A caller that passes an empty error text gets no message, even for a failed start.
    if (error == 0 || errorText.isEmpty())
        return;
    const QString text = failureText(errorText, file, error);
    MainThreadCall::run([text] { UiHooks::message(text, MessageCodes::Ok | MessageCodes::IconError, imageError); });
}

// An opener can start well and still fail, so its exit code is translated: 2 becomes ENOENT and
// reads "File not found", 3 becomes EINVAL and reads "Common error". For other programs the exit
// code is ignored and only a failed start is reported.
void startThread(const QString &program, const QStringList &arguments, const QString &file,
                 const QString &errorText, bool isOpener)
{
    auto body = [program, arguments, file, errorText, isOpener] {
        const Spawned spawned = spawn(program, arguments);
        int error = spawned.error;
        if (spawned.pid > 0) {
            const std::optional<int> exitCode = waitForExitUnlessStopped(spawned.pid);
            if (!exitCode)
                return;
            if (isOpener)
                error = openerFailure(*exitCode);
        }
        reportOnMainThread(errorText, file, error);
    };
    ThreadHelper::AnonymousThread::create(std::move(body), QStringLiteral("ShellExecutorThread"))->start();
}

} // namespace

QString reasonText(int error)
{
    switch (error) {
    case ENOMEM:
        return _("not enough memory");
    case ENOENT:
        return _("File not found");
    case ENOTDIR:
        return _("Path not found");
    case EACCES:
    case EPERM:
        return _("Access denied");
    case ENOEXEC:
        return _("invalid format");
    default:
        return _("Common error");
    }
}

QString failureText(const QString &errorText, const QString &file, int error)
{
    return errorText + u'\n' + file + QStringLiteral("\n\n") +
           TextFormat::format(_("Cause of error: %s"), {reasonText(error)});
}

void start(const QString &program, const QStringList &arguments, const QString &errorText)
{
    startThread(program, arguments, program, errorText, false);
}

void open(const QString &target, const QString &errorText)
{
    // The opener is read here, so a later setOpener does not affect a thread already started.
    startThread(opener(), {target}, target, errorText, true);
}

bool isSafeMailUrl(const QString &url)
{
    const QUrl parsed(url, QUrl::TolerantMode);
    if (!parsed.isValid())
        return false;
    // The scheme is compared in lower case, so "HTTPS" passes; a text without a scheme has an
    // empty one and is refused.
    const QString scheme = parsed.scheme().toLower();
    return scheme == u"http" || scheme == u"https" || scheme == u"mailto";
}

bool openMailUrl(const QString &url, const QString &errorText)
{
    if (!isSafeMailUrl(url))
        return false;
    open(url, errorText);
    // True means only that the address was handed on; a failure of the opener is reported later,
    // by message.
    return true;
}

bool runAndWait(const QString &program, const QStringList &arguments, const QString &errorText)
{
    const Spawned spawned = spawn(program, arguments);
    if (spawned.pid <= 0) {
        const QString text = errorText + u'\n' + program + QStringLiteral("\n\n") + qt_error_string(spawned.error);
        UiHooks::message(text, MessageCodes::Ok | MessageCodes::IconError, imageError);
        return false;
    }
    // The event loop below is ended by a call on the main thread, so elsewhere, or when such calls
    // cannot run, this blocks instead. Either way the answer is true whatever the exit code.
    if (!MainThreadCall::isMainThread() || !MainThreadCall::canRun()) {
        waitForExit(spawned.pid);
        return true;
    }
    // The wait runs on a thread of its own; the main thread keeps its events.
    QEventLoop loop;
    auto ended = std::make_shared<std::atomic<bool>>(false);
    const pid_t pid = spawned.pid;
    ThreadHelper::AnonymousThread::create(
        [pid, ended, &loop] {
            waitForExit(pid);
            MainThreadCall::run([ended, &loop] {
                ended->store(true);
                loop.quit();
            });
        },
        QStringLiteral("ShellExecutorThread"))
        ->start();
    // The flag decides, not the loop's return: if something else ends exec early it is entered
    // again, and if the program has already been reported as ended it is not entered at all. This
    // keeps loop alive until the thread's last use of it.
    while (!ended->load())
        loop.exec();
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

void install()
{
    UiHooks::startProgram = [](const QString &program, const QStringList &arguments, const QString &errorText) {
        start(program, arguments, errorText);
    };
}

} // namespace ShellExecutor
