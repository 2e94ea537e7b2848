/*
 * Starts the helper programs of the desktop tests and waits until each is ready. A program gets
 * the write end of a pipe, and its first line there carries the result: a display number or a bus
 * address. That result goes into the environment, so the servers have to be started before code
 * that reads those variables. Destroying the owning objects ends the programs.
 */
#include "ChildProcess.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

ChildProcess::~ChildProcess() { stop(); }

std::string ChildProcess::startAndReadLine(std::vector<std::string> arguments, int timeoutMs)
{
    int fds[2];
    if (pipe(fds) != 0)
        return {};
    // The child inherits the write end under the same number, so with descriptor 5 the text
    // --print-address={fd} becomes --print-address=5. Only the first mark in an argument is
    // replaced.
    for (std::string &argument : arguments) {
        const auto at = argument.find("{fd}");
        if (at != std::string::npos)
            argument.replace(at, 4, std::to_string(fds[1]));
    }
    std::vector<char *> argv;
    // These pointers lead into the strings, so they are taken after the last replacement, which
    // may move the text.
    for (std::string &argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    const int rc = posix_spawnp(&m_pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // While the parent held its own copy, a child that died without answering would not cause end
    // of file, and the wait would last until the timeout.
    close(fds[1]);
    if (rc != 0) {
        // The value is unspecified after a failed spawn; -1 makes stop() do nothing.
        m_pid = -1;
        close(fds[0]);
        return {};
    }
    std::string line;
    pollfd pending{fds[0], POLLIN, 0};
    while (line.find('\n') == std::string::npos) {
        const int ready = poll(&pending, 1, timeoutMs);
        // An interrupting signal only restarts the wait, while 0 means that the time is up.
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            break;
        char buffer[256];
        const ssize_t got = read(fds[0], buffer, sizeof buffer);
        if (got <= 0)
            break;
        line.append(buffer, size_t(got));
    }
    close(fds[0]);
    const auto end = line.find('\n');
    // Text without a line break may be cut short and counts as no answer. The program is still
    // running then, until stop().
    if (end == std::string::npos)
        return {};
    return line.substr(0, end);
}

void ChildProcess::stop()
{
    if (m_pid <= 0)
        return;
    kill(m_pid, SIGTERM);
    int status = 0;
    // Collects the exit status so that no zombie remains.
    while (waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
    }
    // The system may reuse the number once the child is collected, so it is forgotten, and a
    // second stop() does nothing.
    m_pid = -1;
}

bool XvfbServer::start()
{
    const std::string number = m_process.startAndReadLine(
        {"Xvfb", "-displayfd", "{fd}", "-nolisten", "tcp", "-screen", "0", "800x600x24", "-noreset"});
    if (number.empty())
        return false;
    m_display = ":" + number;
    setenv("DISPLAY", m_display.c_str(), 1);
    return true;
}

PrivateBus::~PrivateBus()
{
    // m_process would be destroyed only after this body, so it is stopped here, before its files
    // go.
    m_process.stop();
    if (!m_folder.empty()) {
        std::remove((m_folder + "/bus.conf").c_str());
        // Works only on an empty folder, hence after the file is removed.
        rmdir(m_folder.c_str());
    }
}

bool PrivateBus::start(bool makeSessionBus)
{
    char folder[] = "/tmp/velmorant-bus-XXXXXX";
    if (!mkdtemp(folder))
        return false;
    // Stored before the daemon starts, so the destructor cleans up after a failed start as well.
    m_folder = folder;
    const std::string config = m_folder + "/bus.conf";
    // The temporary stream closes at the end of the statement, so the daemon finds the complete
    // file.
    std::ofstream(config) << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                             " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                             "<busconfig>\n"
                             "  <type>session</type>\n"
                             "  <listen>unix:tmpdir=/tmp</listen>\n"
                             "  <auth>EXTERNAL</auth>\n"
                             "  <policy context=\"default\">\n"
                             "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
                             "    <allow eavesdrop=\"true\"/>\n"
                             "    <allow own=\"*\"/>\n"
                             "  </policy>\n"
                             "</busconfig>\n";
    // --nofork keeps the daemon in the spawned process, the one that stop() can end.
    m_address = m_process.startAndReadLine(
        {"dbus-daemon", "--config-file=" + config, "--nofork", "--nopidfile", "--print-address={fd}"});
    if (m_address.empty())
        return false;
    if (makeSessionBus)
        setenv("DBUS_SESSION_BUS_ADDRESS", m_address.c_str(), 1);
    return true;
}

bool startTestServers(PrivateBus &bus, XvfbServer *xvfb)
{
    if (xvfb && !xvfb->start()) {
        std::fprintf(stderr, "Xvfb did not start\n");
        return false;
    }
    // If the bus fails, an Xvfb that is already running stays up until its owner is destroyed.
    if (!bus.start(true)) {
        std::fprintf(stderr, "dbus-daemon did not start\n");
        return false;
    }
    return true;
}
