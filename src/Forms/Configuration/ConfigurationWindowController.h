#pragma once

#include "Forms/Base/BaseController.h"
#include "Forms/Links/Linked.h"

#include <QString>

class CoreLinks;
class NotifyLinks;
class TFormConfiguration;
class TFormConfigurationSpamEdit;

// The settings window: fills its form from the settings each time it is shown,
// stores it on OK with every effect at once (language, hot keys, autostart,
// theme, tray, account list, preview), and runs the block-list commands.
class ConfigurationWindowController : public BaseController
{
public:
    // The windows this one calls.
    struct Links
    {
        CoreLinks &core;
        NotifyLinks &notify;
    };

    ConfigurationWindowController();

    void link(const Links &given) { links.set(given); }

    // Fills the desktop seams.
    void installLinks();

    void loadSettings();
    // False, doing nothing, without a form; false also when the program began
    // to end while an elevated copy ran (what follows it is not stored then).
    bool storeSettings();
    void showEMailProgramPage(void *data);

    // OK: the e-mail program path is checked first; a rejected path keeps the
    // window open on its page and stores nothing.
    void okExecute();

    TFormConfigurationSpamEdit *createSpamEditForm(const QString &domain, const QString &result);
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
    void chooseSound();
    void chooseProgram();
    void playSound();
    void testDialog();
    void testBalloon();
    void flashLedWarning();
    void openTranslations(const QString &link);
    // Shows the entry dialog modally; true when it was confirmed.
    bool runSpamEditForm(TFormConfigurationSpamEdit *dialog);

    bool spamListChanged = false;
};
