#pragma once

namespace Encoding::Detail {

char16_t wideUnitToByte(char16_t unit);

// Encoding::cp1252ToByte for the hot loops: units up to 0xFF are their own
// byte, and the windows-1252 characters above come from a table derived once
// from cp1252ToByte instead of its search.
inline char16_t unitToByte(char16_t unit) { return unit < 0x100 ? unit : wideUnitToByte(unit); }

} // namespace Encoding::Detail
