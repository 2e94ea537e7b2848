/*
 * Provides mailboxes on a real Dovecot for tests. PeerMailbox::create() takes one from a pool
 * shared by the whole process, which makes Maildir folders and password file entries 32 at a time.
 * deliver() then runs a script that puts mails into the Maildir, and fileCount() counts the files
 * there. Problems are reported as test failures while the code carries on, so a caller gets no
 * error value.
 */
#include "PeerMailbox.h"

#include "support/TestPeers.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QThread>
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <mutex>
#include <vector>

namespace {

// Only root may give files away. Under any other user the files keep their owner.
void giveToMailUser(const QString &path)
{
    if (::geteuid() != 0)
        return;
    const uid_t uid = TestPeers::value("MAIL_UID").toUInt();
    const gid_t gid = TestPeers::value("MAIL_GID").toUInt();
    if (::chown(QFile::encodeName(path).constData(), uid, gid) != 0)
        ADD_FAILURE() << "cannot give " << path.toStdString() << " to the mail user";
}

// Dovecot looks at its password file at most once a second. Users are added in
// batches, and a batch is used only once the clock has passed the second in
// which it was written: the next login then makes Dovecot read the file again.
class UserPool
{
public:
    PeerMailbox take(const QString &password)
    {
        // Held while a batch is added, including its wait for the clock, so other threads wait for
        // that batch instead of starting one of their own.
        std::lock_guard guard(m_mutex);
        if (m_free.isEmpty())
            addBatch(password);
        PeerMailbox box = m_free.takeFirst();
        if (box.password != password) {
            m_free.prepend(box);
            addBatch(password);
            box = m_free.takeFirst();
        }
        return box;
    }

private:
    void addBatch(const QString &password)
    {
        const QString dovecotDir = TestPeers::value("DOVECOT_DIR");
        QByteArray lines;
        QList<PeerMailbox> batch;
        for (int i = 0; i < 32; ++i) {
            PeerMailbox box;
            // The process id keeps test binaries running side by side apart, and the count goes on
            // across batches: process 4711 gets box4711n1, box4711n2 and so on.
            box.user = QStringLiteral("box%1n%2").arg(QCoreApplication::applicationPid()).arg(++m_count);
            box.password = password;
            const QString home = dovecotDir + QStringLiteral("/home/") + box.user;
            box.maildir = home + QStringLiteral("/Maildir");
            for (const char *sub : {"cur", "new", "tmp"}) {
                if (!QDir().mkpath(box.maildir + QLatin1Char('/') + QLatin1String(sub)))
                    ADD_FAILURE() << "cannot create " << box.maildir.toStdString();
            }
            for (const QString &path : {home, box.maildir, box.maildir + QStringLiteral("/cur"),
                                        box.maildir + QStringLiteral("/new"), box.maildir + QStringLiteral("/tmp")})
                giveToMailUser(path);
            // A single arg() call fills all five places at once, so a password containing %3 is
            // not itself replaced. A colon in the password would shift the fields after it.
            lines += QStringLiteral("%1:{PLAIN}%2:%3:%4::%5::\n")
                         .arg(box.user, password, TestPeers::value("MAIL_UID"), TestPeers::value("MAIL_GID"), home)
                         .toUtf8();
            batch << box;
        }
        // One write in append mode: test binaries running side by side add users at once.
        const int fd =
            ::open(QFile::encodeName(dovecotDir + QStringLiteral("/users")).constData(), O_WRONLY | O_APPEND);
        // The file is opened without O_CREAT, so it has to exist already. A write cut short counts
        // as a failure too, since it could leave half a user line.
        if (fd < 0 || ::write(fd, lines.constData(), size_t(lines.size())) != lines.size())
            ADD_FAILURE() << "cannot add users to the test peer";
        if (fd >= 0)
            ::close(fd);
        // Read after the write, so the second waited out is never earlier than the one the file
        // was changed in. A batch costs up to a second, which its 32 users share.
        const qint64 written = QDateTime::currentSecsSinceEpoch();
        while (QDateTime::currentSecsSinceEpoch() == written)
            QThread::msleep(20);
        m_free << batch;
    }

    std::mutex m_mutex;
    int m_count = 0;
    QList<PeerMailbox> m_free;
};

} // namespace

PeerMailbox PeerMailbox::create(const QString &password)
{
    // Created on the first call, which C++ makes safe between threads, and kept until the process
    // ends.
    static UserPool pool;
    return pool.take(password);
}

void PeerMailbox::deliver(int count, const QStringList &options) const
{
    const QString python = QFile::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3")
                                                                             : QStringLiteral("python3");
    QList<QByteArray> arguments{
        QFile::encodeName(python),
        QFile::encodeName(TestPeers::value("PEERS_SCRIPTS") + QStringLiteral("/deliver-mail.py")),
        QFile::encodeName(maildir), QByteArray::number(count)};
    for (const QString &option : options)
        arguments << option.toUtf8();
    // The pointers lead into the byte arrays of arguments, which must not change or go away before
    // the fork. The list is built in the parent, because the child of a process with several
    // threads should not allocate memory, and execvp() needs the closing null.
    std::vector<char *> argv;
    for (QByteArray &argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    // A plain fork: the thread sanitizer follows it, not QProcess's way of starting a child.
    const pid_t child = ::fork();
    // The child only redirects its output and starts the script. _exit() is reached just when that
    // start fails; it skips the exit handlers copied from the test process, and its 127 makes the
    // check below fail.
    if (child == 0) {
        const int devNull = ::open("/dev/null", O_WRONLY);
        ::dup2(devNull, STDOUT_FILENO);
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    // A failed fork is tested first, because waitpid() with -1 would wait for any child. Death by
    // a signal counts as a failure like a non-zero exit code.
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        ADD_FAILURE() << "deliver-mail.py failed";
}

int PeerMailbox::fileCount() const
{
    // A mail moves from new to cur once a mail program has seen it, so the sum stays the same.
    // Files in tmp are deliveries not yet finished and are not counted.
    return int(QDir(maildir + QStringLiteral("/new")).entryList(QDir::Files).size()
               + QDir(maildir + QStringLiteral("/cur")).entryList(QDir::Files).size());
}
