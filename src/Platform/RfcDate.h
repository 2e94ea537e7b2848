#pragma once

#include <QDateTime>
#include <QStringView>

// Mail dates: RFC 822 and RFC 2822 "Date:" values, and IMAP's INTERNALDATE form.
//
// Read leniently, as mail in the wild writes them: the day name may be missing,
// the fields may come in asctime order ("Jun  3 10:20:30 2024"), the parts of
// the date may be joined by dashes ("17-Jul-1996"), the seconds or the whole
// time may be missing (midnight), two-digit years below 50 are 20xx and the
// others 19xx, three-digit years count from 1900 (RFC 2822's obsolete forms).
// Zones: +hhmm / -hhmm (also +hh:mm), UT, UTC, GMT, Z, the North American names
// of RFC 822, a few unambiguous others (CET, CEST, JST, ...); military letters,
// unknown names and a missing zone all mean UTC, as -0000 does. Comments in
// parentheses are skipped. Anything else that does not fit makes the text
// unreadable.
namespace RfcDate {

// The moment the text names, in UTC; invalid when the text is empty or unreadable.
QDateTime parse(QStringView text);

// The same moment as a local date-time number (Platform/DateTime.h); 0.0 for
// an empty or unreadable text.
double decodeRfcDateTime(QStringView text);

} // namespace RfcDate
