#pragma once

#include "Forms/Base/TBaseForm.h"

#include <functional>

class BasePropertyServer;
class BaseServer;
class Servers;
class QAction;
class QLabel;
class QMenu;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

// The new-mail notification window: one row per account that received new
// mail since the window opened, with its mail count and the new mails counted
// while it stays open. A row remembers its account by event id, so an account
// freed meanwhile is simply no account.
class TFormNotify : public TBaseForm
{
    Q_OBJECT

public:
    enum Column { LabelColumn = 0, MailsColumn = 1, NewMailsColumn = 2 };

    explicit TFormNotify(QWidget *owner = nullptr);

    // Adds the account's row, or adds the new mails of its last check to it.
    void addServer(BasePropertyServer *account);
    // A mail of the account was removed: its row shows the count it has now,
    // and no more new mails than that.
    void refreshServer(const BasePropertyServer *account);
    // The account is being deleted: its row leaves the window.
    void removeServer(const BasePropertyServer *account);
    // The selected row's account while it is still in the account list, else null.
    BaseServer *selectedServer() const;
    // Above other windows, and shown without taking the focus from them.
    void setStaysOnTop(bool onTop);
    // The account list a row's account must still be in to be its account,
    // asked each time (null while there is none).
    void setAccounts(std::function<Servers *()> accounts);

    // The tool bar and its two look toggles, which the controller keeps as the settings say.
    struct ToolbarViews
    {
        QToolBar *toolbar;
        QAction *captions;
        QAction *largeIcons;
    };
    ToolbarViews toolbarViews() const;

    QTreeWidget *getListView() const { return listView; }
    QToolBar *getToolBar() const { return toolBar; }

signals:
    // The e-mail program command, for the selected row's account (null without one).
    void mailProgramRequested(BaseServer *account);
    // The window has hidden itself for the preview window: all accounts, or the selected one's mails.
    void previewRequested();
    void previewOfAccountRequested(BaseServer *account);
    // Before the window is laid out for showing: the tool bar takes its stored look.
    void aboutToShow();
    // The tool bar's context menu toggled the captions or the icon size.
    void toolbarCaptionsToggled();
    void toolbarLargeIconsToggled();

protected:
    void showEvent(QShowEvent *event) override;

private:
    QAction *addAction(const char *name, const QString &caption, const QString &hint, const QKeySequence &key,
                       int image);
    QTreeWidgetItem *findRow(const BasePropertyServer *account) const;
    void fillRow(QTreeWidgetItem *row, const BasePropertyServer &account, int previousNewMails);
    void updateSelectedAction();
    void emailProgramCommand();
    void mailWindowOpenCommand();
    void mailWindowSelectedCommand();

    QWidget *panel;
    QLabel *icon;
    QLabel *label;
    QTreeWidget *listView;
    QToolBar *toolBar;
    QMenu *popupMenuToolbar;
    QAction *actionOK = nullptr;
    QAction *actionEMailProgram = nullptr;
    QAction *actionMailWindowOpen = nullptr;
    QAction *actionMailWindowSelected = nullptr;
    QAction *actionToggleToolbarCaption = nullptr;
    QAction *actionToggleToolbarLargeIcons = nullptr;
    std::function<Servers *()> accounts;
};
