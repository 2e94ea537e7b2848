#pragma once

#include <QString>

#include <functional>

class AccountDialogLinks;
class CoreLinks;
class InformationLinks;
class MainWindowLinks;
class NotifyLinks;
class PreviewLinks;

// The program's run from the command line to its end: switches, the single
// instance, loading on the start-up thread, the hidden window's dispatch and
// the ordered shut-down. Every run ends with exit code 0.
namespace Program {

int run(int argc, char **argv);

// The windows as the run linked them, for a start handler that drives them.
struct Windows
{
    CoreLinks &core;
    NotifyLinks &notify;
    InformationLinks &information;
    AccountDialogLinks &dialogs;
    MainWindowLinks &mainWindow;
    PreviewLinks &preview;
};

// Runs on the main thread once the settings are loaded and the core has
// connected the accounts, right before the event loop: the application core's
// own start (windows, tray, hot keys) hooks in here.
void setStartHandler(std::function<void(const Windows &windows)> handler);

// Runs on the main thread the moment the start-up load has ended: the last
// account has its cached mails and no check waits for them any more. The core
// and its windows started before, with the settings.
void setLoadedHandler(std::function<void()> handler);

// "Velmorant 2", or "Velmorant 2 Portable" for a portable edition.
QString applicationTitle(bool portable);

} // namespace Program
