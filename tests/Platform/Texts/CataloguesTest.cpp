#include "Platform/Texts/Catalogues.h"
#include "Platform/Texts/Gettext.h"
#include "Accounts/ServerTexts.h"
#include "Settings/LanguageSelection.h"
#include "Settings/SettingsTexts.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// A program folder with "locale/<lang>/LC_MESSAGES/default.mo" holding a copy of a fixture.
void placeCatalogue(const QTemporaryDir &folder, const QString &language, const QByteArray &content)
{
    const QString dir = folder.path() + QStringLiteral("/locale/") + language + QStringLiteral("/LC_MESSAGES");
    ASSERT_TRUE(QDir().mkpath(dir));
    QFile file(dir + QStringLiteral("/default.mo"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
}

QByteArray fixture(const char *name)
{
    QFile file(QStringLiteral(TEXT_FIXTURES "/") + QString::fromLatin1(name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return file.readAll();
}

TEST(CataloguesTest, CandidateNames)
{
    const std::pair<const char *, QStringList> cases[] = {
        {"de", {"de"}},
        {"de_AT", {"de_AT", "de"}},
        {"de_AT.UTF-8", {"de_AT", "de"}},
        {"de_DE.UTF-8@euro", {"de_DE", "de"}},
        {"pt-BR", {"pt_BR", "pt"}},
        {" de ", {"de"}},
        {"", {}},
        {"C", {}},
        {"C.UTF-8", {}},
        {"POSIX", {}},
        // A name becomes part of a path: nothing else than letters, digits, '_'.
        {"../../etc", {}},
        {"de/../../x", {}},
    };
    for (const auto &[language, expected] : cases)
        EXPECT_EQ(Catalogues::candidates(QString::fromUtf8(language)), expected) << language;
}

TEST(CataloguesTest, FileBesideTheProgramComesBeforeTheBuiltInOne)
{
    QTemporaryDir folder;
    placeCatalogue(folder, QStringLiteral("de"), fixture("de.mo"));
    const auto fromFile = Catalogues::load(QStringLiteral("de_CH.UTF-8"), folder.path());
    ASSERT_NE(fromFile, nullptr);
    EXPECT_EQ(fromFile->find("Cancel"), QStringLiteral("Abbrechen"));

    // The region's own catalogue wins over the language's.
    placeCatalogue(folder, QStringLiteral("de_CH"), fixture("pl.mo"));
    const auto regional = Catalogues::load(QStringLiteral("de_CH.UTF-8"), folder.path());
    ASSERT_NE(regional, nullptr);
    EXPECT_EQ(regional->pluralForms().count(), 3);
}

// An installed program in "<prefix>/bin" with its catalogues where `cmake --install` puts them.
TEST(CataloguesTest, InstalledCatalogueServesBetweenTheProgramFolderAndTheBuiltInOne)
{
    QTemporaryDir prefix;
    const QString programFolder = prefix.path() + QStringLiteral("/bin");
    ASSERT_TRUE(QDir().mkpath(programFolder));
    EXPECT_EQ(Catalogues::installedFolder(programFolder), prefix.path() + QStringLiteral("/share/locale"));
    const QString installed = prefix.path() + QStringLiteral("/share/locale/de/LC_MESSAGES");
    ASSERT_TRUE(QDir().mkpath(installed));
    {
        QFile file(installed + QStringLiteral("/velmorant.mo"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(fixture("pl.mo")); // told apart from the built-in one by its three plural forms
    }
    const auto fromInstallation = Catalogues::load(QStringLiteral("de_DE.UTF-8"), programFolder);
    ASSERT_NE(fromInstallation, nullptr);
    EXPECT_EQ(fromInstallation->pluralForms().count(), 3);

    // Another program's catalogue in the shared tree is not ours.
    QFile::rename(installed + QStringLiteral("/velmorant.mo"), installed + QStringLiteral("/default.mo"));
    const auto notOurs = Catalogues::load(QStringLiteral("de"), programFolder);
    ASSERT_NE(notOurs, nullptr);
    EXPECT_EQ(notOurs->pluralForms().count(), 2) << "the built-in catalogue serves";
    QFile::rename(installed + QStringLiteral("/default.mo"), installed + QStringLiteral("/velmorant.mo"));

    // A catalogue beside the program still comes first.
    QDir().mkpath(programFolder + QStringLiteral("/locale/de/LC_MESSAGES"));
    QFile::copy(QStringLiteral(TEXT_FIXTURES "/de.mo"),
                programFolder + QStringLiteral("/locale/de/LC_MESSAGES/default.mo"));
    const auto beside = Catalogues::load(QStringLiteral("de"), programFolder);
    ASSERT_NE(beside, nullptr);
    EXPECT_EQ(beside->find("Cancel"), QStringLiteral("Abbrechen"));
    EXPECT_EQ(beside->find("Connecting to server..."), std::nullopt) << "the small fixture, not the built-in one";
}

// `cmake --install` of this build puts the catalogue where the installed program looks.
TEST(CataloguesTest, InstallPutsTheCatalogueWhereTheInstalledProgramLooks)
{
    QTemporaryDir prefix;
    QProcess install;
    install.start(QStringLiteral(CMAKE_COMMAND_PATH), {QStringLiteral("--install"), QStringLiteral(VELMORANT_BUILD_DIR),
                                                       QStringLiteral("--prefix"), prefix.path()});
    ASSERT_TRUE(install.waitForFinished(60000));
    ASSERT_EQ(install.exitCode(), 0) << install.readAllStandardError().toStdString();

    const QString programFolder = prefix.path() + QStringLiteral("/bin");
    EXPECT_TRUE(QFile::exists(programFolder + QStringLiteral("/velmorant")));
    EXPECT_TRUE(QFile::exists(prefix.path() + QStringLiteral("/share/applications/velmorant.desktop")));
    EXPECT_TRUE(QFile::exists(prefix.path() + QStringLiteral("/share/icons/hicolor/scalable/apps/velmorant.svg")));
    QFile installed(Catalogues::installedFolder(programFolder) + QStringLiteral("/de/LC_MESSAGES/")
                    + QLatin1String(Catalogues::installedName));
    ASSERT_TRUE(installed.open(QIODevice::ReadOnly)) << installed.fileName().toStdString();
    QFile builtIn(QStringLiteral(":/locale/de/LC_MESSAGES/default.mo"));
    ASSERT_TRUE(builtIn.open(QIODevice::ReadOnly));
    EXPECT_EQ(installed.readAll(), builtIn.readAll()) << "the installed catalogue is the one built into the program";
}

TEST(CataloguesTest, BuiltInCatalogueServesWhenNoFileIsThere)
{
    QTemporaryDir empty;
    const auto builtIn = Catalogues::load(QStringLiteral("de_DE.UTF-8"), empty.path());
    ASSERT_NE(builtIn, nullptr);
    EXPECT_EQ(builtIn->pluralForms().count(), 2);
    EXPECT_EQ(builtIn->find("Connecting to server..."), QStringLiteral("Verbindung zum Server wird aufgebaut..."));
}

TEST(CataloguesTest, BrokenFileFallsBackToTheBuiltInCatalogue)
{
    QTemporaryDir folder;
    placeCatalogue(folder, QStringLiteral("de"), fixture("de.mo").left(40));
    const auto catalogue = Catalogues::load(QStringLiteral("de"), folder.path());
    ASSERT_NE(catalogue, nullptr);
    EXPECT_EQ(catalogue->find("Cancel"), std::nullopt) << "the broken file's entries must not be used";
}

TEST(CataloguesTest, EnglishAndUnknownLanguagesHaveNoCatalogue)
{
    QTemporaryDir empty;
    EXPECT_EQ(Catalogues::load(QStringLiteral("en_GB.UTF-8"), empty.path()), nullptr);
    EXPECT_EQ(Catalogues::load(QStringLiteral("xx"), empty.path()), nullptr);
    EXPECT_EQ(Catalogues::load(QString(), empty.path()), nullptr);
}

TEST(LanguageSelectionTest, SettingBeforeLangAndSwitchingBack)
{
    qputenv("LANG", "pl_PL.UTF-8");
    EXPECT_EQ(LanguageSelection::chosenLanguage(QString()), QStringLiteral("pl_PL.UTF-8"));
    EXPECT_EQ(LanguageSelection::chosenLanguage(QStringLiteral("de")), QStringLiteral("de"));

    QTemporaryDir folder;
    placeCatalogue(folder, QStringLiteral("de"), fixture("de.mo"));
    placeCatalogue(folder, QStringLiteral("pl"), fixture("pl.mo"));
    EXPECT_TRUE(LanguageSelection::useLanguage(QStringLiteral("de"), folder.path()));
    EXPECT_EQ(Gettext::_("Cancel"), QStringLiteral("Abbrechen"));
    EXPECT_EQ(Gettext::_n("%s mail", "%s mails", 1), QStringLiteral("%s Nachricht"));
    // The engine's two ways in reach the same catalogue.
    EXPECT_EQ(SettingsTexts::_("Cancel"), QStringLiteral("Abbrechen"));
    EXPECT_EQ(ServerTexts::_("Cancel"), QStringLiteral("Abbrechen"));

    EXPECT_TRUE(LanguageSelection::useLanguage(QString(), folder.path()));
    EXPECT_EQ(Gettext::_("Cancel"), QStringLiteral("Cancel"));
    EXPECT_EQ(Gettext::_n("%s file", "%s files", 5), QStringLiteral("%s plików"));

    EXPECT_FALSE(LanguageSelection::useLanguage(QStringLiteral("en"), folder.path()));
    EXPECT_EQ(Gettext::_n("%s file", "%s files", 5), QStringLiteral("%s files"));
    qunsetenv("LANG");
}

} // namespace
