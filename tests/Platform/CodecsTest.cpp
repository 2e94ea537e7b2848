#include "Platform/Codecs.h"

#include <gtest/gtest.h>

TEST(Codecs, DecodeBase64)
{
    const std::pair<QByteArray, QByteArray> cases[] = {
        {"", ""},
        {"QUJD", "ABC"},
        {"QUI=", "AB"},
        {"QQ==", "A"},
        {"QUI", "AB"}, // no padding
        {"QQ", "A"},
        {"Q", ""}, // a single left-over character gives nothing
        {"QUJDRA", "ABCD"},
        {"QU JD\r\n", "ABC"}, // blanks and line breaks are skipped
        {"*Q!U@J#D$", "ABC"},
        {"QQ==QUJD", "A"}, // the first '=' ends the data
        {"=QUJD", ""},
        {QByteArray("Q\0U\xFFJ\x80"
                    "D",
                    8),
         "ABC"},
        {"////", "\xFF\xFF\xFF"},
        {"+-_/", "\xFB"}, // - and _ are not Base64: two characters, one byte
        {"AAAA", QByteArray(3, '\0')},
    };
    for (const auto &[text, bytes] : cases)
        EXPECT_EQ(Codecs::decodeBase64(text), bytes) << text.toStdString();

    // Every byte value round-trips through Qt's encoder.
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(char(b));
    for (qsizetype n = 0; n <= all.size(); n += 37)
        EXPECT_EQ(Codecs::decodeBase64(all.left(n).toBase64()), all.left(n)) << n;
}

TEST(Codecs, Crc32)
{
    EXPECT_EQ(Codecs::crc32("123456789"), 0xCBF43926u);
    EXPECT_EQ(Codecs::crc32(""), 0u);
    // The register form: preset to all ones, complement at the end, any split.
    const QByteArray data = "The quick brown fox jumps over the lazy dog";
    EXPECT_EQ(~Codecs::updateCrc32(0xFFFFFFFFu, data), 0x414FA339u);
    quint32 crc = 0xFFFFFFFFu;
    for (const char c : data)
        crc = Codecs::updateCrc32(crc, QByteArrayView(&c, 1));
    EXPECT_EQ(~crc, 0x414FA339u);
    EXPECT_EQ(Codecs::updateCrc32(0x12345678u, ""), 0x12345678u);
}

TEST(Codecs, Md5AndHex)
{
    EXPECT_EQ(Codecs::strToHex(Codecs::md5("")), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(Codecs::strToHex(Codecs::md5("abc")), "900150983cd24fb0d6963f7d28e17f72");
    // The APOP digest of RFC 1939's example.
    EXPECT_EQ(Codecs::strToHex(Codecs::md5("<1896.697170952@dbc.mtview.ca.us>tanstaaf")),
              "c4c9334bac560ecc979e58001b3e22fb");
    EXPECT_EQ(Codecs::strToHex(QByteArray("\x00\xAB\xFF\x10", 4)), "00abff10");
    EXPECT_EQ(Codecs::strToHex(""), "");
}
