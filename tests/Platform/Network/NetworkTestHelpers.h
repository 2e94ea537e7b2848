/*
 * Shared tools for the socket tests: a recorder for what a BlockSocket reports through its hooks,
 * a catcher for expected SocketErrors, a timer and a file writer. The helpers note a problem as a
 * non-fatal test failure and still return a value, so the calling test runs on.
 */
#pragma once

#include "Platform/Network/BlockSocket.h"
#include "Platform/Network/SocketError.h"

#include <QList>
#include <QPair>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>

// What a socket's hooks reported.
struct HookRecorder
{
    // The lambdas hold a pointer to this recorder, so it must stay alive for as long as the socket
    // may report. They and the two readers below lock the mutex, which covers calls from another
    // thread.
    void attach(BlockSocket &socket)
    {
        socket.setOnStatus([this](SocketReason reason, const QString &value) {
            std::lock_guard guard(mutex);
            events << qMakePair(reason, value);
        });
        socket.setOnMonitor([this](bool writing, QByteArrayView data) {
            std::lock_guard guard(mutex);
            (writing ? sent : received) += data.toByteArray();
        });
    }

    QList<SocketReason> reasons() const
    {
        std::lock_guard guard(mutex);
        QList<SocketReason> list;
        for (const auto &event : events)
            list << event.first;
        return list;
    }

    QString valueOf(SocketReason reason) const
    {
        std::lock_guard guard(mutex);
        for (const auto &event : events) {
            if (event.first == reason)
                return event.second;
        }
        // Gives the first event with this reason; the placeholder keeps a missing event apart from
        // one with an empty value.
        return QStringLiteral("<none>");
    }

    mutable std::mutex mutex;
    QList<QPair<SocketReason, QString>> events;
    QByteArray sent;
    QByteArray received;
};

// Runs an operation that must fail and returns its error.
template <typename Operation>
SocketError expectSocketError(Operation operation)
{
    try {
        operation();
    } catch (const SocketError &error) {
        return error;
    }
    ADD_FAILURE() << "no SocketError was raised";
    return SocketError(0, QString());
}

inline std::chrono::milliseconds elapsedSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
}

// Writes a file into a temporary folder and gives its path.
inline QString writeFile(const QTemporaryDir &folder, const QString &name, const QByteArray &content)
{
    const QString path = folder.filePath(name);
    // Opening for writing only truncates an existing file, so a test can call this again to
    // replace the content under the same path.
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        ADD_FAILURE() << "cannot write " << path.toStdString();
    return path;
}
