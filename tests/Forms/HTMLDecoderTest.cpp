/*
 * Checks how mail HTML becomes RTF, from single helpers up to the finished document. The static
 * tag and entity functions are tried alone. Then whole fragments go through htmlRtf() and body()
 * and are compared as RTF strings, which pins down every control word and break. The last test
 * also reads the RTF back into a QTextDocument and looks at text, formats and links, so it catches
 * output that is well formed but shows the wrong thing. The cases are tables walked by a loop, and
 * each failure prints its input.
 */
#include "RenderTestSupport.h"

#include <gtest/gtest.h>

using namespace RenderTest;

namespace {

// The paragraph break as the converter writes it. RTF readers skip the raw newline, but the string
// comparisons below need it to match exactly.
const QString mark = QStringLiteral("\\par\n");

} // namespace

// Feeds the text between the angle brackets to the three tag predicates. An opening tag's name
// must end at the end of the text or at white space, where tab, no-break space and U+2028 count as
// well, so "body" is not taken for "b". A closing tag must match in full: "/p" counts, "/p " with
// its trailing blank does not. "br/" is an empty tag, while "br /" has a blank after the name and
// so counts as an opening one.
TEST(HTMLDecoder, TagTests)
{
    struct Case
    {
        const char16_t *tag;
        const char16_t *name;
        // At most one of the three is true in each case, so every row also checks that the other
        // predicates refuse the tag.
        bool open, closing, empty;
    };
    const Case cases[] = {
        {u"br", u"br", true, false, false},      {u"BR", u"br", true, false, false},
        {u"a href=x", u"a", true, false, false}, {u"a\thref=x", u"a", true, false, false},
        {u"a\u00a0x", u"a", true, false, false}, {u"a\u2028x", u"a", true, false, false},
        {u"body", u"b", false, false, false},    {u"ul", u"u", false, false, false},
        {u"/p", u"p", false, true, false},       {u"/P", u"p", false, true, false},
        {u"/p ", u"p", false, false, false},     {u"br/", u"br", false, false, true},
        {u"br /", u"br", true, false, false},    {u"", u"b", false, false, false},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(HTMLDecoder::isTag(c.tag, c.name), c.open) << QStringView(c.tag).toString().toStdString();
        EXPECT_EQ(HTMLDecoder::isClosingTag(c.tag, c.name), c.closing) << QStringView(c.tag).toString().toStdString();
        EXPECT_EQ(HTMLDecoder::isEmptyTag(c.tag, c.name), c.empty) << QStringView(c.tag).toString().toStdString();
    }
}

// Converts each fragment separately and compares the RTF between header and end. Exact strings are
// used because a lost blank after a control word or a doubled break would hardly show in the
// rendered text.
TEST(HTMLDecoder, BodyPerFragment)
{
    // What a link with the text "write" gives before its target: coloured and underlined text,
    // then both formats switched off. The target follows as text of its own. With a refused
    // target, such as javascript: or file:, this part stays and nothing follows it.
    const QString link = QStringLiteral("\\cf7\\ul write\\ulnone\\cf0  ");
    struct Case
    {
        QString html;
        QString body;
    };
    // Runs of breaks and blanks are shortened: three br tags after "a" give two breaks, and blanks
    // around an ampersand shrink to one. Entity names are case-sensitive, so &euro; gives a sign
    // and &EURO; nothing. Numbers must not wrap at 32 bits: 4294967529 is 2^32 + 233, and 233 is
    // é, so a wrapped value would add a second \'E9 where just one is expected. A link whose text
    // equals its mailto target, apart from case, is written once.
    const Case cases[] = {
        {QStringLiteral("a<br><br><br>b"), QStringLiteral("a") + mark + mark + QStringLiteral("\\cf0 b") + mark},
        {QStringLiteral("<p>x</p>"), mark + QStringLiteral("x") + mark + mark},
        {QStringLiteral("x  &amp;  y"), QStringLiteral("\\cf0 x & y") + mark},
        {QStringLiteral("&hearts;&#39;&EURO;&apos;&;"), QString()},
        {QStringLiteral("&#8364;&#x20AC;&#X20ac;&euro;"),
         QStringLiteral("\\cf0 \\u8364?\\u8364?\\u8364?\\u8364?") + mark},
        {QStringLiteral("&#233;&eacute;&Eacute;&nbsp;&yuml;"),
         QStringLiteral("\\cf0 \\'E9\\'E9\\'C9\\'A0\\'FF") + mark},
        {QStringLiteral("&#0233;&#4294967529;&#x;&#"), QStringLiteral("\\cf0 \\'E9") + mark},
        {QStringLiteral("AT&T rocks"), QStringLiteral("\\cf0 AT&T rocks") + mark},
        {QStringLiteral("<script>x();</script>Hi"), mark + QStringLiteral("\\cf0 Hi") + mark},
        {QStringLiteral("<script>if (a<b) x();</script>Hi"), mark},
        {QStringLiteral("<head><title>t</title></head><body>text"), mark + QStringLiteral("\\cf0 text") + mark},
        {QStringLiteral("<a href=\"mailto:x@y.z\">write</a>"), mark + link + QStringLiteral("mailto:x@y.z") + mark},
        {QStringLiteral("<a href=\"javascript:alert(1)\">write</a>"), mark + link + mark},
        {QStringLiteral("<a href=\"file:///etc/passwd\">write</a>"), mark + link + mark},
        {QStringLiteral("<a href='HTTP://x.org'>write</a>"), mark + link + mark},
        {QStringLiteral("<a href=\"mailto:x@y.z\">mailto:X@y.z</a>"), mark + QStringLiteral("mailto:x@y.z") + mark},
        {QStringLiteral("<a href=\"http://x.org/\">http://x.org/</a>"),
         mark + QStringLiteral("\\cf7\\ul http:\\/\\/x.org\\/\\ulnone\\cf0  http:\\/\\/x.org\\/") + mark},
        {QStringLiteral("<hr>"), QStringLiteral("\\qc ---------------------------------------- \\par\\pard\n")},
        {QStringLiteral("x<hr/>"),
         QStringLiteral("x") + mark + QStringLiteral("\\qc ---------------------------------------- \\par\\pard\n")},
        {QStringLiteral("Hello\r\nworld"), QStringLiteral("\\cf0 Helloworld") + mark},
        {QStringLiteral("<b>x</b> <strong>y</strong>"), QStringLiteral("\\cf0 \\b x\\b0  \\b y\\b0 ") + mark},
        {QStringLiteral("<u>x</u><em>y</em>"), QStringLiteral("\\cf0 \\ul x\\ulnone \\i y\\i0 ") + mark},
        {QStringLiteral("<table><tr><td>a</td><td>b</td></tr></table>"), QStringLiteral("a b ") + mark},
        // block elements keep their texts apart: a break for items, rows and headings, a blank between cells
        {QStringLiteral("<ul><li>one</li><li>two</li></ul>"),
         QStringLiteral("one") + mark + QStringLiteral("two") + mark},
        {QStringLiteral("x<ul><li>one<li>two</ul>y"), QStringLiteral("x") + mark + QStringLiteral("one") + mark
                                                          + QStringLiteral("two") + mark + QStringLiteral("\\cf0 y")
                                                          + mark},
        {QStringLiteral("<h2>Title</h2>text<h3>Sub</h3>"),
         QStringLiteral("Title") + mark + QStringLiteral("text") + mark + QStringLiteral("Sub") + mark},
        {QStringLiteral("a<div>b</div>c"),
         QStringLiteral("a") + mark + QStringLiteral("b") + mark + QStringLiteral("\\cf0 c") + mark},
        {QStringLiteral("<table><tr><th>first</th><th>second</th></tr><tr><td>cake<td>tea</table>"),
         QStringLiteral("first second ") + mark + QStringLiteral("cake tea") + mark},
        {QStringLiteral("x</html>hidden"), QStringLiteral("x") + mark},
        {QStringLiteral("x</html>hidden<body>shown"),
         QStringLiteral("x") + mark + QStringLiteral("\\cf0 shown") + mark},
        {QStringLiteral("unfinished <b"), QStringLiteral("\\cf0 unfinished ") + mark},
        {QStringLiteral("unfinished &amp"), QStringLiteral("\\cf0 unfinished ") + mark},
        // Escaped, so that no mail text can end a group or inject a control word.
        {QStringLiteral("a&{x"), QStringLiteral("\\cf0 a&\\{x") + mark},
        {QStringLiteral("a&b\\par}"), QStringLiteral("\\cf0 a&b\\\\par\\}") + mark},
        {QString::fromUtf8("é&x€"), QStringLiteral("\\cf0 \\'E9&x\\u8364?") + mark},
        {QStringLiteral("<a href=\"http://x/{}\\?a=1&amp;b=&euro;\">t</a>"),
         mark + QStringLiteral("\\cf7\\ul t\\ulnone\\cf0  http:\\/\\/x\\/\\{\\}\\\\?a=1&b=\\u8364?") + mark},
    };
    for (const Case &c : cases) {
        const QString rtf = htmlRtf(c.html);
        EXPECT_EQ(body(rtf), c.body) << c.html.toStdString();
        // Looks at the whole RTF, not just the body, since a brace left open in the header would
        // also spoil the document.
        EXPECT_TRUE(isPureAsciiAndBalanced(rtf)) << c.html.toStdString();
    }
}

// Lines handed over one by one join directly, giving the same "Helloworld" as the CR LF inside a
// single string in the table above.
TEST(HTMLDecoder, LinesAreJoinedWithoutSeparator)
{
    HTMLDecoder decoder(false);
    decoder.append(QStringLiteral("Hello"));
    decoder.append(QStringLiteral("world"));
    EXPECT_EQ(body(decoder.getRtf()), QStringLiteral("\\cf0 Helloworld") + mark);
}

// Decodes entities with no tag handling, so angle brackets are plain characters here. An ampersand
// that starts no reference stays, as in "x&y z", an unknown name vanishes, and a reference still
// open at the end is dropped: "open&amp" gives "open".
TEST(HTMLDecoder, DecodeEntities)
{
    struct Case
    {
        const char16_t *in;
        const char16_t *out;
    };
    const Case cases[] = {
        {u"a&amp;b", u"a&b"},    {u"&lt;&gt;", u"<>"},   {u"x&y z", u"x&y z"},   {u"&hearts;", u""},
        {u"&#8364;", u"\u20ac"}, {u"open&amp", u"open"}, {u"<&quot;>", u"<\">"}, {u"&&amp;", u"&&amp;"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(HTMLDecoder::decodeEntities(c.in), QStringView(c.out).toString())
            << QStringView(c.in).toString().toStdString();
}

// From HTML to what the user sees: text and formats.
TEST(HTMLDecoder, DocumentTextAndFormats)
{
    // One mail with a style block, formats, entities, a web link, a javascript link and characters
    // beyond Latin-1. The last one, U+1F600, takes two UTF-16 units, both of which must survive
    // the way through RTF.
    const auto document = read(htmlRtf(QStringLiteral(
        "<html><head><style>p{color:red}</style></head><body>"
        "<p>Dear <b>Anna</b>, <em>see</em> <u>this</u> &amp; &lt;that&gt; &mdash; &euro;5 &#233;t&eacute;</p>"
        "<hr>"
        "<a href=\"https://shop.example/offer?id=7&amp;x=1\">Click here</a>"
        "<a href=\"javascript:alert(1)\">Evil</a>"
        "Gr\u00fc\u00dfe \u65e5\u672c \U0001F600"
        "</body></html>")));
    // The style rules must not appear, and the web link's text is followed by its target with
    // &amp; decoded to &. "Evil" gets no target, only the blank that follows a link's text.
    EXPECT_EQ(text(*document), QString::fromUtf8("\n\nDear Anna, see this & <that> — €5 été\n\n"
                                                 "---------------------------------------- \n"
                                                 "Click here https://shop.example/offer?id=7&x=1\n\n"
                                                 "Evil \nGrüße 日本 😀\n"));
    // Each format is checked on a word inside the tag and on one outside it, so a format that is
    // never switched off fails as well.
    EXPECT_EQ(formatOf(*document, QStringLiteral("Anna")).fontWeight(), QFont::Bold);
    EXPECT_NE(formatOf(*document, QStringLiteral("Dear")).fontWeight(), QFont::Bold);
    EXPECT_TRUE(formatOf(*document, QStringLiteral("see")).fontItalic());
    EXPECT_FALSE(formatOf(*document, QStringLiteral("Dear")).fontItalic());
    EXPECT_TRUE(formatOf(*document, QStringLiteral("this")).fontUnderline());
    EXPECT_FALSE(formatOf(*document, QStringLiteral("that")).fontUnderline());
    const QTextCharFormat linkText = formatOf(*document, QStringLiteral("Click"));
    EXPECT_EQ(linkText.foreground().color(), QColor(112, 112, 112));
    EXPECT_TRUE(linkText.fontUnderline());
    // The refused link still looks like a link; it just leads nowhere, as the anchor count below
    // shows.
    EXPECT_TRUE(formatOf(*document, QStringLiteral("Evil")).fontUnderline());
    const QTextBlock rule = document->find(QStringLiteral("-----")).block();
    EXPECT_EQ(rule.blockFormat().alignment(), Qt::AlignHCenter);
    // The rule is centred by \qc, and the \pard after it must bring the next paragraph back to the
    // left.
    EXPECT_EQ(rule.next().blockFormat().alignment(), Qt::AlignLeft);

    // The anchor covers the printed target, not the words "Click here", so what the user can click
    // is the address itself. The size is asserted because found[0] is read next.
    const QList<Anchor> found = anchors(*document);
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found[0].text, QStringLiteral("https://shop.example/offer?id=7&x=1"));
    EXPECT_EQ(found[0].href, QStringLiteral("https://shop.example/offer?id=7&x=1"));
}
