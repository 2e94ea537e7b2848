/*
 * Checks the conversion of plain text to RTF in both directions: first the exact body the decoder
 * writes for given pieces, then the text and links that come out when the RTF is read back. Most
 * checks go through the shared render helpers, which build and read the RTF.
 */
#include "RenderTestSupport.h"

#include <gtest/gtest.h>

using namespace RenderTest;

TEST(PlainDecoder, BodyPerInput)
{
    struct Case
    {
        QStringList pieces;
        bool lineBreakPerPiece;
        QString body;
    };
    const Case cases[] = {
        {{QStringLiteral("a\r\nb")}, false, QStringLiteral("a\\par\nb")},
        {{QStringLiteral("one\ttwo")}, false, QStringLiteral("onetwo")},
        {{QStringLiteral("\n\n\n")}, false, QStringLiteral("\\par\n\\par\n\\par\n")},
        {{QStringLiteral("x"), QStringLiteral("y")}, true, QStringLiteral("x\\par\ny\\par\n")},
        {{QStringLiteral("x"), QStringLiteral("y")}, false, QStringLiteral("xy")},
        {{QString()}, false, QString()},
        {{QStringLiteral("a\rb\fc")}, false, QStringLiteral("abc")},
        {{QStringLiteral("\x7f/")}, false, QStringLiteral("\x7f\\/")},
        {{QStringLiteral("{\\b bold}")}, false, QStringLiteral("\\{\\\\b bold\\}")},
        {{QString::fromUtf8("Grüße €")}, false, QStringLiteral("Gr\\'FC\\'DFe \\u8364?")},
    };
    for (const Case &c : cases) {
        PlainDecoder decoder(false, c.lineBreakPerPiece);
        for (const QString &piece : c.pieces)
            decoder.append(piece);
        EXPECT_EQ(body(decoder.getRtf()), c.body) << c.pieces.join(u'|').toStdString();
    }
}

TEST(PlainDecoder, ReaderShowsTheTextAsItWas)
{
    // The second text spells out RTF control words, which must come back as text without effect.
    // The last splits the two halves of an emoji's surrogate pair with a line break, leaving each
    // half unpaired.
    const QString inputs[] = {
        QString::fromUtf8("Hello Anna,\r\n\r\nthe {meeting} is at C:\\temp\\x /now/.\r\n-- \r\nBob"),
        QString::fromUtf8("Zażółć gęślą jaźń — 日本語 😀 \\par \\b not bold \\u65 \\'41"),
        QStringLiteral("\x80\x85\x9f\xa0\xff"),
        QString(QChar(0xD83D)) + QStringLiteral("\n") + QChar(0xDE00),
    };
    for (const QString &input : inputs) {
        const QString rtf = plainRtf(input);
        ASSERT_TRUE(isPureAsciiAndBalanced(rtf)) << rtf.toStdString();
        const auto document = read(rtf);
        EXPECT_EQ(text(*document), expectedPlainText(input)) << input.toStdString();
        EXPECT_EQ(formatOf(*document, QStringLiteral("not bold")).fontWeight() == QFont::Bold, false);
    }
    // Bytes 128 to 159 are read through windows-1252, as the rich edit reads them.
    EXPECT_EQ(text(*read(plainRtf(QStringLiteral("\x80\x85\x9f")))), QString::fromUtf8("€…Ÿ"));
}

TEST(PlainDecoder, AddressesInTheTextBecomeLinksWhenAsked)
{
    const QString rtf =
        plainRtf(QStringLiteral("See https://example.org/a?b=1&c=2, or write to mailto:me@example.org.\n"
                                "Not javascript:alert(1) nor file:///etc/passwd."));
    const auto linked = read(rtf, true);
    const QList<Anchor> found = anchors(*linked);
    // The comma after the first address and the full stop after the second stay outside the links,
    // and the javascript and file addresses are not linked at all.
    ASSERT_EQ(found.size(), 2);
    EXPECT_EQ(found[0].text, QStringLiteral("https://example.org/a?b=1&c=2"));
    EXPECT_EQ(found[0].href, QStringLiteral("https://example.org/a?b=1&c=2"));
    EXPECT_EQ(found[1].href, QStringLiteral("mailto:me@example.org"));
    EXPECT_TRUE(formatOf(*linked, QStringLiteral("https://")).fontUnderline());
    // The same RTF gives no links when they are not asked for, so they are made while reading and
    // not stored by the decoder.
    EXPECT_TRUE(anchors(*read(rtf, false)).isEmpty());
}
