#pragma once

#include "Mail/Mail.h"
#include "Platform/SimpleRWSync.h"

#include <QString>
#include <QStringView>

#include <functional>
#include <vector>

// The event code given to a mail list's handler (and wParam of WM_MAIL_EVENT).
enum class MailEvent : quintptr {
    MailChanged = 0, // content or marks changed: repaint it
    MailRemoved = 1, // the mail has left its list; the handler owns it from now on
};

// Receives changed and removed mails; the list ignores the result.
using MailEventHandler = std::function<bool(Mail *, MailEvent)>;

// The ordered mails of one account. Mails leave the list only through the
// handler with MailRemoved (without a handler they are deleted at once). The
// handler and the per-mail work of resetNumbers and swapOut run with the list's
// lock released; while the list's lock is held a mail's lock may be taken, never
// the other way round. A mail's unique id is set before it is appended and
// never changes while it is listed: the list keeps an index by id.
class MailList : public TSimpleRWSync
{
public:
    explicit MailList(BasePropertyServer *owner);
    // Deletes the mails still held, without calling the handler.
    ~MailList() override;

    // A new mail of the owning account; not added to the list.
    Mail *createMail() const;
    // Adds the mail at the end and marks it new.
    void append(Mail *mail);
    int count() const;
    // The mail at the index, nullptr outside the list.
    Mail *get(unsigned index) const;
    // The first mail with exactly this unique id (letter case counts), or
    // nullptr; through the index, not a search of the list.
    Mail *findByUid(const QString &uid) const;
    // Whether this very object is in the list.
    bool contains(const Mail *mail) const;

    // An empty handler switches events off.
    void setEventHandler(MailEventHandler handler);
    void notifyChanged(Mail *mail);

    void clear();
    // Removes the mails in state Deleted.
    void removeDeleted();
    // Removes the mails whose number is -1 and returns how many.
    int removeUnnumbered();
    // Sets every mail's number to -1 before the server's list is read.
    void resetNumbers();
    // Drops the text of every stored mail.
    void swapOut();

private:
    std::vector<Mail *> snapshot() const;
    // Keeps the mails the predicate accepts and hands the others on in list
    // order; returns how many left.
    int removeWhere(const std::function<bool(Mail *)> &drop);

    // Indexes the mail under its id unless an earlier mail holds that id.
    void indexLocked(Mail *mail);
    Mail *findLocked(QStringView uid) const;
    // Empties the index and sizes it for this many mails.
    void resetIndexLocked(std::size_t mails);

    std::vector<Mail *> m_items;
    // The first listed mail of every unique id, found by the id's hash with
    // linear probing in a power-of-two table kept at most half full. The ids
    // stay in the mails (asked under their locks), so the index costs two
    // pointers a mail. Rebuilt when mails leave.
    std::vector<Mail *> m_byUid;
    std::size_t m_indexed = 0;
    BasePropertyServer *const m_owner; // not owned
    MailEventHandler m_eventHandler;
};
