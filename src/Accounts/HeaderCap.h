#pragma once

#include <QByteArray>

// The most of a mail's header block that a check keeps. A hostile server can
// send a header of any size; beyond this the rest is dropped while it is read,
// so no mail holds more, and the mail is marked by a header field of its own.
namespace HeaderCap {

constexpr qint64 keptBytes = qint64(1) << 20;
// What a fetch keeps of the header it reads: one byte more than is kept tells
// a header that ran past the cap.
constexpr qint64 fetchKeep = keptBytes + 1;
// The field that marks a mail whose header was cut.
inline constexpr char markField[] = "X-Velmorant-Header-Cut";

// The mark field's line, without its line end.
QByteArray markLine();

// When the text is longer than `cap`, cuts it back to the last line end within
// the cap and ends it with a line end: a line cut in the middle would run on
// into what follows. True when it cut.
bool cutToWholeLines(QByteArray &text, qint64 cap);

// For a header read with fetchKeep: when it ran past the cap, cuts it back to
// the last line end within the cap, adds the mark field and ends the block
// with an empty line (the body still follows it). True when it cut.
bool cut(QByteArray &header);

} // namespace HeaderCap
