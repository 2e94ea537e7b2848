#include "Platform/Texts/DatePattern.h"

namespace DatePattern {

namespace {

QChar separatorIn(const QString &format, QChar fallback)
{
    bool quoted = false;
    for (const QChar c : format) {
        if (c == u'\'')
            quoted = !quoted;
        else if (!quoted && !c.isLetter() && !c.isSpace())
            return c;
    }
    return fallback;
}

QString twoDigits(int value) { return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0')); }

bool startsWithNoCase(QStringView text, qsizetype pos, QLatin1StringView what)
{
    return text.mid(pos, what.size()).compare(what, Qt::CaseInsensitive) == 0;
}

// The am/pm marker at pos and its length (0 when there is none).
qsizetype marker(QStringView text, qsizetype pos)
{
    for (const QLatin1StringView m : {QLatin1StringView("am/pm"), QLatin1StringView("ampm"), QLatin1StringView("a/p")})
        if (startsWithNoCase(text, pos, m))
            return m.size();
    return 0;
}

bool hasMarker(QStringView pattern)
{
    QChar quote;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern[i];
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == u'\'' || c == u'"') {
            quote = c;
        } else if (marker(pattern, i) > 0) {
            return true;
        }
    }
    return false;
}

class Writer
{
public:
    Writer(const QDateTime &when, const QLocale &locale, bool twelveHour)
        : date(when.date()), time(when.time()), locale(locale), twelveHour(twelveHour)
    {}

    QString run(QStringView pattern)
    {
        qsizetype i = 0;
        while (i < pattern.size()) {
            const QChar c = pattern[i];
            if (c == u'\'' || c == u'"') {
                const qsizetype close = pattern.indexOf(c, i + 1);
                const qsizetype end = close < 0 ? pattern.size() : close;
                out += pattern.mid(i + 1, end - i - 1);
                i = end + 1;
                continue;
            }
            if (const qsizetype length = marker(pattern, i)) {
                writeMarker(pattern.mid(i, length));
                i += length;
                continue;
            }
            const char16_t letter = QChar::toLower(c.unicode());
            qsizetype run = 1;
            while (i + run < pattern.size() && QChar::toLower(pattern[i + run].unicode()) == letter)
                ++run;
            if (!writeToken(letter, int(run))) {
                if (c == u'/')
                    out += dateSeparator(locale);
                else if (c == u':')
                    out += timeSeparator(locale);
                else
                    out += c;
                i += 1;
                continue;
            }
            i += run;
        }
        return out;
    }

private:
    const QDate date;
    const QTime time;
    const QLocale &locale;
    const bool twelveHour;
    QString out;
    bool afterHour = false;

    int hour() const
    {
        if (!twelveHour)
            return time.hour();
        const int h = time.hour() % 12;
        return h == 0 ? 12 : h;
    }

    void writeMarker(QStringView written)
    {
        const bool pm = time.hour() >= 12;
        if (written.compare(u"ampm", Qt::CaseInsensitive) == 0) {
            out += pm ? locale.pmText() : locale.amText();
            return;
        }
        // "am/pm" and "a/p" keep the letter case they are written in.
        const qsizetype slash = written.indexOf(u'/');
        out += pm ? written.mid(slash + 1) : written.left(slash);
        afterHour = false;
    }

    // Writes the token of count letters; false when the letter starts none.
    bool writeToken(char16_t letter, int count)
    {
        const bool wasAfterHour = afterHour;
        afterHour = false;
        switch (letter) {
        case u'd':
            if (count == 1)
                out += QString::number(date.day());
            else if (count == 2)
                out += twoDigits(date.day());
            else if (count == 3)
                out += locale.dayName(date.dayOfWeek(), QLocale::ShortFormat);
            else if (count == 4)
                out += locale.dayName(date.dayOfWeek(), QLocale::LongFormat);
            else if (count == 5)
                out += locale.toString(date, QLocale::ShortFormat);
            else
                out += locale.toString(date, QLocale::LongFormat);
            return true;
        case u'm':
            if (wasAfterHour && count <= 2)
                out += count == 1 ? QString::number(time.minute()) : twoDigits(time.minute());
            else if (count == 1)
                out += QString::number(date.month());
            else if (count == 2)
                out += twoDigits(date.month());
            else if (count == 3)
                out += locale.monthName(date.month(), QLocale::ShortFormat);
            else
                out += locale.monthName(date.month(), QLocale::LongFormat);
            return true;
        case u'y':
            out += count <= 2 ? twoDigits(date.year() % 100)
                              : QStringLiteral("%1").arg(date.year(), 4, 10, QLatin1Char('0'));
            return true;
        case u'h':
            out += count == 1 ? QString::number(hour()) : twoDigits(hour());
            afterHour = true;
            return true;
        case u'n': out += count == 1 ? QString::number(time.minute()) : twoDigits(time.minute()); return true;
        case u's': out += count == 1 ? QString::number(time.second()) : twoDigits(time.second()); return true;
        case u'z':
            out += count < 3 ? QString::number(time.msec())
                             : QStringLiteral("%1").arg(time.msec(), 3, 10, QLatin1Char('0'));
            return true;
        case u't': out += locale.toString(time, count == 1 ? QLocale::ShortFormat : QLocale::LongFormat); return true;
        case u'c':
            out += locale.toString(date, QLocale::ShortFormat);
            if (time != QTime(0, 0))
                out += u' ' + locale.toString(time, QLocale::LongFormat);
            return true;
        default:
            // A separator or a space between hour and minutes keeps "m" meaning minutes.
            afterHour = wasAfterHour;
            return false;
        }
    }
};

} // namespace

QChar dateSeparator(const QLocale &locale) { return separatorIn(locale.dateFormat(QLocale::ShortFormat), u'/'); }

QChar timeSeparator(const QLocale &locale) { return separatorIn(locale.timeFormat(QLocale::ShortFormat), u':'); }

QString format(const QString &pattern, const QDateTime &when, const QLocale &locale)
{
    return Writer(when, locale, hasMarker(pattern)).run(pattern);
}

} // namespace DatePattern
