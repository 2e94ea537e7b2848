#pragma once

#include <QString>
#include <QStringList>

class UiHooks;

// Hands programs, documents and URLs to the desktop without blocking the main
// thread. Programs start from an argument vector (posix_spawn), never from a
// shell command line; documents and URLs go to the desktop's opener
// (xdg-open) as its one argument. A failure is shown in the user interface's
// message box (the interface outlives the start) under the caller's already
// translated headline; an empty headline keeps it silent.
namespace ShellExecutor {

// The longest single argument the system hands to a program, in bytes with
// its terminating zero (a longer one fails the start with E2BIG).
constexpr qsizetype ArgumentLimit = 128 * 1024;

// Starts the program on a "ShellExecutorThread", which waits for its end (the
// exit code is not examined).
void start(UiHooks &ui, const QString &program, const QStringList &arguments, const QString &errorText);
// Opens a document, a folder or a URL that the program itself chose.
void open(UiHooks &ui, const QString &target, const QString &errorText);
// Opens a URL taken from a mail: only http, https and mailto are handed over.
// False, with nothing started, for any other scheme.
bool openMailUrl(UiHooks &ui, const QString &url, const QString &errorText);
// Whether a URL from a mail may be handed over.
bool isSafeMailUrl(const QString &url);
// Starts the program and returns when it has ended, the main thread's events
// processed meanwhile, or when the program's event loops are told to end (the
// started one goes on alone then). False when it could not be started: the
// box is shown then even without a headline. With elevate the program runs
// with administrator rights through the desktop's authentication agent
// (pkexec); a declined or failed authentication counts as a failed start.
bool runAndWait(UiHooks &ui, const QString &program, const QStringList &arguments, const QString &errorText,
                bool elevate = false);

// The program a start would run: a name without a slash is looked up on PATH
// (as posix_spawnp does), any other path must name a file. Empty
// when there is none.
QString findProgram(const QString &program);

// The translated reason for a start failure (an errno value).
QString reasonText(int error);
// The message of a failed start, as the box shows it.
QString failureText(const QString &errorText, const QString &file, int error);

// The desktop's opener; tests point it at a program of their own.
void setOpener(const QString &program);
QString opener();

} // namespace ShellExecutor
