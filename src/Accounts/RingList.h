#pragma once

#include "Platform/SimpleRWSync.h"

#include <QByteArray>
#include <QList>
#include <QStringList>

// A locked list of lines that drops its oldest ones: after any add it holds at
// most capacity + 1 lines. Each account's query log is one. Traffic is kept as
// the bytes that came and went and made into text only when the log is read:
// a check adds a line for every piece it reads, and hardly any are shown.
class RingList : public TSimpleRWSync
{
public:
    explicit RingList(int capacity);

    void add(const QString &line);
    // Data sent (writing) or received, already cut and masked for the log; cut
    // tells that more came than the bytes given.
    void addTraffic(bool writing, const QByteArray &bytes, bool cut);
    void clear();
    // Empties the target, then appends all lines, oldest first.
    void copyTo(QStringList &target) const;

    // The log line of traffic: "> " or "< ", the bytes with control characters
    // as blanks, and "..." when cut.
    static QString trafficLine(bool writing, QByteArrayView bytes, bool cut);

private:
    struct Entry
    {
        enum class Kind : char { Text, Sent, Received };
        Kind kind = Kind::Text;
        bool cut = false;
        QString text;
        QByteArray bytes;
    };
    void append(Entry entry);

    const int m_capacity;
    QList<Entry> m_entries;
};
