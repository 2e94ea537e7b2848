#include "Forms/Configuration/LanguageList.h"

#include "Platform/Texts/Catalogues.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLocale>

namespace LanguageList {
namespace {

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
    codes.removeDuplicates();
    codes.sort();
    return codes;
}

QStringList available()
{
    return available(QCoreApplication::applicationDirPath());
}

QString name(const QString &code)
{
    const QLocale locale(code);
    if (locale.language() == QLocale::C || !code.startsWith(QLocale::languageToCode(locale.language())))
        return code;
    return QLocale::languageToString(locale.language());
}

} // namespace LanguageList
