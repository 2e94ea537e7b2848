#pragma once

#include "Accounts/MailList.h"
#include "Accounts/BasePropertyServer.h"
#include "Platform/SimpleRWSync.h"

#include <functional>
#include <memory>
#include <vector>

class ListViewServer;

// The ordered collection of all accounts: the order of the main window's rows
// and of the saved account sections. It does not own the accounts. Every change
// is mirrored into the account list view, on the main thread.
class Servers : public TSimpleRWSync
{
public:
    Servers();
    ~Servers() override;

    // Adds the account at the end and returns its index.
    int append(BasePropertyServer *server);
    // Takes the account out (it is not freed); false for an index outside the collection.
    bool remove(int index);
    // Moves the account at `from` to position `to`; false for an index outside the collection.
    bool move(int from, int to);
    int count() const;
    // The account at the index, nullptr outside the collection.
    BasePropertyServer *get(int index) const;
    // The first index of this very account, -1 when it is not in the collection.
    int indexOf(const BasePropertyServer *server) const;

    // Attaches the view (nullptr detaches it) and, with a view, refreshes it.
    void listview(ListViewServer *view);
    // Gives both handlers to every account.
    void setCallbacks(const ServerEventHandler &serverHandler, const MailEventHandler &mailHandler);
    // Drops the text of the stored mails of every account.
    void swapOut();
    // Called after every append, remove and move that changed the collection, outside
    // its lock: the owner marks the saved accounts out of date.
    void setChangeHandler(std::function<void()> handler);

private:
    std::vector<BasePropertyServer *> snapshot() const;
    // Runs the view procedure on the main thread, against the view that was set
    // at the change, provided it is still the attached one then.
    void mirror(ListViewServer *view, std::function<void(ListViewServer &, int rowCount)> procedure);

    ListViewServer *m_listView = nullptr;
    std::function<void()> m_changeHandler;
    std::vector<BasePropertyServer *> m_items;
    // Expires with the collection, so that a queued view procedure can tell.
    std::shared_ptr<const bool> m_alive = std::make_shared<const bool>(true);
};
