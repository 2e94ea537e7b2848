#include "Encoding/Encoding.h"
#include "IconvTable.h"
#include "TextCases.h"

#include <gtest/gtest.h>

namespace {

struct SingleByteCharset
{
    int number;
    bool windows;
    std::string iconvName() const { return (windows ? "CP" : "ISO-8859-") + std::to_string(number); }
    QString convert(const QString &text) const
    {
        return windows ? Encoding::windowsCodePageToUnicode(text, number) : Encoding::iso8859ToUnicode(text, number);
    }
};

std::vector<SingleByteCharset> allCharsets()
{
    std::vector<SingleByteCharset> charsets;
    for (const int part : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 14, 15, 16})
        charsets.push_back({part, false});
    for (const int page : {874, 1250, 1251, 1252, 1253, 1254, 1255, 1256, 1257, 1258})
        charsets.push_back({page, true});
    return charsets;
}

} // namespace

// Each byte alone against glibc (its CP1255 and CP1258 compose combining marks
// over runs, so whole strings are not comparable). A byte glibc rejects is
// undefined and passes as its own value.
TEST(SingleByte, EveryByteMatchesIconv)
{
    for (const SingleByteCharset &charset : allCharsets()) {
        IconvReference reference(charset.iconvName());
        ASSERT_TRUE(reference.valid()) << charset.iconvName();
        int defined = 0;
        for (int b = 0; b <= 0xFF; ++b) {
            const char byte = char(b);
            const std::optional<QString> expected = reference.convert(QByteArrayView(&byte, 1));
            defined += expected.has_value();
            const QString want = expected.value_or(QString(QChar(b)));
            // The byte as its own unit (quoted-printable form).
            EXPECT_EQ(charset.convert(QString(QChar(b))), want) << charset.iconvName() << " byte " << b;
            // The byte widened through windows-1252 (protocol lines, Base64):
            // the Windows code pages take it back to its byte, ISO-8859 keeps
            // a widened character as it is.
            const QString wide(ByteText::widenByte(uchar(b)));
            const QString wantWide = (charset.windows || wide.at(0).unicode() <= 0xFF) ? want : wide;
            EXPECT_EQ(charset.convert(wide), wantWide) << charset.iconvName() << " widened byte " << b;
        }
        EXPECT_GE(defined, 128 + 80) << charset.iconvName(); // guards against a broken reference
    }
}

TEST(SingleByte, KeepsLengthAndPassesOtherUnits)
{
    const QString text = units({'A', 0x4E2D, 0x20AC, 0x0100, 0xFFFF, 0x00E9, 0x7F});
    for (const SingleByteCharset &charset : allCharsets()) {
        const QString out = charset.convert(text);
        ASSERT_EQ(out.size(), text.size()) << charset.iconvName();
        EXPECT_EQ(out.at(0), QChar('A'));
        EXPECT_EQ(out.at(1), QChar(0x4E2D));
        EXPECT_EQ(out.at(3), QChar(0x0100));
        EXPECT_EQ(out.at(4), QChar(0xFFFF));
        EXPECT_EQ(out.at(6), QChar(0x7F));
    }
    EXPECT_EQ(Encoding::iso8859ToUnicode(text, 1), text);
    EXPECT_EQ(Encoding::iso8859ToUnicode(text, 12), text);
    EXPECT_EQ(Encoding::windowsCodePageToUnicode(text, 1249), text);
}

// Positions the tables must hold as published, whatever the reference says.
TEST(SingleByte, PublishedPositions)
{
    struct Position
    {
        bool windows;
        int number;
        char16_t byte;
        char16_t expected;
    };
    const Position positions[] = {
        {false, 15, 0xA4, 0x20AC},  {false, 15, 0xBE, 0x0178},  {false, 15, 0xE9, 0x00E9},  {false, 2, 0xA1, 0x0104},
        {false, 2, 0xFF, 0x02D9},   {false, 3, 0xA5, 0x00A5},   {false, 7, 0xAE, 0x00AE},   {false, 7, 0xA1, 0x2018},
        {false, 7, 0xA4, 0x20AC},   {false, 7, 0xA5, 0x20AF},   {false, 7, 0xAA, 0x037A},   {false, 8, 0xC0, 0x00C0},
        {false, 8, 0xE0, 0x05D0},   {false, 8, 0xDF, 0x2017},   {false, 8, 0xFD, 0x200E},   {false, 8, 0xFE, 0x200F},
        {false, 6, 0xA1, 0x00A1},   {false, 6, 0xAC, 0x060C},   {false, 11, 0xA0, 0x00A0},  {false, 11, 0xDB, 0x00DB},
        {true, 874, 0xDB, 0x00DB},  {true, 874, 0x80, 0x20AC},  {true, 874, 0xA0, 0x00A0},  {true, 1251, 0x98, 0x0098},
        {true, 1251, 0x80, 0x0402}, {true, 1251, 0xC0, 0x0410}, {true, 1252, 0x81, 0x0081}, {true, 1252, 0x80, 0x20AC},
        {true, 1252, 0x9F, 0x0178}, {true, 1255, 0xCA, 0x00CA}, {true, 1257, 0xA1, 0x00A1}, {true, 1250, 0x8C, 0x015A},
        {true, 1250, 0x9C, 0x015B}, {true, 1250, 0x9F, 0x017A},
    };
    for (const Position &p : positions) {
        const QString in(QChar(p.byte));
        const QString out =
            p.windows ? Encoding::windowsCodePageToUnicode(in, p.number) : Encoding::iso8859ToUnicode(in, p.number);
        EXPECT_EQ(out, QString(QChar(p.expected))) << p.number << " byte " << unsigned(p.byte);
    }
    // A widened byte: windows-1251 text whose 0x80 arrived as U+20AC is Ђ.
    EXPECT_EQ(Encoding::windowsCodePageToUnicode(widened("\x80\x8C"), 1251), units({0x0402, 0x040A}));
    EXPECT_EQ(Encoding::iso8859ToUnicode(widened("\x80"), 5), units({0x20AC}));
}
