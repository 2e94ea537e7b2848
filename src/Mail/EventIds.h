#pragma once

#include <QHash>
#include <QtGlobal>

#include <atomic>
#include <mutex>

// Ids that name a live object in queued window messages. An id is never given
// twice in a process, so a message about an object that was freed meanwhile
// finds nothing, even when a new object took the old one's address.
template <typename T>
class EventIds
{
public:
    quint64 add(T *object)
    {
        const quint64 id = m_next.fetch_add(1);
        std::lock_guard guard(m_lock);
        m_objects.insert(id, object);
        return id;
    }
    void remove(quint64 id)
    {
        std::lock_guard guard(m_lock);
        m_objects.remove(id);
    }
    // The object of the id, or null once it is gone. Whoever frees such objects
    // must do it on the thread that uses the answer (the main thread).
    T *find(quint64 id) const
    {
        std::lock_guard guard(m_lock);
        return m_objects.value(id, nullptr);
    }

private:
    std::atomic<quint64> m_next{1};
    mutable std::mutex m_lock;
    // One per cached mail: QHash keeps an entry in about half the memory of a
    // node-based map.
    QHash<quint64, T *> m_objects;
};
