#pragma once

#include <QByteArray>

// The most of a whole message that a check keeps, as HeaderCap is for its
// header: beyond this the rest is dropped while it is read, so one hostile
// message can neither exhaust the memory nor fail every check, and the mail
// is marked by a header field of its own. Every mail the usual providers
// accept stays whole.
namespace MessageCap {

constexpr qint64 keptBytes = qint64(64) << 20;
// The most lines a message read as lines keeps (about the cap's bytes in lines
// of ordinary length): each line costs a little memory beyond its bytes.
constexpr qsizetype keptLines = qsizetype(1) << 20;
// What a fetch keeps: one byte more than is kept tells a message that ran past the cap.
constexpr qint64 fetchKeep = keptBytes + 1;
// The field that marks a mail whose text was cut.
inline constexpr char markField[] = "X-Velmorant-Message-Cut";

// The mark field's line, without its line end.
QByteArray markLine();

// For a message read with fetchKeep: when it ran past the cap, cuts it back to
// the last line end within the cap and adds the mark field as the last field
// of its header. True when it cut.
bool cut(QByteArray &message);

} // namespace MessageCap
