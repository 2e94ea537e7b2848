/*
 * Keeps mails in the order of up to six sort levels, each a column with a direction. The levels
 * are shared by every array in the program: they load from the settings at first use, change when
 * a column is picked and are stored again as a short text. Sorting and inserting copy the levels,
 * take the write lock and compare keys computed once per mail. Inserting searches the existing
 * rows, so after a change of levels a full sort has to come before the next insertion.
 */
#include "MailArray.h"

#include "Mail/Mail.h"
#include "Platform/Synchelper.h"
#include "Preview/Mailformatter.h"
#include "Sections.h"
#include "Settings/GlobalSettings.h"
#include "Settings/SettingsDetail.h"

#include <QCollator>
#include <QCollatorSortKey>

#include <algorithm>
#include <cmath>
#include <optional>
#include <unordered_map>
#include <unordered_set>

namespace {

std::array<SortLevel, TMailArray::levelCount> sortLevels;
bool sortLevelsLoaded = false;

// What one mail is compared by, taken once per sort: comparing precomputed
// keys keeps the order consistent while a worker changes a mail meanwhile.
struct SortKeys
{
    // Set just for the columns found among the levels; the others stay empty.
    std::optional<QCollatorSortKey> from, to, subject;
    qint64 dateMinute = 0;     // whole minutes of the Date header
    qint64 receivedSecond = 0; // whole seconds of the received time
    qint64 size = 0;
};

// The user's locale orders the texts; case is folded first, since the C
// locale's collation would otherwise tell "ann" from "ANN".
QCollatorSortKey textKey(const QString &text)
{
    // Built with the first key and then kept. Sort keys can be compared with each other only if
    // collators with the same settings made them.
    static QCollator collator = [] {
        QCollator c;
        c.setCaseSensitivity(Qt::CaseInsensitive);
        return c;
    }();
    return collator.sortKey(text.toCaseFolded());
}

// Rounds to the nearest second, because a fraction of a day is seldom exact in a double and
// cutting could give the second before.
qint64 wholeSeconds(double days) { return std::llround(days * 86400.0); }

qint64 wholeMinute(double days)
{
    const qint64 seconds = wholeSeconds(days);
    // Rounds down on both sides of zero: 59 gives 0 and 119 gives 1, while -1 and -60 give -1 and
    // -61 gives -2. Plain division would put -59 to 59 into one minute.
    return seconds >= 0 ? seconds / 60 : -((-seconds + 59) / 60);
}

// Formatting and collating text is the costly part, so it is done for level columns alone; the
// numbers are taken in any case. The mail must not be null.
SortKeys keysOf(const Mail *mail, const std::array<SortLevel, TMailArray::levelCount> &levels)
{
    SortKeys keys;
    for (const SortLevel &level : levels) {
        switch (level.column) {
        case ColumnFrom: keys.from = textKey(Mailformatter::formatAddressList(mail->getFrom(), false)); break;
        case ColumnTo: keys.to = textKey(Mailformatter::formatAddressList(mail->getTo(), false)); break;
        case ColumnSubject: keys.subject = textKey(mail->getDisplaySubject(GlobalSettings::marksSpamSubjects())); break;
        default: break;
        }
    }
    keys.dateMinute = wholeMinute(mail->getDate());
    keys.receivedSecond = wholeSeconds(mail->getReceivedDate());
    keys.size = mail->getSize();
    return keys;
}

// Reduces a 64-bit difference to -1, 0 or 1, since a direct conversion to int could lose its sign.
int sign(qint64 difference) { return difference < 0 ? -1 : (difference > 0 ? 1 : 0); }

int compareText(const std::optional<QCollatorSortKey> &a, const std::optional<QCollatorSortKey> &b)
{
    return a && b ? sign(a->compare(*b)) : 0;
}

int compareKeys(const SortKeys &a, const SortKeys &b, const std::array<SortLevel, TMailArray::levelCount> &levels)
{
    for (const SortLevel &level : levels) {
        // Used levels stand at the front, so the first unused one ends the comparison.
        if (level.column < 0)
            return 0;
        int r = 0;
        switch (level.column) {
        case ColumnFrom: r = compareText(a.from, b.from); break;
        case ColumnTo: r = compareText(a.to, b.to); break;
        case ColumnSubject: r = compareText(a.subject, b.subject); break;
        case ColumnDateCreated:
            // Mails written within the same minute are ordered by the received time; the other
            // date column does the reverse. The tie-break is part of r and so turns with the
            // level's direction.
            r = sign(a.dateMinute - b.dateMinute);
            if (r == 0)
                r = sign(a.receivedSecond - b.receivedSecond);
            break;
        case ColumnDateReceived:
            r = sign(a.receivedSecond - b.receivedSecond);
            if (r == 0)
                r = sign(a.dateMinute - b.dateMinute);
            break;
        case ColumnSize: r = sign(a.size - b.size); break;
        default: continue; // a column past the last: the next level decides
        }
        if (r != 0)
            return level.ascending ? r : -r;
    }
    return 0;
}

} // namespace

int TMailArray::add(Mail *mail)
{
    WriteLock lock(*this);
    m_mails.push_back(mail);
    // Read under the lock that covers the insertion, so the index is this mail's even if another
    // thread adds one right after.
    return int(m_mails.size()) - 1;
}

void TMailArray::clear()
{
    WriteLock lock(*this);
    m_mails.clear();
}

int TMailArray::count() const
{
    ReadLock lock(*this);
    return int(m_mails.size());
}

// Searches by address and does not read the mail.
int TMailArray::indexOf(const Mail *mail) const
{
    if (!mail)
        return -1;
    ReadLock lock(*this);
    const auto found = std::find(m_mails.begin(), m_mails.end(), mail);
    return found == m_mails.end() ? -1 : int(found - m_mails.begin());
}

Mail *TMailArray::get(int index) const
{
    ReadLock lock(*this);
    return index >= 0 && index < int(m_mails.size()) ? m_mails[size_t(index)] : nullptr;
}

void TMailArray::removeAt(int index)
{
    WriteLock lock(*this);
    if (index >= 0 && index < int(m_mails.size()))
        m_mails.erase(m_mails.begin() + index);
}

void TMailArray::sort()
{
    loadSortLevels();
    // A copy, so the whole sort works with one set of levels.
    const std::array<SortLevel, levelCount> levels = sortLevels;
    WriteLock lock(*this);
    std::vector<std::pair<SortKeys, Mail *>> rows;
    rows.reserve(m_mails.size());
    for (Mail *mail : m_mails)
        rows.emplace_back(keysOf(mail, levels), mail);
    std::stable_sort(rows.begin(), rows.end(),
                     [&levels](const auto &a, const auto &b) { return compareKeys(a.first, b.first, levels) < 0; });
    for (size_t i = 0; i < rows.size(); ++i)
        m_mails[i] = rows[i].second;
}

std::vector<int> TMailArray::insertSorted(const std::vector<Mail *> &mails,
                                          const std::function<int(const Mail *)> &rank)
{
    loadSortLevels();
    const std::array<SortLevel, levelCount> levels = sortLevels;
    WriteLock lock(*this);
    // Holds the mails that are not listed yet. Taking each one out as it is placed also drops
    // repeated entries of the input.
    std::unordered_set<const Mail *> incoming(mails.begin(), mails.end());
    for (const Mail *listed : m_mails)
        incoming.erase(listed);
    struct Placed
    {
        SortKeys keys;
        int rank = 0;
        Mail *mail = nullptr;
    };
    std::vector<Placed> arriving;
    arriving.reserve(incoming.size());
    for (Mail *mail : mails) {
        if (mail && incoming.erase(mail) > 0)
            arriving.push_back({keysOf(mail, levels), rank(mail), mail});
    }
    // The rank decides between mails equal on every level, so that they land where a sort of rows
    // filled in rank order would put them.
    const auto before = [&levels](const Placed &a, const Placed &b) {
        const int order = compareKeys(a.keys, b.keys, levels);
        return order != 0 ? order < 0 : a.rank < b.rank;
    };
    std::stable_sort(arriving.begin(), arriving.end(), before);

    // Only the rows a search looks at are keyed: a few per arriving mail.
    std::unordered_map<std::size_t, Placed> probed;
    // Keys a row when it is first looked at and keeps the result. References into an unordered_map
    // stay valid when it grows, so the returned one may be held.
    const auto row = [&](std::size_t index) -> const Placed & {
        auto found = probed.find(index);
        if (found == probed.end()) {
            Mail *mail = m_mails[index];
            found = probed.emplace(index, Placed{keysOf(mail, levels), rank(mail), mail}).first;
        }
        return found->second;
    };
    const std::size_t count = m_mails.size();
    std::vector<Mail *> merged;
    merged.reserve(count + arriving.size());
    std::vector<int> rows;
    rows.reserve(arriving.size());
    std::size_t next = 0;
    for (const Placed &mail : arriving) {
        // Every row from `next` on that does not sort after the mail stays before it:
        // galloping from `next`, then halving.
        std::size_t low = next;
        std::size_t bound = next;
        // With 10 rows, next at 0 and a place before row 5, the search looks at rows 0, 1, 3 and
        // 7. Row 7 sorts after the mail, which leaves low at 4 and high at 7; halving looks at 5
        // and 4 and ends at 5.
        for (std::size_t step = 1; bound < count && !before(mail, row(bound)); step *= 2) {
            low = bound + 1;
            bound += step;
        }
        std::size_t high = std::min(bound, count);
        while (low < high) {
            const std::size_t middle = low + (high - low) / 2;
            if (before(mail, row(middle)))
                high = middle;
            else
                low = middle + 1;
        }
        // The arriving mails are sorted, so next does not move back and each old row is copied
        // once.
        merged.insert(merged.end(), m_mails.begin() + std::ptrdiff_t(next), m_mails.begin() + std::ptrdiff_t(low));
        // The position in the finished list, counting mails placed before: two mails that both
        // belong after the second old row get 2 and 3.
        rows.push_back(int(merged.size()));
        merged.push_back(mail.mail);
        next = low;
    }
    merged.insert(merged.end(), m_mails.begin() + std::ptrdiff_t(next), m_mails.end());
    m_mails = std::move(merged);
    return rows;
}

// Subject ascending followed by From descending gives "C+A-". Unused levels add nothing.
QString TMailArray::sortText(const std::array<SortLevel, levelCount> &levels)
{
    QString text;
    for (const SortLevel &level : levels) {
        if (level.column < 0)
            continue;
        text += QChar(u'A' + level.column);
        text += level.ascending ? QLatin1Char('+') : QLatin1Char('-');
    }
    return text;
}

// Reads the form sortText writes and skips what does not fit. A letter uses up the character after
// it, even if that is no direction. Text without a usable pair gives From, descending.
std::array<SortLevel, TMailArray::levelCount> TMailArray::parseSortText(const QString &text)
{
    std::array<SortLevel, levelCount> levels;
    int used = 0;
    for (qsizetype i = 0; i < text.size() && used < levelCount; ++i) {
        const QChar letter = text.at(i);
        if (letter < QLatin1Char('A') || letter > QLatin1Char('F'))
            continue;
        if (i + 1 >= text.size())
            break; // a letter at the end has no direction
        const QChar direction = text.at(++i);
        if (direction == QLatin1Char('+') || direction == QLatin1Char('-'))
            levels[size_t(used++)] = SortLevel{letter.unicode() - u'A', direction == QLatin1Char('+')};
    }
    if (used == 0)
        levels[0] = SortLevel{ColumnFrom, false};
    return levels;
}

void TMailArray::loadSortLevels()
{
    if (sortLevelsLoaded)
        return;
    // Set before the settings are looked up, so without settings the default order holds until
    // unloadSortLevels is called.
    sortLevelsLoaded = true;
    QString text;
    if (const SettingsDetail *detail = Sections::detail()) {
        text = detail->getMailListSorting();
        if (text.isEmpty()) {
            // An empty sorting text falls back to the single-column settings: column 3, ascending,
            // becomes "D+".
            const int column = detail->getMailListSortColumn();
            if (column >= 0 && column <= ColumnSize) {
                text = QChar(u'A' + column);
                text += detail->getMailListSortAscending() ? QLatin1Char('+') : QLatin1Char('-');
            }
        }
    }
    sortLevels = parseSortText(text);
}

void TMailArray::unloadSortLevels()
{
    sortLevels = {};
    sortLevelsLoaded = false;
}

SortLevel TMailArray::getPrimarySortLevel()
{
    loadSortLevels();
    return sortLevels[0];
}

std::array<SortLevel, TMailArray::levelCount> TMailArray::getSortLevels()
{
    loadSortLevels();
    return sortLevels;
}

// Moves the column to the front and keeps the others in order: from "A-C+", picking column 2
// descending gives "C-A-". The held entry is closed up first, so a column does not appear twice.
// Column -1 changes no level and just stores the current ones.
void TMailArray::setSortColumn(int column, bool ascending)
{
    loadSortLevels();
    if (column != -1) {
        auto held = std::find_if(sortLevels.begin(), sortLevels.end(),
                                 [column](const SortLevel &level) { return level.column == column; });
        if (held != sortLevels.end()) {
            std::move(held + 1, sortLevels.end(), held);
            sortLevels.back() = SortLevel{};
        }
        std::move_backward(sortLevels.begin(), sortLevels.end() - 1, sortLevels.end());
        sortLevels[0] = SortLevel{column, ascending};
    }
    if (SettingsDetail *detail = Sections::detail())
        detail->setMailListSorting(sortText(sortLevels));
}

int TMailArray::compareMails(const Mail *a, const Mail *b, int level)
{
    loadSortLevels();
    if (level < 0 || level >= levelCount)
        return 0;
    std::array<SortLevel, levelCount> later{};
    // Shifts the levels so that the asked one comes first. The rest of the array stays unused,
    // which ends the comparison there.
    std::copy(sortLevels.begin() + level, sortLevels.end(), later.begin());
    return compareKeys(keysOf(a, later), keysOf(b, later), later);
}
