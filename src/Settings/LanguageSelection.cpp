/*
 * Picks the translation catalogue for a language and puts it behind the process-wide text
 * look-ups, which all ask one shared Translator.
 */
#include "Settings/LanguageSelection.h"

#include "Platform/Texts/Catalogues.h"
#include "Platform/Texts/Gettext.h"

#include <QCoreApplication>

namespace LanguageSelection {

namespace {

Translator &translator()
{
    // Built at its first use, so it is ready however early a text is looked up.
    static Translator instance;
    return instance;
}

// The look-ups are installed once; later language changes only swap the catalogue.
void installLookups()
{
    static const bool installed = [] {
        Gettext::install([](const char *text) { return translator().translate(text); },
                         [](const char *singular, const char *plural, qint64 count) {
                             return translator().translatePlural(singular, plural, count);
                         });
        return true;
    }();
    (void)installed;
}

} // namespace

QString chosenLanguage(const QString &setting)
{
    const QString trimmed = setting.trimmed();
    // Blanks alone count as no setting: " de " gives "de", while "  " falls back to LANG.
    return trimmed.isEmpty() ? qEnvironmentVariable("LANG") : trimmed;
}

bool useLanguage(const QString &setting, const QString &programFolder)
{
    installLookups();
    std::shared_ptr<const MoCatalog> catalogue = Catalogues::load(chosenLanguage(setting), programFolder);
    // Asked before the pointer is moved away. A null catalogue is passed on as well, so the
    // previous language does not linger.
    const bool found = catalogue != nullptr;
    translator().use(std::move(catalogue));
    return found;
}

bool useLanguage(const QString &setting) { return useLanguage(setting, QCoreApplication::applicationDirPath()); }

} // namespace LanguageSelection
