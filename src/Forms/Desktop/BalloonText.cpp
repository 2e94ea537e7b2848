/*
 * Swaps control characters for blanks one for one, so the text keeps its length, and escapes
 * markup as a separate step.
 */
#include "Forms/Desktop/BalloonText.h"

namespace BalloonText {
namespace {

bool isBreaking(QChar c)
{
    const char16_t u = c.unicode();
    return u < 0x20 || (u >= 0x7F && u <= 0x9F) || u == 0x2028 || u == 0x2029;
}

QString replaceBreaking(const QString &text, bool keepNewLines)
{
    QString result = text;
    for (QChar &c : result) {
        // A carriage return plus "\n" becomes a blank plus "\n" when new lines are kept, else two
        // blanks.
        if (isBreaking(c) && !(keepNewLines && c == u'\n'))
            c = u' ';
    }
    return result;
}

} // namespace

QString singleLine(const QString &text) { return replaceBreaking(text, false); }

QString lines(const QString &text) { return replaceBreaking(text, true); }

QString escapeMarkup(const QString &text) { return text.toHtmlEscaped(); }

} // namespace BalloonText
