#pragma once

#include "Platform/SimpleRWSync.h"

#include <QString>

#include <array>
#include <functional>
#include <vector>

class Mail;

// The columns of the preview's mail list, which are also its sort keys.
enum MailListColumn {
    ColumnFrom = 0,
    ColumnTo = 1,
    ColumnSubject = 2,
    ColumnDateCreated = 3,
    ColumnDateReceived = 4,
    ColumnSize = 5,
};

struct SortLevel
{
    int column = -1; // a MailListColumn, -1 = unused
    bool ascending = false;
};

// The rows of the preview's mail list: row n is element n. The mails belong
// to their accounts; removing an element never frees one. Every operation
// holds the array's lock, so worker threads may ask indexOf meanwhile.
class TMailArray : public TSimpleRWSync
{
public:
    static constexpr int levelCount = 6;

    int add(Mail *mail);
    void clear();
    int count() const;
    // -1 when absent or null.
    int indexOf(const Mail *mail) const;
    // Null outside 0 .. count - 1.
    Mail *get(int index) const;
    void removeAt(int index);
    // Sorts by the sort levels, level 0 first. The order is stable: mails
    // equal on every level keep their order.
    void sort();
    // Puts the mails into their places among rows sorted by the sort levels,
    // where sort() would put them: among mails equal on every level the lower
    // rank (the order the rows were filled in) comes first, and a mail after
    // the rows of its own rank. Mails already listed stay where they are.
    // Gives the rows they took, ascending.
    std::vector<int> insertSorted(const std::vector<Mail *> &mails, const std::function<int(const Mail *)> &rank);

    // The program's sort levels, read from "MailListSorting" at first use.
    static void loadSortLevels();
    static SortLevel getPrimarySortLevel();
    static std::array<SortLevel, levelCount> getSortLevels();
    // Makes the column the first level and stores the order.
    static void setSortColumn(int column, bool ascending);
    // Negative when a sorts before b, positive after, 0 when equal on this
    // and every later level.
    static int compareMails(const Mail *a, const Mail *b, int level);
    // Forgets the loaded levels, so that the next use reads the settings again.
    static void unloadSortLevels();

    // The stored form of levels: "A".."F" plus "+" or "-" per used level.
    static QString sortText(const std::array<SortLevel, levelCount> &levels);
    static std::array<SortLevel, levelCount> parseSortText(const QString &text);

private:
    std::vector<Mail *> m_mails;
};
