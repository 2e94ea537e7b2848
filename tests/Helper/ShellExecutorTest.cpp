/*
 * Starts real programs through ShellExecutor and checks which arguments they receive and what the
 * user is told. Small Python scripts in a temporary folder write their arguments to a file beside
 * themselves, and the tests poll for that file; reports of failed starts end up in the fixture's
 * `messages` through RecordingUi. The temporary folder is also the current folder, so a shell that
 * interpreted an argument would leave a visible file there. Opener and current folder are shared
 * by the whole process and are put back after each test, once the worker threads have stopped.
 */
#include "Forms/FormHooks.h"
#include "Services/ShellExecutor.h"
#include "Platform/Threadhelper.h"
#include "Platform/MainThreadReceiver.h"
#include "Settings/UiHooks.h"
#include "support/StandInElevator.h"
#include "support/WaitFor.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>

namespace {

struct ShownMessage
{
    QString text;
    unsigned flags = 0;
    int image = -1;
};

// A temporary working folder, a recorder program that writes its arguments
// (NUL-separated) into a file, and the message box hook.
class ShellExecutorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        // Must be read before the change below. TearDown() goes back to it before the temporary
        // folder is deleted.
        previousFolder = QDir::currentPath();
        QDir::setCurrent(folder.path()); // a `touch x` anywhere would land here
        recorder = folder.filePath(QStringLiteral("recorder"));
        writeRecorder(recorder, 0);
    }
    void TearDown() override
    {
        // The starting threads hold copies of the opener until they are gone.
        ThreadHelper::stopWorkers();
        ShellExecutor::setOpener(QStringLiteral("xdg-open"));
        QDir::setCurrent(previousFolder);
    }

    void writeRecorder(const QString &path, int exitCode)
    {
        QFile script(path);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        // An argument can hold line breaks and quotes but never a NUL, which makes NUL a clear
        // separator. The script writes to a .tmp file and renames it, so the .out file is complete
        // as soon as it exists.
        script.write("#!/usr/bin/python3\nimport os, sys\n"
                     "out = sys.argv[0] + '.out'\n"
                     "open(out + '.tmp', 'wb').write(b'\\0'.join(a.encode() for a in sys.argv[1:]))\n"
                     "os.rename(out + '.tmp', out)\n");
        script.write(QStringLiteral("sys.exit(%1)\n").arg(exitCode).toUtf8());
        script.close();
        // Without the execute bit the start would fail with EACCES. The script is closed first, as
        // a file still open for writing can be refused with ETXTBSY.
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    // The arguments the recorder was started with, once it has run.
    std::optional<QStringList> recorded(const QString &program)
    {
        const QString out = program + QStringLiteral(".out");
        // No value means that the program never wrote its file, which differs from an empty list,
        // a run without arguments.
        if (!waitFor([&] { return QFile::exists(out); }))
            return std::nullopt;
        QFile file(out);
        if (!file.open(QIODevice::ReadOnly))
            return std::nullopt;
        const QByteArray bytes = file.readAll();
        QStringList arguments;
        // split() on empty bytes would return one empty part, and a run without arguments would
        // look like one with an empty argument.
        if (!bytes.isEmpty())
            for (const QByteArray &part : bytes.split('\0'))
                arguments.append(QString::fromUtf8(part));
        return arguments;
    }

    // Lists the files that an interpreted argument left behind. Scripts and their output are
    // skipped by prefix, so a test must name its programs "recorder..." or "opener...".
    QStringList strayFiles() const
    {
        QStringList names = QDir(folder.path()).entryList(QDir::Files | QDir::NoDotAndDotDot);
        names.removeIf([](const QString &name) {
            return name.startsWith(QStringLiteral("recorder")) || name.startsWith(QStringLiteral("opener"));
        });
        return names;
    }

    QTemporaryDir folder;
    QString previousFolder;
    QString recorder;
    MainThreadReceiver receiver;
    // Declared before `ui`, which keeps a reference to it and is destroyed first.
    std::vector<ShownMessage> messages;
    // The user interface the starts report to.
    class RecordingUi : public NoUi
    {
    public:
        explicit RecordingUi(std::vector<ShownMessage> &messages) : messages(messages) {}
        // Answers at once as if the user had pressed OK, so no box blocks the test.
        int showMessage(const QString &text, unsigned flags, int image) override
        {
            messages.push_back({text, flags, image});
            return MessageCodes::ResultOk;
        }

    private:
        std::vector<ShownMessage> &messages;
    } ui{messages};
};

// Each command writes a file with its own letter, so the name of a stray file tells which form a
// shell has interpreted.
const QStringList hostileArguments{
    QStringLiteral("$(touch x)"),   QStringLiteral("; touch y"),     QStringLiteral("`touch z`"),
    QStringLiteral("a && touch w"), QStringLiteral("| touch v"),     QStringLiteral("'\"'"),
    QStringLiteral("\ntouch u"),    QStringLiteral("${IFS}touch t"), QStringLiteral("> s"),
};

TEST_F(ShellExecutorTest, ArgumentsReachTheProgramAsTheyStandAndNeverAShell)
{
    // start() does not wait for the program, so the stray files are checked only after recorded()
    // has seen it run.
    ShellExecutor::start(ui, recorder, hostileArguments, QStringLiteral("headline"));
    EXPECT_EQ(recorded(recorder), std::optional(hostileArguments));
    EXPECT_EQ(strayFiles(), QStringList{});
    EXPECT_TRUE(messages.empty());
}

TEST_F(ShellExecutorTest, TheUserInterfacesProgramStartRunsTheSameWay)
{
    FormHooks windows(nullptr);
    // The second argument has a space and a semicolon and must arrive as one piece, not split or
    // run as a command.
    windows.startProgram(recorder, {QStringLiteral("/r"), QStringLiteral("/tmp/my file; rm -rf ~.reg")}, "x");
    EXPECT_EQ(recorded(recorder), std::optional(QStringList{"/r", "/tmp/my file; rm -rf ~.reg"}));
}

TEST_F(ShellExecutorTest, UrlsFromMailReachTheOpenerOnlyForWebAndMailSchemes)
{
    struct Case
    {
        QString url;
        bool handedOver;
    };
    // The scheme is compared without regard to letter case: "HTTPS:" passes and "FILE:" does not.
    // Text without a scheme is refused too, also "-e touch x", which an opener could take for an
    // option.
    const Case cases[] = {
        {"http://example.com/$(touch x)", true},
        {"https://example.com/a;touch y", true},
        {"HTTPS://example.com/`touch z`", true},
        {"mailto:someone@example.com?subject=$(touch w)", true},
        {"file:///etc/passwd", false},
        {"FILE:/etc/passwd", false},
        {"javascript:alert(1)", false},
        {"smb://host/share", false},
        {"/etc/passwd", false},
        {"-e touch x", false},
        {"", false},
    };
    int run = 0;
    for (const Case &c : cases) {
        // Each case gets an opener of its own, so the output file of an earlier case cannot count
        // for a later one.
        const QString opener = folder.filePath(QStringLiteral("opener%1").arg(run++));
        writeRecorder(opener, 0);
        ShellExecutor::setOpener(opener);
        EXPECT_EQ(ShellExecutor::openMailUrl(ui, c.url, QStringLiteral("Cannot open URL!")), c.handedOver)
            << c.url.toStdString();
        if (c.handedOver)
            EXPECT_EQ(recorded(opener), std::optional(QStringList{c.url})) << c.url.toStdString();
        else
            EXPECT_FALSE(QFile::exists(opener + QStringLiteral(".out"))) << c.url.toStdString();
    }
    EXPECT_EQ(strayFiles(), QStringList{});
    // A refused address is reported by the return value alone; the headline is not shown.
    EXPECT_TRUE(messages.empty());
}

TEST_F(ShellExecutorTest, AMissingProgramIsReportedUnderTheHeadline)
{
    const QString missing = folder.filePath(QStringLiteral("no-such-folder/mail-program"));
    ShellExecutor::start(ui, missing, {}, QStringLiteral("Cannot start E-mail program."));
    // The report comes some time after start() has returned, so it is waited for.
    ASSERT_TRUE(waitFor([&] { return !messages.empty(); }));
    // The text is the headline, the program on the next line, an empty line and then the cause.
    EXPECT_EQ(messages[0].text, QStringLiteral("Cannot start E-mail program.\n") + missing
                                    + QStringLiteral("\n\nCause of error: File not found"));
    EXPECT_EQ(messages[0].flags, MessageCodes::Ok | MessageCodes::IconError);
    EXPECT_EQ(messages[0].image, 27);
}

TEST_F(ShellExecutorTest, AFailingOpenerIsReportedWithItsReason)
{
    const QString opener = folder.filePath(QStringLiteral("opener-fails"));
    writeRecorder(opener, 2); // xdg-open: the file does not exist
    ShellExecutor::setOpener(opener);
    // The opener itself starts well here, and its exit code 2 becomes the reason. The box names
    // the document and not the opener.
    ShellExecutor::open(ui, QStringLiteral("/gone/document.pdf"), QStringLiteral("Cannot open URL!"));
    ASSERT_TRUE(waitFor([&] { return !messages.empty(); }));
    EXPECT_EQ(messages[0].text,
              QStringLiteral("Cannot open URL!\n/gone/document.pdf\n\nCause of error: File not found"));
}

// An argument longer than the system passes on fails the start; the box names
// that cause instead of a common error.
TEST_F(ShellExecutorTest, AnArgumentTooLongIsReportedAsSuch)
{
    // The letter x takes one byte in UTF-8, so characters and bytes are the same number here. With
    // the terminating zero this text is one byte over the limit.
    const QString argument(ShellExecutor::ArgumentLimit, u'x');
    ShellExecutor::start(ui, recorder, {argument}, QStringLiteral("Cannot start system mail program!"));
    ASSERT_TRUE(waitFor([&] { return !messages.empty(); }));
    EXPECT_EQ(messages[0].text, QStringLiteral("Cannot start system mail program!\n") + recorder
                                    + QStringLiteral("\n\nCause of error: Argument list too long"));
    EXPECT_FALSE(QFile::exists(recorder + QStringLiteral(".out")));
    // One byte less, with the terminating zero, is what it takes.
    messages.clear();
    const QString fitting(ShellExecutor::ArgumentLimit - 1, u'x');
    ShellExecutor::start(ui, recorder, {fitting}, QStringLiteral("Cannot start system mail program!"));
    EXPECT_EQ(recorded(recorder), std::optional(QStringList{fitting}));
    EXPECT_TRUE(messages.empty());
}

TEST_F(ShellExecutorTest, ReasonsFollowTheStartError)
{
    // Some errors share a text: EACCES with EPERM, ENOEXEC with ELIBBAD, and EMFILE with ENFILE.
    // EINVAL gets the general "Common error".
    const std::pair<int, const char *> cases[] = {
        {ENOMEM, "not enough memory"},
        {ENOENT, "File not found"},
        {ENOTDIR, "Path not found"},
        {EACCES, "Access denied"},
        {EPERM, "Access denied"},
        {ENOEXEC, "invalid format"},
        {ELIBBAD, "invalid format"},
        {E2BIG, "Argument list too long"},
        {ENAMETOOLONG, "File name too long"},
        {ELOOP, "Too many levels of symbolic links"},
        {ETXTBSY, "Program file is busy"},
        {EAGAIN, "Too many processes"},
        {EMFILE, "Too many open files"},
        {ENFILE, "Too many open files"},
        {EIO, "Input/output error"},
        {EINVAL, "Common error"},
    };
    for (const auto &[error, reason] : cases)
        EXPECT_EQ(ShellExecutor::reasonText(error), QString::fromLatin1(reason)) << error;
}

TEST_F(ShellExecutorTest, RunAndWaitReturnsAfterTheProgramEndedWhileEventsRun)
{
    // The prefix "recorder" keeps the script and its output out of strayFiles().
    const QString slow = folder.filePath(QStringLiteral("recorder-slow"));
    {
        QFile script(slow);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        // The file is written only after half a second, so its presence right after the call shows
        // that the call has waited.
        script.write("#!/usr/bin/python3\nimport sys, time\ntime.sleep(0.5)\n"
                     "open(sys.argv[0] + '.out', 'w').write('done')\nsys.exit(3)\n");
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    bool timerRan = false;
    // A timer of 0 ms fires only when events are processed, and nothing else does that before the
    // check, so it shows that runAndWait() keeps them going.
    QTimer::singleShot(0, [&] { timerRan = true; });
    // The program's own exit code does not count.
    EXPECT_TRUE(
        ShellExecutor::runAndWait(ui, slow, {QStringLiteral("$(touch x)")}, QStringLiteral("Cannot create autostart")));
    EXPECT_TRUE(QFile::exists(slow + QStringLiteral(".out")));
    EXPECT_TRUE(timerRan);
    EXPECT_EQ(strayFiles(), QStringList{});
}

TEST_F(ShellExecutorTest, RunAndWaitReportsAFailedStartEvenWithoutHeadline)
{
    EXPECT_FALSE(ShellExecutor::runAndWait(ui, folder.filePath(QStringLiteral("missing")), {}, QString()));
    // Unlike with start(), the message is already there when the call returns, so nothing is
    // waited for.
    ASSERT_EQ(messages.size(), 1u);
    // An empty headline still leaves its line break, so the text begins with a newline.
    EXPECT_TRUE(
        messages[0].text.startsWith(u'\n' + folder.filePath(QStringLiteral("missing")) + QStringLiteral("\n\n")));
    // One line break before the path and two after it make 3. A longer text must therefore contain
    // a reason as well.
    EXPECT_GT(messages[0].text.size(), folder.filePath(QStringLiteral("missing")).size() + 3);
}

TEST_F(ShellExecutorTest, AnElevatedRunReportsADeclinedOrFailedAuthenticationUnderTheHeadline)
{
    const QString program = QStringLiteral("/opt/velmorant/velmorant");
    // Only 126 and 127 count as an elevation that did not happen. 1 is taken for the program's own
    // exit code, so the run counts as started, just as with 0.
    const struct
    {
        int exitCode;
        bool started;
        int error; // the reason shown, 0 for no box
    } cases[] = {{0, true, 0}, {126, false, ECANCELED}, {127, false, EACCES}, {1, true, 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.exitCode);
        messages.clear();
        // A new folder for each case keeps the recorded calls apart, so calls() holds just the one
        // of this case.
        QTemporaryDir standInFolder;
        StandInElevator elevator(standInFolder.path());
        elevator.answerAtOnce(c.exitCode);
        EXPECT_EQ(ShellExecutor::runAndWait(ui, program, {QStringLiteral("/createlink")},
                                            QStringLiteral("Cannot create autostart"), true),
                  c.started);
        // One call is expected, with the program first and its arguments after it.
        EXPECT_EQ(elevator.calls(), (QList<QStringList>{{program, QStringLiteral("/createlink")}}));
        if (!c.error) {
            EXPECT_TRUE(messages.empty());
            continue;
        }
        ASSERT_EQ(messages.size(), 1u);
        // The reason is the system's text for the error, without the words "Cause of error:" that
        // a failed plain start shows.
        EXPECT_EQ(messages[0].text, QStringLiteral("Cannot create autostart\n") + program + QStringLiteral("\n\n")
                                        + qt_error_string(c.error));
    }
}

TEST_F(ShellExecutorTest, AWaitEndsWhenTheProgramsEventLoopsAreToldToEnd)
{
    // In this style the child process runs the test binary anew instead of going on from a bare
    // fork, which matters because worker threads may exist.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The block runs in a child process, as it ends the event loops and then the process itself.
    // Its exit code carries the verdict: 0 only if the run counted as started, the elevator was
    // called once and had not ended, and no message was shown. `left` is read before release(0)
    // lets the elevated copy finish, or it could already count as ended.
    EXPECT_EXIT(
        {
            StandInElevator elevator(folder.path());
            QTimer::singleShot(0, [&] {
                // The loops are told to end only once the elevator has started, so the call is
                // really waiting for it at that moment.
                elevator.waitStarted();
                QCoreApplication::exit(0); // what the quit command does
            });
            const bool started = ShellExecutor::runAndWait(ui, QStringLiteral("/opt/velmorant/velmorant"),
                                                           {QStringLiteral("/deletelink")}, QString(), true);
            // The elevated copy is left to itself, not waited for.
            const bool left = elevator.calls().size() == 1 && elevator.ended() == 0;
            elevator.release(0);
            std::_Exit(started && left && messages.empty() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
