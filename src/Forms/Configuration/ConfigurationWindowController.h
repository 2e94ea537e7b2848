#pragma once

#include "Forms/Base/BaseController.h"

#include <QString>
#include <QStringList>

#include <functional>

class TFormConfiguration;
class TFormConfigurationSpamEdit;

// The settings window: fills its form from the settings each time it is shown,
// stores it on OK with every effect at once (language, hot keys, autostart,
// theme, tray, account list, preview), and runs the block-list commands.
class ConfigurationWindowController : public BaseController
{
public:
    // The link name of both autostart entries.
    static inline const QString autostartName = QStringLiteral("Velmorant 2");

    // Seams the program fills and tests replace.
    struct Seams
    {
        // Runs the program elevated with its arguments and returns when it has
        // ended; false when it could not be started (the error text is shown then).
        std::function<bool(const QString &program, const QStringList &arguments, const QString &errorText)>
            runElevated;
        // Plays a sound file; false when it cannot be played.
        std::function<bool(const QString &path)> playSound;
        // An open-file dialog; the chosen path, empty when cancelled.
        std::function<QString(QWidget *owner, const QString &title, const QString &filter, const QString &start)>
            chooseFile;
        // Opens a URL the program itself chose.
        std::function<void(const QString &url, const QString &errorText)> openUrl;
        // The program's own executable (the autostart entries' target).
        std::function<QString()> executablePath;
    };
    static Seams &seams();

    ConfigurationWindowController();

    // Answers showConfiguration and showEMailProgramPage.
    void installLinks();

    void loadSettings();
    // False, doing nothing, without a form.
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
    void onShown();
    void loadAutostart();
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
