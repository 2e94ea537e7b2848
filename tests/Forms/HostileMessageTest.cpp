/*
 * Runs extreme and malicious input through the HTML converter, the plain text converter and the
 * RTF reader, checking properties that must hold for all input rather than exact output. corpus()
 * supplies the messages, and checkedDocument() applies the common limits on the RTF and on the
 * document read from it. The HTML test then looks for text that must or must not show, and the
 * plain text test demands that everything shows. The last two tests go past the corpus: one sends
 * every UTF-16 code unit through plain text, the other gives the reader RTF that neither converter
 * made.
 */
#include "RenderTestSupport.h"

#include <gtest/gtest.h>

using namespace RenderTest;

namespace {

// One message of the corpus. The two string conditions serve the HTML test only, as plain text
// must show the input whole.
struct Hostile
{
    const char *name;
    QString html;
    QString mustShow; // empty: nothing particular
    QString mustHide; // empty: nothing particular
};

QList<Hostile> corpus()
{
    // 10,485,760 characters without a break, used as a single line and as an attribute value that
    // never ends.
    const QString tenMegabytes = QStringLiteral("x").repeated(10 * 1024 * 1024);
    // Numbers are chosen to overflow or leave the valid range: 99999999999 exceeds 32 bits, and
    // x110000 is one past the last code point, 10FFFF. In the link entry &#x6A; is the letter j,
    // so a target can turn hostile after decoding. The bare "javascript:alert(2)" there must still
    // be shown, but only as text. An unclosed tag may swallow what follows it, so those entries
    // ask just for the text before it.
    return {
        {"script and style bodies",
         QStringLiteral(
             "<style>body{color:red}</style><script>alert('x')</script><SCRIPT>var s='</b>';</SCRIPT>visible"),
         QStringLiteral("visible"), QStringLiteral("alert")},
        {"100000 nested tags",
         QStringLiteral("<div><b><em>").repeated(100000) + QStringLiteral("deep")
             + QStringLiteral("</em></b></div>").repeated(100000),
         QStringLiteral("deep"),
         {}},
        {"unclosed tags",
         QStringLiteral("shown <a href='http://x.org'>link <b>bold <p unclosed"),
         QStringLiteral("shown"),
         {}},
        {"one 10 MB line", tenMegabytes, tenMegabytes, {}},
        {"one 10 MB tag", QStringLiteral("before<a href=\"") + tenMegabytes, QStringLiteral("before"), {}},
        {"entity flood",
         QStringLiteral("&amp;").repeated(1000000) + QStringLiteral("&").repeated(100000)
             + QStringLiteral("&#99999999999;&#x110000;&#-1;").repeated(10000) + QStringLiteral("end"),
         QStringLiteral("&&&&"),
         {}},
        {"braces and backslashes",
         QStringLiteral("{\\rtf1}\\par}{\\b not bold \\u65 \\'41 {\\field{\\*\\fldinst HYPERLINK \"javascript:x\"}}} ")
             .repeated(10000),
         QStringLiteral("{\\rtf1}\\par}{\\b not bold \\u65 \\'41"),
         {}},
        {"hostile link targets",
         QStringLiteral("<a href=\"javascript:alert(1)\">a</a><a href='file:///etc/passwd'>b</a>"
                        "<a href=\"data:text/html,<script>\">c</a><a href=vbscript:x>d</a>"
                        "<a href=\"http:&#x6A;avascript\">e</a><a href=\" javascript:x\">f</a>"
                        "<a href=\"http://ok.example/\\\"}{\\field{\\*\\fldinst HYPERLINK file:///x}}\">g</a>"
                        "javascript:alert(2) file:///etc/shadow"),
         QStringLiteral("javascript:alert(2)"),
         {}},
        {"reference interrupted by tags", QStringLiteral("&am<b>p;&").repeated(50000), {}, {}},
    };
}

// The converter's output is balanced ASCII no more than a fixed factor longer
// than its input, and the document it gives links nowhere but to allowed targets.
std::unique_ptr<QTextDocument> checkedDocument(const QString &input, const QString &rtf)
{
    EXPECT_TRUE(isPureAsciiAndBalanced(rtf));
    // The factor bounds growth and the constant leaves short input room for the RTF header. For
    // 50000 times the nine characters "&am<b>p;&" the limit is 16 * 450000 + 1024 = 7201024.
    EXPECT_LE(rtf.size(), 16 * input.size() + 1024);
    auto document = read(rtf);
    for (const Anchor &anchor : anchors(*document))
        EXPECT_TRUE(LinkTargets::isAllowed(QUrl(anchor.href))) << anchor.href.toStdString();
    // No line reaches the view longer than the view lays out in good time.
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next())
        EXPECT_LE(block.length() - 1, RtfReader::maxBlockLength);
    return document;
}

} // namespace

// No input crashes the pipeline, grows it beyond a fixed factor, writes anything
// but balanced ASCII RTF, or gives a link other than http, https or mailto.
TEST(HostileMessage, HtmlCorpus)
{
    for (const Hostile &h : corpus()) {
        // Names the entry in each failure, including those raised inside checkedDocument().
        SCOPED_TRACE(h.name);
        const auto document = checkedDocument(h.html, htmlRtf(h.html));
        const QString shown = text(*document);
        if (!h.mustShow.isEmpty()) {
            // A line cut for the view is still shown whole.
            EXPECT_TRUE(QString(shown).remove(u'\n').contains(h.mustShow));
        }
        // Needed because every string contains the empty one: without this guard, entries with
        // nothing to hide would fail.
        if (!h.mustHide.isEmpty()) {
            EXPECT_FALSE(shown.contains(h.mustHide));
        }
        // These words occur in the entry with braces and backslashes, after a literal "{\b". Bold
        // text here would mean that the mail's own control word had taken effect.
        EXPECT_EQ(formatOf(*document, QStringLiteral("not bold")).fontWeight() == QFont::Bold, false);
    }
}

// The same messages taken as plain text, where tags and entities are ordinary characters.
// showsWhole() is used instead of an equality check because long lines are cut for the view.
TEST(HostileMessage, PlainCorpusRoundTrips)
{
    for (const Hostile &h : corpus()) {
        SCOPED_TRACE(h.name);
        const auto document = checkedDocument(h.html, plainRtf(h.html));
        EXPECT_TRUE(showsWhole(text(*document), expectedPlainText(h.html)));
    }
}

TEST(HostileMessage, EveryCodeUnitRoundTripsThroughPlainText)
{
    // Units come in ascending order, so surrogates are mostly unpaired. The exception is DBFF
    // followed by DC00, which together form U+10FC00. The line break after every 64th unit keeps
    // the lines short.
    QString all;
    for (int unit = 0; unit < 0x10000; ++unit) {
        all += QChar(char16_t(unit));
        if (unit % 64 == 0)
            all += u'\n';
    }
    const QString rtf = plainRtf(all);
    // Asserted, so that malformed RTF is reported as such and not as a text difference.
    ASSERT_TRUE(isPureAsciiAndBalanced(rtf));
    EXPECT_EQ(text(*read(rtf, false)), expectedPlainText(all));
}

// Gives the reader RTF with unbalanced braces, numbers far beyond 32 bits, a broken hex escape,
// 100000 colours and a control word of 100000 letters. It must finish, and the link rule must hold
// here too.
TEST(HostileMessage, ReaderTakesAnyText)
{
    const QString inputs[] = {
        QStringLiteral("{").repeated(200000),
        QStringLiteral("}").repeated(1000) + QStringLiteral("{\\rtf1 x}"),
        QStringLiteral("{\\rtf1 ") + QStringLiteral("\\u-1 \\uc99999999 \\b-99999999999999999999 \\'").repeated(20000),
        QStringLiteral("{\\rtf1 {\\colortbl") + QStringLiteral("\\red999;").repeated(100000)
            + QStringLiteral("}\\cf255 x}"),
        QStringLiteral("{\\rtf1 ") + QStringLiteral("{\\field{\\*\\fldinst HYPERLINK \"http://a.example/")
            + QStringLiteral("a").repeated(100000) + QStringLiteral("\"}{\\fldrslt long}}}"),
        QStringLiteral("{\\rtf1 \\") + QStringLiteral("a").repeated(100000) + QStringLiteral("1234567890123456789 x}"),
    };
    for (const QString &input : inputs) {
        const auto document = read(input);
        for (const Anchor &anchor : anchors(*document))
            EXPECT_TRUE(LinkTargets::isAllowed(QUrl(anchor.href)));
        // An empty QTextDocument already counts one character, its final paragraph separator,
        // hence the + 1. Apart from that, the reader may not produce more characters than it was
        // given.
        EXPECT_LE(document->characterCount(), input.size() + 1);
    }
}
