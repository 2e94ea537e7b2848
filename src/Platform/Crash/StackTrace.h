#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <optional>
#include <vector>

// Stack traces of the running process and the location of code addresses:
// function, offset, source file and line through the debug information (libdw),
// the module and function name alone where no debug information is present.
namespace StackTrace {

struct CodeLocation
{
    quintptr address = 0;  // the address looked up
    QString unitName;      // source file, empty when unknown
    QString procedureName; // demangled function name, empty when unknown
    quintptr offset = 0;   // from the start of the function
    int lineNumber = 0;    // 0 when unknown
    QString moduleName;    // file name of the executable or library
};

// Return addresses of the calling thread's stack, innermost first, without the
// frames of this function and the skipped ones above it.
std::vector<void *> captureFrames(int skip = 0);

// The frames from the one equal to start on; without such a frame, from
// fallbackSkip on.
std::vector<void *> framesFrom(void *const *frames, int count, const void *start, int fallbackSkip);

// The program counter of the code a signal interrupted, from the handler's
// context argument; null where unknown.
void *interruptedProgramCounter(const void *signalContext);

// The location of one code address; nullopt when it lies in no loaded module.
std::optional<CodeLocation> locate(quintptr address);

// One line per frame: "#n 0x<16 digits> function+0xoffset (file:line) [module]".
// Return addresses (every frame but the innermost of a signal) are looked up one
// byte back, inside the call instruction.
QStringList describeFrames(const std::vector<void *> &frames, bool firstIsExact = false);

// The text of frames this process captured (captureFrames) while it runs,
// lines joined with CR LF. Unlike describeFrames (a crash report's, which waits
// for nobody), it keeps what it looked up for the next trace, and waits while
// another thread looks up.
QString traceText(const std::vector<void *> &frames);
// traceText of the calling thread's stack.
QString currentStackTrace(int skip = 0);
// How many times traceText has read the debug information so far.
int currentTraceSymbolizers();

// An address written in full width: 16 hex digits on a 64-bit system.
QString addressText(quintptr address);

} // namespace StackTrace
