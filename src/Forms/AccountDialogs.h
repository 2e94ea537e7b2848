#pragma once

#include "Forms/Links/AccountDialogLinks.h"

class AddNewServerController;
class ConfigurationWindowController;
class EditServerController;
class MainWindowLinks;

// The account dialogs as the other windows reach them: each call goes to the
// controller of its dialog. Lives as long as the three controllers.
class AccountDialogs final : public AccountDialogLinks
{
public:
    // The editor opens over `mainWindow`'s form.
    AccountDialogs(ConfigurationWindowController &settings, EditServerController &editor,
                   AddNewServerController &wizard, MainWindowLinks &mainWindow);

    void showConfiguration() override;
    void showEMailProgramPage() override;
    void editServer(BaseServer *account) override;
    void editServerEMailProgramPage(BaseServer *account) override;
    void hideEditorIfEditing(BaseServer *account) override;
    void showAddNewServer(QWidget *owner) override;

private:
    ConfigurationWindowController &settings;
    EditServerController &editor;
    AddNewServerController &wizard;
    MainWindowLinks &mainWindow;
};
