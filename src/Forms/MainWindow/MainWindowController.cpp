/*
 * Connects the main window's form to the accounts, the settings and the other windows. createForm
 * builds the form and applies the remembered caption; onFormShow then fills it from the settings
 * and lets the account collection mirror into its list, and onFormHide stores the columns and
 * buttons and undoes the mirroring. Commands work on the account selected in the rows, and
 * updateActions turns the resulting state into what the form offers. The other windows are reached
 * through links, so link has to run before the window is first shown.
 */
#include "Forms/MainWindow/MainWindowController.h"

#include "Accounts/GarbageCollector.h"
#include "Accounts/MailStore.h"
#include "Accounts/BaseServer.h"
#include "Accounts/Servers.h"
#include "Forms/MainWindow/AccountListMirror.h"
#include "Forms/MainWindow/AccountListView.h"
#include "Forms/MainWindow/TFormVelmorant.h"
#include "Forms/MessageBox/MessageController.h"
#include "Forms/Sections.h"
#include "Forms/Toolbar/ToolbarCommands.h"
#include "Forms/Toolbar/ToolbarWidgetView.h"
#include "Forms/Links/AccountDialogLinks.h"
#include "Forms/Links/CoreLinks.h"
#include "Forms/Links/NotifyLinks.h"
#include "Forms/Links/PreviewLinks.h"
#include "Forms/Links/SharedActionLinks.h"
#include "Forms/Links/UpdateCheckLinks.h"
#include "Platform/Texts/Gettext.h"
#include "Platform/Texts/TextFormat.h"
#include "Settings/GlobalSettings.h"
#include "Settings/SettingsBase.h"
#include "Settings/SettingsCommon.h"
#include "Settings/SettingsMain.h"
#include "Settings/UiHooks.h"

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>

using Gettext::_;

namespace {

constexpr int RemoveImage = 1;
constexpr int QuestionImage = 0;

// Null while no global settings exist, so callers test the result before using it.
Servers *servers() { return GlobalSettings::instance ? GlobalSettings::instance->getServers() : nullptr; }

void markAccountsModified()
{
    if (GlobalSettings *global = GlobalSettings::instance)
        global->getSection(Settings::ServerSection)->setModified(true);
}

} // namespace

// The row controller gets functions instead of pointers: at this point there is neither a form nor
// a link, and the form comes and goes later. Each call therefore looks up the current one.
MainWindowController::MainWindowController()
    : rows([this] { return getListView(); }, [this] { return links->core.hasMails(); },
           [this] { links->preview.refreshPreviewServerList(); })
{}

MainWindowController::~MainWindowController()
{
    // The form goes while the parts its hide handler uses still exist.
    delete getForm();
    // The mirror is a member and dies after this body, so the collection has to drop its pointer
    // to it first.
    if (Servers *collection = servers())
        collection->listview(nullptr);
}

void MainWindowController::link(const Links &given)
{
    links.set(given);
    queryLog.link({given.core, *this, given.preview});
}

QWidget *MainWindowController::mainWindowForm() { return getForm(); }

void MainWindowController::refreshServerRow(BaseServer *server) { rows.refreshServer(server); }

void MainWindowController::refreshServerCountdown(BaseServer *server) { rows.refreshServerCountdown(server); }

// Null both without a form and for a form of another type, so one test by the caller covers both.
TFormVelmorant *MainWindowController::getMainForm() const { return qobject_cast<TFormVelmorant *>(getForm()); }

OwnerDataListView *MainWindowController::getListView() const
{
    TFormVelmorant *form = getMainForm();
    return form ? form->views().list : nullptr;
}

QAction *MainWindowController::sharedCommand(const char *name) const
{
    return links->sharedActions.sharedAction(QString::fromLatin1(name));
}

// Null when nothing is selected and also when the selected entry is not a BaseServer.
BaseServer *MainWindowController::selectedAccount() const
{
    return dynamic_cast<BaseServer *>(rows.getSelectedServer());
}

// Builds the form only if there is none, but applies the window settings and the caption on each
// call. setForm has to come before setCaption, which writes to the form getForm returns.
void MainWindowController::createForm()
{
    if (SettingsMain *settings = Sections::main())
        setWindowSettings(settings);
    if (!getForm()) {
        auto *form = new TFormVelmorant(&rows, sharedCommands());
        bindCommands(form);
        setForm(form);
        if (SettingsMain *settings = Sections::main())
            settings->restoreColumns(form->views().list);
    }
    // A caption set while the window was hidden.
    const QString remembered = caption;
    // setCaption compares with the old caption, so that one is emptied first. With a remembered
    // "Checking" the new form gets the title with " - Checking"; with an empty one neither branch
    // runs and the title from the form's constructor stays.
    caption.clear();
    setCaption(remembered);
    setCenterOnOwner(false);
}

void MainWindowController::onFormShow()
{
    TFormVelmorant *form = getMainForm();
    if (!form)
        return;
    BaseController::setActionCaption(sharedCommand("ActionToggleMain"), _("Hide Velmorant Window"));
    const MainWindowViews views = form->views();
    // The mirror has to exist before the collection is given its address; onFormHide takes both
    // back in reverse order.
    mirror = std::make_unique<AccountListMirror>(views.list, &rows);
    if (Servers *collection = servers())
        collection->listview(mirror.get());

    if (SettingsMain *settings = Sections::main()) {
        settings->restoreColumns(views.list);
        ToolbarCommands::apply(settings, views.toolbar, views.toolbarCaptions, views.toolbarLargeIcons);
        form->load(MainWindowLayout{settings->getLogo(), settings->getShowToolbar(), settings->getToolbarAbove()});
    }
    form->setPortable(Settings::isPortable());
    // Has to follow load: the form enables its tool-bar commands by whether the tool bar is
    // hidden.
    updateActions();
    form->startWizardDelay();
    // Translated headings in the order of the columns the form defines: Label, Status, Pause.
    const QStringList captions{_("Label"), _("Status"), _("Pause")};
    rows.setup(views.list, &captions);
}

void MainWindowController::onFormHide()
{
    TFormVelmorant *form = getMainForm();
    if (!form)
        return;
    if (!GlobalSettings::isTerminating())
        BaseController::setActionCaption(sharedCommand("ActionToggleMain"), _("&Show Velmorant window"));
    // Read from the views here because the next show restores the columns from the settings.
    if (SettingsMain *settings = Sections::main()) {
        settings->storeColumns(form->views().list);
        settings->storeHiddenButtons(ToolbarWidgetView(form->views().toolbar));
    }
    // The collection lets go before reset destroys the mirror; the other way round it would hold a
    // dangling pointer.
    if (Servers *collection = servers())
        collection->listview(nullptr);
    mirror.reset();
}

// A non-empty text is appended to the application title. An empty text resets the title only if a
// caption was set before, so two empty calls in a row leave the title alone.
void MainWindowController::setCaption(const QString &text)
{
    if (TBaseForm *form = getForm()) {
        const QString title = QApplication::applicationDisplayName();
        if (!text.isEmpty())
            form->setWindowTitle(title + QStringLiteral(" - ") + text);
        else if (!caption.isEmpty())
            form->setWindowTitle(title);
    }
    // Kept even without a form, since createForm applies it to the next one.
    caption = text;
}

void MainWindowController::setStatusText(const QString &text)
{
    if (TFormVelmorant *form = getMainForm())
        form->setStatusText(text);
}

void MainWindowController::updateActions()
{
    const bool modalOpen = QApplication::activeModalWidget() != nullptr;
    const bool hasMails = links->core.hasMails();
    // Without a selected account the states keep their defaults, all false and no mode, which
    // disables the account commands.
    if (TFormVelmorant *form = getMainForm()) {
        MainWindowCommandStates states;
        if (BasePropertyServer *server = rows.getSelectedServer()) {
            states.accountChosen = true;
            states.accountBusy = Listviewitems::isBusy(server);
            states.accountFailed = server->getErrorState() != 0;
            states.mode = server->getMode();
        }
        states.mailsToShow = hasMails;
        form->setCommandStates(states);
    }
    if (QAction *preview = sharedCommand("ActionTogglePreview")) {
        preview->setText(links->preview.isPreviewVisible() ? _("Hide mail preview window")
                                                           : _("Show mail &preview window..."));
        preview->setEnabled(hasMails && !modalOpen);
    }
    for (QAction *command : sharedCommands())
        BaseController::setActionEnabled(command, !modalOpen);
}

void MainWindowController::setServerMode(BasePropertyServer *server, QueryMode mode)
{
    if (!server)
        return;
    server->setMode(mode);
    // The mode is read back from the server, so the check mark shows what the server holds, not
    // what was asked for.
    if (TFormVelmorant *form = getMainForm())
        form->setModeChecked(server->getMode());
    rows.refreshServer(server);
    markAccountsModified();
}

void MainWindowController::startUpdateCheck(bool manual)
{
    // The callback keeps this, so the controller has to outlive the check. The form may be gone by
    // then, which onUpdateCheckFinished tests.
    links->updateCheck.runUpdateCheck(manual,
                                      [this](const QString &text, int code) { onUpdateCheckFinished(text, code); });
}

// Code 0 disables the command, 1 enables it and other codes leave it as it is; the caption takes
// the text in each case.
void MainWindowController::onUpdateCheckFinished(const QString &text, int code)
{
    if (TFormVelmorant *form = getMainForm()) {
        if (code == 0 || code == 1)
            form->setUpdateCheckEnabled(code == 1);
    }
    setCaption(text);
}

void MainWindowController::askOpenMailProgramConfiguration(BaseServer *server)
{
    const int answer = MessageController::show(_("Do you want to open the configuration of the e-mail program?"),
                                               MessageCodes::IconQuestion | MessageCodes::YesNo, QuestionImage);
    if (answer != MessageCodes::ResultYes)
        return;
    // Without a server, or with one that names no program of its own, the general page opens
    // instead.
    if (server && !server->getProgramName().isEmpty())
        links->dialogs.editServerEMailProgramPage(server);
    else
        links->dialogs.showEMailProgramPage();
}

// Asks first, then removes the account from the collection, and only after that cleans up what
// refers to it. A refusal, an unknown account or a failed removal ends the method with the stored
// mails untouched.
void MainWindowController::deleteServer(BasePropertyServer *server)
{
    if (!server || Listviewitems::isBusy(server))
        return;
    const QString question =
        TextFormat::format(_("Do you really want to delete the server '%s'?"), {server->getDescription()});
    if (MessageController::show(question, MessageCodes::YesNo, RemoveImage) != MessageCodes::ResultYes)
        return;
    // Null if the server is not a BaseServer; the removal itself goes by the original pointer.
    auto *account = dynamic_cast<BaseServer *>(server);
    links->dialogs.hideEditorIfEditing(account);
    Servers *collection = servers();
    const int index = collection ? collection->indexOf(server) : -1;
    if (index < 0 || !collection->remove(index))
        return;
    // No window may keep the account: it is freed once no worker holds it.
    queryLog.forgetServer(server);
    links->preview.forgetServerInPreview(account);
    links->notify.forgetServerInNotify(account);
    MailStore::deleteServerFolder(MailStore::getDataFolder(), server);
    // The instance needs no test here: servers() found a collection through it. The hand-over
    // comes after the folder is deleted, which still needs the server.
    if (GarbageCollector *collector = GlobalSettings::instance->getGarbageCollector())
        collector->addServer(server);
    links->preview.refreshPreviewServerList();
    markAccountsModified();
    updateActions();
}
