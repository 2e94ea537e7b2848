#include "Platform/Texts/Catalogues.h"
#include "Platform/Texts/MoCatalog.h"

#include <QFile>
#include <QtEndian>

#include <gtest/gtest.h>

namespace {

QByteArray fixture(const char *name)
{
    QFile file(QStringLiteral(TEXT_FIXTURES "/") + QString::fromLatin1(name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    return file.readAll();
}

MoCatalog catalogue(const char *name)
{
    std::optional<MoCatalog> parsed = MoCatalog::parse(fixture(name));
    EXPECT_TRUE(parsed.has_value());
    return parsed.value_or(MoCatalog());
}

TEST(MoCatalogTest, GermanCatalogueTranslatesAndChoosesPlurals)
{
    const MoCatalog german = catalogue("de.mo");
    EXPECT_EQ(german.find("Cancel"), QStringLiteral("Abbrechen"));
    EXPECT_EQ(german.find("Größe"), QStringLiteral("Größe (Bytes)"));
    EXPECT_EQ(german.find("Unknown"), std::nullopt);
    // An empty translation counts as none.
    EXPECT_EQ(german.find("Untranslated"), std::nullopt);
    EXPECT_EQ(german.findPlural("%s mail", "%s mails", 1), QStringLiteral("%s Nachricht"));
    EXPECT_EQ(german.findPlural("%s mail", "%s mails", 0), QStringLiteral("%s Nachrichten"));
    EXPECT_EQ(german.findPlural("%s mail", "%s mails", 2), QStringLiteral("%s Nachrichten"));
    EXPECT_EQ(german.findPlural("%s box", "%s boxes", 2), std::nullopt);
}

TEST(MoCatalogTest, ThreeFormLanguage)
{
    const MoCatalog polish = catalogue("pl.mo");
    EXPECT_EQ(polish.pluralForms().count(), 3);
    const std::pair<unsigned long, const char *> cases[] = {
        {1, "%s plik"},   {2, "%s pliki"},  {4, "%s pliki"},    {5, "%s plików"},      {12, "%s plików"},
        {22, "%s pliki"}, {0, "%s plików"}, {101, "%s plików"}, {1000000, "%s plików"}};
    for (const auto &[n, expected] : cases)
        EXPECT_EQ(polish.findPlural("%s file", "%s files", n), QString::fromUtf8(expected)) << n;
}

TEST(MoCatalogTest, CatalogueInAnotherCharset)
{
    const MoCatalog french = catalogue("fr.mo");
    EXPECT_EQ(french.find("Deleted"), QStringLiteral("Supprimé"));
    EXPECT_EQ(french.pluralForms().index(1), 0);
    EXPECT_EQ(french.pluralForms().index(0), 0);
}

TEST(MoCatalogTest, EveryTruncationIsRefused)
{
    const QByteArray whole = fixture("de.mo");
    ASSERT_GT(whole.size(), 28);
    for (qsizetype length = 0; length < whole.size(); ++length) {
        QString error;
        EXPECT_FALSE(MoCatalog::parse(whole.left(length), &error).has_value()) << length;
        EXPECT_FALSE(error.isEmpty()) << length;
    }
}

TEST(MoCatalogTest, TablesPointingOutsideAreRefused)
{
    const QByteArray whole = fixture("de.mo");
    for (const int field : {8, 12, 16}) {
        QByteArray broken = whole;
        qToLittleEndian<quint32>(0x7fffffff, broken.data() + field);
        EXPECT_FALSE(MoCatalog::parse(broken).has_value()) << field;
    }
    QByteArray wrongMagic = whole;
    wrongMagic[0] = 'x';
    EXPECT_FALSE(MoCatalog::parse(wrongMagic).has_value());
}

// The same catalogue written in the other byte order reads the same.
TEST(MoCatalogTest, BigEndianCatalogue)
{
    QByteArray file = fixture("de.mo");
    const auto word = [&](qsizetype at) { return qFromLittleEndian<quint32>(file.constData() + at); };
    const quint32 count = word(8), originals = word(12), translations = word(16);
    std::vector<qsizetype> words{0, 4, 8, 12, 16, 20, 24};
    for (quint32 i = 0; i < count * 2; ++i) {
        words.push_back(originals + i * 4);
        words.push_back(translations + i * 4);
    }
    for (const qsizetype at : words)
        qToBigEndian<quint32>(word(at), file.data() + at);
    const std::optional<MoCatalog> parsed = MoCatalog::parse(file);
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(parsed->find("Cancel"), QStringLiteral("Abbrechen"));
    EXPECT_EQ(parsed->findPlural("%s mail", "%s mails", 3), QStringLiteral("%s Nachrichten"));
}

TEST(TranslatorTest, FallsBackToEnglishWithoutCatalogue)
{
    Translator translator;
    EXPECT_FALSE(translator.hasCatalogue());
    EXPECT_EQ(translator.translate("Cancel"), QStringLiteral("Cancel"));
    EXPECT_EQ(translator.translatePlural("%s mail", "%s mails", 1), QStringLiteral("%s mail"));
    EXPECT_EQ(translator.translatePlural("%s mail", "%s mails", 3), QStringLiteral("%s mails"));

    translator.use(std::make_shared<const MoCatalog>(catalogue("de.mo")));
    EXPECT_EQ(translator.translate("Cancel"), QStringLiteral("Abbrechen"));
    EXPECT_EQ(translator.translate("Untranslated"), QStringLiteral("Untranslated"));
    EXPECT_EQ(translator.translatePlural("%s mail", "%s mails", 3), QStringLiteral("%s Nachrichten"));
    EXPECT_EQ(translator.translatePlural("%s box", "%s boxes", 1), QStringLiteral("%s box"));
}

} // namespace
