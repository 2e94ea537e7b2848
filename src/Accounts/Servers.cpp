/*
 * Keeps the ordered account pointers, the attached view and the change handler behind one
 * read-write lock. Append, remove and move share a pattern: they edit the vector and copy the view
 * and handler under the write lock, release it, then call the handler and pass a redraw to
 * mirror(). mirror() hands that redraw to the main thread and tests there whether collection and
 * view are still the same. Calls into the accounts themselves loop over a snapshot, outside the
 * lock.
 */
#include "Accounts/Servers.h"

#include "Accounts/ListViewServer.h"
#include "Platform/MainThreadCall.h"
#include "Platform/Synchelper.h"

#include <algorithm>

namespace {
constexpr std::size_t initialCapacity = 2;
}

Servers::Servers() { m_items.reserve(initialCapacity); }

Servers::~Servers() = default;

int Servers::append(BasePropertyServer *server)
{
    int index = 0;
    ListViewServer *view = nullptr;
    std::function<void()> handler;
    {
        WriteLock guard(*this);
        index = static_cast<int>(m_items.size());
        m_items.push_back(server);
        view = m_listView;
        handler = m_changeHandler;
    }
    // The copied handler runs after the lock is released, so it can read this collection without
    // waiting for the writer that called it.
    if (handler)
        handler();
    if (view) {
        mirror(view, [index](ListViewServer &v, int rowCount) {
            v.setItemCount(rowCount);
            v.redrawItems(index, index);
        });
    }
    return index;
}

bool Servers::remove(int index)
{
    ListViewServer *view = nullptr;
    std::function<void()> handler;
    {
        WriteLock guard(*this);
        if (index < 0 || index >= static_cast<int>(m_items.size()))
            return false;
        m_items.erase(m_items.begin() + index);
        view = m_listView;
        handler = m_changeHandler;
    }
    if (handler)
        handler();
    if (view) {
        mirror(view, [index](ListViewServer &v, int rowCount) {
            v.setItemCount(rowCount);
            v.redrawItems(index, rowCount);
        });
    }
    return true;
}

bool Servers::move(int from, int to)
{
    ListViewServer *view = nullptr;
    std::function<void()> handler;
    {
        WriteLock guard(*this);
        const int size = static_cast<int>(m_items.size());
        if (from < 0 || from >= size || to < 0 || to >= size)
            return false;
        // Staying in place counts as success, but nothing changed, so neither the handler nor the
        // view is called.
        if (from == to)
            return true;
        const auto at = [this](int i) { return m_items.begin() + i; };
        // The rotation shifts the accounts in between by one place: from A B C D, move(0, 2) gives
        // B C A D and move(2, 0) gives C A B D.
        if (from < to)
            std::rotate(at(from), at(from + 1), at(to + 1));
        else
            std::rotate(at(to), at(from), at(from + 1));
        view = m_listView;
        handler = m_changeHandler;
    }
    if (handler)
        handler();
    if (view) {
        const int first = std::min(from, to);
        const int last = std::max(from, to);
        mirror(view, [first, last](ListViewServer &v, int) { v.redrawItems(first, last); });
    }
    return true;
}

int Servers::count() const
{
    ReadLock guard(*this);
    return static_cast<int>(m_items.size());
}

BasePropertyServer *Servers::get(int index) const
{
    ReadLock guard(*this);
    if (index < 0 || index >= static_cast<int>(m_items.size()))
        return nullptr;
    return m_items[index];
}

int Servers::indexOf(const BasePropertyServer *server) const
{
    ReadLock guard(*this);
    const auto found = std::find(m_items.begin(), m_items.end(), server);
    return found == m_items.end() ? -1 : static_cast<int>(found - m_items.begin());
}

void Servers::listview(ListViewServer *view)
{
    {
        WriteLock guard(*this);
        m_listView = view;
    }
    if (view) {
        mirror(view, [](ListViewServer &v, int rowCount) {
            v.setItemCount(rowCount);
            v.update();
        });
    }
}

void Servers::setCallbacks(const ServerEventHandler &serverHandler, const MailEventHandler &mailHandler)
{
    for (BasePropertyServer *server : snapshot()) {
        if (server)
            server->setCallbacks(serverHandler, mailHandler);
    }
}

void Servers::swapOut()
{
    for (BasePropertyServer *server : snapshot()) {
        if (server)
            server->getMailList().swapOut();
    }
}

// The copy holds plain pointers and keeps no account alive, so the accounts must outlast a loop
// over it.
std::vector<BasePropertyServer *> Servers::snapshot() const
{
    ReadLock guard(*this);
    return m_items;
}

void Servers::mirror(ListViewServer *view, std::function<void(ListViewServer &, int)> procedure)
{
    std::weak_ptr<const bool> alive = m_alive;
    MainThreadCall::run([this, alive, view, procedure = std::move(procedure)] {
        // This test has to come before the lock: once the collection is destroyed, its lock and
        // m_listView are gone too.
        if (alive.expired())
            return;
        {
            // A view detached meanwhile may be gone already.
            ReadLock guard(*this);
            if (m_listView != view)
                return;
        }
        // The row count is read now, not at the change: if two appends come before the first
        // procedure runs, both set the final count.
        procedure(*view, count());
    });
}

void Servers::setChangeHandler(std::function<void()> handler)
{
    WriteLock guard(*this);
    m_changeHandler = std::move(handler);
}
