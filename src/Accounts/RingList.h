#pragma once

#include "Platform/SimpleRWSync.h"

#include <QByteArray>
#include <QList>
#include <QStringList>

#include <vector>

// A locked list of lines that drops its oldest ones: after any add it holds at
// most capacity + 1 lines. Each account's query log is one. Traffic is kept as
// the bytes that came and went and made into text only when the log is read:
// a check adds a line for every piece it reads, and hardly any are shown. So is
// a stack trace, kept as its frames: looking the code up may take seconds, and
// the worker that fails must not wait for it (a quit waits for the worker).
class RingList : public TSimpleRWSync
{
public:
    explicit RingList(int capacity);

    void add(const QString &line);
    // Data sent (writing) or received, already cut and masked for the log; cut
    // tells that more came than the bytes given.
    void addTraffic(bool writing, const QByteArray &bytes, bool cut);
    // A stack trace of this process (StackTrace::captureFrames), one line.
    void addTrace(const std::vector<void *> &frames);
    void clear();
    // Empties the target, then appends all lines, oldest first.
    void copyTo(QStringList &target) const;

    // The log line of traffic: "> " or "< ", the bytes with control characters
    // as blanks, and "..." when cut.
    static QString trafficLine(bool writing, QByteArrayView bytes, bool cut);

private:
    struct Entry
    {
        enum class Kind : char { Text, Sent, Received, Trace }; // a trace's frames are its bytes
        Kind kind = Kind::Text;
        bool cut = false;
        QString text;
        QByteArray bytes;
    };
    void append(Entry entry);
    static QString traceText(const QByteArray &frameBytes);

    const int m_capacity;
    QList<Entry> m_entries;
};
