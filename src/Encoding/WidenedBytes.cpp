/*
 * Maps units from 0x100 up to their windows-1252 byte through a table filled on the first call.
 * The index is the unit minus 0x100, so smaller units must not get here.
 */
#include "Encoding/WidenedBytes.h"

#include "Encoding/Encoding.h"
#include "Platform/ByteText.h"

#include <array>

namespace Encoding::Detail {
namespace {

// Every unit that windows-1252 widens a byte to lies below 0x2200.
constexpr char16_t tableEnd = 0x2200;

std::array<uchar, tableEnd - 0x100> buildTable()
{
    std::array<uchar, tableEnd - 0x100> bytes{};
    for (int b = 0x80; b <= 0x9F; ++b) {
        const char16_t unit = ByteText::widenByte(uchar(b)).unicode();
        if (unit >= 0x100)
            bytes[unit - 0x100] = uchar(cp1252ToByte(unit));
    }
    return bytes;
}

} // namespace

char16_t wideUnitToByte(char16_t unit)
{
    static const std::array<uchar, tableEnd - 0x100> bytes = buildTable();
    if (unit >= tableEnd)
        return unit;
    // Zero marks a unit without a byte, which is returned unchanged. The euro sign, 0x20AC, sits
    // at index 0x1FAC and gives 0x80.
    const uchar byte = bytes[unit - 0x100];
    return byte != 0 ? byte : unit;
}

} // namespace Encoding::Detail
