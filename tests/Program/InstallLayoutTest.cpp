#include "Platform/Crash/CrashReport.h"

#include "support/CrashReports.h"
#include "support/WaitFor.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <memory>

namespace {

// This build tree installed the way a user installs it, into a prefix of the
// test's own: once for all the cases.
class InstallLayoutTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        prefix = std::make_unique<QTemporaryDir>();
        QProcess install;
        install.setProcessChannelMode(QProcess::MergedChannels);
        install.start(QStringLiteral(CMAKE_COMMAND), {QStringLiteral("--install"), QStringLiteral(VELMORANT_BUILD_DIR),
                                                      QStringLiteral("--prefix"), prefix->path()});
        installed =
            install.waitForFinished(120000) && install.exitStatus() == QProcess::NormalExit && install.exitCode() == 0;
        installOutput = QString::fromLocal8Bit(install.readAll());
    }
    static void TearDownTestSuite() { prefix.reset(); }

    void SetUp() override { ASSERT_TRUE(installed) << installOutput.toStdString(); }

    static QString installedPath(const QString &relative) { return QDir(prefix->path()).filePath(relative); }

    static QStringList installedFiles()
    {
        QStringList files;
        QDirIterator it(prefix->path(), QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        while (it.hasNext())
            files << QDir(prefix->path()).relativeFilePath(it.next());
        files.sort();
        return files;
    }

    static inline std::unique_ptr<QTemporaryDir> prefix;
    static inline bool installed = false;
    static inline QString installOutput;
};

// The files the user's guide names, and nothing else: deleting them removes the installation.
TEST_F(InstallLayoutTest, PutsTheProgramDesktopEntryIconAndCataloguesWhereTheGuideSays)
{
    EXPECT_EQ(installedFiles(),
              (QStringList{QStringLiteral("bin/velmorant"), QStringLiteral("share/applications/velmorant.desktop"),
                           QStringLiteral("share/icons/hicolor/scalable/apps/velmorant.svg"),
                           QStringLiteral("share/locale/de/LC_MESSAGES/velmorant.mo")}));

    EXPECT_TRUE(QFileInfo(installedPath(QStringLiteral("bin/velmorant"))).isExecutable());

    // The menu entry starts the installed program by name and shows the installed icon.
    const QStringList entry =
        readAll(installedPath(QStringLiteral("share/applications/velmorant.desktop"))).split(QLatin1Char('\n'));
    EXPECT_TRUE(entry.contains(QStringLiteral("[Desktop Entry]")));
    EXPECT_TRUE(entry.contains(QStringLiteral("Name=Velmorant 2")));
    EXPECT_TRUE(entry.contains(QStringLiteral("Exec=velmorant")));
    EXPECT_TRUE(entry.contains(QStringLiteral("Icon=velmorant")));

    const QString icon = readAll(installedPath(QStringLiteral("share/icons/hicolor/scalable/apps/velmorant.svg")));
    EXPECT_TRUE(icon.contains(QStringLiteral("<svg"))) << icon.left(200).toStdString();

    QFile catalogue(installedPath(QStringLiteral("share/locale/de/LC_MESSAGES/velmorant.mo")));
    ASSERT_TRUE(catalogue.open(QIODevice::ReadOnly));
    EXPECT_EQ(catalogue.read(4), QByteArray::fromHex("de120495")); // the .mo magic, little-endian
}

// What the installed program writes when it crashes: the source file and line
// of its own functions, which needs the debug information in the installed file.
TEST_F(InstallLayoutTest, TheInstalledProgramsCrashReportNamesSourceFilesAndLines)
{
    QTemporaryDir home;
    QTemporaryDir runtime;
    ASSERT_TRUE(home.isValid());
    ASSERT_TRUE(runtime.isValid());
    QProcessEnvironment environment = crashChildEnvironment();
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));

    QProcess program;
    program.setProcessEnvironment(environment);
    program.setProcessChannelMode(QProcess::MergedChannels);
    program.start(installedPath(QStringLiteral("bin/velmorant")), {});
    // The instance socket is made after the crash layer is in place.
    ASSERT_TRUE(waitFor([&] {
        return QFile::exists(runtime.filePath(QStringLiteral("velmorant/instance.socket")))
               || program.state() == QProcess::NotRunning;
    }));
    ASSERT_EQ(program.state(), QProcess::Running) << program.readAll().toStdString();
    // To the main thread, whose stack holds the program's own frames.
    ::tgkill(pid_t(program.processId()), pid_t(program.processId()), SIGSEGV);
    ASSERT_TRUE(waitFor([&] { return program.state() == QProcess::NotRunning; }, 120000));

    // The prefix's bin/ is writable here, so the report lies beside the program.
    const QString report = readAll(CrashReport::reportPath(installedPath(QStringLiteral("bin"))));
    ASSERT_EQ(reportCount(report), 1) << program.readAll().toStdString();
    EXPECT_TRUE(hasModuleFrameWithSourceLine(report, QStringLiteral("velmorant"))) << report.toStdString();
    // The layout case sees the installed files only, in whatever order the cases run.
    QFile::remove(CrashReport::reportPath(installedPath(QStringLiteral("bin"))));
}

} // namespace
