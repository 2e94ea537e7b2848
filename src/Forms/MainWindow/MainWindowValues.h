#pragma once

#include <QtGlobal>

#include <optional>

class AccountListView;
class QAction;
class QToolBar;
enum class QueryMode : qint32;

// The main window's layout as the settings keep it.
struct MainWindowLayout
{
    bool logo = true;
    bool showToolbar = true;
    bool toolbarAbove = true;
};

// Which of the window's commands are available for the chosen account.
struct MainWindowCommandStates
{
    bool accountChosen = false;
    // The chosen account is checking: it can be neither edited nor removed.
    bool accountBusy = false;
    bool accountFailed = false;
    // The chosen account's mode, checked in the mode commands.
    std::optional<QueryMode> mode;
    bool mailsToShow = false;
};

// The window's commands, as the form reports them.
enum class MainCommand {
    Query,
    ShowMails,
    NewServer,
    EditServer,
    RemoveServer,
    SetAutomatic,
    SetManual,
    SetDeactivated,
    ShowError,
    CheckVersion,
    ExportSettings,
    ImportSettings,
    Portable,
    Faq,
    Donate,
    ToggleLogo,
    ToggleToolbar,
    ToggleToolbarCaption,
    ToggleToolbarLargeIcons,
    ToggleToolbarPosition,
    ConfigToolbar
};

// The views the controller's parts drive directly, handed over when the form
// is shown: the account list through its rows and mirror, the tool bar
// through the tool-bar commands and dialog.
struct MainWindowViews
{
    AccountListView *list;
    QToolBar *toolbar;
    QAction *toolbarCaptions;
    QAction *toolbarLargeIcons;
};
