#pragma once

#include <QByteArray>
#include <QByteArrayView>

// Small byte codecs that mail parsing, the mail cache and the POP3 client share.
namespace Codecs {

// Lenient Base64: characters outside the alphabet (line breaks, blanks, stray
// bytes) are skipped and the first '=' ends the data. A final group of two or
// three characters gives its one or two bytes; a single left-over character
// gives nothing. Never fails.
QByteArray decodeBase64(QByteArrayView text);

// Advances a CRC-32 register (the zlib/PNG polynomial, reflected) over bytes.
// The caller presets the register to 0xFFFFFFFF and complements it at the end;
// feeding the bytes in pieces gives the same register as all at once.
quint32 updateCrc32(quint32 crc, QByteArrayView bytes);

// The standard CRC-32 of bytes (zlib's crc32).
quint32 crc32(QByteArrayView bytes);

// The 16-byte MD5 digest (RFC 1321).
QByteArray md5(QByteArrayView bytes);

// Lower-case hexadecimal, two digits per byte.
QByteArray strToHex(QByteArrayView bytes);

} // namespace Codecs
