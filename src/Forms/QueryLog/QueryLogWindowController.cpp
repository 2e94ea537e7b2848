/*
 * Drives the query log window. showLog stores what to show, either given lines or an account, and
 * fill copies the text into the form; at most one of the two is set at a time. clearLog works on
 * the account alone and then lets onLogCleared bring the other windows up to date.
 */
#include "Forms/QueryLog/QueryLogWindowController.h"

#include "Accounts/BaseServer.h"
#include "Forms/Links/CoreLinks.h"
#include "Forms/Links/MainWindowLinks.h"
#include "Forms/Links/PreviewLinks.h"
#include "Forms/QueryLog/TFormQueryLog.h"

QueryLogWindowController::QueryLogWindowController() = default;

QueryLogWindowController::~QueryLogWindowController() = default;

void QueryLogWindowController::showLog(QWidget *owner, BasePropertyServer *account, const QStringList *given)
{
    server = given ? nullptr : account;
    lines = given ? std::optional<QStringList>(*given) : std::nullopt;
    BaseController::show(owner);
    // Shown already: the show above did not create a form, so fill it here.
    fill();
}

void QueryLogWindowController::onLogCleared(BasePropertyServer *account)
{
    links->mainWindow.refreshServerRow(dynamic_cast<BaseServer *>(account));
    links->preview.applyPreviewSettings();
    links->core.updateTrayMenuDefault();
    links->mainWindow.updateMainWindowActions();
}

void QueryLogWindowController::forgetServer(const BasePropertyServer *account)
{
    if (!account || account != server)
        return;
    // Dropped before the window hides, so the pointer to the account is not used again.
    server = nullptr;
    if (getForm() && !lines)
        hide();
}

void QueryLogWindowController::createForm()
{
    if (getForm())
        return;
    auto *form = new TFormQueryLog(getOwner());
    // The form is also the context of the connection, which therefore ends with the form.
    QObject::connect(form, &TFormQueryLog::clearRequested, form, [this] { clearLog(); });
    setForm(form);
}

void QueryLogWindowController::fill()
{
    auto *form = qobject_cast<TFormQueryLog *>(getForm());
    if (!form)
        return;
    QStringList shown;
    if (lines)
        shown = *lines;
    else if (server)
        server->getQueryLog().copyTo(shown);
    form->setLines(shown);
    // Given lines belong to no account, so there would be nothing to clear.
    form->setClearVisible(!lines && server);
}

void QueryLogWindowController::clearLog()
{
    TBaseForm *form = getForm();
    if (!form || !server)
        return;
    // Log and error state are reset before onLogCleared, so that the refreshed row, preview and
    // tray read the new state.
    server->getQueryLog().clear();
    server->setErrorState(0);
    if (auto *account = dynamic_cast<BaseServer *>(server))
        account->showMailCount();
    onLogCleared(server);
    form->hide();
}
