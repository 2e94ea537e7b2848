#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class QLocalServer;
class QLockFile;

// Keeps the program to one running copy per user. The running copy holds a
// lock file and listens on a local socket, both in a folder only the user can
// enter ($XDG_RUNTIME_DIR/velmorant). A second start finds the lock taken and
// sends its command over the socket; the running copy accepts commands from
// the same user only.
class InstanceController : public QObject
{
    Q_OBJECT
public:
    // The commands of the instance protocol (WM_INSTANCE_COMMAND's lParam).
    static constexpr int ShowMainWindow = 0;
    static constexpr int Quit = 1;

    // The handler gets every command the running copy receives, on the main thread.
    explicit InstanceController(std::function<void(int command)> commandHandler = {}, QObject *parent = nullptr);
    ~InstanceController() override;

    // True when this process may run: it holds the lock now (or already did),
    // or the lock cannot be used at all. False when another copy runs; that
    // copy has been asked to show its main window.
    bool tryAcquire();
    // Lets the lock and the socket go.
    void release();
    bool holdsLock() const;

    // For an import start: asks a running copy to quit and probes the lock
    // until it is free. True when no copy holds it any more; false when the
    // folder is unusable or the copy did not end within the probes.
    static bool closeRunningInstance();

    // Sends one command to the running copy; false when none answers.
    static bool sendCommand(int command);

    // The folder of the lock and the socket, created (mode 0700) when missing;
    // empty when it is not a folder of this user that only they can enter.
    static QString folder();
    static QString lockPath();
    static QString socketPath();

    // Tests choose the folder and shorten the probes.
    static void setFolderForTesting(const QString &path);
    static void setProbes(int count, int intervalMs);

private:
    void acceptConnections();

    std::function<void(int)> m_commandHandler;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer *m_server = nullptr;
};
