/*
 * Passes each request on to the settings, editor or wizard controller and adds the window the new
 * form belongs to. The settings pages take the window active at that moment, the editor goes over
 * the main window's form, and the wizard takes its caller's owner.
 */
#include "Forms/AccountDialogs.h"

#include "Forms/AddNewServer/AddNewServerController.h"
#include "Forms/Configuration/ConfigurationWindowController.h"
#include "Forms/EditServer/EditServerController.h"
#include "Forms/Links/MainWindowLinks.h"

#include <QApplication>

AccountDialogs::AccountDialogs(ConfigurationWindowController &settings, EditServerController &editor,
                               AddNewServerController &wizard, MainWindowLinks &mainWindow)
    : settings(settings), editor(editor), wizard(wizard), mainWindow(mainWindow)
{}

void AccountDialogs::showConfiguration()
{
    // The window the command came from places the new form.
    settings.show(QApplication::activeWindow());
}

// activeWindow() is null while no window of the application has the focus, so the controller may
// get no owner.
void AccountDialogs::showEMailProgramPage() { settings.showEMailProgramPage(QApplication::activeWindow()); }

void AccountDialogs::editServer(BaseServer *account) { editor.editServer(mainWindow.mainWindowForm(), account); }

void AccountDialogs::editServerEMailProgramPage(BaseServer *account)
{
    editor.showEMailProgramPage(mainWindow.mainWindowForm(), account);
}

void AccountDialogs::hideEditorIfEditing(BaseServer *account) { editor.hideIfEditing(account); }

void AccountDialogs::showAddNewServer(QWidget *owner) { wizard.show(owner); }
