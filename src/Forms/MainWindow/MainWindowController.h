#pragma once

#include "Forms/Base/BaseController.h"
#include "Forms/Links/Linked.h"
#include "Forms/Links/MainWindowLinks.h"
#include "Forms/MainWindow/ListViewController.h"
#include "Forms/MainWindow/MainWindowValues.h"
#include "Forms/QueryLog/QueryLogWindowController.h"
#include "Forms/Toolbar/ToolbarController.h"

#include <QList>
#include <QString>

#include <memory>

class AccountListMirror;
class QAction;
class AccountDialogLinks;
class CoreLinks;
class SharedActionLinks;
class UpdateCheckLinks;
class BaseServer;
class NotifyLinks;
class PreviewLinks;
class OwnerDataListView;
class TFormVelmorant;
enum class QueryMode : qint32;

// The main window: watches and commands every account. The controller lives
// for the whole run and keeps the caption; the form exists while the window
// is shown, and while it exists the account collection mirrors into its list.
class MainWindowController : public BaseController, public MainWindowLinks
{
public:
    // The windows this one calls.
    struct Links
    {
        CoreLinks &core;
        SharedActionLinks &sharedActions;
        UpdateCheckLinks &updateCheck;
        NotifyLinks &notify;
        AccountDialogLinks &dialogs;
        PreviewLinks &preview;
    };

    MainWindowController();
    ~MainWindowController() override;

    // Also links the query-log window, which this one owns.
    void link(const Links &given);

    void show() { BaseController::show(); }
    TFormVelmorant *getMainForm() const;
    OwnerDataListView *getListView() const;
    ListViewController &getListController() { return rows; }
    QueryLogWindowController &getQueryLogController() { return queryLog; }
    ToolbarController &getToolbarController() { return toolbarChoice; }

    // The application title, followed by " - " and the text unless it is empty.
    void setCaption(const QString &text);
    void setStatusText(const QString &text);
    void updateActions();
    void setServerMode(BasePropertyServer *server, QueryMode mode);
    void startUpdateCheck(bool manual) override;
    // Code 0: a check runs (the command is disabled); 1: it ended.
    void onUpdateCheckFinished(const QString &text, int code);
    void askOpenMailProgramConfiguration(BaseServer *server) override;
    void deleteServer(BasePropertyServer *server);

    // MainWindowLinks
    void showMainWindow() override { show(); }
    void hideMainWindow() override { hide(); }
    QWidget *mainWindowForm() override;
    void updateMainWindowActions() override { updateActions(); }
    void setMainWindowStatusText(const QString &text) override { setStatusText(text); }
    void refreshServerRow(BaseServer *server) override;
    void refreshServerCountdown(BaseServer *server) override;
    BaseServer *selectedServer() override { return selectedAccount(); }

    // The commands of the window.
    void queryCommand();
    void showMailsCommand();
    void newServerCommand();
    void editServerCommand();
    void showErrorCommand();
    void exportCommand();
    void importCommand();
    void portableCommand();
    void toggleLogoCommand();
    void toggleToolbarCommand();
    void toggleToolbarCaptionCommand();
    void toggleToolbarLargeIconsCommand();
    void toggleToolbarPositionCommand();
    void configToolbarCommand();
    void listDoubleClick();
    void newServerWizardTick();

protected:
    void createForm() override;

private:
    Linked<Links> links;
    void bindCommands(TFormVelmorant *form);
    void runCommand(MainCommand command);
    // The hidden window's commands the form's menus and tool bar offer.
    QList<QAction *> sharedCommands() const;
    void onFormShow();
    void onFormHide();
    BaseServer *selectedAccount() const;
    // The hidden window's command of that name.
    QAction *sharedCommand(const char *name) const;

    QString caption;
    ListViewController rows;
    QueryLogWindowController queryLog;
    ToolbarController toolbarChoice;
    std::unique_ptr<AccountListMirror> mirror;
    bool newServerWizardOffered = false;
};
