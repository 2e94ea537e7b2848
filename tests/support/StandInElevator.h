#pragma once

#include "support/WaitFor.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QStringList>

// A stand-in for the desktop's pkexec, first on PATH while it lives. Each copy
// records its arguments, then waits until the test releases it and exits with
// the code the test chose (126: the user dismissed the authentication, 127:
// not authorised). A copy nobody releases gives up after a minute.
class StandInElevator
{
public:
    explicit StandInElevator(const QString &folder) : folder(folder), previousPath(qgetenv("PATH"))
    {
        QFile script(path(QStringLiteral("pkexec")));
        if (script.open(QIODevice::WriteOnly)) {
            script.write("#!/usr/bin/python3\n"
                         "import os, sys, time\n"
                         "folder = os.path.dirname(os.path.abspath(sys.argv[0]))\n"
                         "with open(os.path.join(folder, 'calls'), 'a') as calls:\n"
                         "    calls.write('\\t'.join(sys.argv[1:]) + '\\n')\n"
                         "release = os.path.join(folder, 'release')\n"
                         "deadline = time.monotonic() + 60\n"
                         "while not os.path.exists(release) and time.monotonic() < deadline:\n"
                         "    time.sleep(0.01)\n"
                         "code = int(open(release).read()) if os.path.exists(release) else 1\n"
                         "with open(os.path.join(folder, 'ended'), 'a') as ended:\n"
                         "    ended.write('x')\n"
                         "sys.exit(code)\n");
            script.close();
            script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        qputenv("PATH", QFile::encodeName(folder) + ':' + previousPath);
    }
    ~StandInElevator()
    {
        release(1); // a copy left waiting ends now
        qputenv("PATH", previousPath);
    }
    StandInElevator(const StandInElevator &) = delete;
    StandInElevator &operator=(const StandInElevator &) = delete;

    // Copies started from now on end at once with this code.
    void answerAtOnce(int exitCode) { release(exitCode); }
    // Every waiting copy (and every later one) ends with this code.
    void release(int exitCode)
    {
        if (QFile::exists(path(QStringLiteral("release"))))
            return;
        QFile answer(path(QStringLiteral("release.tmp")));
        if (answer.open(QIODevice::WriteOnly)) {
            answer.write(QByteArray::number(exitCode));
            answer.close();
            QFile::rename(answer.fileName(), path(QStringLiteral("release")));
        }
    }

    // The arguments of every copy started so far, one list per copy.
    QList<QStringList> calls() const
    {
        QList<QStringList> result;
        QFile file(path(QStringLiteral("calls")));
        if (!file.open(QIODevice::ReadOnly))
            return result;
        for (const QByteArray &line : file.readAll().split('\n'))
            if (!line.isEmpty())
                result.append(QString::fromUtf8(line).split(u'\t'));
        return result;
    }
    int ended() const
    {
        QFile file(path(QStringLiteral("ended")));
        return file.open(QIODevice::ReadOnly) ? int(file.readAll().size()) : 0;
    }
    // Processes events until that many copies have started.
    bool waitStarted(int count = 1) const
    {
        return waitFor([&] { return calls().size() >= count; });
    }

private:
    QString path(const QString &name) const { return QDir(folder).filePath(name); }

    QString folder;
    QByteArray previousPath;
};
