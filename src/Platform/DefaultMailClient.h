#pragma once

#include <QStringList>

// The desktop's default handler of mailto: links, as the command that starts
// it: the first installed desktop file named for x-scheme-handler/mailto in the
// [Default Applications] of the mimeapps.list files, in XDG order; its Exec line
// split into arguments with the field codes removed. Empty when there is none.
namespace DefaultMailClient {

QStringList command();

// The desktop file's own escapes (\s \n \t \r \\) of a string value.
QString unescapeValue(QStringView value);

} // namespace DefaultMailClient
