#pragma once

#include <QByteArray>
#include <QChar>
#include <QString>

// Byte text: a QString holding one unit per byte, the bytes widened through
// windows-1252 (our fixed "ANSI code page"). Raw message text travels in this
// form until the charset step turns it into characters. The five bytes that
// windows-1252 leaves undefined (0x81 0x8D 0x8F 0x90 0x9D) widen to U+0081 etc.
namespace ByteText {

QString widen(QByteArrayView bytes);
QChar widenByte(uchar byte);

// The inverse: every unit back to its byte. A unit that no byte widens to
// becomes '?'.
QByteArray narrow(QStringView text);
// The byte a unit stands for, or -1 when no byte widens to it.
int narrowUnit(QChar unit);

} // namespace ByteText
