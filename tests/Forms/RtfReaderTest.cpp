/*
 * Feeds small RTF strings to RtfReader through read() and checks the QTextDocument that comes out:
 * text, character formats, alignment, links, and the bounds on nesting and line length. Where many
 * inputs share one check they sit in a table that a loop runs through; text(), formatOf() and
 * anchors() turn the document back into values to compare. Every test builds its own documents, so
 * the tests share no state.
 */
#include "RenderTestSupport.h"

#include <gtest/gtest.h>

using namespace RenderTest;

namespace {

// The empty first entry of the colour table is index 0, so \cf1 selects 10, 20, 30. The closing
// brace is added here, so content has to balance its own groups; inputs meant to be cut short are
// written out without this helper.
QString doc(const QString &content)
{
    return QStringLiteral("{\\rtf1\\ansi\\ansicpg1252{\\colortbl;\\red10\\green20\\blue30;}\n") + content + u'}';
}

} // namespace

// Ignorable or known non-text groups vanish with all they hold, while an unknown control word
// alone is skipped and the text after it stays. Input that breaks off still yields the text read
// up to there.
TEST(RtfReader, TextPerDocument)
{
    struct Case
    {
        QString rtf;
        QString text;
    };
    const Case cases[] = {
        {doc(QStringLiteral("a\\par\nb")), QStringLiteral("a\nb")},
        {doc(QStringLiteral("\\u8364?\\u-200?")), QString::fromUtf8("€") + QChar(char16_t(65536 - 200))},
        {doc(QStringLiteral("\\u-10179?\\u-8704?|\\u55357?\\u56832?")), QString::fromUtf8("😀|😀")},
        {doc(QStringLiteral("\\'80\\'e9\\'9F\\'41")), QString::fromUtf8("€éŸA")},
        {doc(QStringLiteral("{\\uc2\\u8364 xyZ}\\u8364 ?W")), QString::fromUtf8("€Z€W")},
        {doc(QStringLiteral("{\\uc0\\u8364 x}")), QString::fromUtf8("€x")},
        {doc(QStringLiteral("\\u8364\\'3F\\'41")), QString::fromUtf8("€A")},
        {doc(QStringLiteral("\\\\ \\{ \\} \\/ \\~x")), QString::fromUtf8("\\ { } / \u00a0x")},
        {doc(QStringLiteral(
             "keep {\\*\\unknown secret} {\\fonttbl{\\f0 Arial;}}{\\pict 0102}{\\object x}{\\info{\\title t}}shown")),
         QStringLiteral("keep  shown")},
        {doc(QStringLiteral("a{\\field{\\*\\fldinst PAGE}{\\fldrslt 3}}b")), QStringLiteral("ab")},
        {doc(QStringLiteral("{\\field{\\*\\fldinst HYPERLINK \"javascript:alert(1)\"}{\\fldrslt click}}")),
         QStringLiteral("click")},
        {doc(QStringLiteral("\\unknownword7 x\\u99999999 ?y")), QStringLiteral("xy")},
        // Controls are dropped; characters that mean structure inside a QTextDocument are replaced.
        {doc(QStringLiteral("\\u0?\\u9?\\u10?\\u8233?\\u65532?\\u64976?.")),
         QString(QChar(0xFFFD)) + QChar(0xFFFD) + QChar(0xFFFD) + u'.'},
        {doc(QStringLiteral("ab")) + QStringLiteral("after the end"), QStringLiteral("ab")},
        {QStringLiteral("{\\rtf1 {\\b unclosed"), QStringLiteral("unclosed")},
        {QStringLiteral("{\\rtf1 x}}}}"), QStringLiteral("x")},
        {QStringLiteral("{\\rtf1 trailing\\"), QStringLiteral("trailing")},
        {QStringLiteral("{\\rtf1 half\\'4"), QStringLiteral("half")},
        {QStringLiteral("{\\rtf1 \\u-"), QString()},
        {QString(), QString()},
    };
    for (const Case &c : cases)
        EXPECT_EQ(text(*read(c.rtf)), c.text) << c.rtf.toStdString();
}

// Each letter occurs once in the text, because formatOf() looks at the first match only. The
// closing brace after c must restore italic and colour together, leaving d bold alone; \plain must
// clear the colour that j still had.
TEST(RtfReader, GroupsKeepTheirFormats)
{
    const auto document =
        read(doc(QStringLiteral("{\\b a{\\i b\\cf1 c}d}e\\ul f\\ulnone g\\ul h\\ul0 i\\cf1 j\\plain k")));
    struct Case
    {
        const char *at;
        bool bold, italic, underline;
        bool coloured;
    };
    const Case cases[] = {
        {"a", true, false, false, false},  {"b", true, true, false, false},   {"c", true, true, false, true},
        {"d", true, false, false, false},  {"e", false, false, false, false}, {"f", false, false, true, false},
        {"g", false, false, false, false}, {"h", false, false, true, false},  {"i", false, false, false, false},
        {"j", false, false, false, true},  {"k", false, false, false, false},
    };
    for (const Case &c : cases) {
        const QTextCharFormat format = formatOf(*document, QString::fromLatin1(c.at));
        EXPECT_EQ(format.fontWeight() == QFont::Bold, c.bold) << c.at;
        EXPECT_EQ(format.fontItalic(), c.italic) << c.at;
        EXPECT_EQ(format.fontUnderline(), c.underline) << c.at;
        EXPECT_EQ(format.foreground().color() == QColor(10, 20, 30), c.coloured) << c.at;
    }
    // The colour table ends at index 1, so 99 must leave the foreground unset. Comparing colours
    // would not tell an unset brush from a black one, hence hasProperty().
    EXPECT_FALSE(formatOf(*read(doc(QStringLiteral("\\cf99 y"))), QStringLiteral("y"))
                     .hasProperty(QTextFormat::ForegroundBrush));
}

// The \par after "rule" opens the next paragraph before \pard arrives, so \pard has to reset the
// paragraph already begun. The last one then carries on left-aligned without a \pard of its own.
TEST(RtfReader, CentredParagraphEndsWithPard)
{
    const auto document = read(doc(QStringLiteral("a\\par\n\\qc rule\\par\\pard\nb\\par\nc")));
    ASSERT_EQ(document->blockCount(), 4);
    EXPECT_EQ(document->findBlockByNumber(0).blockFormat().alignment(), Qt::AlignLeft);
    EXPECT_EQ(document->findBlockByNumber(1).blockFormat().alignment(), Qt::AlignHCenter);
    EXPECT_EQ(document->findBlockByNumber(2).blockFormat().alignment(), Qt::AlignLeft);
    EXPECT_EQ(document->findBlockByNumber(3).blockFormat().alignment(), Qt::AlignLeft);
}

TEST(RtfReader, HyperlinkFieldsOnlyForWebAndMailAddresses)
{
    struct Case
    {
        const char *target;
        const char *href;
    };
    const Case cases[] = {
        {"http://example.org/a b", ""}, // a blank is no part of an address
        {"https://example.org/x?y=1", "https://example.org/x?y=1"},
        {"mailto:a@example.org", "mailto:a@example.org"},
        {"javascript:alert(1)", ""},
        {"file:///etc/passwd", ""},
        {"data:text/html,x", ""},
        {"ftp://example.org/", ""},
        {"HTTP://EXAMPLE.ORG/", "http://example.org/"},
        {"http:", ""},
    };
    for (const Case &c : cases) {
        const QString rtf = doc(QStringLiteral("{\\field{\\*\\fldinst{HYPERLINK \"%1\"}}{\\fldrslt{shown}}} after")
                                    .arg(QString::fromLatin1(c.target)));
        // Link detection is off, so an anchor can only come from the field itself. The field's
        // text has to show even when its target is refused.
        const auto document = read(rtf, false);
        EXPECT_EQ(text(*document), QStringLiteral("shown after")) << c.target;
        const QList<Anchor> found = anchors(*document);
        if (*c.href) {
            ASSERT_EQ(found.size(), 1) << c.target;
            EXPECT_EQ(found[0].text, QStringLiteral("shown"));
            EXPECT_EQ(found[0].href, QString::fromLatin1(c.href));
        } else {
            EXPECT_TRUE(found.isEmpty()) << c.target;
        }
    }
}

TEST(RtfReader, NestingIsBounded)
{
    // The document's own brace is one level, so maxDepth - 1 more groups just reach the bound and
    // "deep" is shown, while maxDepth more go past it.
    const auto nested = [](int depth, const QString &inner) {
        return QStringLiteral("{").repeated(depth) + inner + QStringLiteral("}").repeated(depth);
    };
    // Up to RtfReader::maxDepth levels are read, the document's own group included; deeper ones are dropped.
    EXPECT_EQ(text(*read(QStringLiteral("{\\rtf1 a") + nested(RtfReader::maxDepth - 1, QStringLiteral("deep"))
                         + QStringLiteral("b}"))),
              QStringLiteral("adeepb"));
    EXPECT_EQ(text(*read(QStringLiteral("{\\rtf1 a") + nested(RtfReader::maxDepth, QStringLiteral("{\\b deeper}"))
                         + QStringLiteral("b}"))),
              QStringLiteral("ab"));
    // Dropped groups still have to be counted, or one of the 100000 closing braces would end the
    // document before b.
    const auto flood = read(QStringLiteral("{\\rtf1 a") + nested(100000, QStringLiteral("x")) + QStringLiteral("b}"));
    EXPECT_EQ(text(*flood), QStringLiteral("ab"));
    EXPECT_NE(formatOf(*flood, QStringLiteral("b")).fontWeight(), QFont::Bold);
}

// A paragraph longer than the view can lay out in good time comes as several
// lines: after a blank in the second half of the limit where there is one,
// else at the limit but never inside a surrogate pair. Nothing is lost, the
// formats go on across the cut, and an address no longer than the link limit
// stays in one line and is still found.
TEST(RtfReader, LongParagraphsAreCutIntoLinesOfBoundedLength)
{
    constexpr qsizetype limit = RtfReader::maxBlockLength;
    // The blank put after this run falls at limit / 2 + 10, just inside the second half.
    const QString half = QString(limit / 2 + 10, u'y');
    // The prefix has 17 characters, so the address is exactly as long as the link limit.
    const QString address = QStringLiteral("http://a.example/") + QString(LinkTargets::maxLength - 17, u'p');
    struct Case
    {
        const char *name;
        QString rtf;
        QStringList lines;
    };
    // For the pair, limit - 1 units come first and its two halves would straddle the cut, so the
    // first line ends one unit short. "ab " takes 3 units of the first line, which leaves limit -
    // 3 of the z's there and 3 for the next.
    const Case cases[] = {
        {"an unbroken run",
         doc(QString(2 * limit + 5, u'x')),
         {QString(limit, u'x'), QString(limit, u'x'), QString(5, u'x')}},
        {"a blank in the second half",
         doc(half + u' ' + QString(limit + 5, u'z')),
         {half + u' ', QString(limit, u'z'), QString(5, u'z')}},
        {"a blank only in the first half",
         doc(QStringLiteral("ab ") + QString(limit, u'z')),
         {QStringLiteral("ab ") + QString(limit - 3, u'z'), QString(3, u'z')}},
        {"a surrogate pair at the limit",
         doc(QString(limit - 1, u'x') + QStringLiteral("\\u-10179?\\u-8704?x")),
         {QString(limit - 1, u'x'), QString::fromUtf8("😀x")}},
        {"bold on across the cut",
         doc(QStringLiteral("{\\b ") + QString(limit + 1, u'b') + QStringLiteral("}n")),
         {QString(limit, u'b'), QStringLiteral("bn")}},
        {"an address after the cut",
         doc(QString(limit - 100, u'w') + u' ' + address + QStringLiteral(" end")),
         {QString(limit - 100, u'w') + u' ', address + QStringLiteral(" end")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto document = read(c.rtf);
        EXPECT_EQ(text(*document).split(u'\n'), c.lines);
    }
    // Cases are picked by position here and below, so a new case belongs at the end of the table.
    // The first "bn" starts with the one bold letter carried over the cut.
    const auto bold = read(cases[4].rtf);
    EXPECT_EQ(formatOf(*bold, QStringLiteral("bn")).fontWeight(), QFont::Bold);
    EXPECT_EQ(formatOf(*bold, QStringLiteral("n")).fontWeight(), QFont::Normal);
    const auto linked = read(cases[5].rtf);
    const QList<Anchor> found = anchors(*linked);
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found[0].text, address);
}
