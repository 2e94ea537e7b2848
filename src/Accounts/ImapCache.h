#pragma once

#include <QHash>
#include <QList>
#include <QString>

// One message of the watched folder as the per-connection state fetch gave it.
struct ImapCacheEntry
{
    QString uid;         // the unique id in decimal
    double received = 0; // INTERNALDATE as a local date-time number; 0 when absent
    qint64 size = 0;     // octets
    bool seen = false;   // the server's \Seen flag
};

// The state of an IMAP account's folder for one connection, in the order of
// the server's reply; a message's position (from 1) is its number in the
// check. Touched only by the account's worker thread: no lock.
class ImapCache
{
public:
    void add(const QString &uid, double received, qint64 size, bool seen);
    // Room for that many entries.
    void reserve(qsizetype entries);
    // Empties the entries; unfilled, total size 0.
    void clear();
    int count() const { return int(m_entries.size()); }
    // By position from 1: "" and -1 outside the entries.
    QString getUid(int position) const;
    qint64 getSize(int position) const;
    // By the first entry with exactly that unique id: false and 0 when none.
    bool isSeen(const QString &uid) const;
    double getReceivedDate(const QString &uid) const;
    bool isFilled() const { return m_filled; }
    void setFilled(qint64 totalSize);
    // The octets of all messages of the reply, those left out included.
    qint64 getTotalSize() const { return m_totalSize; }

private:
    const ImapCacheEntry *find(const QString &uid) const;

    QList<ImapCacheEntry> m_entries;
    QHash<QString, int> m_firstByUid; // a look-up per mail stays cheap in folders of many thousands
    bool m_filled = false;
    qint64 m_totalSize = 0;
};
