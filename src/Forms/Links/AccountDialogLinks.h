#pragma once

class BaseServer;
class QWidget;

// What the other windows ask of the account dialogs: the settings window, the
// account editor and the new-account wizard. Main thread only.
class AccountDialogLinks
{
public:
    // Over the window the command came from.
    virtual void showConfiguration() = 0;
    // The settings window on its e-mail program page.
    virtual void showEMailProgramPage() = 0;
    // The account editor over the main window.
    virtual void editServer(BaseServer *account) = 0;
    // The account editor on its e-mail program page.
    virtual void editServerEMailProgramPage(BaseServer *account) = 0;
    // An account is being deleted: an editor open on it closes.
    virtual void hideEditorIfEditing(BaseServer *account) = 0;
    virtual void showAddNewServer(QWidget *owner) = 0;

protected:
    ~AccountDialogLinks() = default;
};
