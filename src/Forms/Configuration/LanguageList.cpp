#include "Forms/Configuration/LanguageList.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLocale>

namespace LanguageList {
namespace {

void addCatalogues(QStringList &codes, const QString &localeFolder)
{
    const QDir folder(localeFolder);
    for (const QString &code : folder.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        if (QFileInfo::exists(folder.filePath(code + QStringLiteral("/LC_MESSAGES/default.mo"))))
            codes.append(code);
}

} // namespace

QStringList available(const QString &programFolder)
{
    QStringList codes{QStringLiteral("en")};
    addCatalogues(codes, QStringLiteral(":/locale"));
    if (!programFolder.isEmpty())
        addCatalogues(codes, programFolder + QStringLiteral("/locale"));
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
