#pragma once

#include <QString>

// Text that comes from outside (senders, subjects, server answers) made safe
// for a balloon.
namespace BalloonText {

// One line: every control character (line breaks included) and the Unicode
// line and paragraph separators become a blank, so a subject cannot forge
// extra lines.
QString singleLine(const QString &text);

// Several lines separated by "\n": other control characters become a blank.
QString lines(const QString &text);

// For a receiver that reads a subset of HTML: "&", "<", ">" and "\"" escaped.
QString escapeMarkup(const QString &text);

} // namespace BalloonText
