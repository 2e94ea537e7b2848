/*
 * Checks the INI file store by writing raw bytes to a temporary file, loading them, changing
 * values and comparing the bytes that come out. Changes stay in memory until updateFile writes the
 * whole file. The tests pin down how sections and keys are matched, which loose forms are
 * accepted, how the text encoding is found and kept, and that a failed write harms neither the old
 * file nor the pending changes.
 */
#include "Platform/Stores/MemIniFile.h"

#include "FileSizeLimit.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// A file that cannot be opened gives the same empty result as an empty one.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The assertion leaves only this helper, not the test that called it. The file is closed on
// return, so the bytes are on hand before a store opens it.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

class MemIniFileTest : public ::testing::Test
{
protected:
    // The same name within one test, in a folder of its own for each test.
    QString path() const { return folder.filePath("velmorant.ini"); }
    QTemporaryDir folder;
};

} // namespace

TEST_F(MemIniFileTest, SectionsAndKeysIgnoreCaseKeepTheirCaseAndOrder)
{
    writeFile(path(), "[Settings]\r\nShowDialog=1\r\nFontName=Consolas\r\n\r\n[Server0]\r\nDescription=Home\r\n");
    MemIniFile ini(path());
    EXPECT_EQ(ini.readString("SETTINGS", "fontname", ""), "Consolas");
    EXPECT_TRUE(ini.valueExists("server0", "DESCRIPTION"));
    EXPECT_FALSE(ini.valueExists("Server1", "Description"));

    ini.writeString("settings", "FONTNAME", "Mono");    // existing key: name keeps its case
    ini.writeString("DNSBL0", "Server", "zen.example"); // new section at the end
    ini.writeString("SETTINGS", "Language", "de");      // new key at the end of its section
    ini.updateFile();
    // Sections are written with a blank line after them, the last one included, though the input
    // had none there.
    EXPECT_EQ(readFile(path()), QByteArray("[Settings]\r\nShowDialog=1\r\nFontName=Mono\r\nLanguage=de\r\n\r\n"
                                           "[Server0]\r\nDescription=Home\r\n\r\n"
                                           "[DNSBL0]\r\nServer=zen.example\r\n\r\n"));
}

TEST_F(MemIniFileTest, ReadsLooseFilesLikeTheWindowsOnes)
{
    // Mixes CR, LF and CRLF as line ends. Names are trimmed and the line is split at its first
    // equals sign, so the value keeps the space after that sign and its later equals sign but
    // loses the trailing blanks. The second [settings] adds to the first section, where the
    // earlier Key wins over the later one.
    writeFile(path(), "; comment\nstray=before any section\n[ Settings ]\r  Key = value with = sign  \n"
                      "no equals sign\n[settings]\nSecond=2\nkey=duplicate ignored\r\n");
    const MemIniFile ini(path());
    EXPECT_EQ(ini.readString("Settings", "Key", "-"), " value with = sign");
    EXPECT_EQ(ini.readString("Settings", "Second", "-"), "2");
    EXPECT_EQ(ini.readString("Settings", "stray", "-"), "-");
    EXPECT_EQ(ini.readString("Settings", "no equals sign", "-"), "-");
}

TEST_F(MemIniFileTest, DetectsTheEncodingAndWritesItBack)
{
    struct Case
    {
        const char *name;
        QByteArray bytes;
        QByteArray writtenPrefix; // what a rewrite begins with
    };
    const QString text = QString::fromUtf16(u"[Settings]\r\nName=M\u00FCller \u20AC\r\n");
    // The last case has bytes that are not valid UTF-8: FC stands for ü and 80 for the euro sign
    // in windows-1252. It is the only one whose encoding changes on rewriting.
    const Case cases[] = {
        {"UTF-8 without mark", text.toUtf8(), "[Settings]"},
        {"UTF-8 with mark", "\xEF\xBB\xBF" + text.toUtf8(), "\xEF\xBB\xBF["},
        {"UTF-16LE", QByteArray("\xFF\xFE") + QByteArray(reinterpret_cast<const char *>(text.utf16()), text.size() * 2),
         QByteArray("\xFF\xFE[\0", 4)},
        {"UTF-16BE",
         [&] {
             QByteArray be("\xFE\xFF");
             // Big-endian form: the high byte of each UTF-16 unit goes first.
             for (const QChar c : text) {
                 be.append(static_cast<char>(c.unicode() >> 8));
                 be.append(static_cast<char>(c.unicode() & 0xFF));
             }
             return be;
         }(),
         QByteArray("\xFE\xFF\0[", 4)},
        {"windows-1252, rewritten as UTF-8", "[Settings]\r\nName=M\xFCller \x80\r\n", "[Settings]\r\nName=M\xC3\xBC"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(path(), c.bytes);
        MemIniFile ini(path());
        EXPECT_EQ(ini.readString("settings", "name", ""), QString::fromUtf16(u"M\u00FCller \u20AC"));
        // No value was changed, yet the windows-1252 file comes out as UTF-8, so the write does
        // not depend on a change.
        ini.updateFile();
        EXPECT_TRUE(readFile(path()).startsWith(c.writtenPrefix)) << readFile(path()).toHex().toStdString();
        // A new object reads the file again, which shows that the rewritten bytes are still
        // understood and not only that they begin well.
        EXPECT_EQ(MemIniFile(path()).readString("Settings", "Name", ""), QString::fromUtf16(u"M\u00FCller \u20AC"));
    }
}

TEST_F(MemIniFileTest, OneValueThatIsNotUtf8LeavesTheOtherValuesAsTheyAre)
{
    const QByteArray unicode = QString::fromUtf16(u"Zo\u00EB \u00DCn\u00EFc\u00F6d\u00E9").toUtf8();
    const QByteArray others = "[Settings]\r\nName=" + unicode + "\r\n";
    for (const QByteArray &mark : {QByteArray(), QByteArray("\xEF\xBB\xBF")}) {
        SCOPED_TRACE(mark.isEmpty() ? "without mark" : "with mark");
        // FC followed by a plain letter is not UTF-8, so the value of Old must be read as
        // windows-1252. Falling back for the whole file instead would turn each two-byte letter of
        // Name and User into two wrong characters, and the rewrite would make that permanent.
        writeFile(path(), mark + others + "Old=M\xFCller \x80\r\n\r\n[Server0]\r\nUser=" + unicode + "\r\n\r\n");
        MemIniFile ini(path());
        EXPECT_EQ(ini.readString("Settings", "Name", ""), QString::fromUtf8(unicode));
        EXPECT_EQ(ini.readString("Server0", "User", ""), QString::fromUtf8(unicode));
        EXPECT_EQ(ini.readString("Settings", "Old", ""), QString::fromUtf16(u"M\u00FCller \u20AC"));
        ini.updateFile();
        // Only the value that was not UTF-8 is written anew (as UTF-8).
        EXPECT_EQ(readFile(path()),
                  mark + others + "Old=M\xC3\xBCller \xE2\x82\xAC\r\n\r\n[Server0]\r\nUser=" + unicode + "\r\n\r\n");
    }
}

TEST_F(MemIniFileTest, AFileInAnyOfItsEncodingsIsWrittenBackByteForByte)
{
    // The emoji takes two UTF-16 units, which must stay together. The U+FEFF inside a value is
    // data, not a byte order mark, and must not be dropped.
    const QString text = QString::fromUtf16(u"[Settings]\r\nName=Zo\u00EB \u20AC \U0001F600\r\nX=1\r\n\r\n"
                                            u"[Server0]\r\nD=\uFEFFmark\r\n\r\n");
    // Copies the units as they lie in memory, which is the little-endian form on a little-endian
    // machine.
    const QByteArray utf16le(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
    QByteArray utf16be;
    for (const QChar c : text) {
        utf16be.append(static_cast<char>(c.unicode() >> 8));
        utf16be.append(static_cast<char>(c.unicode() & 0xFF));
    }
    for (const QByteArray &bytes :
         {text.toUtf8(), "\xEF\xBB\xBF" + text.toUtf8(), "\xFF\xFE" + utf16le, "\xFE\xFF" + utf16be}) {
        writeFile(path(), bytes);
        MemIniFile(path()).updateFile();
        EXPECT_EQ(readFile(path()), bytes) << bytes.toHex().toStdString();
    }
}

TEST_F(MemIniFileTest, StorageFormsOfIntegersAndBooleans)
{
    writeFile(path(), "[S]\nDec=42\nNeg=-7\nHex=0x1F\nBigHex=0xFFFFFFFF\nSpaced= 12 \nText=abc\nEmpty=\n"
                      "Zero=0\nTwo=2\nHuge=99999999999\n");
    MemIniFile ini(path());
    // 0xFFFFFFFF fills 32 bits and is read as signed, giving -1. 99999999999 does not fit and
    // gives the default, as do text, an empty value and a missing key. No key stores 99, so that
    // number can only be the default.
    const std::pair<const char *, qint32> integers[] = {
        {"Dec", 42},  {"Neg", -7},   {"Hex", 31},     {"BigHex", -1}, {"Spaced", 12},
        {"Text", 99}, {"Empty", 99}, {"Missing", 99}, {"Huge", 99},
    };
    for (const auto &[key, value] : integers)
        EXPECT_EQ(ini.readInteger("S", key, 99), value) << key;
    EXPECT_FALSE(ini.readBool("S", "Zero", true));
    EXPECT_TRUE(ini.readBool("S", "Two", false));
    // Text is no number, so the default decides; asking with both defaults shows that it is
    // neither a fixed true nor a fixed false. A number other than 0, such as 2, counts as true.
    EXPECT_TRUE(ini.readBool("S", "Text", true));
    EXPECT_FALSE(ini.readBool("S", "Text", false));

    ini.writeInteger("S", "Dec", -5);
    ini.writeBool("S", "Flag", true);
    // Read from memory, before any updateFile: numbers are kept as decimal text and true as 1.
    EXPECT_EQ(ini.readString("S", "Dec", ""), "-5");
    EXPECT_EQ(ini.readString("S", "Flag", ""), "1");
}

TEST_F(MemIniFileTest, EraseSectionAndDeleteKey)
{
    // No file exists yet; the store simply starts out empty.
    MemIniFile ini(path());
    ini.writeString("Server0", "Description", "a");
    ini.writeString("Server1", "Description", "b");
    ini.writeString("Server1", "Port", "110");
    ini.deleteKey("SERVER1", "port");
    ini.eraseSection("server0");
    EXPECT_FALSE(ini.valueExists("Server0", "Description"));
    EXPECT_FALSE(ini.valueExists("Server1", "Port"));
    ini.updateFile();
    EXPECT_EQ(readFile(path()), QByteArray("[Server1]\r\nDescription=b\r\n\r\n"));
}

TEST_F(MemIniFileTest, WritesWithModeOwnerOnly)
{
    MemIniFile ini(path());
    ini.writeString("S", "K", "v");
    ini.updateFile();
    struct stat info
    {};
    ASSERT_EQ(::stat(QFile::encodeName(path()).constData(), &info), 0);
    // The mask drops the file type bits and keeps the permissions, including the special ones.
    EXPECT_EQ(info.st_mode & 07777, 0600u);
}

TEST_F(MemIniFileTest, AFailedWriteReportsTheErrorAndLeavesTheOldFileWhole)
{
    MemIniFile missingFolder(folder.filePath("no/such/folder/velmorant.ini"));
    missingFolder.writeString("S", "K", "v");
    // Caught by hand because the message is examined too: it has to name the file that could not
    // be written.
    try {
        missingFolder.updateFile();
        FAIL() << "no error";
    } catch (const StoreError &error) {
        EXPECT_TRUE(error.message().contains("no/such/folder/velmorant.ini")) << error.what();
    }

    const QByteArray old = "[S]\r\nK=old\r\n\r\n";
    writeFile(path(), old);
    MemIniFile ini(path());
    ini.writeString("S", "K", QString(4096, u'x'));
    {
        // The value alone has 4096 characters, so the write must break off at 1024 bytes. The
        // limit ends with this block, before the second try below.
        const FileSizeLimit diskFull(1024);
        EXPECT_THROW(ini.updateFile(), StoreError);
    }
    EXPECT_EQ(readFile(path()), old);
    // Hidden files are listed as well, so a leftover whose name begins with a dot would be
    // noticed.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"velmorant.ini"})
        << "no temporary file left";
    ini.updateFile(); // the change is still there and goes out now
    EXPECT_EQ(MemIniFile(path()).readString("S", "K", "").size(), 4096);
}
