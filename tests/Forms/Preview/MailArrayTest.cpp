/*
 * Checks how the preview's mail array reads its sort levels, orders mails by them and inserts new
 * ones. A level is a column letter from A to F with + or - for the direction, and later levels
 * decide where earlier ones tie. The levels are static and shared by all arrays, so the tests
 * unload them whenever a new sort text has to be read. Expected orders rest on stable sorting:
 * full ties keep the order in which the mails were added.
 */
#include "Mail/Mail.h"
#include "Preview/controller/MailArray.h"
#include "Sections.h"
#include "Settings/GlobalSettings.h"
#include "Settings/SettingsDetail.h"
#include "Platform/AppPaths.h"
#include "support/XdgFixture.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

// Dates are doubles that count days, so a minute is 1/1440 and a second 1/86400.
constexpr double minute = 1.0 / 1440;
constexpr double second = 1.0 / 86400;

class MailArrayTest : public ::testing::Test
{
protected:
    // Levels left by another test would otherwise decide the order here, so they are dropped
    // before and after each test.
    void SetUp() override { TMailArray::unloadSortLevels(); }
    void TearDown() override { TMailArray::unloadSortLevels(); }

    // The mail has no account. The vector owns it and the array only points to it, so clearing the
    // array or removing a row leaves the mail usable.
    Mail *mail(const QString &from, const QString &subject, double date, double received, qint64 size)
    {
        auto created = std::make_unique<Mail>(nullptr);
        created->setFrom(from);
        created->setSubject(subject);
        created->setDate(date);
        created->setReceivedDate(received);
        created->setSize(size);
        mails.push_back(std::move(created));
        array.add(mails.back().get());
        return mails.back().get();
    }

    std::vector<Mail *> rows() const
    {
        std::vector<Mail *> result;
        for (int i = 0; i < array.count(); ++i)
            result.push_back(array.get(i));
        return result;
    }

    GlobalSettings global{false};
    // Must be declared after global, since members are initialised in this order and the section
    // is looked up once the settings exist.
    SettingsDetail *detail = Sections::detail();
    std::vector<std::unique_ptr<Mail>> mails;
    TMailArray array;
};

} // namespace

TEST_F(MailArrayTest, SortTextIsReadAsTheStoredLevels)
{
    struct Case
    {
        const char *text;
        const char *levels;
    };
    // Only a known letter directly followed by + or - counts. In "xB+C" the x and the C without a
    // sign are dropped, which leaves "B+". If nothing is left, as with "G+" or "F", the default
    // "A-" applies. In the longest text the second A is left out.
    const Case cases[] = {
        {"D-A+", "D-A+"}, {"xB+C", "B+"}, {"A*B+", "B+"}, {"G+", "A-"}, {"", "A-"}, {"A+B+C+D+E+F+A-", "A+B+C+D+E+F+"},
        {"F", "A-"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TMailArray::sortText(TMailArray::parseSortText(c.text)), c.levels) << c.text;
}

TEST(MailArraySettings, OlderKeysGiveTheLevelWhenTheTextIsEmpty)
{
    // This test does not use the fixture, so it unloads the levels itself at both ends.
    TMailArray::unloadSortLevels();
    XdgFixture xdg;
    QTemporaryDir programFolder;
    AppPaths::setExecutableFolderForTesting(programFolder.path());
    QFile ini(programFolder.filePath("velmorant.ini"));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    // Columns count from 0, so 3 is the letter D, and 0 for ascending gives the minus: "D-". No
    // sort text is written, which is what brings these keys into play.
    ini.write("[DetailWindow]\r\nMailListSortColumn=3\r\nMailListSortAscending=0\r\n");
    ini.close();
    {
        GlobalSettings global(true);
        const SortLevel primary = TMailArray::getPrimarySortLevel();
        EXPECT_EQ(primary.column, ColumnDateCreated);
        EXPECT_FALSE(primary.ascending);
        EXPECT_EQ(TMailArray::sortText(TMailArray::getSortLevels()), "D-");
    }
    // The folder is global state and is set back so that later tests do not look into the
    // temporary one.
    AppPaths::setExecutableFolderForTesting({});
    TMailArray::unloadSortLevels();
}

TEST_F(MailArrayTest, AClickedColumnBecomesTheFirstLevelAndIsStored)
{
    detail->setMailListSorting("D-A+");
    TMailArray::setSortColumn(ColumnTo, true);
    EXPECT_EQ(detail->getMailListSorting(), "B+D-A+");
    // D is already the second level. It moves to the front with its new direction instead of
    // appearing twice: "B+D-A+" becomes "D+B+A+".
    TMailArray::setSortColumn(ColumnDateCreated, true);
    EXPECT_EQ(detail->getMailListSorting(), "D+B+A+");
    for (int column : {ColumnSize, ColumnSubject, ColumnDateReceived, ColumnFrom})
        TMailArray::setSortColumn(column, false);
    // The last click stands first: size F, subject C, received E, then sender A. The old A+ gives
    // way to A-, so there are never more than six levels.
    EXPECT_EQ(detail->getMailListSorting(), "A-E-C-F-D+B+");
    TMailArray::setSortColumn(ColumnTo, false);
    EXPECT_EQ(detail->getMailListSorting(), "B-A-E-C-F-D+");
}

TEST_F(MailArrayTest, SortsByEachKeyStablyAndDatesByTheirWholeMinute)
{
    const double day = 46000.5; // a noon: whole minutes sit on exact values
    Mail *ann = mail("\"ann\" <z@x.org>", "beta", day + 30 * second, day + 3 * second, 300);
    Mail *bob = mail("Bob <a@x.org>", "Alpha", day + 10 * second, day + 5 * second, 100);
    // A minute earlier than the others. Those lie 10, 30 and 50 seconds after noon and so share
    // one minute.
    Mail *cid = mail("cid@x.org", "alpha", day - minute, day + 9 * second, 200);
    Mail *ann2 = mail("ANN <y@x.org>", "gamma", day + 50 * second, day + 3 * second, 300);

    struct Case
    {
        const char *levels;
        std::vector<Mail *> order;
    };
    const std::vector<Case> cases = {
        {"A+", {ann, ann2, bob, cid}},                                  // case ignored; equal names keep their order
        {"A-", {cid, bob, ann, ann2}},   {"C+", {bob, cid, ann, ann2}}, // "Alpha" and "alpha" equal: stable
        {"D+", {cid, ann, ann2, bob}},                                  // same minute: received decides, then stable
        {"D-", {bob, ann, ann2, cid}},   {"E+", {ann, ann2, bob, cid}},     {"F-", {ann, ann2, cid, bob}},
        {"F-D-", {ann, ann2, cid, bob}}, {"F-E-C+", {ann, ann2, cid, bob}},
    };
    for (const Case &c : cases) {
        TMailArray::unloadSortLevels();
        detail->setMailListSorting(c.levels);
        array.clear();
        // Refilled in the order of creation, so that ties start out the same for every sort text.
        for (Mail *m : {ann, bob, cid, ann2})
            array.add(m);
        array.sort();
        EXPECT_EQ(rows(), c.order) << c.levels;
    }
}

// Mails that arrive in batches take the rows a sort of the whole list gives
// them, ties included, whatever the levels; mails already listed stay once.
TEST_F(MailArrayTest, InsertedMailsTakeTheRowsASortOfEverythingGives)
{
    const double day = 46000.5;
    std::vector<Mail *> batches[3];
    for (int i = 0; i < 90; ++i) {
        // The remainders repeat so that ties cross the batches: mails 10 and 21 are both "Sender
        // 4", one from batch 1, the other from batch 0.
        const QString from = QStringLiteral("Sender %1 <s@x.org>").arg(i * 7 % 11);
        const QString subject = i % 4 == 0 ? QStringLiteral("same") : QStringLiteral("subject %1").arg(i * 13 % 17);
        batches[i % 3].push_back(mail(from, subject, day + (i * 5 % 9) * minute, day + (i % 6) * second, i * 31 % 7));
    }
    // Tells insertSorted() which of two equal mails goes first: the one from the lower batch, as
    // in the full list built further down.
    const auto rank = [&](const Mail *m) {
        for (int b = 0; b < 3; ++b)
            if (std::find(batches[b].begin(), batches[b].end(), m) != batches[b].end())
                return b;
        return -1;
    };
    for (const char *levels : {"A-", "A+", "C+", "C-D+", "D-", "E+F-", "F+A-C+"}) {
        TMailArray::unloadSortLevels();
        detail->setMailListSorting(levels);
        array.clear();
        for (Mail *m : batches[0])
            array.add(m);
        array.sort();
        std::vector<int> taken[3];
        // Batch 2 goes in before batch 1, so equal mails of batch 1 have to be placed ahead of
        // rows already there. Appending after ties would fail.
        for (int b : {2, 1}) {
            taken[b] = array.insertSorted(batches[b], rank);
            ASSERT_EQ(taken[b].size(), batches[b].size()) << levels;
            EXPECT_TRUE(std::is_sorted(taken[b].begin(), taken[b].end())) << levels;
        }
        const std::vector<Mail *> inserted = rows();
        // Batch 1 came last: the rows it reported are still its own.
        for (int row : taken[1])
            EXPECT_EQ(rank(inserted[size_t(row)]), 1) << levels << " row " << row;
        EXPECT_TRUE(array.insertSorted(batches[1], rank).empty()) << levels;
        array.clear();
        for (int b = 0; b < 3; ++b)
            for (Mail *m : batches[b])
                array.add(m);
        array.sort();
        EXPECT_EQ(inserted, rows()) << levels;
    }
}

TEST_F(MailArrayTest, CompareMailsFollowsTheLevels)
{
    const double day = 46000.5;
    // Created 10 and 40 seconds after noon, which is the same minute, so the received times of 1
    // and 2 seconds decide.
    Mail *early = mail("a@x.org", "s", day + 10 * second, day + 1 * second, 10);
    Mail *late = mail("a@x.org", "s", day + 40 * second, day + 2 * second, 10);
    detail->setMailListSorting("D+");
    EXPECT_LT(TMailArray::compareMails(early, late, 0), 0); // same minute: received times
    EXPECT_EQ(TMailArray::compareMails(early, late, 1), 0); // unused level
    // Levels run from 0 to 5, so 6 lies past the last one and also counts as equal.
    EXPECT_EQ(TMailArray::compareMails(early, late, 6), 0);
}

TEST_F(MailArrayTest, IndicesOutOfRangeAreHarmless)
{
    Mail *only = mail("a@x.org", "s", 1, 1, 1);
    EXPECT_EQ(array.get(-1), nullptr);
    EXPECT_EQ(array.get(1), nullptr);
    EXPECT_EQ(array.indexOf(nullptr), -1);
    EXPECT_EQ(array.indexOf(only), 0);
    // With one mail in the array, 1 is just past the end and -1 just before the start; neither
    // call may remove anything.
    array.removeAt(1);
    array.removeAt(-1);
    EXPECT_EQ(array.count(), 1);
    array.removeAt(0);
    EXPECT_EQ(array.count(), 0);
}
