/*
 * Formats moments with a single translated pattern, which is looked up again on each call, so a
 * changed translation applies from the next call on; a date alone uses only the pattern's leading
 * part.
 */
#include "Platform/Texts/ProgramDates.h"

#include "Platform/Texts/DatePattern.h"
#include "Platform/Texts/Gettext.h"

namespace ProgramDates {

namespace {

QString dateTimePattern() { return Gettext::_("dd'/'mm'/'yyyy hh':'nn':'ss"); }

// The pattern up to its first blank outside quotes: the date.
QString datePart(const QString &pattern)
{
    QChar quote;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern[i];
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == u'\'' || c == u'"') {
            quote = c;
        } else if (c == u' ') {
            // The untranslated pattern is cut at index 14, which leaves "dd'/'mm'/'yyyy".
            return pattern.left(i);
        }
    }
    return pattern;
}

} // namespace

QString dateTime(const QDateTime &when) { return DatePattern::format(dateTimePattern(), when); }

QString date(const QDateTime &when) { return DatePattern::format(datePart(dateTimePattern()), when); }

} // namespace ProgramDates
