/*
 * Checks which addresses in a text become links and which URLs may be opened at all.
 * LinkTargets::find() is judged by the stretches of text it reports, and each URL it returns must
 * also pass isAllowed(). The second test puts single URLs to isAllowed() and parse(), which must
 * agree.
 */
#include "Forms/RichText/LinkTargets.h"

#include <gtest/gtest.h>

#include <QStringList>

TEST(LinkTargets, FindsWebAndMailAddressesOnly)
{
    struct Case
    {
        QString text;
        QStringList found;
    };
    // Parentheses are counted: in "X_(y))." the first closes the one inside the address, while the
    // second closes nothing and ends it. A full stop before such an end is dropped, as in "b.)",
    // and a new address may start right after the parenthesis but not right after a letter. The
    // over-long case has 17 characters before maxLength more, and it is left out entirely rather
    // than cut.
    const Case cases[] = {
        {QStringLiteral("go to http://example.org now"), {QStringLiteral("http://example.org")}},
        {QStringLiteral("(see https://en.example.org/wiki/X_(y)). Next"),
         {QStringLiteral("https://en.example.org/wiki/X_(y)")}},
        {QStringLiteral("(https://a.example/b)"), {QStringLiteral("https://a.example/b")}},
        {QStringLiteral("mail mailto:me@example.org, please"), {QStringLiteral("mailto:me@example.org")}},
        {QStringLiteral("HTTPS://EXAMPLE.ORG/A"), {QStringLiteral("HTTPS://EXAMPLE.ORG/A")}},
        {QStringLiteral("<http://a.example/>\"http://b.example/\""),
         {QStringLiteral("http://a.example/"), QStringLiteral("http://b.example/")}},
        {QStringLiteral("javascript:alert(1) file:///etc/passwd ftp://x.org data:text/html,x"), {}},
        {QStringLiteral("xhttp://glued.example http:// https://"), {}},
        {QStringLiteral("http://bad host"), {QStringLiteral("http://bad")}},
        {QStringLiteral("http://[::1 and http://%zz/"), {}},
        {QStringLiteral("http://a.example/") + QStringLiteral("x").repeated(LinkTargets::maxLength), {}},
        // a closing parenthesis that closes nothing inside ends the address, whatever follows it
        {QStringLiteral("(see http://a.example/b)and more"), {QStringLiteral("http://a.example/b")}},
        {QStringLiteral("(http://a.example/b.)http://c.example/"),
         {QStringLiteral("http://a.example/b"), QStringLiteral("http://c.example/")}},
        {QStringLiteral("http://a.example/f(x)y) z"), {QStringLiteral("http://a.example/f(x)y")}},
        // closing quotation marks end the address
        {QStringLiteral("\u00ABhttp://a.example/b\u00BB und \u00BBhttps://c.example/\u00AB."),
         {QStringLiteral("http://a.example/b"), QStringLiteral("https://c.example/")}},
        {QStringLiteral("\u201Ehttp://a.example/\u201C \u201Chttp://b.example/x\u201D \u2018mailto:c@d.example\u2019"),
         {QStringLiteral("http://a.example/"), QStringLiteral("http://b.example/x"),
          QStringLiteral("mailto:c@d.example")}},
    };
    for (const Case &c : cases) {
        QStringList found;
        for (const LinkTargets::Found &f : LinkTargets::find(c.text)) {
            // Start and length count in the original text, so the address is compared as the user
            // wrote it, capitals included, and not as QUrl normalises it.
            found << c.text.mid(f.start, f.length);
            EXPECT_TRUE(LinkTargets::isAllowed(f.url));
        }
        // Only the first 80 characters are printed, since one case is longer than maxLength.
        EXPECT_EQ(found, c.found) << c.text.left(80).toStdString();
    }
}

TEST(LinkTargets, AllowsOnlyHttpHttpsAndMailto)
{
    struct Case
    {
        const char *url;
        bool allowed;
    };
    const Case cases[] = {
        {"http://example.org", true},
        {"https://example.org/x", true},
        {"mailto:a@b.c", true},
        {"javascript:alert(1)", false},
        {"file:///etc/passwd", false},
        {"data:,x", false},
        {"ftp://example.org", false},
        {"http:///nohost", false},
        {"mailto:", false},
        {"", false},
        {"vbscript:x", false},
        {"about:blank", false},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(LinkTargets::isAllowed(QUrl(QString::fromLatin1(c.url))), c.allowed) << c.url;
        EXPECT_EQ(LinkTargets::parse(QString::fromLatin1(c.url)).isValid(), c.allowed) << c.url;
    }
}
