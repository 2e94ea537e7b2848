#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// Reading and writing the settings files.
namespace StoreFile {

enum class Encoding {
    Utf8, // no byte-order mark: UTF-8 (windows-1252 for a line whose bytes are not UTF-8)
    Utf8Bom,
    Utf16LE, // with its mark
    Utf16BE,
};

struct Text
{
    QString text;
    Encoding encoding = Encoding::Utf8;
};

// The text of a file in the encoding its byte-order mark names.
Text decode(QByteArrayView bytes);
// The text in that encoding, with the mark where the encoding has one.
QByteArray encode(const QString &text, Encoding encoding);

// The whole file; nullopt when it does not exist. Throws StoreError when it
// exists but cannot be read.
std::optional<QByteArray> read(const QString &path);
// Temporary file, flush, rename, mode 0600: the old file stays whole when any
// step fails. Throws StoreError.
void writeAtomically(const QString &path, const QByteArray &bytes);

} // namespace StoreFile
