#pragma once

#include "Forms/Base/BaseController.h"
#include "Forms/Links/Linked.h"

#include <QStringList>

#include <optional>

class BasePropertyServer;
class CoreLinks;

// Shows the lines an account's last check wrote into its query log, or the
// ready-made lines of the wizard's test login, and clears an account's log
// together with its error state. The window shows a snapshot taken at show.
class QueryLogWindowController : public BaseController
{
public:
    // The windows this one calls.
    struct Links
    {
        CoreLinks &core;
    };

    QueryLogWindowController();
    ~QueryLogWindowController() override;

    void link(const Links &given) { links.set(given); }

    // With lines the account is ignored and the clear command hidden.
    void showLog(QWidget *owner, BasePropertyServer *server, const QStringList *lines);
    // After the form cleared the account's log: its row, the preview and the tray follow.
    void onLogCleared(BasePropertyServer *server);
    // The account is being deleted: the window showing it closes and forgets it.
    void forgetServer(const BasePropertyServer *server);

    BasePropertyServer *getServer() const { return server; }

protected:
    void createForm() override;

private:
    void fill();

    Linked<Links> links;

    BasePropertyServer *server = nullptr;
    std::optional<QStringList> lines;
};
