#pragma once

class BaseServer;
class QString;
class QWidget;

// What the other windows ask of the main window and its account list; the
// main window's controller answers. Main thread only.
class MainWindowLinks
{
public:
    virtual void showMainWindow() = 0;
    virtual void hideMainWindow() = 0;
    // The main window's form while it exists, else null (dialogs open over it).
    virtual QWidget *mainWindowForm() = 0;
    virtual void updateMainWindowActions() = 0;
    virtual void setMainWindowStatusText(const QString &text) = 0;
    virtual void askOpenMailProgramConfiguration(BaseServer *account) = 0;
    // The account's row shows its state again; null: every row.
    virtual void refreshServerRow(BaseServer *account) = 0;
    // Only the account's countdown cell shows its next check again.
    virtual void refreshServerCountdown(BaseServer *account) = 0;
    virtual BaseServer *selectedServer() = 0;
    virtual void startUpdateCheck(bool manual) = 0;

protected:
    ~MainWindowLinks() = default;
};
