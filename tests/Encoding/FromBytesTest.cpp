// The converters that read raw bytes give, for the same bytes, the text the
// byte-text converters give for the bytes widened through windows-1252, as the
// protocol clients delivered them before: a mail reads the same either way.
#include "Encoding/Encoding.h"
#include "Encoding/WidenedBytes.h"
#include "TextCases.h"

#include <gtest/gtest.h>

#include <QList>

namespace {

const char16_t *const charsets[] = {
    u"utf-8",        u"UTF8",         u"iso-8859-1",
    u"iso-8859-2",   u"ISO-8859-5",   u"iso-8859-7",
    u"iso-8859-8",   u"iso-8859-11",  u"iso-8859-15",
    u"iso-8859-12",  u"windows-874",  u"windows-1250",
    u"windows-1251", u"windows-1252", u"windows-1255",
    u"windows-1258", u"windows-1249", u"iso-2022-jp",
    u"us-ascii",     u"koi8-r",       u"",
};

struct Random
{
    quint32 state = 7;
    quint32 next()
    {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    }
};

// Every byte alone and in pairs with a spread of others, runs long enough for
// the fast paths, and UTF-8 and ISO-2022-JP text cut at every length.
QList<QByteArray> samples()
{
    QList<QByteArray> all;
    for (int a = 0; a < 256; ++a) {
        all.append(QByteArray(1, char(a)));
        for (int b = 0; b < 256; b += 7)
            all.append(QByteArray(1, char(a)) + char(b));
    }
    Random random;
    const QByteArray pieces[] = {"plain ascii words ",
                                 "\xC3\xA9",
                                 "\xE2\x82\xAC",
                                 "\xF0\x9F\x98\x80",
                                 "\x80",
                                 "\x9F",
                                 "\xC3",
                                 "\xED\xA0\x80",
                                 "\x1B$B0!",
                                 "\x1B(B",
                                 "\x1B$",
                                 "\x8C\x9C",
                                 "\xFF\xFE",
                                 "=E9",
                                 "_x_",
                                 "0123456789abcdef"};
    for (int n = 0; n < 3000; ++n) {
        QByteArray text;
        for (int k = 0, count = int(random.next() % 12); k < count; ++k)
            text += pieces[random.next() % std::size(pieces)];
        all.append(text);
    }
    const QByteArray utf8 = QStringLiteral("Grüße, Съешь 今日は 😀 — €12").toUtf8();
    for (qsizetype n = 0; n <= utf8.size(); ++n)
        all.append(utf8.first(n));
    return all;
}

QByteArray narrowedToBytes(const QString &byteText)
{
    QByteArray bytes;
    for (const QChar unit : byteText)
        bytes += char(Encoding::Detail::unitToByte(unit.unicode()));
    return bytes;
}

} // namespace

TEST(ConvertFromBytes, EveryCharsetGivesWhatTheWidenedBytesGive)
{
    const QList<QByteArray> all = samples();
    for (const char16_t *name : charsets) {
        const QString charset = QString::fromUtf16(name);
        for (const QByteArray &bytes : all)
            ASSERT_EQ(Encoding::convertCharsetBytes(bytes, charset), Encoding::convertCharset(widened(bytes), charset))
                << describe(charset) << " " << describe(widened(bytes));
    }
}

TEST(ConvertFromBytes, QuotedPrintableLinesGiveTheBytesOfTheTextForm)
{
    for (const QByteArray &bytes : samples()) {
        for (const bool bodyMode : {false, true}) {
            bool softText = false;
            bool softBytes = false;
            const QString text = Encoding::decodeQuotedPrintableLine(widened(bytes), bodyMode, softText);
            ASSERT_EQ(Encoding::decodeQuotedPrintableBytes(bytes, bodyMode, softBytes), narrowedToBytes(text))
                << describe(widened(bytes));
            ASSERT_EQ(softBytes, softText);
        }
    }
}

TEST(ConvertFromBytes, HeaderValuesDecodeAsTheWidenedValues)
{
    // Escapes of 0x80..0x9F are left out: there the two forms differ by design
    // (see the next test).
    const QByteArray pieces[] = {"=?utf-8?B?R3LDvMOf?=",
                                 "=?UTF-8?Q?J=C3=B6rg_M?=",
                                 " ",
                                 "\t",
                                 "plain ",
                                 "=?",
                                 "?=",
                                 "=?iso-8859-1?q?Ren=E9e?=",
                                 "=?windows-1251?B?wOH=?=",
                                 "\xC3\xA9",
                                 "\x80",
                                 "=?x?Z?y?=",
                                 "=?iso-2022-jp?B?GyRCRnw7eiEjGyhC?=",
                                 "?",
                                 "\x1B$B0!"};
    Random random;
    for (int n = 0; n < 20000; ++n) {
        QByteArray value;
        for (int k = 0, count = int(random.next() % 7); k < count; ++k)
            value += pieces[random.next() % std::size(pieces)];
        ASSERT_EQ(Encoding::decodeHeaderBytes(value), Encoding::decodeHeaderText(widened(value)))
            << describe(widened(value));
    }
}

TEST(ConvertFromBytes, EscapedWindowsControlsReadAsWindows1252InIso8859)
{
    // An escaped 0x92 is the same byte as a raw one: mislabelled windows-1252
    // text shows its quotation mark whichever way the byte came.
    bool soft = false;
    const QByteArray line = Encoding::decodeQuotedPrintableBytes("it=92s", true, soft);
    EXPECT_EQ(Encoding::convertCharsetBytes(line, u"iso-8859-1"), u16(u"it\u2019s "));
    EXPECT_EQ(Encoding::decodeHeaderBytes("=?iso-8859-15?Q?=80_5?="), u16(u"\u20AC 5"));
}
