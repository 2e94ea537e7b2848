#pragma once

#include <QtGlobal>

// The stored form of a hot key: a Windows virtual-key code in the low 13 bits
// and the flag bits 0x2000 Shift, 0x4000 Ctrl, 0x8000 Alt; 0 means none.
namespace HotKeyWord {

constexpr quint16 ShiftFlag = 0x2000;
constexpr quint16 CtrlFlag = 0x4000;
constexpr quint16 AltFlag = 0x8000;

constexpr quint16 virtualKey(quint16 word) { return word & 0x1FFF; }
constexpr bool hasShift(quint16 word) { return (word & ShiftFlag) != 0; }
constexpr bool hasCtrl(quint16 word) { return (word & CtrlFlag) != 0; }
constexpr bool hasAlt(quint16 word) { return (word & AltFlag) != 0; }

// The X keysym of a virtual-key code, or 0 for a key our table does not know.
quint32 keysymForVirtualKey(quint16 virtualKey);

} // namespace HotKeyWord
