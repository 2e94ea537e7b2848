/*
 * Parses XML mail configurations with IspdbResult and compares the incoming servers it keeps.
 * Helpers build a document from server entries and turn a result back into one text line per
 * server, so a table case is a document beside its expected lines. The table covers order, the
 * limit on entries, placeholders in user names and damaged input. The tests after it look at field
 * lengths, the comparisons of kinds, the reading of ports and the reuse of one result object.
 */
#include "Services/IspdbResult.h"

#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <ostream>

// Googletest looks for PrintTo in the namespace of the printed type, so it stands outside the
// unnamed namespace. Failures then show quoted text, in which leading and trailing spaces can be
// seen.
inline void PrintTo(const QString &text, std::ostream *out) { *out << '"' << text.toStdString() << '"'; }

namespace {

// The part before the @, "alice", is what the table expects for %EMAILLOCALPART%.
const QString address = QStringLiteral("alice@example.test");

QString incoming(const QString &type, const QString &host, const QString &socketType, const QString &port = "993",
                 const QString &username = "%EMAILADDRESS%")
{
    // One arg() call with all five strings fills the markers in a single pass, so a percent sign
    // in a value such as %EMAILADDRESS% is not searched for markers again.
    return QStringLiteral("<incomingServer type=\"%1\"><hostname>%2</hostname><port>%3</port>"
                          "<socketType>%4</socketType><authentication>password-cleartext</authentication>"
                          "<username>%5</username></incomingServer>")
        .arg(type, host, port, socketType, username);
}

QString document(const QString &servers)
{
    return QStringLiteral("<?xml version=\"1.0\"?><clientConfig version=\"1.1\"><emailProvider id=\"example.test\">")
           + servers + QStringLiteral("</emailProvider></clientConfig>");
}

// One line per entry: type host port socketType username authentication.
QStringList entries(const IspdbResult &result)
{
    QStringList lines;
    for (int i = 0; i < result.getCount(); ++i) {
        const IspdbServer *server = result.getServer(i);
        // Empty fields still get their separator. "imap a.test 0" followed by three spaces is an
        // entry whose socket type, user name and authentication are all empty, and two spaces
        // after "SSL" mean an empty user name.
        lines << QStringList{server->getType(),       server->getHostname(), QString::number(server->getPort()),
                             server->getSocketType(), server->getUsername(), server->getAuthentication()}
                     .join(QLatin1Char(' '));
    }
    return lines;
}

// The expected lines are in the order of the result, which can differ from the order in the
// document.
struct ParseCase
{
    const char *name;
    QString document;
    QStringList expected;
};

} // namespace

TEST(IspdbResult, DocumentsGiveTheirIncomingServers)
{
    // Hosts h1.test to h12.test, two more than a result keeps.
    const QString twelve = [] {
        QString servers;
        for (int i = 1; i <= 12; ++i)
            servers += incoming("imap", QStringLiteral("h%1.test").arg(i), "SSL");
        return servers;
    }();
    // Encrypted entries come first: a (plain), b (STARTTLS), c (SSL), d (plain) give b, c, a, d.
    // In the user name case, "%EMAILLOCALPART%" alone becomes "alice", while "bob" and a
    // placeholder with text after it give an empty name. The type keeps its letter case, and a
    // port without leading digits, "x1", reads as 0. In the junk case the closing tag is replaced
    // by a broken element, so the error comes only after a.test was complete.
    const ParseCase cases[] = {
        {"two entries, TLS first",
         document(
             incoming("pop3", "pop.test", "plain", "110") + incoming("imap", "imap.test", "SSL")
             + "<outgoingServer type=\"smtp\"><hostname>smtp.test</hostname><username>x</username></outgoingServer>"),
         {"imap imap.test 993 SSL alice@example.test password-cleartext",
          "pop3 pop.test 110 plain alice@example.test password-cleartext"}},
        {"STARTTLS ranks with SSL, document order kept within each group",
         document(incoming("imap", "a.test", "plain") + incoming("imap", "b.test", "STARTTLS")
                  + incoming("pop3", "c.test", "SSL") + incoming("pop3", "d.test", "plain")),
         {"imap b.test 993 STARTTLS alice@example.test password-cleartext",
          "pop3 c.test 993 SSL alice@example.test password-cleartext",
          "imap a.test 993 plain alice@example.test password-cleartext",
          "pop3 d.test 993 plain alice@example.test password-cleartext"}},
        {"twelve entries: the first ten", document(twelve),
         [] {
             // All twelve entries rank the same, so the document order decides and h11 and h12 are
             // dropped.
             QStringList lines;
             for (int i = 1; i <= 10; ++i)
                 lines << QStringLiteral("imap h%1.test 993 SSL alice@example.test password-cleartext").arg(i);
             return lines;
         }()},
        {"placeholders and a fixed user name",
         document(incoming("imap", "a.test", "SSL", "993", "%EMAILLOCALPART%")
                  + incoming("imap", "b.test", "SSL", "993", "bob")
                  + incoming("imap", "c.test", "SSL", "993", "%EMAILLOCALPART%@other.test")),
         {"imap a.test 993 SSL alice password-cleartext", "imap b.test 993 SSL  password-cleartext",
          "imap c.test 993 SSL  password-cleartext"}},
        {"missing fields stay empty, also the user name",
         document("<incomingServer type=\"imap\"><hostname>a.test</hostname></incomingServer>"
                  "<outgoingServer type=\"smtp\"><username>%EMAILADDRESS%</username></outgoingServer>"),
         {"imap a.test 0   "}},
        {"quotes, letter case and white space",
         document("<incomingServer type='pop3'><hostname>\n   pop.test \t</hostname><port>  995</port>"
                  "<socketType> SSL </socketType></incomingServer>"
                  "<incomingServer type=\"IMAP\"><hostname>upper.test</hostname><port>x1</port></incomingServer>"),
         {"pop3 pop.test 995 SSL  ", "IMAP upper.test 0   "}},
        {"the first authentication counts",
         document("<incomingServer type=\"imap\"><hostname>a.test</hostname><authentication>OAuth2</authentication>"
                  "<authentication>password-cleartext</authentication></incomingServer>"),
         {"imap a.test 0   OAuth2"}},
        {"entities and CDATA are read as text",
         document("<incomingServer type=\"imap\"><hostname>a&amp;b.test</hostname>"
                  "<port><![CDATA[143]]></port></incomingServer>"),
         {"imap a&b.test 143   "}},
        {"a longer element name is another element",
         document("<incomingServer type=\"imap\"><hostnameAlias>x.test</hostnameAlias><hostname>a.test</hostname>"
                  "<portNumber>7</portNumber></incomingServer>"),
         {"imap a.test 0   "}},
        {"junk after a complete entry keeps the entry",
         document(incoming("imap", "a.test", "SSL")).replace("</emailProvider>", "<incomingServer type=\"pop3\"><<>"),
         {"imap a.test 993 SSL alice@example.test password-cleartext"}},
        {"not XML at all", QStringLiteral("<html><body>Not a configuration</body></html> <incomingServer"), {}},
        {"no incoming server", document(QString()), {}},
        {"empty text", QStringLiteral(""), {}},
        {"null text", QString(), {}},
    };
    for (const ParseCase &c : cases) {
        SCOPED_TRACE(c.name);
        IspdbResult result;
        result.parse(c.document, address);
        EXPECT_EQ(entries(result), c.expected);
        // The index one past the last entry gives null, as does a negative one. For an empty
        // result this asks for index 0.
        EXPECT_EQ(result.getServer(result.getCount()), nullptr);
        EXPECT_EQ(result.getServer(-1), nullptr);
    }
}

TEST(IspdbResult, ValuesAreCutToTheirFields)
{
    // Each value in this document is longer than its field, so the expected lengths below are the
    // limits: 99 for the host, 19 for type and socket type, 199 for the user name and 79 for the
    // authentication.
    const QString longHost = QString(150, QLatin1Char('h'));
    const QString longAddress = QString(250, QLatin1Char('a')) + QStringLiteral("@example.test");
    IspdbResult result;
    result.parse(document(QStringLiteral("<incomingServer type=\"imap-with-a-very-long-type\"><hostname>") + longHost
                          + QStringLiteral("</hostname><port>12345678901</port><socketType>") + QString(30, 'S')
                          + QStringLiteral("</socketType><username>%EMAILADDRESS%</username><authentication>")
                          + QString(100, 'x') + QStringLiteral("</authentication></incomingServer>")),
                 longAddress);
    ASSERT_EQ(result.getCount(), 1);
    const IspdbServer *server = result.getServer(0);
    EXPECT_EQ(server->getHostname(), longHost.left(99));
    EXPECT_EQ(server->getType(), QStringLiteral("imap-with-a-very-long-type").left(19));
    // The port is cut to nine digits before it becomes a number: "12345678901" gives 123456789,
    // which fits an int, while the full text would not.
    EXPECT_EQ(server->getPort(), 123456789);
    EXPECT_EQ(server->getSocketType().size(), 19);
    // The placeholder is replaced first and the result is cut afterwards: the address has 263
    // characters, of which 199 remain.
    EXPECT_EQ(server->getUsername(), longAddress.left(199));
    EXPECT_EQ(server->getAuthentication().size(), 79);
}

TEST(IspdbResult, KindsAreCompared)
{
    IspdbResult result;
    // These entries have neither host name nor port and are kept all the same.
    result.parse(document("<incomingServer type=\"imap\"><socketType>SSL</socketType>"
                          "<authentication>OAuth2</authentication></incomingServer>"
                          "<incomingServer type=\"pop3\"><socketType>STARTTLS</socketType></incomingServer>"
                          "<incomingServer type=\"Imap\"><socketType>ssl</socketType>"
                          "<authentication>oauth2</authentication></incomingServer>"),
                 address);
    // SSL and STARTTLS rank alike and both stand before the third entry, so the indexes below
    // match the document order.
    ASSERT_EQ(result.getCount(), 3);
    const IspdbServer *imap = result.getServer(0);
    EXPECT_TRUE(imap->isImap() && imap->isSsl() && imap->isOAuth2());
    EXPECT_FALSE(imap->isPop3() || imap->isStartTls());
    const IspdbServer *pop3 = result.getServer(1);
    EXPECT_TRUE(pop3->isPop3() && pop3->isStartTls());
    EXPECT_FALSE(pop3->isImap() || pop3->isSsl() || pop3->isOAuth2());
    // The comparisons respect letter case: "Imap", "ssl" and "oauth2" are stored but match no
    // kind.
    const IspdbServer *other = result.getServer(2);
    EXPECT_FALSE(other->isImap() || other->isPop3() || other->isSsl() || other->isStartTls() || other->isOAuth2());
}

TEST(IspdbResult, PortReading)
{
    // Leading white space and one sign are accepted, then digits are read up to the first other
    // character: "143abc" gives 143. Text without digits gives 0, the same as a missing port, and
    // a negative number is kept as it is.
    const struct
    {
        const char *text;
        int port;
    } cases[] = {{"993", 993},    {"  995", 995}, {"+110", 110}, {"-5", -5},
                 {"143abc", 143}, {"", 0},        {"abc", 0},    {"+", 0}};
    for (const auto &c : cases) {
        IspdbResult result;
        result.parse(document(QStringLiteral("<incomingServer type=\"imap\"><port>") + QString::fromUtf8(c.text)
                              + QStringLiteral("</port></incomingServer>")),
                     address);
        ASSERT_EQ(result.getCount(), 1);
        EXPECT_EQ(result.getServer(0)->getPort(), c.port) << c.text;
    }
}

TEST(IspdbResult, ParsingAgainStartsEmpty)
{
    IspdbResult result;
    result.parse(document(incoming("imap", "a.test", "SSL") + incoming("imap", "b.test", "SSL")), address);
    ASSERT_EQ(result.getCount(), 2);
    // "bob" has no @ and so no local part to insert; the placeholder then stays in the user name
    // as it was written.
    result.parse(document(incoming("pop3", "c.test", "plain", "110", "%EMAILLOCALPART%")), QStringLiteral("bob"));
    EXPECT_EQ(entries(result), QStringList{"pop3 c.test 110 plain %EMAILLOCALPART% password-cleartext"});
    // Index 1 held b.test after the first parse. Null shows that the second parse dropped the old
    // entries and did not just overwrite the first.
    EXPECT_EQ(result.getServer(1), nullptr);
}
