// The set-up scripts, run with stand-ins for the package tools, and a test
// binary that needs the loopback peers, run without them.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Runs copies of the shell scripts with a folder of small fake tools first in PATH, then judges
// them by what the fake apt-get logged. SetUp builds that tree for each fixture test, run starts
// one script and turns the log into a list of words, and the tests compare it with the two package
// lists here. The last test stands apart: it starts a compiled test binary without the peers'
// environment variable and inspects its exit code and output.
const QStringList programPackages = {"g++",        "qt6-base-dev",        "qt6-multimedia-dev",
                                     "libssl-dev", "libc-ares-dev",       "libcurl4-openssl-dev",
                                     "gettext",    "libxcb-keysyms1-dev", "libdw-dev"};
const QStringList testPackages = {"libgtest-dev",  "libgmock-dev", "libbenchmark-dev", "clang",
                                  "dovecot-imapd", "dnsmasq-base", "libgmime-3.0-dev", "xvfb",
                                  "trayer"};

// Has to return void, because ASSERT_TRUE leaves through a plain return; a failed open marks the
// test as failed but ends only this helper.
void writeExecutable(const QString &path, const QByteArray &text)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(text);
    file.close();
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

// A copy of the scripts in a folder of its own, run with stand-ins for the
// package tools (every package missing, running as root) and for cmake (which
// fails, ending the script after the installation).
class ScriptsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        ASSERT_TRUE(QDir(folder.path()).mkpath("root/scripts"));
        ASSERT_TRUE(QDir(folder.path()).mkpath("bin"));
        for (const char *name : {"common.sh", "install-deps", "run", "test"})
            ASSERT_TRUE(QFile::copy(QStringLiteral(VELMORANT_SOURCE_DIR "/scripts/") + name,
                                    folder.filePath(QStringLiteral("root/scripts/") + name)));
        const QString log = folder.filePath("apt.log");
        writeExecutable(folder.filePath("bin/dpkg-query"), "#!/bin/sh\nexit 1\n");
        writeExecutable(folder.filePath("bin/id"), "#!/bin/sh\necho 0\n");
        // Each call appends its arguments as one line, so "apt-get install a b" leaves "install a
        // b", the form run() looks for. It exits with 0, so the script sees a successful
        // installation.
        writeExecutable(folder.filePath("bin/apt-get"), "#!/bin/sh\necho \"$*\" >> '" + log.toUtf8() + "'\n");
        writeExecutable(folder.filePath("bin/cmake"), "#!/bin/sh\nexit 1\n");
    }

    // The packages the script asked apt-get to install.
    QStringList run(const QString &script, const QStringList &arguments = {})
    {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("PATH", folder.filePath("bin") + ":/usr/bin:/bin");
        process.setProcessEnvironment(environment);
        process.start("/bin/bash", QStringList{folder.filePath("root/scripts/" + script)} + arguments);
        EXPECT_TRUE(process.waitForFinished(60000));
        QFile log(folder.filePath("apt.log"));
        // No log means apt-get was never called, which counts as nothing installed.
        if (!log.open(QIODevice::ReadOnly))
            return {};
        QStringList installed;
        // The list also holds the word "install" and any options. That does no harm, as the tests
        // ask only whether an exact package name is contained.
        for (const QByteArray &line : log.readAll().split('\n'))
            if (line.startsWith("install "))
                installed += QString::fromUtf8(line).split(' ', Qt::SkipEmptyParts);
        return installed;
    }

    // GoogleTest builds a new fixture for each test, so each starts with an empty log; the folder
    // is deleted with the fixture.
    QTemporaryDir folder;
};

} // namespace

TEST_F(ScriptsTest, RunInstallsOnlyWhatTheProgramNeeds)
{
    const QStringList installed = run("run");
    for (const QString &package : programPackages)
        EXPECT_TRUE(installed.contains(package)) << package.toStdString();
    for (const QString &package : testPackages)
        EXPECT_FALSE(installed.contains(package)) << package.toStdString();
}

TEST_F(ScriptsTest, TheTestScriptInstallsTheTestToolsToo)
{
    const QStringList installed = run("test");
    for (const QString &package : programPackages + testPackages)
        EXPECT_TRUE(installed.contains(package)) << package.toStdString();
}

TEST_F(ScriptsTest, TheScreenshotSetAddsAScreenTheMailPeersAndTheOptimisersButNoTestTools)
{
    const QStringList installed = run("install-deps", {"screenshots"});
    for (const QString &package :
         programPackages + QStringList{"xvfb", "trayer", "dovecot-imapd", "pngquant", "optipng"})
        EXPECT_TRUE(installed.contains(package)) << package.toStdString();
    // Only some of testPackages can be ruled out here, because this set shares xvfb, trayer and
    // dovecot-imapd with it.
    for (const char *package : {"libgtest-dev", "clang", "libgmime-3.0-dev"})
        EXPECT_FALSE(installed.contains(QString::fromLatin1(package))) << package;
}

TEST_F(ScriptsTest, InstallDepsRefusesAnUnknownUse)
{
    QProcess process;
    process.start("/bin/bash", {folder.filePath("root/scripts/install-deps"), "everything"});
    ASSERT_TRUE(process.waitForFinished(60000));
    EXPECT_NE(process.exitCode(), 0);
    EXPECT_TRUE(process.readAllStandardError().contains("program|tests"));
}

TEST(PeersTests, WithoutThePeersABinaryStopsAtOnceSayingHowToRunIt)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The child would otherwise inherit the variable whenever this test itself runs with the peers
    // up.
    environment.remove("PEERS_SCRATCH");
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(PEERS_TEST_BINARY), {});
    ASSERT_TRUE(process.waitForFinished(60000));
    const QByteArray output = process.readAllStandardOutput() + process.readAllStandardError();
    EXPECT_NE(process.exitCode(), 0);
    EXPECT_TRUE(output.contains("scripts/with-peers")) << output.toStdString();
    EXPECT_FALSE(output.contains("[       OK ]")) << "every test is skipped, none runs against nothing";
}
