/*
 * Exercises the way of the settings out to a REGEDIT4 file and back in. One test formats a hive
 * held in memory; the others go through Importexport and compare the settings file on disk byte
 * for byte with an export or an earlier snapshot. The fixture redirects the configuration and
 * executable folders to temporary places, and a recorder stands in for the user interface, so that
 * message boxes, scripted answers and program starts can be checked. The import itself runs while
 * no GlobalSettings object is alive; the import command of the running program only asks and
 * starts the program again.
 */
#include "FakeAccounts.h"
#include "UiHooksRecorder.h"

#include "Accounts/Servers.h"
#include "Platform/AppPaths.h"
#include "Platform/Stores/RegistryStore.h"
#include "Settings/GlobalSettings.h"
#include "Settings/Importexport.h"
#include "Settings/RegistryFile.h"
#include "Settings/SettingsCommon.h"
#include "support/XdgFixture.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using RegistryText::Operation;
using RegistryText::Value;

namespace {

// Has no trailing backslash: the tests append subkeys such as "\\Settings" to it.
const QString program = QStringLiteral("HKEY_CURRENT_USER\\Software\\Kestrovan\\Velmorant");

// The members are built before the constructor body runs and destroyed after the destructor body,
// so the folder override is set and taken back while the temporary directory exists.
class ImportExportTest : public ::testing::Test
{
protected:
    ImportExportTest() { AppPaths::setExecutableFolderForTesting(folder.path()); }
    ~ImportExportTest() override { AppPaths::setExecutableFolderForTesting({}); }

    QString path(const QString &name) const { return QDir(folder.path()).filePath(name); }
    // Gives an empty array for a file that cannot be opened, so a caller cannot tell a missing
    // file from an empty one.
    static QByteArray read(const QString &file)
    {
        QFile in(file);
        return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
    }
    // Returns void because ASSERT_TRUE needs that. A failed assertion leaves only this helper, not
    // the calling test, and the parent folder must exist because QFile creates none.
    static void write(const QString &file, const QByteArray &bytes)
    {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
    }
    // Reads the file anew on each call, so it shows what has been saved and not what a Settings
    // object still holds in memory.
    QByteArray hive() const { return read(xdg.path("config/Kestrovan/Velmorant/settings.reg")); }

    XdgFixture xdg;
    QTemporaryDir folder;
    FakeAccessScope scope;
    UiHooksRecorder ui;
};

void set(RegistryText::Hive &hive, const QString &key, const QString &name, const Value &value)
{
    RegistryText::apply(hive, {Operation::Kind::SetValue, key, name, value});
}

} // namespace

TEST_F(ImportExportTest, TheExportHoldsTheProgramKeyAndItsSubkeysDepthFirst)
{
    RegistryText::Hive hive;
    set(hive, "HKEY_CURRENT_USER\\Software\\Other", "Foreign", Value{Value::Type::String, "x", 0});
    set(hive, program + "\\Settings", "Quoted", Value{Value::Type::String, "C:\\Mail \"inbox\"", 0});
    set(hive, program + "\\Settings", "Minus", Value{Value::Type::DWord, {}, 0xFFFFFFFF});
    set(hive, program + "\\Server0", "Port", Value{Value::Type::DWord, {}, 10});
    set(hive, program + "\\Settings\\Sub", "", Value{Value::Type::String, "only the unnamed one", 0});
    // The foreign key is left out, while the program key appears although it holds no value
    // itself. Settings\Sub was set last but comes before Server0, because a key's subkeys follow
    // it directly. Settings stands before Server0, so the keys are not sorted by name. Backslashes
    // and quotes are escaped, 10 becomes 0000000a in eight hexadecimal digits, and the unnamed
    // value is written as @.
    EXPECT_EQ(RegistryFile::exportProgramKey(hive).toStdString(),
              "REGEDIT4\r\n"
              "\r\n[HKEY_CURRENT_USER\\Software\\Kestrovan\\Velmorant]\r\n"
              "\r\n[HKEY_CURRENT_USER\\Software\\Kestrovan\\Velmorant\\Settings]\r\n"
              "\"Quoted\"=\"C:\\\\Mail \\\"inbox\\\"\"\r\n"
              "\"Minus\"=dword:ffffffff\r\n"
              "\r\n[HKEY_CURRENT_USER\\Software\\Kestrovan\\Velmorant\\Settings\\Sub]\r\n"
              "@=\"only the unnamed one\"\r\n"
              "\r\n[HKEY_CURRENT_USER\\Software\\Kestrovan\\Velmorant\\Server0]\r\n"
              "\"Port\"=dword:0000000a\r\n"
              "\r\n");
}

TEST_F(ImportExportTest, ExportSavesPendingChangesFirstAndImportBringsTheSameSettingsBack)
{
    const QString file = path("my settings.reg");
    {
        GlobalSettings global(false);
        global.getCommon()->setLanguage("de");
        global.getCommon()->setProxyPassword("proxy secret");
        auto *account = new FakeAccount(AccountAccess::Type::Imap, -1);
        account->setDescription("Work");
        account->login = {"imap.example", "bob", "imap secret"};
        global.getServers()->append(account);
        // The section is marked by hand so that the account counts as a pending change. That
        // isModified is false after the export shows that the changes were saved on the way.
        global.getSection(Settings::ServerSection)->setModified(true);
        Importexport::exportSettings(ui, file);
        EXPECT_FALSE(global.isModified());
    }
    ASSERT_EQ(ui.messages.size(), 1);
    EXPECT_EQ(ui.messages[0].text, "The settings were saved to '" + file
                                       + ".'\n\nTo import the settings again, double click the file created when "
                                         "Velmorant is not running, or use the corresponding import function.");
    EXPECT_EQ(ui.messages[0].flags, MessageCodes::Ok | MessageCodes::IconInformation);
    EXPECT_EQ(ui.messages[0].image, MessageCodes::ImageExport);
    const QByteArray exported = read(file);
    EXPECT_TRUE(exported.startsWith("REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Kestrovan\\Velmorant]\r\n"));
    EXPECT_TRUE(exported.contains("\"Language\"=\"de\"\r\n"));
    // An empty text is written out as well, so the file lists the setting instead of leaving it
    // out.
    EXPECT_TRUE(exported.contains("\"ImapFolder\"=\"\"\r\n"));

    // Later changes, among them an account that the file does not know.
    {
        // A second set of objects stands for a later run of the program. It changes a value that
        // the file knows and adds an account that it does not, so that a replacing import can be
        // told from a merging one.
        Settings settings;
        Servers servers;
        settings.load(&servers);
        settings.getCommon()->setLanguage("fr");
        auto *extra = new FakeAccount(AccountAccess::Type::Pop3, -1);
        extra->setDescription("Stale");
        servers.append(extra);
        settings.getSection(Settings::ServerSection)->setModified(true);
        settings.saveAndClose(&servers);
    }
    // Without "Stale" in the settings file beforehand, its absence after the import would prove
    // nothing.
    ASSERT_TRUE(hive().contains("Stale"));

    EXPECT_TRUE(Importexport::importRegistryFile(ui, file));
    EXPECT_EQ(ui.messages.size(), 1) << "no error box";
    // Equality of the bytes covers both directions: the old language is back and nothing of the
    // "Stale" account is left over.
    EXPECT_EQ(hive(), exported) << "the program's key holds exactly the file's content";
    Settings settings;
    Servers servers;
    settings.load(&servers);
    EXPECT_EQ(settings.getCommon()->getLanguage(), "de");
    EXPECT_EQ(settings.getCommon()->getProxyPassword(), "proxy secret");
    ASSERT_EQ(servers.count(), 1);
    EXPECT_EQ(dynamic_cast<FakeAccount *>(servers.get(0))->login.password, "imap secret");
    settings.saveAndClose(&servers);
}

TEST_F(ImportExportTest, AFailedExportSaysWhy)
{
    GlobalSettings global(false);
    // The folder "missing" is never created, so the file cannot be opened for writing.
    Importexport::exportSettings(ui, path("missing/settings.reg"));
    ASSERT_EQ(ui.messages.size(), 1);
    EXPECT_TRUE(ui.messages[0].text.startsWith("The settings could not be exported.\n\nCannot write "))
        << ui.messages[0].text.toStdString();
    EXPECT_EQ(ui.messages[0].flags, MessageCodes::Ok | MessageCodes::IconError);
}

TEST_F(ImportExportTest, ImportRefusesAnythingButTheProgramsOwnKeyAndLeavesTheSettingsAlone)
{
    {
        Settings settings;
        settings.getCommon()->setLanguage("de");
        ASSERT_TRUE(settings.save(nullptr));
    }
    // Every refused import is compared with this snapshot, so even a partly applied file would
    // show.
    const QByteArray before = hive();
    struct Case
    {
        const char *name;
        QByteArray content;
        QString reason;
    };
    // The first file begins with a valid key of the program and turns foreign only later, so all
    // keys must be checked before the first value is written. In the second, "VelmorantOther"
    // starts with "Velmorant", so comparing the beginning of the text is not enough; the name has
    // to end there or go on with a backslash.
    const Case cases[] = {
        {"foreign key",
         "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Kestrovan\\Velmorant\\Settings]\r\n\"Language\"=\"fr\"\r\n"
         "[HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Run]\r\n\"x\"=\"evil\"\r\n",
         "The key 'HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Run' does not belong to Velmorant."},
        {"a key that only begins like ours",
         "REGEDIT4\r\n[HKEY_CURRENT_USER\\Software\\Kestrovan\\VelmorantOther]\r\n\"a\"=\"b\"\r\n",
         "The key 'HKEY_CURRENT_USER\\Software\\Kestrovan\\VelmorantOther' does not belong to Velmorant."},
        {"no header", "[HKEY_CURRENT_USER\\Software\\Kestrovan\\Velmorant\\Settings]\r\n\"Language\"=\"fr\"\r\n",
         "The file is not a registry file of the form REGEDIT4."},
        {"nothing of ours", "REGEDIT4\r\n\r\n", "The file holds no settings of Velmorant."},
    };
    for (const Case &c : cases) {
        // The recorder goes on collecting, so it is emptied to let index 0 mean the message of
        // this case.
        ui.messages.clear();
        write(path("import.reg"), c.content);
        EXPECT_FALSE(Importexport::importRegistryFile(ui, path("import.reg"))) << c.name;
        ASSERT_EQ(ui.messages.size(), 1) << c.name;
        EXPECT_EQ(ui.messages[0].text, "The settings could not be imported.\n\n" + c.reason) << c.name;
        EXPECT_EQ(ui.messages[0].image, MessageCodes::ImageImport);
        EXPECT_EQ(hive(), before) << c.name;
    }
    ui.messages.clear();
    EXPECT_FALSE(Importexport::importRegistryFile(ui, path("nowhere.reg")));
    ASSERT_EQ(ui.messages.size(), 1);
    EXPECT_EQ(ui.messages[0].text, "The settings could not be imported.\n\nThe selected registry file doesn't exist!");
}

TEST_F(ImportExportTest, TheImportCommandAsksAndRestartsWithThePathAsOneArgument)
{
    // The folder "with blanks" does not exist yet, so the first call meets a missing file and must
    // stop before it asks anything.
    const QString file = path("with blanks/and 'quotes' & more.reg");
    Importexport::importSettings(ui, file);
    ASSERT_EQ(ui.messages.size(), 1);
    EXPECT_EQ(ui.messages[0].text, "The selected registry file doesn't exist!");
    EXPECT_TRUE(ui.starts.isEmpty());

    QDir().mkpath(path("with blanks"));
    // The header alone is enough here, because the command looks only for the file's existence.
    // The content is judged by importRegistryFile, which refuses a file without settings.
    write(file, "REGEDIT4\r\n");
    ui.messages.clear();
    ui.answers = {MessageCodes::ResultCancel};
    Importexport::importSettings(ui, file);
    ASSERT_EQ(ui.messages.size(), 1);
    EXPECT_EQ(ui.messages[0].text, "Velmorant needs to be restarted for importing the registry file '" + file
                                       + "'.\n\nDo you really want to import this registry file?");
    EXPECT_EQ(ui.messages[0].flags, MessageCodes::OkCancel | MessageCodes::IconQuestion);
    EXPECT_TRUE(ui.starts.isEmpty()) << "Cancel starts nothing";

    // The scripted Cancel was used up by the call before; without a further answer the recorder
    // lets the question pass and the restart goes ahead.
    Importexport::importSettings(ui, file);
    ASSERT_EQ(ui.starts.size(), 1);
    EXPECT_EQ(ui.starts[0].program, QCoreApplication::applicationFilePath());
    // The path is one element of the list and carries no added quoting, so its blanks, quotes and
    // ampersand need no escaping.
    EXPECT_EQ(ui.starts[0].arguments, QStringList({"/r", file}));
    EXPECT_EQ(ui.starts[0].errorText, "cannot restart Velmorant for registry import.");
}
