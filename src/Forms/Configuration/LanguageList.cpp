/*
 * Finds the languages that have a message catalogue and gives a code its readable name. available
 * collects folder names from the built-in resources and, when a program folder is given, from the
 * folder beside the program and the installed one; name tries its own table first and then
 * QLocale.
 */
#include "Forms/Configuration/LanguageList.h"

#include "Platform/Texts/Catalogues.h"
#include "Platform/Texts/Gettext.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLocale>

namespace LanguageList {
namespace {

using Gettext::N_;

struct Language
{
    const char *code;
    const char *name;
};

// The languages a catalogue is likely to come for, named in the user's language.
constexpr Language languages[] = {
    {"cs", N_("Czech")},     {"da", N_("Danish")},     {"de", N_("German")},    {"el", N_("Greek")},
    {"en", N_("English")},   {"es", N_("Spanish")},    {"fi", N_("Finnish")},   {"fr", N_("French")},
    {"hu", N_("Hungarian")}, {"it", N_("Italian")},    {"ja", N_("Japanese")},  {"nl", N_("Dutch")},
    {"pl", N_("Polish")},    {"pt", N_("Portuguese")}, {"ru", N_("Russian")},   {"sk", N_("Slovak")},
    {"sv", N_("Swedish")},   {"tr", N_("Turkish")},    {"uk", N_("Ukrainian")}, {"zh", N_("Chinese")},
};

// A folder counts only when it holds the catalogue file itself; a missing locale folder lists
// nothing and so adds nothing.
void addCatalogues(QStringList &codes, const QString &localeFolder, const QString &fileName)
{
    const QDir folder(localeFolder);
    for (const QString &code : folder.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        if (QFileInfo::exists(folder.filePath(code + QStringLiteral("/LC_MESSAGES/") + fileName)))
            codes.append(code);
}

} // namespace

QStringList available(const QString &programFolder)
{
    QStringList codes{QStringLiteral("en")};
    const QString builtInName = QStringLiteral("default.mo");
    addCatalogues(codes, QStringLiteral(":/locale"), builtInName);
    if (!programFolder.isEmpty()) {
        addCatalogues(codes, programFolder + QStringLiteral("/locale"), builtInName);
        addCatalogues(codes, Catalogues::installedFolder(programFolder), QLatin1String(Catalogues::installedName));
    }
    // One language can turn up in several of these places, and "en" is in the list from the start.
    codes.removeDuplicates();
    codes.sort();
    return codes;
}

QStringList available() { return available(QCoreApplication::applicationDirPath()); }

QString name(const QString &code)
{
    for (const Language &language : languages)
        if (code == QLatin1String(language.code))
            return Gettext::_(language.name);
    const QLocale locale(code);
    // A code that QLocale cannot match comes back as it is. "de_AT" is not in the table but begins
    // with "de", so it gives "German".
    if (locale.language() == QLocale::C || !code.startsWith(QLocale::languageToCode(locale.language())))
        return code;
    return QLocale::languageToString(locale.language());
}

} // namespace LanguageList
