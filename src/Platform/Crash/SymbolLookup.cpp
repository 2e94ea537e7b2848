/*
 * Turns typed hexadecimal text into an address, asks StackTrace where it lies and formats the
 * answer as strings for display. Text that cannot be read becomes address 0, which
 * StackTrace::locate rejects, so both failures end in the same "?" result.
 */
#include "Platform/Crash/SymbolLookup.h"

#include "Platform/Crash/StackTrace.h"

#include <cctype>

namespace SymbolLookup {

quintptr parseAddress(const QString &text)
{
    if (text.isEmpty() || text.size() > int(sizeof(quintptr) * 2))
        return 0;
    // Checked by hand because toULongLong() would also take spaces, a sign or "0x". Characters
    // beyond ASCII are replaced by 'x', which is no hex digit.
    for (const QChar character : text) {
        if (!std::isxdigit(character.unicode() < 0x80 ? character.toLatin1() : 'x'))
            return 0;
    }
    return quintptr(text.toULongLong(nullptr, 16));
}

LocationTexts showLocation(const QString &text)
{
    const quintptr address = parseAddress(text);
    const auto location = StackTrace::locate(address);
    if (!location) {
        const QString unknown = QStringLiteral("?");
        return {text, unknown, unknown, unknown, unknown, unknown};
    }
    return {StackTrace::addressText(location->address),
            location->unitName,
            location->procedureName,
            QStringLiteral("%1").arg(location->offset, 8, 16, QLatin1Char('0')).toUpper(),
            QString::number(location->lineNumber),
            location->moduleName};
}

// Inlining this function would shift the frame numbers below.
__attribute__((noinline)) QString initialAddress()
{
    // Frame 0 is this function, 1 the one asking, 2 where that one was called from.
    const std::vector<void *> frames = StackTrace::captureFrames(0);
    return StackTrace::addressText(frames.size() >= 3 ? reinterpret_cast<quintptr>(frames[2]) : 0);
}

} // namespace SymbolLookup
