/*
 * Asks before mails are deleted on the server and, on Yes, queues their unique ids at their
 * accounts and marks the mails. collectSelectedMails() has to run before the dialog opens, because
 * onShow() builds the list and the question from the pending entries and onHide() empties them. A
 * pending entry names its mail by account, unique id and event id, and findMail() looks it up
 * afresh at each use, so a mail that vanished meanwhile is skipped. The account is a plain
 * pointer, so forgetServer() has to be called before an account is destroyed.
 */
#include "Forms/Preview/DeleteMails/DeleteMailsController.h"

#include "Mail/Mail.h"
#include "Accounts/BasePropertyServer.h"
#include "Forms/ListView/OwnerDataListView.h"
#include "Forms/MessageBox/MessageController.h"
#include "Forms/Preview/DeleteMails/TFormDeleteMails.h"
#include "Forms/Preview/controller/MailListController.h"
#include "Forms/Sections.h"
#include "Platform/Texts/Gettext.h"
#include "Platform/Texts/TextFormat.h"
#include "Settings/SettingsDeleteMails.h"
#include "Settings/SettingsDetail.h"
#include "Settings/UiHooks.h"

#include <QItemSelectionModel>
#include <QLabel>

#include <algorithm>

using Gettext::_;
using Gettext::_n;

namespace {
constexpr int WarningImage = 1;

// Without a settings section the details are shown.
bool showDetailsSetting()
{
    SettingsDetail *detail = Sections::detail();
    return !detail || detail->getDeleteShowDetails();
}

// Gives null when the entry has no account, when the unique id is no longer listed, or when the
// mail now listed under it has another event id.
Mail *findMail(const DeleteMailsController::Pending &pair)
{
    Mail *mail = pair.account ? pair.account->getMailList().findByUid(pair.uid) : nullptr;
    return mail && mail->getEventId() == pair.mailEventId ? mail : nullptr;
}
} // namespace

DeleteMailsController::DeleteMailsController(MailListController *mailList) : mailList(mailList)
{
    setCenterOnOwner(true);
}

DeleteMailsController::~DeleteMailsController()
{
    // The dialog's hooks call into this controller: the dialog goes while the
    // controller is still whole.
    hide();
    delete getForm();
}

TFormDeleteMails *DeleteMailsController::getDeleteForm() const { return qobject_cast<TFormDeleteMails *>(getForm()); }

// Starts from an empty list each time, so entries of an earlier question never mix in. Returns the
// number collected, 0 when nothing qualifies.
int DeleteMailsController::collectSelectedMails()
{
    pending.clear();
    for (int row = 0; row < mailList->count(); ++row) {
        Mail *mail = mailList->getMail(row);
        // The state check keeps out a mail already marked for deletion, which would otherwise be
        // queued a second time.
        if (!mail || !mail->isSelected() || mail->getState() != MailState::Normal)
            continue;
        pending.push_back({mail->getServer(), mail->getUid(), mail->getEventId()});
        mailList->refreshRow(row);
    }
    return getCount();
}

void DeleteMailsController::createForm()
{
    // Set before the early return, so an existing form gets the current section too.
    setWindowSettings(Sections::deleteMails());
    if (getForm())
        return;
    auto *form = new TFormDeleteMails(getOwner());
    rows.setup(form->getListView(), nullptr);
    QObject::connect(form, &TFormDeleteMails::formShown, [this] { onShow(); });
    QObject::connect(form, &TFormDeleteMails::formHidden, [this] { onHide(); });
    QObject::connect(form, &TFormDeleteMails::detailsPressed, [this] {
        // Works as a toggle because setDetailsVisible() stores its argument: with true stored, a
        // press hides the list and stores false, and the next press shows it again.
        if (TFormDeleteMails *dialog = getDeleteForm())
            dialog->setDetailsVisible(!showDetailsSetting());
    });
    QObject::connect(form, &TFormDeleteMails::yesPressed, [this] {
        // Must come before hide(): hiding leads to onHide(), which empties the pending entries.
        // The dialog also closes when deleteMails() gives up without marking anything.
        deleteMails();
        hide();
    });
    QObject::connect(form, &TFormDeleteMails::noPressed, [this] { hide(); });
    QObject::connect(form, &TFormDeleteMails::columnsMoved, [this] {
        TFormDeleteMails *dialog = getDeleteForm();
        if (SettingsDeleteMails *section = Sections::deleteMails(); dialog && section)
            section->storeColumns(dialog->getListView());
    });
    setForm(form);
}

void DeleteMailsController::onShow()
{
    TFormDeleteMails *dialog = getDeleteForm();
    if (!dialog)
        return;
    // The form emits formShown after measuring itself, so it can already be resized here.
    dialog->setDetailsVisible(showDetailsSetting());
    fillList();
    showQuestion();
    if (SettingsDeleteMails *section = Sections::deleteMails())
        section->restoreColumns(dialog->getListView());
}

void DeleteMailsController::showQuestion()
{
    TFormDeleteMails *dialog = getDeleteForm();
    if (!dialog)
        return;
    const int count = getCount();
    dialog->setQuestion(
        TextFormat::format(_n("Do you really want to delete %s mail remotely from your server?",
                              "Do you really want to delete %s mails remotely from your server?", count),
                           {qint64(count)})
        + QStringLiteral("\n\n") + _("This delete operation cannot be undone."));
}

void DeleteMailsController::forgetServer(const BasePropertyServer *account)
{
    // The account is compared by address and not dereferenced. remove_if moves the entries to keep
    // to the front; erase then cuts off the rest.
    const auto gone = std::remove_if(pending.begin(), pending.end(),
                                     [account](const Pending &pair) { return pair.account == account; });
    if (gone == pending.end())
        return;
    pending.erase(gone, pending.end());
    // A hidden dialog needs no redrawing, since onShow() fills it when it opens.
    if (!isVisible())
        return;
    fillList();
    showQuestion();
    if (pending.empty())
        hide();
}

void DeleteMailsController::onHide()
{
    clearPairs();
    // The view keeps its item count; DeleteMailsRows answers rows it no longer has with an empty
    // text.
    rows.clear();
    TFormDeleteMails *dialog = getDeleteForm();
    if (SettingsDeleteMails *section = Sections::deleteMails(); dialog && section)
        section->storeColumns(dialog->getListView());
}

void DeleteMailsController::fillList()
{
    TFormDeleteMails *dialog = getDeleteForm();
    if (!dialog)
        return;
    rows.clear();
    for (const Pending &pair : pending) {
        // The order of the texts must match the columns set up in TFormDeleteMails: server,
        // sender, subject.
        if (const Mail *mail = findMail(pair))
            rows.add({pair.account->getDescription(), mail->getFrom(), mail->getSubject()});
    }
    // Counts the rows, not the pending entries: three entries with one mail gone give two rows.
    dialog->setRowCount(rows.count());
}

// Works in two passes: the first may still abandon everything, the second queues and marks.
// Nothing has been changed when the user declines the warning about a deactivated account.
void DeleteMailsController::deleteMails()
{
    for (const Pending &pair : pending) {
        if (!pair.account || pair.account->getMode() != QueryMode::Deactivated)
            continue;
        const int answer = MessageController::show(
            _("You are going to delete e-mails from a deactivated server. You need to start the query manually to "
              "get these e-mails deleted."),
            MessageCodes::OkCancel | MessageCodes::IconInformation, WarningImage, this);
        if (answer != MessageCodes::ResultOk)
            return;
        // One warning is enough, however many of the accounts are deactivated.
        break;
    }
    OwnerDataListView *view = mailList->listView();
    if (!view)
        return;
    SettingsDetail *detail = Sections::detail();
    const bool moveOn = detail && detail->getReadNextEmailAfetrDelete();
    // Taken before the loop, which compares it with each deleted row; -1 stands for no focused
    // row.
    const int focused =
        view->selectionModel()->currentIndex().isValid() ? view->selectionModel()->currentIndex().row() : -1;
    int next = -1;
    for (const Pending &pair : pending) {
        Mail *mail = findMail(pair);
        if (!mail)
            continue;
        // The queue is what the account works from; the state shows in the list and keeps the mail
        // from being collected again.
        pair.account->getDeleteQueue().push(pair.uid);
        mail->setState(MailState::MarkedForDeletion);
        const int row = mailList->indexOf(mail);
        // A mail the list doesn't show stays queued and marked; just the work on its row is
        // skipped.
        if (row < 0)
            continue;
        if (moveOn) {
            mail->setSelected(false);
            // The focus moves on only if the focused mail is itself deleted: with row 4 focused,
            // next becomes 5. Otherwise next stays -1 and the focus remains where it is.
            if (row == focused)
                next = row + 1;
        }
        mailList->refreshRow(row);
    }
    // The hook is optional; calling an empty std::function would throw.
    if (const PreviewParts &parts = mailList->getParts(); parts.updateToolbar)
        parts.updateToolbar();
    if (moveOn && next >= 0)
        moveSelection(next);
}

void DeleteMailsController::moveSelection(int next)
{
    OwnerDataListView *view = mailList->listView();
    QItemSelectionModel *selection = view->selectionModel();
    // Read before clear(), which resets the current index as well as the selection.
    const int focused = selection->currentIndex().row();
    selection->clear();
    mailList->refreshRow(focused);
    // With next at 5 and rows 5 and 6 marked, this stops at 7. If all rows down to the end are
    // marked, nothing is selected; rows above are not tried.
    while (next < mailList->count() && mailList->getMail(next)->getState() == MailState::MarkedForDeletion)
        ++next;
    if (next >= mailList->count())
        return;
    // The mail's own flag and the view's selection are separate and have to be set together.
    mailList->getMail(next)->setSelected(true);
    selection->setCurrentIndex(view->model()->index(next, 0),
                               QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    mailList->refreshRow(next);
}
