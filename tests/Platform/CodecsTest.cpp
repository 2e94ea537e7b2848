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

// Pieces of Base64 as a message part's lines bring them: whatever stands
// outside the alphabet, and wherever the pieces are cut, the bytes are those
// of the letters alone.
TEST(Codecs, Base64DecoderSkipsWhatIsOutsideTheAlphabetAcrossPieces)
{
    const QByteArray html = "<p>First paragraph.</p>\r\n<p>Second one, \xC3\xBC and more.</p>\r\n";
    const QByteArray encoded = html.toBase64();
    const auto spaced = [&](QByteArrayView filler) {
        QByteArray text;
        for (const char c : encoded)
            text.append(c).append(filler);
        return text;
    };
    const std::pair<QByteArray, QByteArray> cases[] = {
        {spaced(" "), html},             // a blank after every character
        {spaced("\t"), html},            // a tab
        {spaced("\r"), html},            // a carriage return
        {spaced("*!-_.\x80\xFF"), html}, // characters no alphabet holds
        {"QQ==QkM=", "ABC"},             // padded blocks one after another
        {"QQ=\n=QkM", "ABC"},
        {"Q=QUJD", "ABC"}, // a lone character before '=' gives nothing
        {"QUI", "AB"},     // the final group needs no padding
        {"", ""},
    };
    for (const auto &[text, bytes] : cases) {
        SCOPED_TRACE(text.left(40).toStdString());
        for (const qsizetype width : {qsizetype(1), qsizetype(3), qsizetype(5), qsizetype(76), text.size() + 1}) {
            Codecs::Base64Decoder decoder;
            QByteArray decoded;
            for (qsizetype i = 0; i < text.size(); i += width)
                decoded += decoder.decode(QByteArrayView(text).sliced(i, qMin(width, text.size() - i)));
            decoded += decoder.finish();
            EXPECT_EQ(decoded, bytes) << "pieces of " << width;
        }
    }

    // finish() starts afresh.
    Codecs::Base64Decoder decoder;
    EXPECT_EQ(decoder.decode("QU"), "");
    EXPECT_EQ(decoder.finish(), "A");
    EXPECT_EQ(decoder.decode("QUJD"), "ABC");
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
