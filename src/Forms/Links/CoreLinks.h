#pragma once

class BaseServer;
class QString;

// What the windows ask of the application core: checks, the quit command, the
// e-mail program, the hot keys, the tray icon and its menu, the balloon tip.
// The core (MainController) answers. Main thread only.
class CoreLinks
{
public:
    // Checks
    virtual void query(BaseServer *account) = 0;
    // Each answers how many accounts it started.
    virtual int queryAll() = 0;
    virtual int queryAutomatic() = 0;
    virtual int queryManual() = 0;
    // Some account holds mails.
    virtual bool hasMails() const = 0;

    virtual void quit(bool terminate) = 0;

    // The e-mail program
    virtual bool startMailProgram(BaseServer *account, bool interactive) = 0;
    virtual bool checkMailProgramPath(const QString &path, bool showError) = 0;

    // Hot keys
    virtual bool registerHotKey(int id, int shortcut, const QString &displayName) = 0;
    // No system-wide hot key can work here (no X connection).
    virtual bool hotKeysInactive() const = 0;

    // The tray icon, its menu and the balloon tip
    // The notification area takes the icon but reports no double click.
    virtual bool trayMissesDoubleClick() const = 0;
    virtual void updateTrayMenuDefault() = 0;
    // Builds the tray menu again in the language now in use.
    virtual void retranslateTrayMenu() = 0;
    virtual void refreshTrayIconSet() = 0;
    virtual bool showBalloon(const QString &title, const QString &text) = 0;

protected:
    ~CoreLinks() = default;
};
