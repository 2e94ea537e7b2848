// The main window's commands and the wiring of its form.
#include "Forms/MainWindow/AccountListView.h"
#include "Forms/MainWindow/MainWindowController.h"
#include "Forms/MainWindow/TFormVelmorant.h"

#include "Accounts/BaseServer.h"
#include "Accounts/Servers.h"
#include "Forms/FileChooser.h"
#include "Forms/Sections.h"
#include "Forms/Toolbar/ToolbarCommands.h"
#include "Forms/Links/AccountDialogLinks.h"
#include "Forms/Links/CoreLinks.h"
#include "Forms/Links/PreviewLinks.h"
#include "Services/ShellExecutor.h"
#include "Platform/Texts/Gettext.h"
#include "Settings/GlobalSettings.h"
#include "Settings/Importexport.h"
#include "Settings/SettingsCommon.h"
#include "Settings/SettingsMain.h"
#include "Settings/UiHooks.h"

#include <QAction>

using Gettext::_;

namespace {

// The numbers are compared directly with the value of the double-click setting, so they must not
// be renumbered. A value not listed here does nothing.
enum DoubleClickAction {
    DoubleClickNothing = 0,
    DoubleClickQuery = 1,
    DoubleClickPreview = 2,
    DoubleClickMailProgram = 3
};

void openPage(const QString &address) { ShellExecutor::open(Sections::ui(), address, _("Cannot open URL!")); }

// Saving asks before overwriting, while opening demands an existing file; the `save` flag sets
// both so that they cannot disagree.
FileChooser::Request registryRequest(bool save, const QString &title)
{
    FileChooser::Request request;
    request.save = save;
    request.title = title;
    request.filter = _("Registry file (*.reg)");
    request.defaultSuffix = QStringLiteral("reg");
    request.confirmOverwrite = save;
    request.mustExist = !save;
    return request;
}

// Runs a layout command when both the window and its settings exist.
template <typename Command>
void withLayout(TFormVelmorant *form, Command command)
{
    // Both pointers are checked here, so the commands passed in may use them without tests of
    // their own.
    if (SettingsMain *settings = Sections::main(); settings && form)
        command(settings, form);
}

} // namespace

// The actions come back in the order of the names below, and a name without an action is left out.
QList<QAction *> MainWindowController::sharedCommands() const
{
    QList<QAction *> commands;
    for (const char *name : {"ActionToggleMain", "ActionQueryAll", "ActionQueryAutomatic", "ActionQueryManual",
                             "ActionEMailProgram", "ActionConfiguration", "ActionAbout", "ActionQuit"})
        if (QAction *shared = sharedCommand(name))
            commands.append(shared);
    return commands;
}

// Single entry for the commands the form requests. Those that act on the selected account look it
// up when they run, so a change of selection beforehand counts. For removing and the three modes
// the account may be null, and it is handed on that way.
void MainWindowController::runCommand(MainCommand command)
{
    switch (command) {
    case MainCommand::Query: queryCommand(); break;
    case MainCommand::ShowMails: showMailsCommand(); break;
    case MainCommand::NewServer: newServerCommand(); break;
    case MainCommand::EditServer: editServerCommand(); break;
    case MainCommand::RemoveServer: deleteServer(rows.getSelectedServer()); break;
    case MainCommand::SetAutomatic: setServerMode(rows.getSelectedServer(), QueryMode::Automatic); break;
    case MainCommand::SetManual: setServerMode(rows.getSelectedServer(), QueryMode::Manual); break;
    case MainCommand::SetDeactivated: setServerMode(rows.getSelectedServer(), QueryMode::Deactivated); break;
    case MainCommand::ShowError: showErrorCommand(); break;
    case MainCommand::CheckVersion: startUpdateCheck(true); break;
    case MainCommand::ExportSettings: exportCommand(); break;
    case MainCommand::ImportSettings: importCommand(); break;
    case MainCommand::Portable: portableCommand(); break;
    case MainCommand::Faq: openPage(GlobalSettings::faqAddress); break;
    case MainCommand::Donate: openPage(GlobalSettings::donateAddress); break;
    case MainCommand::ToggleLogo: toggleLogoCommand(); break;
    case MainCommand::ToggleToolbar: toggleToolbarCommand(); break;
    case MainCommand::ToggleToolbarCaption: toggleToolbarCaptionCommand(); break;
    case MainCommand::ToggleToolbarLargeIcons: toggleToolbarLargeIconsCommand(); break;
    case MainCommand::ToggleToolbarPosition: toggleToolbarPositionCommand(); break;
    case MainCommand::ConfigToolbar: configToolbarCommand(); break;
    }
}

// The form is the context object of each connection, so they all end when it is destroyed and a
// new form has to be bound again. The lambdas capture the controller itself, which therefore must
// outlive the form.
void MainWindowController::bindCommands(TFormVelmorant *form)
{
    QObject::connect(form, &TFormVelmorant::commandRequested, form,
                     [this](MainCommand command) { runCommand(command); });
    AccountListView *list = form->views().list;
    // Not a signal: the list calls this provider when a tip is wanted, and the tip is built from
    // the account's state at that time.
    list->setInfoTip([this](int row) { return rows.getInfoTip(row); });
    QObject::connect(form, &TFormVelmorant::selectionTouched, form, [this] { updateActions(); });
    QObject::connect(form, &TFormVelmorant::rowDoubleClicked, form, [this] { listDoubleClick(); });
    // Capturing the list pointer is sound only because this connection ends with the form that
    // supplied it.
    QObject::connect(form, &TFormVelmorant::columnsMoved, form, [list] {
        if (SettingsMain *settings = Sections::main())
            settings->storeColumns(list);
    });
    QObject::connect(form, &TFormVelmorant::animationTick, form, [this] {
        if (!GlobalSettings::isTerminating())
            rows.animate();
    });
    QObject::connect(form, &TFormVelmorant::wizardDue, form, [this] { newServerWizardTick(); });
    QObject::connect(form, &TFormVelmorant::shown, form, [this] { onFormShow(); });
    QObject::connect(form, &TBaseForm::formHidden, form, [this] { onFormHide(); });
    // A request to close only hides the window.
    QObject::connect(form, &TFormVelmorant::closeRequested, form, [this] { hide(); });
    // Triggers the shared action instead of opening the window directly, so whatever is connected
    // to the action runs here too.
    QObject::connect(form, &TFormVelmorant::logoDoubleClicked, form, [this] {
        if (QAction *about = sharedCommand("ActionAbout"))
            about->trigger();
    });
    QObject::connect(form, &TFormVelmorant::toolbarDoubleClicked, form, [this] { configToolbarCommand(); });
}

// Works as a toggle: on a busy account the same command aborts the running query instead of
// starting another.
void MainWindowController::queryCommand()
{
    BaseServer *server = selectedAccount();
    if (!server)
        return;
    if (server->isBusy())
        server->abortQuery(false);
    else
        links->core.query(server);
}

// The test asks whether there are mails in general, not in the selected account. Without a
// selection the preview is called with null.
void MainWindowController::showMailsCommand()
{
    if (links->core.hasMails())
        links->preview.showPreviewForServer(selectedAccount());
}

void MainWindowController::newServerCommand() { links->dialogs.showAddNewServer(getForm()); }

void MainWindowController::editServerCommand()
{
    if (BaseServer *server = selectedAccount())
        links->dialogs.editServer(server);
}

// Takes any selected account, not only a BaseServer. The error state is read again after the log
// call, so the command stays enabled only if an error is still set then.
void MainWindowController::showErrorCommand()
{
    BasePropertyServer *server = rows.getSelectedServer();
    if (!server)
        return;
    queryLog.showLog(getForm(), server, nullptr);
    if (TFormVelmorant *form = getMainForm())
        form->setShowErrorEnabled(server->getErrorState() != 0);
}

// An empty path from the chooser ends the command without writing anything.
void MainWindowController::exportCommand()
{
    const QString path = FileChooser::choose(getForm(), registryRequest(true, _("Export settings")));
    if (!path.isEmpty())
        Importexport::exportSettings(Sections::ui(), path);
}

void MainWindowController::importCommand()
{
    const QString path = FileChooser::choose(getForm(), registryRequest(false, _("Import settings")));
    if (!path.isEmpty())
        Importexport::importSettings(Sections::ui(), path);
}

// Proposes an ini file name and sets no filter or suffix, unlike the registry export.
void MainWindowController::portableCommand()
{
    FileChooser::Request request;
    request.save = true;
    request.title = _("Create portable Velmorant");
    request.proposedName = QStringLiteral("velmorant.ini");
    const QString path = FileChooser::choose(getForm(), request);
    if (!path.isEmpty())
        Importexport::createPortableEdition(Sections::ui(), path);
}

void MainWindowController::toggleLogoCommand()
{
    withLayout(getMainForm(), [&](SettingsMain *settings, TFormVelmorant *form) {
        // The setting is flipped first and then read back, so the window follows what the setting
        // really holds. The toolbar commands below keep the same order.
        settings->setLogo(!settings->getLogo());
        form->setLogoShown(settings->getLogo());
    });
}

void MainWindowController::toggleToolbarCommand()
{
    withLayout(getMainForm(), [&](SettingsMain *settings, TFormVelmorant *form) {
        settings->setShowToolbar(!settings->getShowToolbar());
        form->setToolbarShown(settings->getShowToolbar());
        // Run after the setting has changed, so that the actions are updated from the new state.
        updateActions();
    });
}

// Only the window is checked here; the settings are passed on even when null, unlike in the
// commands that go through withLayout.
void MainWindowController::toggleToolbarCaptionCommand()
{
    if (TFormVelmorant *form = getMainForm())
        ToolbarCommands::toggleCaptions(Sections::main(), form->views().toolbar, form->views().toolbarCaptions);
}

void MainWindowController::toggleToolbarLargeIconsCommand()
{
    if (TFormVelmorant *form = getMainForm())
        ToolbarCommands::toggleLargeIcons(Sections::main(), form->views().toolbar, form->views().toolbarLargeIcons);
}

void MainWindowController::toggleToolbarPositionCommand()
{
    withLayout(getMainForm(), [&](SettingsMain *settings, TFormVelmorant *form) {
        settings->setToolbarAbove(!settings->getToolbarAbove());
        form->placeToolbar(settings->getToolbarAbove());
    });
}

// Also reached by a double click on the toolbar, so it finds the form itself and does nothing
// without one.
void MainWindowController::configToolbarCommand()
{
    if (TFormVelmorant *form = getMainForm())
        toolbarChoice.show(form, form->views().toolbar, Sections::main());
}

// Without common settings a double click queries. On a busy account it does nothing, whereas
// queryCommand would abort; a second double click thus cannot cancel the query the first one
// started.
void MainWindowController::listDoubleClick()
{
    BaseServer *server = selectedAccount();
    SettingsCommon *common = Sections::common();
    const int action = common ? common->getDoubleClick() : DoubleClickQuery;
    if (!server)
        return;
    switch (action) {
    case DoubleClickQuery:
        if (!server->isBusy())
            links->core.query(server);
        break;
    case DoubleClickPreview:
        if (links->core.hasMails())
            links->preview.showPreviewForServer(server);
        break;
    case DoubleClickMailProgram: links->core.startMailProgram(server, true); break;
    default: break;
    }
}

// While the window is hidden or the program is ending, this returns before stopWizardDelay, so the
// delay is left as it is and a later tick can still make the offer.
void MainWindowController::newServerWizardTick()
{
    TFormVelmorant *form = getMainForm();
    if (GlobalSettings::isTerminating() || !form || !form->isVisible())
        return;
    if (!newServerWizardOffered) {
        // Set before the dialog is opened, so a tick that arrives while newServerCommand runs
        // cannot offer it twice. It is also set when accounts exist, so deleting the last one
        // later does not bring the offer back through this path.
        newServerWizardOffered = true;
        Servers *collection = GlobalSettings::instance ? GlobalSettings::instance->getServers() : nullptr;
        if (collection && collection->count() == 0)
            newServerCommand();
    }
    form->stopWizardDelay();
}
