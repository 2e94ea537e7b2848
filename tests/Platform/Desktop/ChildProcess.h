#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

// A helper program the tests start themselves (Xvfb, a private D-Bus daemon):
// it writes one line on a pipe when it is ready, and is ended with SIGTERM.
class ChildProcess
{
public:
    ChildProcess() = default;
    ~ChildProcess();
    ChildProcess(const ChildProcess &) = delete;
    ChildProcess &operator=(const ChildProcess &) = delete;

    // Starts the program; "{fd}" in an argument becomes the number of the
    // pipe it writes its line on. Returns that line without its line break,
    // or an empty text when the program did not answer within the time.
    std::string startAndReadLine(std::vector<std::string> arguments, int timeoutMs = 20000);
    void stop();

private:
    pid_t m_pid = -1;
};

// Xvfb on a free display number of its own choice; sets DISPLAY.
class XvfbServer
{
public:
    bool start();
    const std::string &display() const { return m_display; }

private:
    ChildProcess m_process;
    std::string m_display;
};

// A session bus of our own whose configuration lists no service folders, so
// no real service is started on it. Its address goes into
// DBUS_SESSION_BUS_ADDRESS when asked.
class PrivateBus
{
public:
    ~PrivateBus();
    bool start(bool makeSessionBus);
    const std::string &address() const { return m_address; }

private:
    ChildProcess m_process;
    std::string m_address;
    std::string m_folder;
};

// For a test program's main(): a private session bus, and with an X server
// also Xvfb. False (after a message) when one of them did not start.
bool startTestServers(PrivateBus &bus, XvfbServer *xvfb);
