/*
 * Turns the text of a mail date into a UTC moment in one pass, without expecting a fixed order of
 * fields. Reader::read() picks a method by the first character of each token; the method moves
 * m_pos past the token and fills the date, time and zone members. What is already filled decides
 * how a later token is taken: the first small number is the day, the next one the year. A token
 * that does not fit ends the reading with an invalid date; otherwise result() combines the fields
 * at the end of the text.
 */
#include "Platform/RfcDate.h"

#include "Platform/DateTime.h"

#include <array>
#include <optional>

namespace RfcDate {
namespace {

bool isAsciiLetter(char16_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool isDigit(char16_t c) { return c >= '0' && c <= '9'; }

// Folds ASCII letters only, so the outcome does not depend on a locale; other characters come back
// unchanged.
char16_t lower(char16_t c) { return (c >= 'A' && c <= 'Z') ? char16_t(c + ('a' - 'A')) : c; }

// True when word (ASCII letters) is at least three letters long and begins the full name.
bool abbreviates(QStringView word, const char *fullName)
{
    if (word.size() < 3)
        return false;
    qsizetype i = 0;
    for (; i < word.size(); ++i) {
        // The end of the name is tested first, so a longer word fails without reading past it:
        // "Sept" fits "september", but "Mayo" does not fit "may".
        if (fullName[i] == '\0' || lower(word[i].unicode()) != char16_t(fullName[i]))
            return false;
    }
    return true;
}

// Unlike abbreviates(), this needs the whole name. The name must be given in lower case, since
// only the word is folded.
bool equalsLower(QStringView word, const char *name)
{
    qsizetype i = 0;
    for (; i < word.size(); ++i) {
        if (name[i] == '\0' || lower(word[i].unicode()) != char16_t(name[i]))
            return false;
    }
    return name[i] == '\0';
}

// Returns 1 to 12, or 0 for a word that is no month. The minimum of three letters keeps the match
// unique: "Ju" could be June or July.
int monthOf(QStringView word)
{
    static constexpr const char *months[12] = {"january", "february", "march",     "april",   "may",      "june",
                                               "july",    "august",   "september", "october", "november", "december"};
    for (int m = 0; m < 12; ++m)
        if (abbreviates(word, months[m]))
            return m + 1;
    return 0;
}

bool isDayName(QStringView word)
{
    static constexpr const char *days[7] = {"monday", "tuesday",  "wednesday", "thursday",
                                            "friday", "saturday", "sunday"};
    for (const char *day : days)
        if (abbreviates(word, day))
            return true;
    return false;
}

// Offset in minutes of a zone name; nullopt for names we do not know.
std::optional<int> zoneOf(QStringView word)
{
    struct Zone
    {
        const char *name;
        int minutes;
    };
    static constexpr Zone zones[] = {
        {"ut", 0},     {"utc", 0},    {"gmt", 0},    {"z", 0},      {"est", -300}, {"edt", -240},  {"cst", -360},
        {"cdt", -300}, {"mst", -420}, {"mdt", -360}, {"pst", -480}, {"pdt", -420}, {"akst", -540}, {"akdt", -480},
        {"hst", -600}, {"wet", 0},    {"west", 60},  {"cet", 60},   {"cest", 120}, {"met", 60},    {"mest", 120},
        {"eet", 120},  {"eest", 180}, {"msk", 180},  {"hkt", 480},  {"jst", 540},  {"kst", 540},   {"aest", 600},
        {"aedt", 660}, {"nzst", 720}, {"nzdt", 780},
    };
    for (const Zone &zone : zones)
        if (equalsLower(word, zone.name))
            return zone.minutes;
    // Military letters: RFC 822 got their signs wrong, so RFC 2822 reads them as -0000.
    if (word.size() == 1 && lower(word[0].unicode()) != 'j')
        return 0;
    return std::nullopt;
}

// Works on a view, so the text must outlive the reader. Day and month use 0 for "not read yet";
// year, time and zone have flags, because 0 is a value they can really hold.
class Reader
{
public:
    explicit Reader(QStringView text) : m_text(text) {}

    QDateTime read()
    {
        // Each branch that succeeds consumes at least one character, so the loop comes to an end.
        while (skipSeparators()) {
            const char16_t c = m_text[m_pos].unicode();
            bool ok;
            if (c == '(')
                ok = skipComment();
            else if (isAsciiLetter(c))
                ok = readWord();
            else if (isDigit(c))
                ok = readNumber();
            else if ((c == '+' || c == '-') && m_pos + 1 < m_text.size() && isDigit(m_text[m_pos + 1].unicode()))
                ok = readSigned();
            else
                ok = false;
            if (!ok)
                return {};
        }
        return result();
    }

private:
    // Skips blanks, control characters and commas; false at the end of the text.
    bool skipSeparators()
    {
        while (m_pos < m_text.size()) {
            const char16_t c = m_text[m_pos].unicode();
            if (c > ' ' && c != ',')
                return true;
            ++m_pos;
        }
        return false;
    }

    bool skipComment()
    {
        // Comments nest, so the depth is counted: "(a (b) c)" ends at its second closing
        // parenthesis. The first pass counts the opening one, which read() left in place.
        int depth = 0;
        while (m_pos < m_text.size()) {
            const char16_t c = m_text[m_pos++].unicode();
            if (c == '\\')
                ++m_pos; // a quoted pair
            else if (c == '(')
                ++depth;
            else if (c == ')' && --depth == 0)
                return true;
        }
        return true; // an unclosed comment runs to the end
    }

    // Returns the longest run from m_pos whose characters satisfy the test, and leaves m_pos
    // behind it. The run is empty when the first character does not fit.
    QStringView takeRun(bool (*belongs)(char16_t))
    {
        const qsizetype start = m_pos;
        while (m_pos < m_text.size() && belongs(m_text[m_pos].unicode()))
            ++m_pos;
        return m_text.sliced(start, m_pos - start);
    }

    // A dash directly after a field and before the next one joins the parts of
    // a date ("17-Jul-1996"); consumed here so that it is not read as a sign.
    void skipJoiningDash()
    {
        // Once the year is known, a dash before a digit is left for readSigned(): in "1996-0700"
        // it is the sign of the zone.
        if (m_pos + 1 < m_text.size() && m_text[m_pos] == u'-'
            && (isAsciiLetter(m_text[m_pos + 1].unicode()) || (!m_haveYear && isDigit(m_text[m_pos + 1].unicode()))))
            ++m_pos;
    }

    bool readWord()
    {
        const QStringView word = takeRun(isAsciiLetter);
        if (m_pos < m_text.size() && m_text[m_pos] == u'.')
            ++m_pos; // "Jun." and the like
        if (const int month = monthOf(word)) {
            // A second month name contradicts the first and makes the text unreadable.
            if (m_month)
                return false;
            m_month = month;
            skipJoiningDash();
            return true;
        }
        // The day name is not compared with the date, so a wrong one does no harm.
        if (isDayName(word))
            return true;
        if (equalsLower(word, "am") || equalsLower(word, "pm")) {
            // The marker corrects an hour already read, so it must follow the time, and only 1 to
            // 12 make sense with it.
            if (!m_haveTime || m_hour < 1 || m_hour > 12)
                return false;
            // The remainder turns 12 into 0 first: 12 am gives 0, 12 pm gives 12 and 3 pm gives
            // 15.
            m_hour = m_hour % 12 + (lower(word[0].unicode()) == 'p' ? 12 : 0);
            return true;
        }
        // A name does not set m_haveZone, so a later number can replace it, while in "+0200 CET"
        // the number stays.
        if (const auto zone = zoneOf(word)) {
            if (!m_haveZone) // "GMT+0200": the number that may follow wins
                m_zoneMinutes = *zone;
            return true;
        }
        // Unknown words (an unknown zone name, "at", ...) tell nothing.
        return true;
    }

    // digits, or a time h:m[:s[.fraction]]
    bool readNumber()
    {
        const QStringView digits = takeRun(isDigit);
        if (m_pos + 1 < m_text.size() && m_text[m_pos] == u':' && isDigit(m_text[m_pos + 1].unicode()))
            return readTime(digits);
        if (digits.size() > 4)
            return false;
        const int value = digits.toInt();
        // Three digits or more, or a value above 31, cannot be a day. This lets "96 Jul 17" work
        // too: 96 becomes the year and 17 the day.
        if (digits.size() >= 3 || value > 31) {
            if (!setYear(value, digits.size()))
                return false;
        } else if (!m_day) {
            if (value < 1)
                return false;
            m_day = value;
        } else if (!setYear(value, digits.size())) {
            return false;
        }
        skipJoiningDash();
        return true;
    }

    bool setYear(int value, qsizetype digitCount)
    {
        // A second year is refused, which also rejects a surplus number once day and year are
        // known.
        if (m_haveYear)
            return false;
        // 24 becomes 2024, 50 becomes 1950 and the three-digit 124 becomes 2024; four digits are
        // taken as written.
        if (digitCount <= 2)
            value += value < 50 ? 2000 : 1900;
        else if (digitCount == 3)
            value += 1900;
        m_year = value;
        m_haveYear = true;
        return true;
    }

    // Called with the hours already taken and m_pos on the colon behind them.
    bool readTime(QStringView hours)
    {
        if (m_haveTime || hours.size() > 2)
            return false;
        std::array<int, 3> parts{hours.toInt(), 0, 0};
        int count = 1;
        // A colon counts only with a digit after it. Minutes and seconds that were not given keep
        // their 0.
        while (count < 3 && m_pos + 1 < m_text.size() && m_text[m_pos] == u':'
               && isDigit(m_text[m_pos + 1].unicode())) {
            ++m_pos;
            const QStringView digits = takeRun(isDigit);
            if (digits.size() > 2)
                return false;
            parts[count++] = digits.toInt();
        }
        if (count == 3 && m_pos < m_text.size() && m_text[m_pos] == u'.') {
            ++m_pos; // fractions of a second
            takeRun(isDigit);
        }
        if (parts[0] > 23 || parts[1] > 59 || parts[2] > 60)
            return false;
        m_hour = parts[0];
        m_minute = parts[1];
        // QTime has no second 60, so 23:59:60 is stored as 23:59:59.
        m_second = parts[2] == 60 ? 59 : parts[2]; // a leap second
        m_haveTime = true;
        return true;
    }

    // +hhmm, -hhmm, +hh:mm, +h; before the year a dash is only a joint ("-1996" in "Jul-1996").
    bool readSigned()
    {
        const char16_t sign = m_text[m_pos].unicode();
        // With neither year nor time read, this cannot be a zone: a dash introduces a number of
        // the date, and a plus fits nothing.
        if (!m_haveYear && !m_haveTime) {
            if (sign != '-')
                return false;
            ++m_pos;
            return readNumber();
        }
        ++m_pos;
        const QStringView digits = takeRun(isDigit);
        int hours;
        int minutes = 0;
        // The form with a colon needs exactly two digits of minutes: "+05:30" passes, "+5:3" does
        // not.
        if (m_pos < m_text.size() && m_text[m_pos] == u':' && digits.size() <= 2) {
            ++m_pos;
            const QStringView tail = takeRun(isDigit);
            if (tail.size() != 2)
                return false;
            hours = digits.toInt();
            minutes = tail.toInt();
        } else if (digits.size() <= 2) {
            hours = digits.toInt();
        } else if (digits.size() <= 4) {
            // Splits the digits as hhmm: "+0530" gives 530, so 5 hours and 30 minutes, or 330
            // minutes in all.
            const int value = digits.toInt();
            hours = value / 100;
            minutes = value % 100;
        } else {
            return false;
        }
        // A second numeric offset is refused, whereas an earlier zone name is simply overwritten.
        if (minutes > 59 || m_haveZone)
            return false;
        m_zoneMinutes = (hours * 60 + minutes) * (sign == '-' ? -1 : 1);
        m_haveZone = true;
        return true;
    }

    QDateTime result() const
    {
        // Day, month and year are required; a missing time stays midnight and a missing zone stays
        // UTC.
        if (!m_day || !m_month || !m_haveYear)
            return {};
        const QDate date(m_year, m_month, m_day);
        if (!date.isValid())
            return {};
        // The written time minus its offset is UTC: 10:00 with +0200 has 120 minutes and gives
        // 08:00. addSecs() also moves the date when this crosses midnight.
        return QDateTime(date, QTime(m_hour, m_minute, m_second), Qt::UTC).addSecs(-qint64(m_zoneMinutes) * 60);
    }

    QStringView m_text;
    qsizetype m_pos = 0;
    int m_day = 0;
    int m_month = 0;
    int m_year = 0;
    bool m_haveYear = false;
    int m_hour = 0;
    int m_minute = 0;
    int m_second = 0;
    bool m_haveTime = false;
    int m_zoneMinutes = 0;
    bool m_haveZone = false;
};

} // namespace

QDateTime parse(QStringView text) { return Reader(text).read(); }

double decodeRfcDateTime(QStringView text)
{
    const QDateTime moment = parse(text);
    return moment.isValid() ? DateTime::fromQDateTime(moment) : 0.0;
}

} // namespace RfcDate
