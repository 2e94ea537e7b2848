/*
 * Checks the creation and the update of a portable edition: the program, its certificates, the
 * sounds in use and the settings, copied to one folder by a thread of its own. The fixture builds
 * a small imitation of the program folder in a temporary directory and an empty target folder
 * called "stick". A test prepares settings in memory, starts an edition either through
 * Importexport, which asks first, or directly through PortableEdition, and then runs the event
 * queue until no edition is left. After that it compares the files in the target and the recorded
 * messages and captions. The failure tests check that the target ends up either complete or as it
 * was before.
 */
#include "FakeAccounts.h"
#include "UiHooksRecorder.h"

#include "Accounts/Servers.h"
#include "Platform/AppPaths.h"
#include "Platform/MainThreadReceiver.h"
#include "Settings/GlobalSettings.h"
#include "Settings/Importexport.h"
#include "Settings/PortableEdition.h"
#include "Settings/SettingsCommon.h"
#include "support/XdgFixture.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Everything lives under one temporary root: "program" holds the running program, "sounds" the
// sound files and "stick" the target. The settings are kept in a pointer so that a test can
// create, drop and rebuild them.
class PortableEditionTest : public ::testing::Test
{
protected:
    PortableEditionTest()
    {
        AppPaths::setExecutableFolderForTesting(programDir());
        write(programDir() + "/" + programName, QByteArray(300 * 1024, 'P'));
        // The execute bit is set here so that a test can see whether the copy carries it over.
        QFile::setPermissions(programDir() + "/" + programName,
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        write(programDir() + "/cacert.pem", "certificates");
        QDir().mkpath(root.filePath("sounds"));
        write(root.filePath("sounds/bell.wav"), "bell");
        // The empty sound file covers the case in which there is no size to work out a percentage
        // from.
        write(root.filePath("sounds/ding.wav"), "");
        QDir().mkpath(target());
    }
    ~PortableEditionTest() override
    {
        // The settings object goes first, while the folder override and the other members it may
        // use are still in place.
        global.reset();
        AppPaths::setExecutableFolderForTesting({});
    }

    static void write(const QString &file, const QByteArray &bytes)
    {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
    }
    static QByteArray read(const QString &file)
    {
        QFile in(file);
        return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
    }
    // Creates the folder on demand, so the constructor can write into it without a separate step;
    // repeating mkpath on an existing folder does no harm.
    QString programDir() const
    {
        QDir().mkpath(root.filePath("program"));
        return root.filePath("program");
    }
    QString target() const { return root.filePath("stick"); }
    // Hidden files are listed too, because a temporary file whose name begins with a dot would
    // otherwise go unnoticed. The order is by name, so two lists can be compared directly.
    QStringList targetFiles() const
    {
        return QDir(target()).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    }

    // Leaves the changes unsaved, so an export has to take them from memory. The new object is
    // built before the assignment destroys an old one; a test that calls this repeatedly therefore
    // resets the pointer in between, and two instances never overlap.
    void makeSettings(bool withAccount)
    {
        global = std::make_unique<GlobalSettings>(false);
        global->getCommon()->setSoundName(root.filePath("sounds/bell.wav"));
        global->getCommon()->setLanguage("de");
        if (withAccount) {
            auto *account = new FakeAccount(AccountAccess::Type::Pop3, -1);
            account->setDescription("Home");
            account->login = {"pop.example", "ann", "secret"};
            account->setSoundName(root.filePath("sounds/ding.wav"));
            global->getServers()->append(account);
            global->getSection(Settings::ServerSection)->setModified(true);
        }
    }

    // Runs the main thread's queue until every edition has ended.
    static void waitForEditions()
    {
        // The time limit of 20 seconds keeps a hanging thread from blocking the test run for good.
        // The last processEvents after the loop delivers what was still queued when the count
        // reached zero.
        QElapsedTimer timer;
        timer.start();
        while (PortableEdition::runningCount() > 0 && timer.elapsed() < 20000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QCoreApplication::processEvents();
    }

    // The program is found under the name of the running test binary, so the file name is derived
    // and not written out.
    const QString programName = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    XdgFixture xdg;
    QTemporaryDir root;
    MainThreadReceiver receiver;
    FakeAccessScope scope;
    UiHooksRecorder ui;
    std::unique_ptr<GlobalSettings> global;
};

} // namespace

TEST_F(PortableEditionTest, ANewEditionHoldsTheProgramTheCertificatesTheSoundsAndTheSettings)
{
    makeSettings(true);
    Importexport::createPortableEdition(ui, target() + "/velmorant.ini");
    ASSERT_GE(ui.messages.size(), 1);
    EXPECT_EQ(ui.messages[0].text,
              "Do you really want to create a portable version of Velmorant in the directory '" + target() + "/'?");
    EXPECT_EQ(ui.messages[0].flags, MessageCodes::OkCancel | MessageCodes::IconQuestion);
    EXPECT_EQ(ui.messages[0].image, MessageCodes::ImagePortableEdition);
    waitForEditions();

    // The name of the test binary is not known here, so the list is sorted after it has been put
    // in.
    QStringList expected{programName, "bell.wav", "cacert.pem", "ding.wav", "velmorant.ini"};
    expected.sort();
    EXPECT_EQ(targetFiles(), expected) << "no temporary file is left";
    EXPECT_EQ(read(target() + "/" + programName), read(programDir() + "/" + programName));
    EXPECT_TRUE(QFile::permissions(target() + "/" + programName) & QFileDevice::ExeOwner);
    EXPECT_EQ(read(target() + "/bell.wav"), "bell");
    const QByteArray ini = read(target() + "/velmorant.ini");
    // Only the file name is exported, since the sound lies beside the ini file in the edition. The
    // absolute path would point outside the folder.
    EXPECT_TRUE(ini.contains("\r\nSoundName=bell.wav\r\n"));
    EXPECT_TRUE(ini.contains("\r\nSoundName=ding.wav\r\n"));
    EXPECT_TRUE(ini.contains("\r\nLanguage=de\r\n"));
    EXPECT_EQ(QFile::permissions(target() + "/velmorant.ini") & (QFileDevice::ReadOther | QFileDevice::ReadGroup), 0)
        << "the settings hold the enciphered passwords";
    // The shortened names belong to the exported file alone; the settings in memory keep their
    // full paths and their change marks.
    EXPECT_EQ(global->getCommon()->getSoundName(), root.filePath("sounds/bell.wav"));
    EXPECT_TRUE(global->isModified()) << "the export is no save";
    EXPECT_FALSE(QFile::exists(xdg.path("config/Kestrovan/Velmorant/settings.reg")));

    ASSERT_EQ(ui.messages.size(), 2);
    EXPECT_EQ(ui.messages[1].text, "The portable version has been stored in directory " + target() + "/.");
    EXPECT_EQ(ui.messages[1].flags, MessageCodes::Ok | MessageCodes::IconInformation);
    ASSERT_FALSE(ui.captions.isEmpty());
    EXPECT_EQ(ui.captions.first(), "Creating portable version");
    EXPECT_TRUE(ui.captions.contains("Creating portable version (" + programName + ")"));
    EXPECT_TRUE(ui.captions.contains("Creating portable version (" + programName + " [100 %])"));
    EXPECT_TRUE(ui.captions.contains("Creating portable version (ding.wav)")) << "an empty file shows no percentage";
    EXPECT_FALSE(ui.captions.contains("Creating portable version (ding.wav [0 %])"));
    EXPECT_TRUE(ui.captions.contains("Creating portable version (velmorant.ini)"));
    EXPECT_EQ(ui.captions.last(), "") << "the title alone once the thread has ended";
    EXPECT_EQ(ui.captions[ui.captions.size() - 2], "Creating portable version");

    // Settings read back from the edition.
    AppPaths::setExecutableFolderForTesting(target());
    // The executable folder now is the edition, so loading finds the exported ini file there. That
    // the password comes back shows that the exported cipher text can be read by a fresh Settings
    // object.
    Settings portable;
    Servers accounts;
    portable.load(&accounts);
    EXPECT_EQ(portable.getCommon()->getLanguage(), "de");
    ASSERT_EQ(accounts.count(), 1);
    EXPECT_EQ(dynamic_cast<FakeAccount *>(accounts.get(0))->login.password, "secret");
    portable.saveAndClose(&accounts);
}

TEST_F(PortableEditionTest, AnUpdateAsksWhatToDoWithAnExistingConfiguration)
{
    // "started" tells whether the program file gets replaced, "iniKept" whether the old
    // configuration stays. The two differ in the first case only: overwriting the configuration
    // means that the update ran.
    struct Case
    {
        const char *name;
        bool accounts;
        int answer;
        bool started;
        bool iniKept;
    };
    // With accounts there are three ways: Yes replaces program and configuration, No only the
    // program, Cancel nothing. Without accounts there is nothing worth exporting over the old
    // file, so the question offers no overwriting and OK keeps the configuration.
    const Case cases[] = {
        {"accounts, yes", true, MessageCodes::ResultYes, true, false},
        {"accounts, no", true, MessageCodes::ResultNo, true, true},
        {"accounts, cancel", true, MessageCodes::ResultCancel, false, true},
        {"no accounts, ok", false, MessageCodes::ResultOk, true, true},
        {"no accounts, cancel", false, MessageCodes::ResultCancel, false, true},
    };
    for (const Case &c : cases) {
        makeSettings(c.accounts);
        // Both old files are written again in each round, because a round before may have replaced
        // them.
        write(target() + "/velmorant.ini", "[Settings]\r\nLanguage=xx\r\n");
        write(target() + "/" + programName, "older program");
        ui.messages.clear();
        ui.answers = {c.answer};
        // Just the folder of the chosen file counts. The question and the result concern
        // velmorant.ini although "chosen.ini" was picked.
        Importexport::createPortableEdition(ui, target() + "/chosen.ini");
        ASSERT_GE(ui.messages.size(), 1);
        if (c.accounts) {
            EXPECT_EQ(ui.messages[0].text, "Do you want to overwrite the existing Velmorant configuration '" + target()
                                               + "/velmorant.ini' with the current settings?\n\n"
                                                 "Please press cancel to abort.");
            EXPECT_EQ(ui.messages[0].flags, MessageCodes::YesNoCancel | MessageCodes::IconQuestion);
        } else {
            EXPECT_EQ(ui.messages[0].text, "Do you really want to update the portable version of Velmorant in the "
                                           "directory '"
                                               + target() + "/'? The existing configuration will be kept.");
        }
        waitForEditions();
        EXPECT_EQ(read(target() + "/velmorant.ini") == "[Settings]\r\nLanguage=xx\r\n", c.iniKept) << c.name;
        EXPECT_EQ(read(target() + "/" + programName) == "older program", !c.started) << c.name;
        // Ends this round's instance before makeSettings builds the next one.
        global.reset();
    }
}

TEST_F(PortableEditionTest, AFailedCopyKeepsThePreviousEditionWhole)
{
    makeSettings(true);
    // The account's sound does not exist, so the copying fails although the program and the
    // certificates can be read.
    global->getServers()->get(0)->setSoundName(root.filePath("sounds/missing.wav"));
    write(target() + "/velmorant.ini", "[Settings]\r\nLanguage=xx\r\n");
    write(target() + "/" + programName, "older program");
    write(target() + "/cacert.pem", "older certificates");
    // The list covers names only; the contents of the three old files are compared one by one
    // below.
    const QStringList before = targetFiles();

    PortableEdition::start(ui, target(), false);
    waitForEditions();
    EXPECT_EQ(targetFiles(), before);
    EXPECT_EQ(read(target() + "/" + programName), "older program");
    EXPECT_EQ(read(target() + "/cacert.pem"), "older certificates");
    EXPECT_EQ(read(target() + "/velmorant.ini"), "[Settings]\r\nLanguage=xx\r\n");
    ASSERT_EQ(ui.messages.size(), 1);
    // The reason is built with qt_error_string, so the expected text follows the system's own
    // wording for a missing file.
    EXPECT_EQ(ui.messages[0].text, "The required files could not be copied!\nError in file 'missing.wav'.\n\n"
                                   "\nReason: "
                                       + qt_error_string(ENOENT)
                                       + "\n"
                                         "\nThe portable version is incomplete and will not work!");
    EXPECT_EQ(ui.messages[0].flags, MessageCodes::Ok | MessageCodes::IconError);
    EXPECT_EQ(ui.captions.last(), "");
}

TEST_F(PortableEditionTest, AFailedExportLeavesNoEditionBehind)
{
    makeSettings(false);
    SettingsServer::setAccountAccess(nullptr); // the account section cannot be written
    PortableEdition::start(ui, target(), false);
    waitForEditions();
    // The target was empty before, so copies already made have to be removed again when the export
    // of the settings fails.
    EXPECT_TRUE(targetFiles().isEmpty()) << targetFiles().join(", ").toStdString();
    ASSERT_EQ(ui.messages.size(), 1);
    EXPECT_EQ(ui.messages[0].text, "The settings could not be exported!\n\nunknown error\n"
                                   "\nThe portable version is incomplete and will not work!");
}

TEST_F(PortableEditionTest, TheProgramsOwnFolderAndAFileAreRefused)
{
    makeSettings(false);
    const QByteArray program = read(programDir() + "/" + programName);
    Importexport::createPortableEdition(ui, programDir() + "/velmorant.ini");
    ASSERT_EQ(ui.messages.size(), 1);
    EXPECT_EQ(ui.messages[0].text,
              "The portable version cannot be stored in the folder of the running program '" + programDir() + "/'.");
    EXPECT_EQ(ui.messages[0].flags, MessageCodes::Ok | MessageCodes::IconError);

    // Here the folder part of the path is the program file itself, which leads to the other
    // refusal: the target exists but is no directory.
    Importexport::createPortableEdition(ui, programDir() + "/" + programName + "/velmorant.ini");
    ASSERT_EQ(ui.messages.size(), 2);
    EXPECT_EQ(ui.messages[1].text, "'" + programDir() + "/" + programName + "/' must be a directory!");
    EXPECT_EQ(PortableEdition::runningCount(), 0);

    // The thread refuses too, without touching the program.
    PortableEdition::start(ui, programDir(), true);
    // Calling start directly skips the checks made before the question, so the thread's own
    // comparison of source and target has to stop the copy. Opening the target for writing first
    // would have emptied the program.
    waitForEditions();
    ASSERT_EQ(ui.messages.size(), 3);
    EXPECT_TRUE(ui.messages[2].text.contains("Reason: Source and target are the same file"));
    EXPECT_EQ(read(programDir() + "/" + programName), program);
}

TEST_F(PortableEditionTest, QuittingCancelsARunningEditionAndLeavesNoPartialFiles)
{
    // 48 MiB make it likely that the copy is still under way when the settings are closed. The
    // checks below hold for a finished copy too, so the test does not depend on the timing.
    write(programDir() + "/" + programName, QByteArray(48 * 1024 * 1024, 'P'));
    makeSettings(true);
    PortableEdition::start(ui, target(), false);
    global->saveAndClose(); // the quit path
    // No events have been processed since the start, so saveAndClose itself must have waited for
    // the thread to end.
    EXPECT_EQ(PortableEdition::runningCount(), 0);
    const QStringList files = targetFiles();
    // A leading dot marks the temporary files of an unfinished copy.
    for (const QString &file : files)
        EXPECT_FALSE(file.startsWith('.')) << file.toStdString();
    EXPECT_TRUE(files.isEmpty() || files.contains("velmorant.ini")) << "all or nothing";
    // Delivered while the recorder still exists, since these calls refer to it.
    QCoreApplication::processEvents(); // queued captions of the cancelled run
}
