/*
 * Tests how a settings section keeps typed entries and moves them to and from a key-value store.
 * Setters change the held values and mark the section, save writes them under the section's name,
 * and a fresh section loads them back for comparison through the getters. The fixture shares one
 * crypt and one INI store within a test. The crypt's state advances with use, so encrypting and
 * decrypting have to start from the same state.
 */
#include "Settings/SettingsBase.h"

#include "Platform/Stores/MemIniFile.h"
#include "Platform/Stores/RegistryStore.h"
#include "Settings/Crypt.h"
#include "Settings/SettingsEntry.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

class TestSection : public SettingsBase
{
public:
    // The crypt is optional: without one, Secret can still be held in memory, but its stored form
    // can be neither read nor written.
    explicit TestSection(Crypt *crypt = nullptr) : SettingsBase(QStringLiteral("Test"), crypt)
    {
        addEntry(std::make_unique<SettingsEntry>("Count", 5));
        addEntry(std::make_unique<SettingsEntry>("Flag"));
        addEntry(std::make_unique<SettingsEntry>("On", SettingsEntryType::Bool, 1));
        addEntry(std::make_unique<SettingsEntry>("Name", QStringLiteral("default")));
        addEntry(std::make_unique<SettingsEntry>("Date", 2.0));
        addEntry(std::make_unique<SettingsEntry>("Secret", SettingsEntryType::EncryptedString, QString()));
        // A null entry has to be harmless, since the loads and saves that expect true run with it
        // in place.
        addEntry(nullptr);
    }
    using SettingsBase::getFloat;
    using SettingsBase::getInt;
    using SettingsBase::getString;
};

class SettingsEntryTest : public ::testing::Test
{
protected:
    SettingsEntryTest() : crypt("0123456789abcdefghij", 1, 1), ini(folder.filePath("test.ini")) {}
    // Declared before ini, whose constructor needs this folder's path; members are initialised in
    // declaration order.
    QTemporaryDir folder;
    Crypt crypt;
    MemIniFile ini;
};

} // namespace

TEST_F(SettingsEntryTest, AMissingKeyReadsAsItsDefaultWhateverWasHeldBefore)
{
    TestSection section(&crypt);
    section.setInt(u"Count", 9);
    section.setString(u"Name", "held");
    section.setString(u"Secret", "pw");
    section.setFloat(u"Date", 40000);
    // The store is still empty, so each key is missing. That counts as success, puts the defaults
    // back (Count goes from 9 to 5) and clears the marks left by the setters.
    EXPECT_TRUE(section.load(&ini));
    EXPECT_EQ(section.getInt(u"Count", -1), 5);
    EXPECT_EQ(section.getString(u"Name", ""), "default");
    EXPECT_EQ(section.getString(u"Secret", "x"), "");
    EXPECT_EQ(section.getFloat(u"Date", -1), 2.0);
    EXPECT_FALSE(section.isModified());
    EXPECT_FALSE(section.isEncryptedModified());
}

TEST_F(SettingsEntryTest, SettersMarkOnlyRealChanges)
{
    TestSection section(&crypt);
    section.setInt(u"Count", 5);
    section.setString(u"Name", "default");
    section.setFloat(u"Date", 2.0);
    section.setInt(u"Unknown", 1);
    EXPECT_FALSE(section.isModified());

    section.setString(u"Name", "other");
    EXPECT_TRUE(section.isModified());
    EXPECT_FALSE(section.isEncryptedModified()) << "a plain text entry";
    section.setString(u"Secret", "pw");
    EXPECT_TRUE(section.isEncryptedModified());

    section.setModified(false);
    EXPECT_FALSE(section.isModified());
    EXPECT_FALSE(section.isEncryptedModified());
    section.setFloat(u"Date", std::numeric_limits<double>::quiet_NaN());
    EXPECT_TRUE(section.isModified());
    section.setModified(false);
    // The held value is already NaN, but NaN compares unequal to itself, so repeating the same
    // call marks the section again.
    section.setFloat(u"Date", std::numeric_limits<double>::quiet_NaN());
    EXPECT_TRUE(section.isModified()) << "not a number is never equal";
    section.setModified(true);
    EXPECT_TRUE(section.isEncryptedModified());
}

TEST_F(SettingsEntryTest, KeysAreCaseSensitiveInTheSection)
{
    TestSection section;
    EXPECT_NE(section.findEntry(u"Count"), nullptr);
    EXPECT_EQ(section.findEntry(u"count"), nullptr);
    section.setInt(u"COUNT", 7);
    EXPECT_EQ(section.getInt(u"Count", -1), 5);
}

TEST_F(SettingsEntryTest, BooleansReadAsIntegers)
{
    // Any number except zero is true, so -1 is too. Text that is no number falls back to the
    // entry's default: "yes" reads as 0 for Flag but as 1 for On.
    const std::tuple<const char *, const char *, bool> cases[] = {
        // key, stored text, expected ("Flag" defaults to false, "On" to true)
        {"Flag", "0", false},   {"Flag", "1", true}, {"Flag", "2", true}, {"Flag", "-1", true},
        {"Flag", "yes", false}, {"On", "yes", true}, {"On", "0", false},
    };
    for (const auto &[key, text, expected] : cases) {
        ini.writeString("Test", key, text);
        TestSection section;
        section.load(&ini);
        EXPECT_EQ(section.getInt(QString::fromLatin1(key), -1), expected ? 1 : 0) << key << "=" << text;
    }
}

TEST_F(SettingsEntryTest, DatesKeepTheirDayWithFourDigitYears)
{
    // Values count days from the end of 1899: 0 is stored with the year 1899, 2 with 1900 and
    // 45351 with 2024. Only the day is stored, so 45351.75 comes back as 45351.
    const std::pair<double, double> cases[] = {{0.0, 0.0}, {45351.75, 45351.0}, {2.0, 2.0}};
    for (const auto &[value, readBack] : cases) {
        TestSection section(&crypt);
        section.setFloat(u"Date", value);
        EXPECT_TRUE(section.save(&ini));
        const QString text = ini.readString("Test", "Date", "");
        EXPECT_TRUE(text.contains(value < 1 ? "1899" : value > 45000 ? "2024" : "1900")) << text.toStdString();
        TestSection reader;
        reader.load(&ini);
        EXPECT_EQ(reader.getFloat(u"Date", -1), readBack) << text.toStdString();
    }
    for (const char *unreadable : {"", "not a date", "31.31.2024"}) {
        ini.writeString("Test", "Date", unreadable);
        TestSection reader;
        // A value other than the default is held first, so the 2.0 below can only come from the
        // load.
        reader.setFloat(u"Date", 123);
        reader.load(&ini);
        EXPECT_EQ(reader.getFloat(u"Date", -1), 2.0) << unreadable;
    }
    TestSection section;
    // Infinity has no calendar day. The key still holds 31.31.2024 from the loop above, so the
    // check also shows that save overwrites it.
    section.setFloat(u"Date", std::numeric_limits<double>::infinity());
    section.save(&ini);
    EXPECT_EQ(ini.readString("Test", "Date", "-"), "");
}

TEST_F(SettingsEntryTest, StorageFormsInBothStores)
{
    RegistryStore registry(folder.filePath("hive.reg"));
    for (SettingsStore *store : {static_cast<SettingsStore *>(&ini), static_cast<SettingsStore *>(&registry)}) {
        TestSection section(&crypt);
        section.setInt(u"Count", -3);
        section.setInt(u"Flag", 1);
        section.setString(u"Secret", "pw");
        // Without this reset the second store's text would be encrypted from wherever the first
        // round left the crypt, while the reader below starts from a reset one.
        crypt.reset();
        EXPECT_TRUE(section.save(store));
        EXPECT_EQ(store->readString("Test", "Flag", ""), "1");
        EXPECT_EQ(store->readString("Test", "On", ""), "1");
        EXPECT_EQ(store->readInteger("Test", "Count", 0), -3);
        EXPECT_TRUE(store->readString("Test", "Secret", "").startsWith("BF01"));
        crypt.reset();
        TestSection reader(&crypt);
        EXPECT_TRUE(reader.load(store));
        EXPECT_EQ(reader.getString(u"Secret", ""), "pw");
        EXPECT_EQ(reader.getInt(u"Count", 0), -3);
    }
}

TEST_F(SettingsEntryTest, FailuresAreReportedAndTheOtherEntriesStillProcessed)
{
    TestSection withoutCrypt;
    withoutCrypt.setString(u"Secret", "kept");
    withoutCrypt.setInt(u"Count", 8);
    ini.writeString("Test", "Secret", "BF01");
    ini.writeString("Test", "Name", "stored");
    // Secret fails for lack of a crypt and keeps its held value, while Count, missing from the
    // store, still drops from 8 to its default 5.
    EXPECT_FALSE(withoutCrypt.load(&ini));
    EXPECT_EQ(withoutCrypt.getString(u"Secret", ""), "kept");
    EXPECT_EQ(withoutCrypt.getString(u"Name", ""), "stored") << "read after the failed entry";
    EXPECT_EQ(withoutCrypt.getInt(u"Count", 0), 5);
    EXPECT_FALSE(withoutCrypt.isModified());

    withoutCrypt.setInt(u"Count", 11);
    // The result is false because of Secret alone. Count is written and the mark is cleared all
    // the same, so a caller that wants a retry has to set the mark again.
    EXPECT_FALSE(withoutCrypt.save(&ini));
    EXPECT_EQ(ini.readInteger("Test", "Count", 0), 11);
    EXPECT_EQ(ini.readString("Test", "Secret", ""), "BF01") << "not written without a crypt";
    EXPECT_FALSE(withoutCrypt.isModified());

    EXPECT_FALSE(withoutCrypt.load(nullptr));
    EXPECT_FALSE(withoutCrypt.save(nullptr));

    SettingsBase empty(QStringLiteral("Empty"));
    EXPECT_TRUE(empty.load(&ini));
    EXPECT_TRUE(empty.save(&ini));
    EXPECT_FALSE(empty.hasCrypt());

    // An entry whose type has no storage form reports failure both ways, even with a store and a
    // crypt at hand.
    SettingsEntry unknown("Odd", static_cast<SettingsEntryType>(9), 0);
    EXPECT_FALSE(unknown.read(&ini, "Test", &crypt));
    EXPECT_FALSE(unknown.write(&ini, "Test", &crypt));
}
