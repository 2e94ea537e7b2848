#include "Platform/Texts/Catalogues.h"
#include "Platform/Texts/Gettext.h"
#include "Data/Server/ServerTexts.h"
#include "Settings/LanguageSelection.h"
#include "Settings/UiHooks.h"

#include <QDir>
#include <QFile>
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
    EXPECT_EQ(UiHooks::text("Cancel"), QStringLiteral("Abbrechen"));
    EXPECT_EQ(ServerTexts::_("Cancel"), QStringLiteral("Abbrechen"));

    EXPECT_TRUE(LanguageSelection::useLanguage(QString(), folder.path()));
    EXPECT_EQ(Gettext::_("Cancel"), QStringLiteral("Cancel"));
    EXPECT_EQ(Gettext::_n("%s file", "%s files", 5), QStringLiteral("%s plików"));

    EXPECT_FALSE(LanguageSelection::useLanguage(QStringLiteral("en"), folder.path()));
    EXPECT_EQ(Gettext::_n("%s file", "%s files", 5), QStringLiteral("%s files"));
    qunsetenv("LANG");
}

} // namespace
