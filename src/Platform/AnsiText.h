#pragma once

#include <QByteArray>
#include <QString>

// Our "ANSI code page": text files and secrets are UTF-8; bytes without a mark
// that are not valid UTF-8 were made on Windows and are read as windows-1252.
namespace AnsiText {

QByteArray encode(const QString &text);
QString decode(QByteArrayView bytes);
bool isValidUtf8(QByteArrayView bytes);

} // namespace AnsiText
