#pragma once

#include <QByteArray>
#include <QString>
#include <QList>

#include <optional>

// The layout of one mail cache file, all numbers little-endian:
//
//   0  size      low 32 bits of the message size on the server   checked
//   4  number    the message number when the file was written    checked
//   8  new       1 or 0                                         not checked
//  12  read      1 or 0                                         not checked
//  16  spam      1 or 0                                         not checked
//  20  received  date, 64-bit IEEE (days since 1899-12-30)      checked
//  28  unique id string                                         checked
//      line count                                               checked
//      the source lines, one string each                        checked
//      check value: CRC-32 of the checked bytes in file order
//
// A string is a signed 32-bit count of UTF-16 units followed by the units as
// little-endian bytes, enciphered; a count of 0 or less has no bytes. A source
// line is stored as its bytes widened through windows-1252 (ByteText), one unit
// per byte, and read back narrowed to bytes. The
// string bytes of one file form one Blowfish chain (BlowfishCipher's mode) that
// starts at the vector and runs on from each string to the next. The flag words
// sit outside the check, so they can be rewritten in place.
namespace MailFile {

constexpr qsizetype flagsOffset = 8;
constexpr qsizetype flagsSize = 12;
// The longest string the reader accepts, and so the longest the writer writes.
constexpr qint32 maxStringUnits = 10000;

// The build's cipher key (20 bytes).
QByteArrayView cipherKey();

struct Content
{
    qint64 size = 0; // only its low 32 bits are written
    qint32 number = -1;
    bool isNew = false;
    bool read = false;
    bool spam = false;
    double receivedDate = 0.0;
    QString uid;
    QList<QByteArray> lines; // the raw source lines
};

// The file's bytes; nullopt when the id or a line is longer than maxStringUnits
// (a file the reader would refuse is not written).
std::optional<QByteArray> encode(const Content &content);

// The three flag words as they stand at flagsOffset.
QByteArray flagWords(bool isNew, bool read, bool spam);

// What a file holds; nullopt for a damaged file: cut short, a string longer
// than maxStringUnits, or a check value that does not match. Bytes after the
// check value are ignored. Uses the calling thread's cipher.
std::optional<Content> decode(QByteArrayView bytes);

} // namespace MailFile
