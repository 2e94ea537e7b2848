#pragma once

#include <QString>

// The file name of a mail's cache file, made from the unique id the server gave
// it. The id comes from outside, so the name is built to stay a plain name in
// the account's folder: the characters a file name cannot hold are escaped, a
// leading dot is escaped (no ".", "..", nor hidden files), and an id whose name
// would grow past maxLength gets no file at all.
//
// Escapes: ':' ";0", '\' ";1", '?' ";2", '*' ";3", '"' ";4", ';' ";;", and
// ";x" with four upper-case hex digits for '/', control characters, DEL,
// anything outside ASCII, and a leading '.'. Every escape starts with ';' and
// its second character tells which one it is, so two ids never share a name.
namespace MailFileName {

// Leaves room below the system's 255-byte limit for the temporary name a save
// writes first.
constexpr qsizetype maxLength = 200;

// The file name, or "" for an empty id or one whose name would be too long.
QString fromUid(const QString &uid);

} // namespace MailFileName
