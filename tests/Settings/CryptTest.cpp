#include "Settings/Crypt.h"

#include <QList>

#include <gtest/gtest.h>

namespace {

// A key of the stored format's length and scramble constants of our own.
const QByteArray testKey = "0123456789abcdefghij";
constexpr quint8 start = 0x1B;
constexpr quint8 step = 0x0D;

Crypt makeCrypt() { return Crypt(testKey, start, step); }

// What the next value enciphers to tells where the chain stands.
QByteArray nextAfter(const QList<QByteArray> &decrypted)
{
    Crypt crypt(testKey, start, step);
    for (const QByteArray &text : decrypted)
        crypt.decrypt(text);
    return crypt.encrypt("probe");
}

} // namespace

TEST(Crypt, DecryptsMalformedAndOlderTextsAsTheFormatSays)
{
    struct Case
    {
        QByteArray text;
        QByteArray plain;
    };
    // 0x6B ^ 0x1B = 'p', 0x5F ^ (0x1B + 0x0D) = 'w'; 0xBF ^ 0x1B = 0xA4, 0x01 ^ 0x28 = 0x29.
    const Case cases[] = {
        {"", ""},
        {"BF", ""},
        {"BF0", ""},
        {"BF00", ""},
        {"BF01", ""},
        {"BF01ABC", "ABC"},   // odd payload: the digits themselves
        {"BF02ABCD", "ABCD"}, // unknown version: without the first four characters
        {"BF01XYZW", "XYZW"}, // not hex
        {"BF006B5F", "pw"},   // the older scramble
        {"BF006b5f", "pw"},   // lower-case digits
        {"6B5F", "pw"},       // no prefix: the older scramble too
        {"bf01", "\xA4\x29"}, // a lower-case prefix is no prefix: the whole text scrambled
        {"bf0Z", "bf0Z"},
        {"bf012", "bf012"},
        {"BF00XY", "XY"},
    };
    for (const Case &c : cases) {
        Crypt crypt = makeCrypt();
        EXPECT_EQ(crypt.decrypt(c.text), c.plain) << c.text.toStdString();
    }
}

TEST(Crypt, TheScrambleKeyWrapsAround)
{
    // 20 zero bytes come out as the running key: 0x1B + 19 * 0x0D = 0x112 -> 0x12.
    Crypt crypt = makeCrypt();
    const QByteArray out = crypt.decrypt(QByteArray(40, '0'));
    ASSERT_EQ(out.size(), 20);
    EXPECT_EQ(static_cast<quint8>(out[0]), 0x1B);
    EXPECT_EQ(static_cast<quint8>(out[19]), 0x12);
}

TEST(Crypt, OnlyEnciphersLengthsAndUpperCaseDigits)
{
    Crypt crypt = makeCrypt();
    const std::pair<QByteArray, int> cases[] = {{"", 0}, {"12345", 10}, {"12345678", 16}, {"123456789", 18}};
    QList<QByteArray> texts;
    for (const auto &[plain, digits] : cases) {
        const QByteArray text = crypt.encrypt(plain);
        texts.append(text);
        EXPECT_TRUE(text.startsWith("BF01")) << text.toStdString();
        EXPECT_EQ(text.size(), 4 + digits) << text.toStdString();
        EXPECT_EQ(text, text.toUpper());
    }
    Crypt reader = makeCrypt();
    for (qsizetype i = 0; i < texts.size(); ++i)
        EXPECT_EQ(reader.decrypt(i % 2 ? texts[i].toLower().replace("bf01", "BF01") : texts[i]), cases[i].first) << i;
}

TEST(Crypt, ValuesThatDoNotAdvanceTheChain)
{
    const QByteArray untouched = nextAfter({});
    for (const QByteArray text : {"BF01", "BF006B5F", "6B5F", "BF01ABC", "BF02ABCD", "BF01XYZW", ""})
        EXPECT_EQ(nextAfter({text}), untouched) << text.toStdString();
    Crypt crypt = makeCrypt();
    EXPECT_NE(nextAfter({crypt.encrypt("x")}), untouched);
}

TEST(Crypt, OnePassIsOneChainAndANewPassRepeatsIt)
{
    Crypt crypt = makeCrypt();
    const QByteArray first = crypt.encrypt("secret");
    const QByteArray second = crypt.encrypt("secret");
    EXPECT_NE(first, second);
    crypt.reset();
    EXPECT_EQ(crypt.encrypt("secret"), first);
    EXPECT_EQ(crypt.encrypt("secret"), second);
}

TEST(Crypt, TextsAreUtf8AndWindowsBytesStillRead)
{
    Crypt writer = makeCrypt();
    const QString password = QString::fromUtf16(u"p\u00E4ss \u20AC \U0001F511");
    const QString stored = writer.encryptText(password);
    EXPECT_EQ(stored.size(), 4 + 2 * password.toUtf8().size());
    Crypt reader = makeCrypt();
    EXPECT_EQ(reader.decryptText(stored), password);

    // A value enciphered from windows-1252 bytes (made on Windows).
    Crypt windows = makeCrypt();
    const QByteArray ansi = windows.encrypt("p\xE4ss \x80");
    Crypt reader2 = makeCrypt();
    EXPECT_EQ(reader2.decryptText(QString::fromLatin1(ansi)), QString::fromUtf16(u"p\u00E4ss \u20AC"));
}

TEST(Crypt, TheBuildKeyRoundTrips)
{
    Crypt writer;
    const QByteArray text = writer.encrypt("build key");
    Crypt reader;
    EXPECT_EQ(reader.decrypt(text), "build key");
    Crypt other = makeCrypt();
    EXPECT_NE(other.decrypt(text), "build key");
}
