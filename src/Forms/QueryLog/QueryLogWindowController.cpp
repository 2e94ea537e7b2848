#include "Forms/QueryLog/QueryLogWindowController.h"

#include "Data/Server/BaseServer.h"
#include "Forms/Links/CoreLinks.h"
#include "Forms/QueryLog/TFormQueryLog.h"
#include "Forms/WindowLinks.h"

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
    WindowLinks::call(WindowLinks::refreshServerRow, dynamic_cast<BaseServer *>(account));
    WindowLinks::call(WindowLinks::applyPreviewSettings);
    links->core.updateTrayMenuDefault();
    WindowLinks::call(WindowLinks::updateMainWindowActions);
}

void QueryLogWindowController::forgetServer(const BasePropertyServer *account)
{
    if (!account || account != server)
        return;
    server = nullptr;
    if (TBaseForm *form = getForm()) {
        form->setData(nullptr);
        if (!lines)
            hide();
    }
}

void QueryLogWindowController::createForm()
{
    if (getForm())
        return;
    auto *form = new TFormQueryLog(static_cast<QWidget *>(getData()));
    form->setCallback([this](TBaseForm *, void *data) { onLogCleared(static_cast<BasePropertyServer *>(data)); });
    setForm(form);
}

void QueryLogWindowController::fill()
{
    auto *form = qobject_cast<TFormQueryLog *>(getForm());
    if (!form)
        return;
    form->setData(server);
    QStringList shown;
    if (lines)
        shown = *lines;
    else if (server)
        server->getQueryLog().copyTo(shown);
    form->setLines(shown);
    form->setClearVisible(!lines && server);
}
