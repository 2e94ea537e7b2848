/*
 * Turns an exception into report text: its message, its class name and the current call stack. The
 * constructor stores the message as UTF-8 and message() decodes what() as UTF-8, so the two must
 * change together.
 */
#include "Data/Server/ServerException.h"

#include <cxxabi.h>
#include <execinfo.h>

#include <QStringList>

#include <cstdlib>
#include <memory>
#include <typeinfo>

ServerException::ServerException(const QString &message) : std::runtime_error(message.toUtf8().toStdString()) {}

namespace ExceptionText {

QString message(const std::exception &exception)
{
    return QString::fromUtf8(exception.what());
}

QString className(const std::exception &exception)
{
    // std::exception is polymorphic, so typeid gives the class of the object itself, not that of
    // the reference.
    const char *mangled = typeid(exception).name();
    int status = 0;
    std::unique_ptr<char, decltype(&std::free)> demangled(abi::__cxa_demangle(mangled, nullptr, nullptr, &status),
                                                          &std::free);
    return QString::fromLatin1(status == 0 && demangled ? demangled.get() : mangled);
}

QString currentStackTrace()
{
    void *frames[64];
    const int count = backtrace(frames, 64);
    // The array comes from malloc and is freed as one block; without it the frames are listed as
    // hexadecimal addresses.
    std::unique_ptr<char *, decltype(&std::free)> symbols(backtrace_symbols(frames, count), &std::free);
    QStringList lines;
    for (int i = 1; i < count; ++i) // without this function's own frame
        lines.append(symbols ? QString::fromLocal8Bit(symbols.get()[i])
                             : QStringLiteral("0x%1").arg(reinterpret_cast<quintptr>(frames[i]), 0, 16));
    return lines.join(QStringLiteral("\r\n"));
}

} // namespace ExceptionText
