/*
 * Decides by a lock file whether this process may run, and passes small integer commands between
 * copies over a local socket. The lock alone says who is running; the socket is just the way to
 * reach that copy, so it is opened after the lock is taken and closed before the lock is let go.
 * Both paths come from folder(), which creates and checks the folder at each call, and an empty
 * path means that neither can be used.
 */
#include "Services/InstanceController.h"

#include "Platform/PrivateFolders.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QThread>

#include <atomic>
#include <mutex>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Guards the test folder and the two probe settings below.
std::mutex configLock;
QString testFolder;
int probeCount = 100;
int probeIntervalMs = 100;

// The limit of each single wait. sendCommand() has up to three of them, so a copy that hangs can
// hold the caller for about 6 seconds.
constexpr int connectTimeoutMs = 2000;

// A folder of this user that nobody else may enter; made so when it is ours.
bool isPrivateFolder(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat info = {};
    // lstat() does not follow links, so a symbolic link in the folder's place fails the directory
    // test.
    if (::lstat(native.constData(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::getuid())
        return false;
    // Mode 0755 leaves 055 under the mask and is narrowed to 0700; mode 0700 leaves 0 and is not
    // touched.
    if ((info.st_mode & 077) != 0 && ::chmod(native.constData(), 0700) != 0)
        return false;
    return true;
}

bool makePrivateFolder(const QString &path)
{
    // Missing parents too (~/.cache without a runtime folder) are the user's alone.
    if (!PrivateFolders::make(QFileInfo(path).absolutePath()))
        return false;
    const QByteArray native = QFile::encodeName(path);
    // An existing path is the normal case after the first start; isPrivateFolder() then decides
    // whether it will do.
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        return false;
    return isPrivateFolder(path);
}

QString baseFolder()
{
    {
        std::lock_guard guard(configLock);
        if (!testFolder.isEmpty())
            return testFolder;
    }
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QDir::isAbsolutePath(runtime))
        return runtime + QStringLiteral("/velmorant");
    const QString home = QDir::homePath();
    // Qt returns the root path when no home is known, so that value counts as having none.
    if (home.isEmpty() || !QDir::isAbsolutePath(home) || home == QDir::rootPath())
        return {};
    return home + QStringLiteral("/.cache/velmorant-runtime");
}

bool peerIsThisUser(qintptr descriptor)
{
    struct ucred credentials = {};
    socklen_t size = sizeof credentials;
    // The kernel supplies these credentials, so they do not depend on anything the peer sends.
    if (::getsockopt(static_cast<int>(descriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0)
        return false;
    return credentials.uid == ::getuid();
}

std::unique_ptr<QLockFile> makeLock(const QString &path)
{
    auto lock = std::make_unique<QLockFile>(path);
    // Only a dead holder makes the lock stale, never its age.
    lock->setStaleLockTime(0);
    return lock;
}

} // namespace

InstanceController::InstanceController(std::function<void(int)> commandHandler, QObject *parent)
    : QObject(parent), m_commandHandler(std::move(commandHandler))
{}

InstanceController::~InstanceController() { release(); }

QString InstanceController::folder()
{
    const QString path = baseFolder();
    if (path.isEmpty() || !makePrivateFolder(path))
        return {};
    return path;
}

QString InstanceController::lockPath()
{
    const QString base = folder();
    return base.isEmpty() ? QString() : base + QStringLiteral("/instance.lock");
}

QString InstanceController::socketPath()
{
    const QString base = folder();
    return base.isEmpty() ? QString() : base + QStringLiteral("/instance.socket");
}

void InstanceController::setFolderForTesting(const QString &path)
{
    std::lock_guard guard(configLock);
    testFolder = path;
}

void InstanceController::setProbes(int count, int intervalMs)
{
    std::lock_guard guard(configLock);
    probeCount = count;
    probeIntervalMs = intervalMs;
}

bool InstanceController::holdsLock() const { return m_lock != nullptr; }

bool InstanceController::tryAcquire()
{
    if (m_lock)
        return true;
    const QString lockFile = lockPath();
    if (lockFile.isEmpty())
        return true; // no private folder: run without the single-instance guard
    auto lock = makeLock(lockFile);
    if (!lock->tryLock(0)) {
        // LockFailedError means that another process holds the lock. After other errors the
        // program runs unguarded, with m_lock still null, so holdsLock() stays false.
        if (lock->error() != QLockFile::LockFailedError)
            return true;
        sendCommand(ShowMainWindow);
        return false;
    }
    m_lock = std::move(lock);

    // A socket left by a holder that died is ours to replace now.
    const QString path = socketPath();
    // This must wait until the lock is held, as it would otherwise cut off a running copy. Without
    // it, a leftover socket file would make listen() fail.
    QLocalServer::removeServer(path);
    m_server = new QLocalServer(this);
    // The option takes effect only when set before listen().
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, &InstanceController::acceptConnections);
    if (!m_server->listen(path)) {
        // Still the only copy; it just cannot be reached by a second start.
        delete m_server;
        m_server = nullptr;
    }
    return true;
}

void InstanceController::release()
{
    // The server goes first, while the lock still keeps others out. In the opposite order a new
    // copy could create its socket and have it removed by this close().
    if (m_server) {
        m_server->close();
        delete m_server;
        m_server = nullptr;
    }
    if (m_lock) {
        m_lock->unlock();
        m_lock.reset();
    }
}

void InstanceController::acceptConnections()
{
    // One signal can stand for several waiting connections, so the queue is emptied.
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        // Connected before the user check, so that abort() frees a refused socket too.
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (!peerIsThisUser(socket->socketDescriptor())) {
            socket->abort();
            continue;
        }
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            // A command may arrive in pieces; it stays in the buffer until its line feed is there.
            while (socket->canReadLine()) {
                bool ok = false;
                const int command = socket->readLine(16).trimmed().toInt(&ok);
                if (ok && m_commandHandler)
                    m_commandHandler(command);
            }
            // Nobody sends more than a command or two.
            if (socket->bytesAvailable() > 64)
                socket->abort();
        });
    }
}

bool InstanceController::sendCommand(int command)
{
    const QString path = socketPath();
    if (path.isEmpty())
        return false;
    QLocalSocket socket;
    socket.connectToServer(path);
    if (!socket.waitForConnected(connectTimeoutMs))
        return false;
    // Quit travels as "1" and a line feed, which acceptConnections() needs to see a whole line.
    socket.write(QByteArray::number(command) + '\n');
    const bool sent = socket.waitForBytesWritten(connectTimeoutMs);
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(connectTimeoutMs);
    // True means that the bytes were written, not that the other copy has acted on them.
    return sent;
}

bool InstanceController::closeRunningInstance()
{
    int count;
    int intervalMs;
    {
        // The settings are copied so that the mutex is not held during the sleeps below.
        std::lock_guard guard(configLock);
        count = probeCount;
        intervalMs = probeIntervalMs;
    }
    const QString lockFile = lockPath();
    if (lockFile.isEmpty())
        return false;
    // With the defaults of 100 and 100 ms the lock is tried up to 101 times, with 100 Quit
    // commands and about 10 seconds of sleep between, plus the time spent on the socket.
    for (int probe = 0;; ++probe) {
        auto lock = makeLock(lockFile);
        if (lock->tryLock(0)) {
            // The lock was taken just to see that it is free; a caller that wants to run must
            // still call tryAcquire().
            lock->unlock();
            return true;
        }
        if (lock->error() != QLockFile::LockFailedError)
            return false;
        if (probe == count)
            return false;
        // Quit is repeated in each round because the holder may not be listening yet; the result
        // is ignored, as the next probe shows whether the copy has gone.
        sendCommand(Quit);
        QThread::msleep(static_cast<unsigned long>(intervalMs));
    }
}
