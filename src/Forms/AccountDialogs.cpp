#include "Forms/AccountDialogs.h"

#include "Forms/AddNewServer/AddNewServerController.h"
#include "Forms/Configuration/ConfigurationWindowController.h"
#include "Forms/EditServer/EditServerController.h"
#include "Forms/WindowLinks.h"

#include <QApplication>

AccountDialogs::AccountDialogs(ConfigurationWindowController &settings, EditServerController &editor,
                               AddNewServerController &wizard)
    : settings(settings), editor(editor), wizard(wizard)
{
}

void AccountDialogs::showConfiguration()
{
    // The window the command came from places the new form.
    settings.show(QApplication::activeWindow());
}

void AccountDialogs::showEMailProgramPage()
{
    settings.showEMailProgramPage(QApplication::activeWindow());
}

void AccountDialogs::editServer(BaseServer *account)
{
    editor.editServer(WindowLinks::call(WindowLinks::mainWindowForm), account);
}

void AccountDialogs::editServerEMailProgramPage(BaseServer *account)
{
    editor.showEMailProgramPage(WindowLinks::call(WindowLinks::mainWindowForm), account);
}

void AccountDialogs::hideEditorIfEditing(BaseServer *account)
{
    editor.hideIfEditing(account);
}

void AccountDialogs::showAddNewServer(QWidget *owner)
{
    wizard.show(owner);
}
