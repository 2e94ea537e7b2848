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
        const quint64 id = reserve();
        publish(id, object);
        return id;
    }
    // An id for an object that is published only when an event may name it:
    // most objects never need an entry.
    quint64 reserve() { return m_next.fetch_add(1); }
    // Lets find() answer the object for its reserved id; publishing twice is harmless.
    void publish(quint64 id, T *object)
    {
        std::lock_guard guard(m_lock);
        m_objects.insert(id, disguise(object));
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
        const auto found = m_objects.constFind(id);
        return found == m_objects.constEnd() ? nullptr : reinterpret_cast<T *>(~*found);
    }

private:
    // The table names objects, it does not own them: kept disguised, its
    // entries do not make an object that was never freed look reachable to
    // the leak checker.
    static quintptr disguise(T *object) { return ~reinterpret_cast<quintptr>(object); }

    std::atomic<quint64> m_next{1};
    mutable std::mutex m_lock;
    // One per published object: QHash keeps an entry in about half the memory
    // of a node-based map.
    QHash<quint64, quintptr> m_objects;
};
