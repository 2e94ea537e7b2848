/*
 * Checks that SettingsSpamList keeps its table of servers, results and options through a save and
 * a load. The table is three parallel lists, and row n is stored in section DNSBLn. A load reads
 * upward from DNSBL0 and stops at the first section whose Server is missing or empty, so a save
 * only has to erase the section just past its last row.
 */
#include "Settings/SettingsSpamList.h"

#include "Platform/Stores/MemIniFile.h"
#include "Settings/GlobalSettings.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class SettingsSpamListTest : public ::testing::Test
{
protected:
    // The getters hand out the lists themselves, so the section can't notice these edits and has
    // to be marked by hand.
    void setRows(SettingsSpamList &list, const QList<QStringList> &rows)
    {
        list.getServerList().clear();
        list.getResultList().clear();
        list.getOptionList().clear();
        for (const QStringList &row : rows) {
            list.getServerList().append(row.at(0));
            list.getResultList().append(row.at(1));
            list.getOptionList().append(row.at(2));
        }
        list.setModified(true);
    }

    // A row is the same index in all three lists, so their sizes must agree before they are
    // joined.
    QList<QStringList> rowsOf(const SettingsSpamList &list)
    {
        EXPECT_EQ(list.getResultList().size(), list.getServerList().size());
        EXPECT_EQ(list.getOptionList().size(), list.getServerList().size());
        QList<QStringList> rows;
        for (qsizetype i = 0; i < list.getServerList().size(); ++i)
            rows.append({list.getServerList().at(i), list.getResultList().at(i), list.getOptionList().at(i)});
        return rows;
    }

    // Loads into a new object, so the rows can only come from the store.
    QList<QStringList> reload()
    {
        SettingsSpamList loaded;
        EXPECT_TRUE(loaded.load(&store));
        return rowsOf(loaded);
    }

    QTemporaryDir folder;
    // Must stay below folder, because its initializer asks folder for the path.
    MemIniFile store{folder.filePath("velmorant.ini")};
};

} // namespace

TEST_F(SettingsSpamListTest, RowsRoundTripAndTheSectionIsNumberedFromZero)
{
    SettingsSpamList list;
    EXPECT_TRUE(list.getSection().isEmpty());
    const QList<QStringList> rows = {{"bl.test", "127.0.0.2", "0"}, {"all.test", "127.0.0.0/16", "2"}};
    setRows(list, rows);
    EXPECT_TRUE(list.isModified());
    EXPECT_TRUE(list.isEncryptedModified());
    EXPECT_TRUE(list.save(&store));
    EXPECT_FALSE(list.isModified());
    EXPECT_FALSE(list.isEncryptedModified());

    EXPECT_EQ(store.readString("DNSBL0", "Server", "-"), "bl.test");
    EXPECT_EQ(store.readString("DNSBL1", "Result", "-"), "127.0.0.0/16");
    EXPECT_EQ(store.readString("DNSBL1", "Option", "-"), "2");
    EXPECT_EQ(reload(), rows);

    store.updateFile();
    MemIniFile reopened(store.fileName());
    SettingsSpamList fromFile;
    fromFile.load(&reopened);
    EXPECT_EQ(rowsOf(fromFile), rows);
}

// Going from three rows to one erases DNSBL1 and leaves DNSBL2 behind the gap. Saving no rows
// erases DNSBL0, so the list then loads as empty.
TEST_F(SettingsSpamListTest, ShrinkingErasesOnlyTheSectionPastTheLastRow)
{
    SettingsSpamList list;
    setRows(list, {{"a.test", "127.0.0.2", "0"}, {"b.test", "127.0.0.3", "1"}, {"c.test", "127.0.0.4", "2"}});
    list.save(&store);
    setRows(list, {{"a.test", "127.0.0.2", "0"}});
    list.save(&store);

    EXPECT_FALSE(store.valueExists("DNSBL1", "Server"));
    EXPECT_EQ(store.readString("DNSBL2", "Server", ""), "c.test") << "stale, and never read again";
    // The parentheses keep the macro from splitting its argument at the commas inside the braces.
    EXPECT_EQ(reload(), (QList<QStringList>{{"a.test", "127.0.0.2", "0"}}));

    setRows(list, {});
    list.save(&store);
    EXPECT_FALSE(store.valueExists("DNSBL0", "Server"));
    EXPECT_TRUE(reload().isEmpty());
}

// The save writes the row with the empty zone, but the load stops at it, so c.test is lost to the
// reader although DNSBL2 exists.
TEST_F(SettingsSpamListTest, AnEmptyZoneEndsTheListAndMissingKeysTakeTheirDefaults)
{
    SettingsSpamList list;
    setRows(list, {{"a.test", "127.0.0.2", "1"}, {"", "127.0.0.3", "0"}, {"c.test", "127.0.0.4", "2"}});
    list.save(&store);
    EXPECT_EQ(store.readString("DNSBL1", "Result", ""), "127.0.0.3") << "the empty row is saved as it is";
    EXPECT_EQ(reload(), (QList<QStringList>{{"a.test", "127.0.0.2", "1"}}));

    MemIniFile bare(folder.filePath("bare.ini"));
    bare.writeString("DNSBL0", "Server", "only-zone.test");
    bare.writeString("DNSBL1", "Result", "127.0.0.2"); // no zone: the list ends before it
    SettingsSpamList loaded;
    // The old row and its modified mark show that a load replaces the lists and clears the mark.
    setRows(loaded, {{"old.test", "x", "1"}});
    EXPECT_TRUE(loaded.load(&bare));
    EXPECT_FALSE(loaded.isModified());
    EXPECT_EQ(rowsOf(loaded), (QList<QStringList>{{"only-zone.test", "", "0"}}));
}

TEST_F(SettingsSpamListTest, TheSettingsObjectHoldsTheSectionAtItsIndex)
{
    GlobalSettings global(false);
    auto *section = dynamic_cast<SettingsSpamList *>(global.getSettings()->getSection(Settings::SpamListSection));
    ASSERT_NE(section, nullptr);
    EXPECT_TRUE(section->getServerList().isEmpty());
    EXPECT_FALSE(global.getSettings()->isModified());
}
