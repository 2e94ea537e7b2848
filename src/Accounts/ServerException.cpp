/*
 * Carries messages through the standard exception interface as UTF-8 bytes, and turns an
 * exception's run-time type or the calling stack into readable text.
 */
#include "Accounts/ServerException.h"

#include "Platform/Crash/StackTrace.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>

ServerException::ServerException(const QString &message) : std::runtime_error(message.toUtf8().toStdString()) {}

namespace ExceptionText {

QString message(const std::exception &exception) { return QString::fromUtf8(exception.what()); }

QString className(const std::exception &exception)
{
    const char *mangled = typeid(exception).name();
    int status = 0;
    // __cxa_demangle allocates its result with malloc, so free has to release it; when it fails,
    // the mangled name is returned instead.
    std::unique_ptr<char, decltype(&std::free)> demangled(abi::__cxa_demangle(mangled, nullptr, nullptr, &status),
                                                          &std::free);
    return QString::fromLatin1(status == 0 && demangled ? demangled.get() : mangled);
}

QString currentStackTrace()
{
    return StackTrace::currentStackTrace(1); // without this function's own frame
}

} // namespace ExceptionText
