#pragma once

#include "Forms/Base/BaseController.h"
#include "Forms/Preview/DeleteMails/DeleteMailsRows.h"

#include <QString>

#include <vector>

class BasePropertyServer;
class MailListController;
class TFormDeleteMails;

// Deleting mails on the server is a request: the selected mails are confirmed
// in a dialog, marked, and their ids queued at their accounts, which delete them
// at their next check.
class DeleteMailsController : public BaseController
{
public:
    struct Pending
    {
        BasePropertyServer *account = nullptr; // not owned
        QString uid;
        // The very mail asked about: after its mailbox was recreated, another
        // message may be listed under the same unique id.
        quint64 mailEventId = 0;
    };

    explicit DeleteMailsController(MailListController *mailList);
    ~DeleteMailsController() override;

    int collectSelectedMails();
    void fillList();
    int getCount() const { return int(pending.size()); }
    void clearPairs() { pending.clear(); }
    void deleteMails();
    const std::vector<Pending> &getPending() const { return pending; }
    // The account is being removed: its mails leave the question, and a
    // question left without mails closes.
    void forgetServer(const BasePropertyServer *account);

    TFormDeleteMails *getDeleteForm() const;

protected:
    void createForm() override;

private:
    void onShow();
    void onHide();
    void showQuestion();
    // Selects and focuses the first row from the given one whose mail is not
    // marked for deletion.
    void moveSelection(int next);

    MailListController *const mailList;
    std::vector<Pending> pending;
    DeleteMailsRows rows;
};
