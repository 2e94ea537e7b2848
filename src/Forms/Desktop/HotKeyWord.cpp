#include "Forms/Desktop/HotKeyWord.h"

#include <array>
#include <utility>

namespace HotKeyWord {
namespace {

// Virtual-key codes whose keysym is not a plain range of letters, digits or
// function keys. Letters map to their lower-case keysym, which is the one
// the keyboard mapping lists first.
constexpr std::array<std::pair<quint16, quint32>, 39> SingleKeys{{
    {0x08, 0xff08}, // Back -> BackSpace
    {0x09, 0xff09}, // Tab
    {0x0C, 0xff0b}, // Clear
    {0x0D, 0xff0d}, // Return
    {0x13, 0xff13}, // Pause
    {0x14, 0xffe5}, // Capital -> Caps_Lock
    {0x1B, 0xff1b}, // Escape
    {0x20, 0x0020}, // space
    {0x21, 0xff55}, // Prior
    {0x22, 0xff56}, // Next
    {0x23, 0xff57}, // End
    {0x24, 0xff50}, // Home
    {0x25, 0xff51}, // Left
    {0x26, 0xff52}, // Up
    {0x27, 0xff53}, // Right
    {0x28, 0xff54}, // Down
    {0x2C, 0xff61}, // Snapshot -> Print
    {0x2D, 0xff63}, // Insert
    {0x2E, 0xffff}, // Delete
    {0x2F, 0xff6a}, // Help
    {0x5D, 0xff67}, // Apps -> Menu
    {0x6A, 0xffaa}, // Multiply -> KP_Multiply
    {0x6B, 0xffab}, // Add -> KP_Add
    {0x6C, 0xffac}, // Separator -> KP_Separator
    {0x6D, 0xffad}, // Subtract -> KP_Subtract
    {0x6E, 0xffae}, // Decimal -> KP_Decimal
    {0x6F, 0xffaf}, // Divide -> KP_Divide
    {0x90, 0xff7f}, // NumLock -> Num_Lock
    {0x91, 0xff14}, // Scroll -> Scroll_Lock
    {0xBA, 0x003b}, // OEM_1 -> semicolon
    {0xBB, 0x003d}, // OEM_PLUS -> equal
    {0xBC, 0x002c}, // OEM_COMMA -> comma
    {0xBD, 0x002d}, // OEM_MINUS -> minus
    {0xBE, 0x002e}, // OEM_PERIOD -> period
    {0xBF, 0x002f}, // OEM_2 -> slash
    {0xC0, 0x0060}, // OEM_3 -> grave
    {0xDB, 0x005b}, // OEM_4 -> bracketleft
    {0xDC, 0x005c}, // OEM_5 -> backslash
    {0xDD, 0x005d}, // OEM_6 -> bracketright
}};

} // namespace

quint32 keysymForVirtualKey(quint16 virtualKey)
{
    if (virtualKey >= 0x30 && virtualKey <= 0x39) // '0'..'9'
        return virtualKey;
    if (virtualKey >= 0x41 && virtualKey <= 0x5A) // 'A'..'Z' -> a..z
        return virtualKey + 0x20;
    if (virtualKey >= 0x60 && virtualKey <= 0x69) // NUMPAD0..9 -> KP_0..KP_9
        return 0xffb0 + (virtualKey - 0x60);
    if (virtualKey >= 0x70 && virtualKey <= 0x87) // F1..F24
        return 0xffbe + (virtualKey - 0x70);
    if (virtualKey == 0xDE) // OEM_7 -> apostrophe
        return 0x0027;
    for (const auto &[key, keysym] : SingleKeys) {
        if (key == virtualKey)
            return keysym;
    }
    return 0;
}

} // namespace HotKeyWord
