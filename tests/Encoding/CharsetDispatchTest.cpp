/*
 * Checks that a charset name selects the right converter, and that names outside the supported set
 * leave the text as it is. Expected values come from calling the converter directly on the same
 * text, so a mistake inside a conversion table would not show here; only the choice is tested. Two
 * more tests cover the name check for UTF-8 and the promise of keepsAscii, on which the parser's
 * shortcut for ASCII lines rests.
 */
#include "Encoding/Encoding.h"
#include "TextCases.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace {

// Unchanged stands for names without a converter: the text must come back as it went in.
enum class Family { Unchanged, Utf8, Iso8859, Windows, Iso2022Jp };

struct DispatchCase
{
    // UTF-16, so that the table can hold letters outside ASCII, such as the dotted capital I.
    const char16_t *name;
    Family family;
    // The part of ISO 8859 or the number of the Windows code page; the other families do not read
    // it.
    int number = 0;
};

// Tells the converters apart: every high byte, and an ISO-2022-JP kanji.
QString probe()
{
    // ESC $ B switches to two-byte characters, 0! is one of them, and ESC ( B goes back to ASCII.
    QString text = widened("\x1B$B0!\x1B(B");
    for (int b = 0x80; b <= 0xFF; ++b)
        text.append(QChar(b));
    // Adds the bytes 0x80 to 0x9F a second time, in the form that ByteText::widenByte gives them;
    // the loop above used the plain code points.
    for (int b = 0x80; b <= 0x9F; ++b)
        text.append(ByteText::widenByte(uchar(b)));
    return text;
}

// Calls the converter that the name should have led to, with the number from the table, so leading
// zeros must already have been read away: "iso-8859-01" has to equal part 1.
QString expectedFor(const DispatchCase &c, const QString &text)
{
    switch (c.family) {
    case Family::Utf8: return Encoding::utf8ToUnicode(text);
    case Family::Iso8859: return Encoding::iso8859ToUnicode(text, c.number);
    case Family::Windows: return Encoding::windowsCodePageToUnicode(text, c.number);
    case Family::Iso2022Jp: return Encoding::iso2022JpToUnicode(text);
    case Family::Unchanged: break;
    }
    return text;
}

} // namespace

TEST(ConvertCharset, NameSelectsConverter)
{
    // Covers both ends of what is supported: parts 1 to 16 without 12, and code pages 874 and 1250
    // to 1258. Names are compared whole, so a prefix such as "x-", a quote, a blank or a language
    // suffix makes them unknown.
    const DispatchCase cases[] = {
        {u"utf-8", Family::Utf8},
        {u"UTF8", Family::Utf8},
        {u"Utf-8", Family::Utf8},
        {u"ISO-8859-15", Family::Iso8859, 15},
        {u"iso-8859-2", Family::Iso8859, 2},
        {u"iso-8859-01", Family::Iso8859, 1},
        {u"iso-8859-11", Family::Iso8859, 11},
        {u"iso-8859-13", Family::Iso8859, 13},
        {u"iso-8859-16", Family::Iso8859, 16},
        {u"WINDOWS-1251", Family::Windows, 1251},
        {u"windows-874", Family::Windows, 874},
        {u"Windows-1250", Family::Windows, 1250},
        {u"windows-1258", Family::Windows, 1258},
        {u"windows-01252", Family::Windows, 1252},
        {u"ISO-2022-JP", Family::Iso2022Jp},
        {u"iso-2022-jp", Family::Iso2022Jp},
        // Unsupported numbers and names.
        {u"iso-8859-12", Family::Unchanged},
        {u"iso-8859-0", Family::Unchanged},
        {u"iso-8859-17", Family::Unchanged},
        {u"iso-8859-", Family::Unchanged},
        {u"iso-8859--2", Family::Unchanged},
        {u"windows-1249", Family::Unchanged},
        {u"windows-1259", Family::Unchanged},
        {u"windows-1200", Family::Unchanged},
        {u"windows-", Family::Unchanged},
        {u"x-iso-8859-2", Family::Unchanged},
        {u"x-windows-1252", Family::Unchanged},
        {u"us-ascii", Family::Unchanged},
        {u"koi8-r", Family::Unchanged},
        {u"utf-16", Family::Unchanged},
        {u"gb2312", Family::Unchanged},
        {u"iso-2022-jp-2", Family::Unchanged},
        {u" utf-8", Family::Unchanged},
        {u"\"utf-8\"", Family::Unchanged},
        {u"utf-8*en", Family::Unchanged},
        {u"", Family::Unchanged},
        // Strict numbers: no sign, blanks, hex or trailing text.
        {u"iso-8859-+2", Family::Unchanged},
        {u"iso-8859- 2", Family::Unchanged},
        {u"iso-8859-2 ", Family::Unchanged},
        {u"iso-8859-2a", Family::Unchanged},
        {u"windows-$4E2", Family::Unchanged},
        {u"windows-0x4E2", Family::Unchanged},
        {u"iso-8859-4294967298", Family::Unchanged}, // would wrap to 2 in 32 bits
        // ASCII-only case folding: no locale turns these into a supported name.
        {u"\u0130SO-8859-2", Family::Unchanged}, // Turkish capital dotted I
        {u"\u0131so-8859-2", Family::Unchanged}, // Turkish dotless i
        {u"UTF\u20108", Family::Unchanged},
        {u"windows\u22121250", Family::Unchanged},
    };
    const QString text = probe();
    for (const DispatchCase &c : cases) {
        const QString name = QString::fromUtf16(c.name);
        EXPECT_EQ(Encoding::convertCharset(text, name), expectedFor(c, text)) << describe(name);
    }
    // The probe tells the converters apart, so the table above means something.
    EXPECT_NE(Encoding::utf8ToUnicode(text), text);
    EXPECT_NE(Encoding::iso2022JpToUnicode(text), text);
    // Two parts must give different results, or a converter called with the wrong number would go
    // unnoticed.
    EXPECT_NE(Encoding::iso8859ToUnicode(text, 15), Encoding::iso8859ToUnicode(text, 2));
    EXPECT_NE(Encoding::windowsCodePageToUnicode(text, 1251), text);
}

TEST(ConvertCharset, IsUtf8Charset)
{
    for (const char16_t *name : {u"utf-8", u"UTF-8", u"utf8", u"uTf8"})
        EXPECT_TRUE(Encoding::isUtf8Charset(QString::fromUtf16(name))) << describe(QString::fromUtf16(name));
    // Near misses: a shortened name, a blank or suffix behind it, a prefix and an underscore. Case
    // is the only freedom, apart from the hyphen that may be left out.
    for (const char16_t *name : {u"", u"utf", u"utf-16", u"utf-8 ", u"x-utf-8", u"utf_8", u"utf-8*en"})
        EXPECT_FALSE(Encoding::isUtf8Charset(QString::fromUtf16(name))) << describe(QString::fromUtf16(name));
}

// The parser stores ASCII lines without converting them where keepsAscii says
// so: every byte below 0x80, alone and among the others, must convert to itself.
TEST(ConvertCharset, KeepsAsciiHoldsForEveryNameButIso2022Jp)
{
    // Holds all 128 values, the zero byte included, so its length must come from the array and not
    // from a terminator.
    QByteArray ascii;
    for (int b = 0; b < 0x80; ++b)
        ascii.append(char(b));
    // Names without a converter belong here too, the empty one included: text that passes
    // unchanged keeps its ASCII. That is also why "iso-2022-jp-2" is on this side although
    // "iso-2022-jp" is not.
    QStringList names{QStringLiteral("utf-8"), QStringLiteral("UTF8"), QStringLiteral("iso-2022-jp-2"),
                      QStringLiteral("us-ascii"), QStringLiteral("koi8-r"), QString()};
    // Runs past both ends and over the gap at 12, so supported and unsupported parts are both
    // covered. The code pages below do the same with 1249 and 1259.
    for (int part = 0; part <= 17; ++part)
        names << QStringLiteral("iso-8859-%1").arg(part);
    for (int page : {874, 1249, 1250, 1251, 1252, 1253, 1254, 1255, 1256, 1257, 1258, 1259})
        names << QStringLiteral("windows-%1").arg(page);
    for (const QString &name : names) {
        ASSERT_TRUE(Encoding::keepsAscii(name)) << describe(name);
        EXPECT_EQ(Encoding::convertCharsetBytes(ascii, name), QString::fromLatin1(ascii)) << describe(name);
        // Each byte is also converted alone, since an error could depend on its neighbours or hide
        // among them.
        for (int b = 0; b < 0x80; ++b)
            EXPECT_EQ(Encoding::convertCharsetBytes(ascii.sliced(b, 1), name), QString(QChar(b))) << describe(name);
    }
    // The escape sequences of ISO-2022-JP consist of bytes below 0x80. A line can therefore look
    // like pure ASCII and still need converting, and storing it as it is would leave the raw
    // escapes in the text.
    for (const QString &name : {QStringLiteral("iso-2022-jp"), QStringLiteral("ISO-2022-JP")}) {
        EXPECT_FALSE(Encoding::keepsAscii(name)) << describe(name);
        EXPECT_NE(Encoding::convertCharsetBytes("\x1B$B0!\x1B(B", name), QStringLiteral("\x1B$B0!\x1B(B"));
    }
}
