#pragma once

#include "Forms/Base/BaseController.h"
#include "Forms/Links/Linked.h"
#include "Forms/Links/PreviewLinks.h"
#include "Forms/Preview/controller/ComboBoxController.h"
#include "Forms/Preview/controller/MailListController.h"
#include "Forms/Preview/PreviewFormValues.h"
#include "Forms/Preview/controller/PreviewController.h"

#include <QList>

#include <memory>

class BasePropertyServer;
class CoreLinks;
class DeleteMailsController;
class MainWindowLinks;
class ToolbarLinks;
class QAction;
class QWidget;
class SharedActionLinks;
class TFormPreview;

// Drives the preview window: which account it shows, the info line, the
// commands' states and the swap-out timer; it owns the mail display, the mail
// list, the account selector and the delete dialog. Main thread only.
class PreviewWindowController : public BaseController, public PreviewLinks
{
public:
    // The windows this one calls.
    struct Links
    {
        CoreLinks &core;
        SharedActionLinks &sharedActions;
        MainWindowLinks &mainWindow;
        ToolbarLinks &toolbar;
    };

    PreviewWindowController();
    ~PreviewWindowController() override;

    void link(const Links &given) { links.set(given); }
    // The windows the preview window was linked to.
    const Links &windows() const { return *links; }

    TFormPreview *getPreviewForm() const;
    BasePropertyServer *getSelectedServer() const { return selectedServer; }
    PreviewController &preview() { return display; }
    MailListController &mailList() { return *list; }
    ComboBoxController &serverSelector() { return *selector; }
    DeleteMailsController &deleteMails() { return *deleter; }

    void toggle(QWidget *owner);
    void showDefault();
    void showForServer(BasePropertyServer *account);
    void showNewMailServer();
    void setNewMailServer(BasePropertyServer *account);
    void selectServer(BasePropertyServer *account);
    void refreshAfterQuery();
    // The account's cached mails came in.
    void addArrivedMails(BasePropertyServer *account);
    void refreshServerList();
    void applySettings();
    void updateStatus();
    void updateToolbar();
    void queryServersWithDeleteMarks();
    // The account is being removed: nothing here may keep it.
    void forgetServer(BasePropertyServer *account);

    // The info line's text for the current choice of account.
    QString statusText() const;

    // PreviewLinks
    void togglePreview(QWidget *owner) override { toggle(owner); }
    void showPreviewDefault() override { showDefault(); }
    void showPreviewForServer(BaseServer *account) override;
    void showPreviewNewMailServer() override { showNewMailServer(); }
    void setPreviewNewMailServer(BaseServer *account) override;
    void hidePreview() override { hide(); }
    bool isPreviewVisible() override { return isVisible(); }
    void refreshPreviewAfterQuery() override { refreshAfterQuery(); }
    void addMailsToPreview(BasePropertyServer *account) override { addArrivedMails(account); }
    void refreshPreviewServerList() override { refreshServerList(); }
    void applyPreviewSettings() override { applySettings(); }
    void removeMailFromPreview(Mail *mail) override;
    // Also rendered again when it is on screen.
    void refreshMailInPreview(Mail *mail) override;
    void forgetServerInPreview(BaseServer *account) override;

protected:
    void createForm() override;
    void languageChanged() override;

private:
    PreviewParts parts();
    // The form's signals to the commands (PreviewWindowCommands.cpp).
    void bindCommands(TFormPreview *form);
    // The hidden window's commands the form's menus offer.
    QList<QAction *> sharedCommands() const;
    PreviewViewValues viewValues() const;
    void onShown();
    void onHiding();
    void serverActivated(int index, int count);
    void rowFocused(int row);
    void displayDue(int row);
    void readDue(int row);
    void swapOut();
    void deleteSelected();
    void newMail();
    void startMailProgram();
    void selectMails(MailChoice choice);
    void toggleInfoPanel();
    void toggleToolbarCaptions();
    void toggleToolbarLargeIcons();
    void configureToolbar();
    void toggleAutoQuery();
    void setAddressFormat(int format);
    void showPart(int tab);
    // The focused mail rendered afresh (a view toggle or a setting changed).
    void renderFocusedMail();
    void restoreColumns(TFormPreview *form);
    void storeColumns(TFormPreview *form);
    // Font and link settings of the message view; renders the shown mail again
    // when any of them changed.
    void applyTextSettings();
    // The remembered account, or null once it has left the accounts.
    BasePropertyServer *listed(BasePropertyServer *account) const;

    Linked<Links> links;
    BasePropertyServer *selectedServer = nullptr;
    BasePropertyServer *newMailServer = nullptr;
    // A restore's own column moves are no drag of the user's to store.
    bool restoringColumns = false;
    std::unique_ptr<ComboBoxController> selector;
    std::unique_ptr<MailListController> list;
    std::unique_ptr<DeleteMailsController> deleter;
    // Last, so it goes first: its threads ask the mail list whether a mail is listed.
    PreviewController display;
};
