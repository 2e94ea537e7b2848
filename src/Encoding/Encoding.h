#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>

// Charset conversion: raw message text into readable text. Free functions
// without state; safe on any thread.
//
// The raw bytes, as the protocol clients and the cache deliver them, go
// through the *Bytes functions, which decode them to text in one step. A byte
// there means what its widened form (below) means to the text functions, so
// both give the same text for the same bytes. The one exception is a
// quoted-printable escape of 0x80..0x9F, which is a byte like any other here.
//
// The text functions read byte text (see Platform/ByteText.h).
// Byte text reaches these functions in two forms, and both are accepted:
// bytes widened through windows-1252 (protocol lines, Base64 output), where
// 0x80..0x9F arrive as their windows-1252 characters (0x80 as U+20AC), and
// quoted-printable output, where an escaped byte is the unit of its own value.
namespace Encoding {

// --- dispatch and header values ---------------------------------------------

// Converts byte text in the named charset (any case) into text. Supported:
// utf-8/utf8, iso-8859-1..11 and 13..16, windows-874 and windows-1250..1258,
// iso-2022-jp. Any other name, the empty name included, returns the text as is.
QString convertCharset(const QString &text, const QString &charset);

// "utf-8" or "utf8", ASCII letters compared without case.
bool isUtf8Charset(const QString &charset);

// Whether the bytes below 0x80 are ASCII in this charset wherever they stand,
// so that text of such bytes alone converts to itself: every name but
// iso-2022-jp, whose escape sequences change what the bytes after them mean.
bool keepsAscii(QStringView charset);

// Decodes one header value (folded lines already joined) that may hold RFC 2047
// encoded words. Blank text between and before encoded words is dropped; text
// without encoded words is read as UTF-8. Never fails.
QString decodeHeaderText(const QString &value);

// The value of the RFC 2231 parameter name ("name*", or continued over
// "name*0", "name*1"... with or without a trailing '*') of a Content-Type or
// Content-Disposition value in byte text, decoded: %XX escapes in the
// charset named before the first section (UTF-8 when none is named), plain
// sections as they stand, RFC 2047 words of an all-plain value decoded.
// nullopt when the value holds no such parameter or no section 0. Never fails.
std::optional<QString> extendedParameter(QStringView headerValue, QStringView name);

// --- quoted-printable and UTF-8 ---------------------------------------------

// Removes quoted-printable from one line (without its line break); the result
// holds at most 255 units. Body mode: '_' stays, and a line not ending in '='
// (soft break) gains one trailing blank; softBreak is written only in body mode
// and only for a non-empty line. Header mode: '_' is a blank, nothing appended.
QString decodeQuotedPrintableLine(const QString &line, bool bodyMode, bool &softBreak);

// '0'..'9', 'A'..'F', 'a'..'f' give their value; every other unit gives 0.
int hexDigitValue(char16_t unit);

// Decodes UTF-8 byte text. Lenient: continuation units are not checked (their
// low six bits count), a sequence cut off by the end of the text counts the
// missing units as 0, and a unit that cannot lead a sequence gives U+0000.
// The result is never longer than the input.
QString utf8ToUnicode(const QString &text);

// Undoes the windows-1252 widening of one unit: the 27 characters windows-1252
// gives to bytes 0x80..0x9F return their byte; every other unit is unchanged.
char16_t cp1252ToByte(char16_t unit);

// --- single-byte code pages -------------------------------------------------

// ISO-8859 part 1..11 or 13..16 (any other part returns the text unchanged).
// Units 0x80..0xFF are translated; every other unit, and a byte the part leaves
// undefined, passes unchanged. The result has the input's length.
QString iso8859ToUnicode(const QString &text, int part);

// Windows code page 874 or 1250..1258 (any other returns the text unchanged).
// A unit widened through windows-1252 is first taken back to its byte, so
// 8-bit text decodes the same whichever way it arrived. The result has the
// input's length.
QString windowsCodePageToUnicode(const QString &text, int codePage);

// --- Japanese ---------------------------------------------------------------

// ISO-2022-JP (RFC 1468): follows ESC ( B / ESC ( J (single-byte) and
// ESC $ @ / ESC $ A / ESC $ B (JIS X 0208 pairs); other three-unit escape
// sequences are dropped. Every call starts in the single-byte state.
QString iso2022JpToUnicode(const QString &text);

// One JIS X 0208 code (first byte * 256 + second byte); a code without a
// character gives its own value.
char16_t jisX0208ToUnicode(quint16 code);

// --- from raw bytes ----------------------------------------------------------

QString convertCharsetBytes(QByteArrayView bytes, QStringView charset);
QString decodeHeaderBytes(QByteArrayView value);
// The bytes of one line (see decodeQuotedPrintableLine): escapes give their byte.
QByteArray decodeQuotedPrintableBytes(QByteArrayView line, bool bodyMode, bool &softBreak);
QString utf8BytesToUnicode(QByteArrayView bytes);
// Bytes 0x80..0x9F that windows-1252 defines give their windows-1252
// character, which keeps mislabelled windows-1252 text readable.
QString iso8859BytesToUnicode(QByteArrayView bytes, int part);
QString windowsCodePageBytesToUnicode(QByteArrayView bytes, int codePage);
// Bytes from 0x80 in the single-byte state give their windows-1252 character.
QString iso2022JpBytesToUnicode(QByteArrayView bytes);

} // namespace Encoding
