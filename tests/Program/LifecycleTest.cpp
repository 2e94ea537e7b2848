// The real program under the commands a user and a session send it while its
// start-up load runs: 20 accounts with 40,000 cached mails, written with the
// program's own code. SIGTERM, the import start's quit and a second start each
// come at random moments of the load; every run ends within 10 s with exit 0,
// leaves no crash or sanitizer report, the settings file as it was and every
// cached mail in place. LIFECYCLE_MOMENTS sets the moments per command (2
// unless given: the whole binary then takes a few minutes under ASan).
#include "Mail/Mail.h"
#include "Accounts/MailList.h"
#include "Accounts/MailStore.h"
#include "Accounts/ImapServer.h"
#include "Accounts/Servers.h"
#include "Platform/ByteText.h"
#include "Platform/Crash/CrashReport.h"
#include "Settings/GlobalSettings.h"
#include "Settings/SettingsBase.h"
#include "ProgramEnd.h"
#include "support/CacheTree.h"
#include "support/WaitFor.h"
#include "support/XdgFixture.h"

#include <QCryptographicHash>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include <unistd.h>

namespace {

constexpr int AccountCount = 20;
constexpr int MailsPerAccount = 2000;
constexpr int QuitLimitMs = 10000;

QByteArray cachedMessage(int account, int i)
{
    QByteArray m;
    m += "Message-ID: <" + QByteArray::number(account) + "." + QByteArray::number(i) + "@example.org>\r\n";
    m += "Date: 1 Aug 2025 10:00:00 +0200\r\n";
    m += "From: \"Sender " + QByteArray::number(i % 300) + "\" <sender@example.org>\r\n";
    m += "To: Recipient <to@example.org>\r\n";
    m += "Subject: Mail " + QByteArray::number(i) + " of account " + QByteArray::number(account) + "\r\n";
    m += "MIME-Version: 1.0\r\nContent-Type: text/plain; charset=utf-8\r\n\r\n";
    m += "A few words of the body.\r\n";
    return m;
}

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The settings and the cache, written once for every test of the binary.
struct Tree
{
    Tree()
    {
        // Each mail file of the first account is made safe on disk, which is slow;
        // the other accounts get copies.
        CacheTree::writeStartup(AccountCount, MailsPerAccount, [](int i) {
            return CacheTree::CachedMail{QStringLiteral("uid%1").arg(i), cachedMessage(0, i), 45000.0 + i / 1440.0};
        });
        hive = fileBytes(hivePath());
        cache = cacheDigest();
    }

    QString hivePath() const { return xdg.path("config/Kestrovan/Velmorant/settings.reg"); }

    // Every file below the data folder by its path, with its content's digest.
    QMap<QString, QByteArray> cacheDigest() const
    {
        QMap<QString, QByteArray> digest;
        const QString root = MailStore::getDataFolder();
        QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            digest.insert(path.mid(root.size()), QCryptographicHash::hash(fileBytes(path), QCryptographicHash::Md5));
        }
        return digest;
    }

    XdgFixture xdg;
    QByteArray hive;
    QMap<QString, QByteArray> cache;
};

class Lifecycle : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        QElapsedTimer timer;
        timer.start();
        tree = new Tree;
        std::printf("settings and cache written in %lld ms\n", static_cast<long long>(timer.elapsed()));
        ASSERT_EQ(tree->cache.size(), AccountCount * MailsPerAccount);
    }
    static void TearDownTestSuite()
    {
        delete tree;
        tree = nullptr;
    }

    void SetUp() override
    {
        ASSERT_TRUE(runtime.isValid());
        ASSERT_TRUE(programFolder.isValid());
        // From a folder of its own, where its crash report would be written.
        program = programFolder.filePath(QStringLiteral("velmorant"));
        watching = programFolder.filePath(QStringLiteral("lifecycle_program"));
        for (const auto &[from, to] : {std::pair{VELMORANT_PROGRAM, program}, std::pair{LIFECYCLE_PROGRAM, watching}}) {
            if (::link(from, QFile::encodeName(to).constData()) != 0) {
                ASSERT_TRUE(QFile::copy(QString::fromLocal8Bit(from), to));
            }
        }
        moments = qEnvironmentVariableIntValue("LIFECYCLE_MOMENTS");
        if (moments <= 0)
            moments = 2;
        if (loadMs == 0)
            calibrate();
    }

    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), tree->xdg.path("config"));
        env.insert(QStringLiteral("XDG_DATA_HOME"), tree->xdg.path("data"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        return env;
    }

    bool instanceHeld() const { return QFile::exists(runtime.filePath(QStringLiteral("velmorant/instance.socket"))); }

    // Started; true once it holds the instance (its signal handling is in place by then).
    bool start(QProcess &process, const QString &path, const QStringList &arguments = {})
    {
        process.setProcessEnvironment(environment());
        process.start(path, arguments);
        return waitFor([&] { return instanceHeld() || process.state() == QProcess::NotRunning; }, 60000)
               && process.state() == QProcess::Running;
    }

    // The time from holding the instance to the end of the load, measured once.
    void calibrate()
    {
        QProcess process;
        ASSERT_TRUE(start(process, watching));
        QElapsedTimer timer;
        timer.start();
        QByteArray output;
        ASSERT_TRUE(waitFor(
            [&] {
                output += process.readAllStandardOutput();
                return output.contains("loaded ") || process.state() == QProcess::NotRunning;
            },
            300000));
        loadMs = timer.elapsed();
        EXPECT_TRUE(output.contains("loaded " + QByteArray::number(AccountCount * MailsPerAccount)))
            << output.toStdString();
        std::printf("start-up load: %lld ms after the instance was held\n", static_cast<long long>(loadMs));
        ::kill(pid_t(process.processId()), SIGTERM);
        expectCleanEnd(process, "calibration");
    }

    int randomMomentMs() const { return int(QRandomGenerator::global()->bounded(loadMs + 1)); }

    // Lets the program load until the moment comes.
    static void runFor(QProcess &process, int ms)
    {
        QElapsedTimer timer;
        timer.start();
        waitFor([&] { return timer.elapsed() >= ms || process.state() == QProcess::NotRunning; }, ms + 1000);
    }

    // Last copy: the instance must have gone with it.
    void expectCleanEnd(QProcess &process, const std::string &what, int limitMs = QuitLimitMs, bool lastCopy = true)
    {
        expectProgramEnd(process, what, limitMs, programFolder.path());
        if (lastCopy) {
            EXPECT_FALSE(instanceHeld()) << what;
        }
    }

    // The lines of one file that the other lacks.
    static QByteArray missingLines(const QByteArray &from, const QByteArray &in)
    {
        QByteArray missing;
        for (const QByteArray &line : from.split('\n'))
            if (!in.split('\n').contains(line))
                missing += line + '\n';
        return missing;
    }

    enum class Written { Nothing, KeyNames, MainWindowPlace, KeyNamesAndMainWindowPlace };

    // The settings file as it was; an import of the same settings may name
    // their keys, and a main window that was shown keeps its place.
    void expectTreeIntact(const std::string &what, Written allowed = Written::Nothing)
    {
        const QByteArray hive = fileBytes(tree->hivePath());
        if (allowed != Written::Nothing) {
            const QByteArray added = missingLines(hive, tree->hive);
            EXPECT_TRUE(missingLines(tree->hive, hive).isEmpty()) << what << ": settings gone:\n"
                                                                  << missingLines(tree->hive, hive).toStdString();
            const QByteArray mainWindow = "[HKEY_CURRENT_USER\\Software\\Kestrovan\\Velmorant\\MainWindow]";
            const bool keyNames = allowed == Written::KeyNames || allowed == Written::KeyNamesAndMainWindowPlace;
            const bool place = allowed == Written::MainWindowPlace || allowed == Written::KeyNamesAndMainWindowPlace;
            QByteArray section; // the added lines in order: the values of a new main window section
            for (const QByteArray &line : added.split('\n')) {
                if (line.startsWith('['))
                    section = line.trimmed();
                const bool expected =
                    line.isEmpty() || (keyNames && line.startsWith('[')) || (place && section == mainWindow);
                EXPECT_TRUE(expected) << what << ": new in the settings: " << line.toStdString();
            }
        } else {
            EXPECT_EQ(hive, tree->hive) << what << ": the settings file changed; gone:\n"
                                        << missingLines(tree->hive, hive).toStdString() << "new:\n"
                                        << missingLines(hive, tree->hive).toStdString();
        }
        if (hive != tree->hive) {
            QFile restore(tree->hivePath());
            ASSERT_TRUE(restore.open(QIODevice::WriteOnly | QIODevice::Truncate));
            restore.write(tree->hive);
        }
        const QMap<QString, QByteArray> cache = tree->cacheDigest();
        EXPECT_EQ(cache.size(), tree->cache.size()) << what;
        EXPECT_TRUE(cache == tree->cache) << what << ": cached mails changed";
    }

    static inline Tree *tree = nullptr;
    static inline qint64 loadMs = 0;
    QTemporaryDir runtime;
    QTemporaryDir programFolder;
    QString program;
    QString watching;
    int moments = 2;
};

TEST_F(Lifecycle, SigtermAtAnyMomentOfTheLoadEndsTheProgramCleanly)
{
    for (int run = 0; run < moments; ++run) {
        const int moment = randomMomentMs();
        const std::string what = "SIGTERM at " + std::to_string(moment) + " ms";
        QProcess process;
        ASSERT_TRUE(start(process, program)) << what;
        runFor(process, moment);
        ::kill(pid_t(process.processId()), SIGTERM);
        expectCleanEnd(process, what);
        // Without a tray the main window opens at the start.
        expectTreeIntact(what, Written::MainWindowPlace);
        if (HasFailure())
            return;
    }
}

TEST_F(Lifecycle, TheImportStartsQuitAtAnyMomentOfTheLoadEndsTheFirstCopyCleanly)
{
    const QString file = tree->xdg.path("import.reg");
    tree->xdg.write("import.reg", tree->hive);
    for (int run = 0; run < moments; ++run) {
        const int moment = randomMomentMs();
        const std::string what = "import start at " + std::to_string(moment) + " ms";
        QProcess first;
        ASSERT_TRUE(start(first, program)) << what;
        runFor(first, moment);
        QProcess second;
        second.setProcessEnvironment(environment());
        second.start(program, {QStringLiteral("/r"), file});
        expectCleanEnd(first, what + " (first copy)", QuitLimitMs, false);
        // The import start takes over; it is ended at once, during its own load.
        ASSERT_TRUE(waitFor([&] { return instanceHeld() || second.state() == QProcess::NotRunning; }, 60000));
        ASSERT_EQ(second.state(), QProcess::Running) << what << second.readAllStandardError().toStdString();
        ::kill(pid_t(second.processId()), SIGTERM);
        expectCleanEnd(second, what + " (import start)");
        // Both copies open the main window at their start (no tray).
        expectTreeIntact(what, Written::KeyNamesAndMainWindowPlace);
        if (HasFailure())
            return;
    }
}

// The windows come with the settings, the accounts fill in behind them; a
// second start during the load ends cleanly and the load runs to its end.
TEST_F(Lifecycle, TheMainWindowComesBeforeTheLoadEndsAndASecondStartDuringTheLoadIsServed)
{
    for (int run = 0; run < moments; ++run) {
        const int moment = randomMomentMs();
        const std::string what = "second start at " + std::to_string(moment) + " ms";
        QProcess first;
        ASSERT_TRUE(start(first, watching)) << what;
        runFor(first, moment);
        QProcess second;
        second.setProcessEnvironment(environment());
        second.start(program, {});
        QByteArray output;
        const bool loaded = waitFor(
            [&] {
                output += first.readAllStandardOutput();
                return output.contains("loaded ") || first.state() == QProcess::NotRunning;
            },
            300000);
        EXPECT_TRUE(loaded && output.contains("loaded " + QByteArray::number(AccountCount * MailsPerAccount)))
            << what << ":\n"
            << output.toStdString();
        const qsizetype shownAt = output.indexOf("shown ");
        EXPECT_TRUE(shownAt >= 0 && shownAt < output.indexOf("loaded ")) << what << ": no window while the load ran:\n"
                                                                         << output.toStdString();
        expectCleanEnd(second, what + " (second copy)", 60000, false);
        ::kill(pid_t(first.processId()), SIGTERM);
        expectCleanEnd(first, what);
        expectTreeIntact(what, Written::MainWindowPlace);
        if (HasFailure())
            return;
    }
}

// A preview window opened as the windows come lists every account's mails by
// the load's end, as the main window's rows show them; the mail picked as the
// first rows came is still focused, alone selected and at the top of the view.
TEST_F(Lifecycle, APreviewOpenDuringTheLoadListsTheMailsAsTheyCome)
{
    QProcess process;
    QProcessEnvironment env = environment();
    env.insert(QStringLiteral("LIFECYCLE_PREVIEW"), QStringLiteral("1"));
    process.setProcessEnvironment(env);
    process.start(watching);
    QByteArray output;
    const bool loaded = waitFor(
        [&] {
            output += process.readAllStandardOutput();
            return output.contains("loaded ") || process.state() == QProcess::NotRunning;
        },
        300000);
    EXPECT_TRUE(loaded && process.state() == QProcess::Running) << output.toStdString();
    waitFor(
        [&] {
            output += process.readAllStandardOutput();
            return output.contains("preview ") && output.endsWith('\n');
        },
        5000);
    EXPECT_TRUE(output.contains("preview " + QByteArray::number(AccountCount * MailsPerAccount) + '\n'))
        << output.toStdString();
    const qsizetype pickedAt = output.indexOf("picked ");
    EXPECT_GE(pickedAt, 0) << output.toStdString();
    EXPECT_LT(pickedAt < 0 ? -1 : output.mid(pickedAt + 7).split('\n').first().toInt(), AccountCount * MailsPerAccount)
        << "no account came after the pick:\n"
        << output.toStdString();
    EXPECT_TRUE(output.contains("\nkept ")) << output.toStdString();
    ::kill(pid_t(process.processId()), SIGTERM);
    expectCleanEnd(process, "preview during the load");
    // The preview's place goes into the settings; the cache stays.
    QFile restore(tree->hivePath());
    ASSERT_TRUE(restore.open(QIODevice::WriteOnly | QIODevice::Truncate));
    restore.write(tree->hive);
    restore.close();
    EXPECT_TRUE(tree->cacheDigest() == tree->cache) << "cached mails changed";
}

// Checks asked for while the mails load (every account's, as the windows come)
// each start only once their own account holds all its cached mails.
TEST_F(Lifecycle, AnAccountsCheckStartsOnlyOnceItsOwnMailsAreLoaded)
{
    QProcess process;
    QProcessEnvironment env = environment();
    env.insert(QStringLiteral("LIFECYCLE_CHECK_ALL"), QStringLiteral("1"));
    process.setProcessEnvironment(env);
    process.start(watching);
    QByteArray output;
    const bool checked = waitFor(
        [&] {
            output += process.readAllStandardOutput();
            return (output.contains("loaded ") && output.count("checked ") == AccountCount)
                   || process.state() == QProcess::NotRunning;
        },
        300000);
    EXPECT_TRUE(checked && process.state() == QProcess::Running) << output.toStdString();
    int checks = 0;
    for (const QByteArray &line : output.split('\n')) {
        if (!line.startsWith("checked "))
            continue;
        ++checks;
        EXPECT_EQ(line, "checked " + QByteArray::number(MailsPerAccount)) << "a check ran on a half-loaded list";
    }
    EXPECT_EQ(checks, AccountCount) << output.toStdString();
    const qsizetype shownAt = output.indexOf("shown ");
    EXPECT_TRUE(shownAt >= 0 && shownAt < output.indexOf("loaded ")) << output.toStdString();
    ::kill(pid_t(process.processId()), SIGTERM);
    expectCleanEnd(process, "checks during the load");
    // The failed checks may leave their state in the settings; the cache stays.
    QFile restore(tree->hivePath());
    ASSERT_TRUE(restore.open(QIODevice::WriteOnly | QIODevice::Truncate));
    restore.write(tree->hive);
    restore.close();
    EXPECT_TRUE(tree->cacheDigest() == tree->cache) << "cached mails changed";
}

} // namespace
