#include "Forms/Configuration/LanguageList.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

void placeFile(const QString &path)
{
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
}

// English, the built-in catalogues, one beside the program and the installed
// ones of its prefix; another program's catalogue in the shared tree is not a language of ours.
TEST(LanguageListTest, BuiltInBesideTheProgramAndInstalled)
{
    QTemporaryDir prefix;
    const QString programFolder = prefix.path() + QStringLiteral("/bin");
    placeFile(programFolder + QStringLiteral("/locale/pl/LC_MESSAGES/default.mo"));
    placeFile(prefix.path() + QStringLiteral("/share/locale/fr/LC_MESSAGES/velmorant.mo"));
    placeFile(prefix.path() + QStringLiteral("/share/locale/es/LC_MESSAGES/default.mo"));
    placeFile(prefix.path() + QStringLiteral("/share/locale/it/LC_MESSAGES/otherprogram.mo"));

    EXPECT_EQ(LanguageList::available(programFolder),
              (QStringList{QStringLiteral("de"), QStringLiteral("en"), QStringLiteral("fr"), QStringLiteral("pl")}));
}

} // namespace
