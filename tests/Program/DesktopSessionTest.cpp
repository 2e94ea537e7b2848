// The real program in a desktop session as a user meets it: an X server with
// a window manager (openbox) and a session bus of the test's own, the keys
// typed through XTEST into the focused window, the window manager asked to
// minimise. The session ends with a signal while a dialog is open; a second
// start brings a minimised main window back, during the start-up load too.
#include "Accounts/MailStore.h"
#include "support/CacheTree.h"
#include "support/WaitFor.h"
#include "support/XdgFixture.h"

#include "ChildProcess.h"
#include "ProgramEnd.h"
#include "X11Client.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <optional>
#include <memory>
#include <vector>

#include <unistd.h>

namespace {

constexpr int QuitLimitMs = 10000;

QByteArray cachedMessage(int i)
{
    return "Message-ID: <" + QByteArray::number(i)
           + "@example.org>\r\nDate: 1 Aug 2025 10:00:00 +0200\r\n"
             "From: Sender <sender@example.org>\r\nTo: Recipient <to@example.org>\r\nSubject: Mail "
           + QByteArray::number(i) + "\r\n\r\nA few words of the body.\r\n";
}

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Xvfb, openbox and a private session bus, for every test of the binary.
class Desktop
{
public:
    bool start()
    {
        if (!startTestServers(bus, &xvfb))
            return false;
        x = std::make_unique<X11Client>();
        if (!x->ok())
            return false;
        windowManager.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        windowManager.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
        // Up once it names itself on the root window.
        return waitFor([&] { return !windows(x->root, "_NET_SUPPORTING_WM_CHECK").empty(); }, 20000);
    }
    ~Desktop()
    {
        windowManager.terminate();
        windowManager.waitForFinished(5000);
    }

    std::vector<uint32_t> values(xcb_window_t window, const char *name, xcb_atom_t type)
    {
        xcb_get_property_reply_t *reply = xcb_get_property_reply(
            x->connection, xcb_get_property(x->connection, 0, window, x->atom(name), type, 0, 1024), nullptr);
        std::vector<uint32_t> result;
        if (reply && reply->format == 32) {
            const auto *data = static_cast<const uint32_t *>(xcb_get_property_value(reply));
            result.assign(data, data + xcb_get_property_value_length(reply) / 4);
        }
        std::free(reply);
        return result;
    }
    std::vector<uint32_t> windows(xcb_window_t window, const char *name)
    {
        return values(window, name, XCB_ATOM_WINDOW);
    }

    // As the window manager sees it: iconic (minimised) or shown.
    bool isMinimized(xcb_window_t window)
    {
        const std::vector<uint32_t> state = values(window, "WM_STATE", x->atom("WM_STATE"));
        const std::vector<uint32_t> net = values(window, "_NET_WM_STATE", XCB_ATOM_ATOM);
        const bool hidden = std::find(net.begin(), net.end(), x->atom("_NET_WM_STATE_HIDDEN")) != net.end();
        return (!state.empty() && state[0] == IconicState) || hidden;
    }
    bool isNormal(xcb_window_t window)
    {
        const std::vector<uint32_t> state = values(window, "WM_STATE", x->atom("WM_STATE"));
        return !state.empty() && state[0] == NormalState && !isMinimized(window);
    }
    bool isActive(xcb_window_t window) { return windows(x->root, "_NET_ACTIVE_WINDOW") == std::vector{window}; }
    // The topmost of the managed windows.
    bool isOnTop(xcb_window_t window)
    {
        const std::vector<uint32_t> stacking = windows(x->root, "_NET_CLIENT_LIST_STACKING");
        return !stacking.empty() && stacking.back() == window;
    }

    // What a taskbar's minimise button asks of the window manager.
    void minimize(xcb_window_t window)
    {
        xcb_client_message_event_t message = {};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = window;
        message.type = x->atom("WM_CHANGE_STATE");
        message.data.data32[0] = IconicState;
        xcb_send_event(x->connection, 0, x->root,
                       XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char *>(&message));
        x->sync();
    }

    void type(const std::vector<xcb_keysym_t> &modifiers, xcb_keysym_t key) { x->type(modifiers, x->keycode(key)); }

    XvfbServer xvfb;
    PrivateBus bus;
    QProcess windowManager;
    std::unique_ptr<X11Client> x;

private:
    static constexpr uint32_t NormalState = 1;
    static constexpr uint32_t IconicState = 3;
};

// The settings and the cache of one suite, and the program started on them.
class DesktopSession : public ::testing::Test
{
protected:
    static void startDesktop()
    {
        desktop = new Desktop;
        ASSERT_TRUE(desktop->start()) << "no X server, window manager or session bus";
    }
    static void writeTree(int accounts, int mails)
    {
        xdg = new XdgFixture;
        MailStore::setDataFolderForTesting(QString()); // the new folders' own
        CacheTree::writeStartup(accounts, mails, [](int i) {
            return CacheTree::CachedMail{QStringLiteral("uid%1").arg(i), cachedMessage(i), 45000.0 + i / 1440.0};
        });
        hive = fileBytes(hivePath());
        mailCount = accounts * mails;
    }
    static void TearDownTestSuite()
    {
        delete xdg;
        xdg = nullptr;
        MailStore::setDataFolderForTesting(QString());
        delete desktop;
        desktop = nullptr;
    }
    static QString hivePath() { return xdg->path("config/Kestrovan/Velmorant/settings.reg"); }

    void SetUp() override
    {
        ASSERT_TRUE(desktop && xdg);
        ASSERT_TRUE(runtime.isValid());
        ASSERT_TRUE(programFolder.isValid());
        // From a folder of its own, where its crash report would be written.
        program = programFolder.filePath(QStringLiteral("velmorant"));
        watching = programFolder.filePath(QStringLiteral("lifecycle_program"));
        for (const auto &[from, to] : {std::pair{VELMORANT_PROGRAM, program}, std::pair{LIFECYCLE_PROGRAM, watching}})
            if (::link(from, QFile::encodeName(to).constData()) != 0) {
                ASSERT_TRUE(QFile::copy(QString::fromLocal8Bit(from), to));
            }
    }
    void TearDown() override
    {
        // The next test starts from the settings as written.
        QFile restore(hivePath());
        if (restore.open(QIODevice::WriteOnly | QIODevice::Truncate))
            restore.write(hive);
    }

    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("QT_QPA_PLATFORM")); // the X server's
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), xdg->path("config"));
        env.insert(QStringLiteral("XDG_DATA_HOME"), xdg->path("data"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
        env.insert(QStringLiteral("LIFECYCLE_UNSAVED"), QStringLiteral("1"));
        return env;
    }

    bool instanceHeld() const { return QFile::exists(runtime.filePath(QStringLiteral("velmorant/instance.socket"))); }

    // The watching program started; true once its main window is shown, with
    // that window in mainWindow.
    bool startWatching(QProcess &process, QByteArray &output)
    {
        process.setProcessEnvironment(environment());
        process.start(watching);
        output.clear();
        const bool shown = waitFor(
            [&] {
                output += process.readAllStandardOutput();
                return lineOf(output, "shown TFormVelmorant ") || process.state() == QProcess::NotRunning;
            },
            60000);
        if (!shown || process.state() != QProcess::Running)
            return false;
        mainWindow = xcb_window_t(lineOf(output, "shown TFormVelmorant ")->mid(21).toULongLong());
        return mainWindow != 0;
    }

    // The watching program with its main window minimised through the window manager.
    void startMinimized(QProcess &process, QByteArray &output)
    {
        ASSERT_TRUE(startWatching(process, output)) << output.toStdString();
        // Shown and activated: an activation still on its way would bring it back.
        ASSERT_TRUE(waitFor([&] { return desktop->isNormal(mainWindow) && desktop->isActive(mainWindow); }, 20000));
        bool minimized = false;
        for (int click = 0; click < 3 && !minimized; ++click) {
            desktop->minimize(mainWindow);
            minimized = waitFor([&] { return desktop->isMinimized(mainWindow); }, 5000);
        }
        ASSERT_TRUE(minimized) << "the window manager did not";
    }

    void startSecondCopy(QProcess &second) const
    {
        second.setProcessEnvironment(environment());
        second.start(program, {});
    }

    // The first whole line that starts so, or nothing.
    static std::optional<QByteArray> lineOf(const QByteArray &output, const QByteArray &start)
    {
        const QList<QByteArray> lines = output.split('\n');
        for (qsizetype i = 0; i + 1 < lines.size(); ++i) // the last piece may be cut
            if (lines[i].startsWith(start))
                return lines[i];
        return std::nullopt;
    }

    static bool waitForLine(QProcess &process, QByteArray &output, const QByteArray &start, int limitMs = 30000)
    {
        return waitFor(
                   [&] {
                       output += process.readAllStandardOutput();
                       return lineOf(output, start) || process.state() == QProcess::NotRunning;
                   },
                   limitMs)
               && lineOf(output, start);
    }

    void expectCleanEnd(QProcess &process, const std::string &what, int limitMs = QuitLimitMs)
    {
        expectProgramEnd(process, what, limitMs, programFolder.path());
        EXPECT_FALSE(instanceHeld()) << what;
    }

    static inline Desktop *desktop = nullptr;
    static inline XdgFixture *xdg = nullptr;
    static inline QByteArray hive;
    static inline int mailCount = 0;
    QTemporaryDir runtime;
    QTemporaryDir programFolder;
    QString program;
    QString watching;
    xcb_window_t mainWindow = 0;
};

// One account with a few mails: a quick start.
class DesktopSessionEnd : public DesktopSession
{
protected:
    static void SetUpTestSuite()
    {
        startDesktop();
        writeTree(1, 20);
    }
};

// A start-up load of seconds.
class DesktopSecondStart : public DesktopSession
{
protected:
    static void SetUpTestSuite()
    {
        startDesktop();
        writeTree(20, 2000);
    }
};

struct OpenWindow
{
    const char *what;
    std::vector<xcb_keysym_t> modifiers;
    xcb_keysym_t key;
    const char *shown; // the class of the window it opens
};

// Each dialog's own loop, or the windows beside the main window, with the
// session ending by each signal: the program saves and ends with 0, and the
// next start runs.
TEST_F(DesktopSessionEnd, ASignalWithAnyDialogOpenEndsTheProgramAndTheNextStartRuns)
{
    const OpenWindow windows[] = {
        {"the message box of a missing e-mail program", {XK_Control_L}, XK_p, "TFormMessageDialog"},
        {"the file chooser of the export", {XK_Control_L, XK_Alt_L}, XK_e, "QFileDialog"},
        {"the settings window", {XK_Control_L}, XK_k, "TFormConfiguration"},
        {"the new-account wizard", {XK_Control_L}, XK_n, "TFormNew"},
        {"the about window", {XK_Alt_L}, XK_i, "TFormAbout"},
    };
    const std::pair<int, const char *> endings[] = {{SIGTERM, "SIGTERM"}, {SIGHUP, "SIGHUP"}, {SIGINT, "SIGINT"}};
    for (const OpenWindow &window : windows) {
        for (const auto &[signal, signalName] : endings) {
            // The dialogs with a loop of their own under every signal, the others under one.
            if (signal != SIGTERM && std::string(window.shown) != "TFormMessageDialog"
                && std::string(window.shown) != "QFileDialog")
                continue;
            const std::string what = std::string(signalName) + " with " + window.what + " open";
            QProcess process;
            QByteArray output;
            ASSERT_TRUE(startWatching(process, output))
                << what << ": the main window did not come\n"
                << output.toStdString() << process.readAllStandardError().toStdString();
            ASSERT_TRUE(waitFor([&] { return desktop->isActive(mainWindow); }, 20000))
                << what << ": the main window has no focus";
            // The window manager hands the focus over before the program has taken it: a key
            // pressed that early is lost, and the user presses it again.
            const QByteArray opened = QByteArray("shown ") + window.shown + ' ';
            bool open = false;
            for (int press = 0; press < 5 && !open; ++press) {
                desktop->type(window.modifiers, window.key);
                open = waitForLine(process, output, opened, 3000);
            }
            if (!open) {
                process.kill();
                process.waitForFinished();
            }
            ASSERT_TRUE(open) << what << ": it did not open\n" << output.toStdString();
            ::kill(pid_t(process.processId()), signal);
            expectCleanEnd(process, what);
            EXPECT_TRUE(fileBytes(hivePath()).contains("\"ShowBalloonTips\"=\"0\"")) << what << ": settings not saved";
            QFile restore(hivePath());
            ASSERT_TRUE(restore.open(QIODevice::WriteOnly | QIODevice::Truncate));
            restore.write(hive);
            restore.close();
            if (HasFailure())
                return;
        }
    }
    // The last end left nothing behind either.
    QProcess next;
    QByteArray output;
    EXPECT_TRUE(startWatching(next, output)) << "the next start did not run\n" << output.toStdString();
    ::kill(pid_t(next.processId()), SIGTERM);
    expectCleanEnd(next, "the next start");
}

// A second start brings a minimised main window back: shown, on top, and
// active where the window manager lets it.
TEST_F(DesktopSessionEnd, ASecondStartRestoresAMinimisedMainWindow)
{
    QProcess first;
    QByteArray output;
    startMinimized(first, output);
    if (HasFatalFailure())
        return;

    QProcess second;
    startSecondCopy(second);
    ASSERT_TRUE(waitFor([&] { return second.state() == QProcess::NotRunning; }, 60000));
    EXPECT_EQ(second.exitCode(), 0) << second.readAllStandardError().toStdString();

    EXPECT_TRUE(waitFor([&] { return desktop->isNormal(mainWindow); }, 10000)) << "still minimised";
    EXPECT_TRUE(waitFor([&] { return desktop->isOnTop(mainWindow); }, 10000)) << "not raised";
    EXPECT_TRUE(waitFor([&] { return desktop->isActive(mainWindow); }, 10000)) << "not active";
    ::kill(pid_t(first.processId()), SIGTERM);
    expectCleanEnd(first, "after the second start");
}

// A second start while the cached mails load: the main window comes back
// before the load has ended.
TEST_F(DesktopSecondStart, ASecondStartDuringTheLoadShowsTheMainWindowAtOnce)
{
    QProcess first;
    QByteArray output;
    startMinimized(first, output);
    if (HasFatalFailure())
        return;
    output += first.readAllStandardOutput();
    ASSERT_FALSE(lineOf(output, "loaded ")) << "the load ended before the second start: too short to tell";

    QProcess second;
    startSecondCopy(second);
    QElapsedTimer sinceStart;
    sinceStart.start();
    const bool restored = waitFor(
        [&] {
            output += first.readAllStandardOutput();
            return desktop->isNormal(mainWindow) || lineOf(output, "loaded ");
        },
        300000);
    // The program tells of the load's end before it serves what it held, so
    // the line is in the pipe by the time the window manager shows the window.
    first.waitForReadyRead(50);
    output += first.readAllStandardOutput();
    const bool loadedFirst = bool(lineOf(output, "loaded "));
    const qint64 restoredAt = sinceStart.elapsed();
    EXPECT_TRUE(restored && !loadedFirst)
        << "the main window came back only with the load's end, " << restoredAt << " ms after the second start";
    EXPECT_TRUE(waitForLine(first, output, "loaded ", 300000));
    std::printf("shown %lld ms after the second start, %lld ms before the load's end\n",
                static_cast<long long>(restoredAt), static_cast<long long>(sinceStart.elapsed() - restoredAt));
    EXPECT_EQ(lineOf(output, "loaded "), "loaded " + QByteArray::number(mailCount));
    EXPECT_TRUE(waitFor([&] { return desktop->isNormal(mainWindow); }, 10000));
    ASSERT_TRUE(waitFor([&] { return second.state() == QProcess::NotRunning; }, 60000));
    EXPECT_EQ(second.exitCode(), 0);
    ::kill(pid_t(first.processId()), SIGTERM);
    // Its 40,000 mails take their time to go on a loaded machine; the lifecycle test bounds that end.
    expectCleanEnd(first, "after the second start", 60000);
}

} // namespace
