#pragma once

#include "Forms/Base/BaseController.h"
#include "Forms/Links/Linked.h"

#include <QString>

class CoreLinks;
class DesktopDialogs;
class MainWindowLinks;
class NotifyLinks;
class PreviewLinks;
class QWidget;
struct SpamEntry;
class TFormConfiguration;
class TFormConfigurationSpamEdit;

// The settings window: loads its form's pages from the settings each time it
// is shown, stores them on OK with every effect at once (language, hot keys,
// autostart, theme, tray, account list, preview), and runs the block-list
// commands. It meets its form only through the pages' values and signals.
class ConfigurationWindowController : public BaseController
{
public:
    // The windows this one calls.
    struct Links
    {
        CoreLinks &core;
        NotifyLinks &notify;
        MainWindowLinks &mainWindow;
        PreviewLinks &preview;
        DesktopDialogs &desktop;
    };

    ConfigurationWindowController();

    void link(const Links &given) { links.set(given); }

    void loadSettings();
    // False, doing nothing, without a form; false also when the program began
    // to end while an elevated copy ran (what follows it is not stored then).
    bool storeSettings();
    void showEMailProgramPage(QWidget *owner);

    // OK: the e-mail program path is checked first; a rejected path keeps the
    // window open on its page and stores nothing.
    void okExecute();

    TFormConfigurationSpamEdit *createSpamEditForm(const SpamEntry &entry);
    void newSpamEntry();
    void editSpamEntry();
    void deleteSpamEntry();
    bool isSpamListChanged() const { return spamListChanged; }

    TFormConfiguration *configurationForm() const;

protected:
    void createForm() override;

private:
    Linked<Links> links;
    void onShown();
    void loadAutostart();
    // Reads the form before an elevated copy is waited for: it may go meanwhile.
    void storeAutostart();
    void storeLanguage();
    void loadLanguages();
    void chooseSound(const QString &current);
    void chooseProgram(const QString &current);
    void playSound(const QString &file);
    void testDialog();
    void testBalloon();
    void flashLedWarning();
    void openTranslations(const QString &link);
    // Shows the entry dialog modally; true when it was confirmed.
    bool runSpamEditForm(TFormConfigurationSpamEdit *dialog);

    bool spamListChanged = false;
};
