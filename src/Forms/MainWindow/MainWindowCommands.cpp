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
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QTimer>
#include <QToolBar>

using Gettext::_;

namespace {

enum DoubleClickAction {
    DoubleClickNothing = 0,
    DoubleClickQuery = 1,
    DoubleClickPreview = 2,
    DoubleClickMailProgram = 3
};

void openPage(const QString &address) { ShellExecutor::open(Sections::ui(), address, _("Cannot open URL!")); }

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
    if (SettingsMain *settings = Sections::main(); settings && form)
        command(settings, form);
}

} // namespace

void MainWindowController::bindCommands(TFormVelmorant *form)
{
    const auto on = [form](const char *name, std::function<void()> handler) {
        QObject::connect(form->action(QString::fromLatin1(name)), &QAction::triggered, form,
                         [handler = std::move(handler)] { handler(); });
    };
    on("ActionAbfragen", [this] { queryCommand(); });
    on("ActionShowVorschau", [this] { showMailsCommand(); });
    on("ActionNeu", [this] { newServerCommand(); });
    on("ActionBearbeiten", [this] { editServerCommand(); });
    on("ActionLoeschen", [this] { deleteServer(rows.getSelectedServer()); });
    on("ActionSetAutomatic", [this] { setServerMode(rows.getSelectedServer(), QueryMode::Automatic); });
    on("ActionSetManual", [this] { setServerMode(rows.getSelectedServer(), QueryMode::Manual); });
    on("ActionSetDeactivated", [this] { setServerMode(rows.getSelectedServer(), QueryMode::Deactivated); });
    on("ActionShowError", [this] { showErrorCommand(); });
    on("ActionNeueVersion", [this] { startUpdateCheck(true); });
    on("ActionEinstellungenExport", [this] { exportCommand(); });
    on("ActionEinstellungenImport", [this] { importCommand(); });
    on("ActionPortable", [this] { portableCommand(); });
    on("ActionFAQ", [] { openPage(GlobalSettings::faqAddress); });
    on("ActionDonate", [] { openPage(GlobalSettings::donateAddress); });
    on("ActionToggleLogo", [this] { toggleLogoCommand(); });
    on("ActionToggleToolbar", [this] { toggleToolbarCommand(); });
    on("ActionToggleToolbarCaption", [this] { toggleToolbarCaptionCommand(); });
    on("ActionToggleToolbarLargeIcons", [this] { toggleToolbarLargeIconsCommand(); });
    on("ActionToggleToolbarPosition", [this] { toggleToolbarPositionCommand(); });
    on("ActionConfigToolbar", [this] { configToolbarCommand(); });

    AccountListView *list = form->getListView();
    list->setInfoTip([this](int row) { return rows.getInfoTip(row); });
    QObject::connect(list->selectionModel(), &QItemSelectionModel::selectionChanged, form, [this] { updateActions(); });
    QObject::connect(list, &QAbstractItemView::clicked, form, [this] { updateActions(); });
    QObject::connect(list, &QAbstractItemView::doubleClicked, form, [this] { listDoubleClick(); });
    QObject::connect(list->header(), &QHeaderView::sectionMoved, form, [list] {
        if (SettingsMain *settings = Sections::main())
            settings->storeColumns(list);
    });
    QObject::connect(form->getTimerAnimation(), &QTimer::timeout, form, [this] {
        if (!GlobalSettings::isTerminating())
            rows.animate();
    });
    QObject::connect(form->getTimerNewServerWizard(), &QTimer::timeout, form, [this] { newServerWizardTick(); });
    QObject::connect(form, &TFormVelmorant::shown, form, [this] { onFormShow(); });
    QObject::connect(form, &TBaseForm::formHidden, form, [this] { onFormHide(); });
    QObject::connect(form, &TFormVelmorant::closeRequested, form, [this] { hide(); });
    QObject::connect(form, &TFormVelmorant::logoDoubleClicked, form, [form] {
        if (QAction *about = form->action(QStringLiteral("ActionAbout")))
            about->trigger();
    });
    QObject::connect(form, &TFormVelmorant::toolbarDoubleClicked, form, [this] { configToolbarCommand(); });
}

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

void MainWindowController::showErrorCommand()
{
    BasePropertyServer *server = rows.getSelectedServer();
    if (!server)
        return;
    queryLog.showLog(getForm(), server, nullptr);
    if (TFormVelmorant *form = getMainForm())
        form->action(QStringLiteral("ActionShowError"))->setEnabled(server->getErrorState() != 0);
}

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
        settings->setLogo(!settings->getLogo());
        form->getPanelLogo()->setVisible(settings->getLogo());
        form->action(QStringLiteral("ActionToggleLogo"))->setChecked(settings->getLogo());
    });
}

void MainWindowController::toggleToolbarCommand()
{
    withLayout(getMainForm(), [&](SettingsMain *settings, TFormVelmorant *form) {
        settings->setShowToolbar(!settings->getShowToolbar());
        form->getToolBar()->setVisible(settings->getShowToolbar());
        form->action(QStringLiteral("ActionToggleToolbar"))->setChecked(settings->getShowToolbar());
        updateActions();
    });
}

void MainWindowController::toggleToolbarCaptionCommand()
{
    if (TFormVelmorant *form = getMainForm())
        ToolbarCommands::toggleCaptions(Sections::main(), form->getToolBar(),
                                        form->action(QStringLiteral("ActionToggleToolbarCaption")));
}

void MainWindowController::toggleToolbarLargeIconsCommand()
{
    if (TFormVelmorant *form = getMainForm())
        ToolbarCommands::toggleLargeIcons(Sections::main(), form->getToolBar(),
                                          form->action(QStringLiteral("ActionToggleToolbarLargeIcons")));
}

void MainWindowController::toggleToolbarPositionCommand()
{
    withLayout(getMainForm(), [&](SettingsMain *settings, TFormVelmorant *form) {
        settings->setToolbarAbove(!settings->getToolbarAbove());
        form->placeToolbar(settings->getToolbarAbove());
    });
}

void MainWindowController::configToolbarCommand()
{
    if (TFormVelmorant *form = getMainForm())
        toolbarChoice.show(form, form->getToolBar(), Sections::main());
}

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

void MainWindowController::newServerWizardTick()
{
    TFormVelmorant *form = getMainForm();
    if (GlobalSettings::isTerminating() || !form || !form->isVisible())
        return;
    if (!newServerWizardOffered) {
        newServerWizardOffered = true;
        Servers *collection = GlobalSettings::instance ? GlobalSettings::instance->getServers() : nullptr;
        if (collection && collection->count() == 0)
            newServerCommand();
    }
    form->getTimerNewServerWizard()->stop();
}
