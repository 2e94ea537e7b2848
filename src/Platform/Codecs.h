#pragma once

#include <QByteArray>
#include <QByteArrayView>

// Small byte codecs that mail parsing, the mail cache and the POP3 client share.
namespace Codecs {

// Lenient Base64 of one piece of text: characters outside the alphabet (line
// breaks, blanks, stray bytes) are skipped and the first '=' ends the data. A
// final group of two or three characters gives its one or two bytes; a single
// left-over character gives nothing. Never fails.
QByteArray decodeBase64(QByteArrayView text);

// Base64 that arrives in pieces (the lines of a message part). As RFC 2045
// asks, every character outside the alphabet is skipped wherever it stands, so
// a group of four may run over blanks and line ends; its bytes come out with
// the piece that completes it. A '=' closes the group it stands in (giving the
// bytes of two or three characters) and the next character starts a new one,
// so padded blocks written one after another decode to their joined bytes.
class Base64Decoder
{
public:
    // The bytes of every group that this piece completes.
    QByteArray decode(QByteArrayView text);
    // The one or two bytes of a final group of two or three characters; the
    // decoder starts afresh.
    QByteArray finish();

private:
    void append(QByteArray &bytes, QByteArrayView text, bool stopAtPadding);
    friend QByteArray decodeBase64(QByteArrayView text);

    quint32 m_group = 0;
    int m_count = 0; // characters in m_group
};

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
