/*
 * Feeds short messages written in the code to the mail parser and checks what it leaves in the
 * mail: header fields, dates, body lines and parts. Most tests go through parseMessage or
 * parseHeader, which hand back a mail already parsed. The tests on repeated parsing, saving and
 * the arrival time set the source text themselves and call the parser, because there the state of
 * the mail before the parse matters. The saving test also installs a mail cache for the whole
 * process and has to take it out again.
 */
#include "MailparserTestSupport.h"

#include "Mail/MailAddress.h"

#include "Mail/MailCache.h"
#include "Platform/DateTime.h"
#include "Platform/RfcDate.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>

#include <functional>

namespace {

enum class Field { From, To, CC, ReplyTo, Subject };

// Names a single field to look at, so the same header can appear in several rows, each checking
// another field.
struct HeaderCase
{
    const char *header; // header lines joined by '\n'; the empty line and a body follow
    Field field;
    const char *expected;
};

QString fieldOf(Mail &mail, Field field)
{
    switch (field) {
    case Field::From: return mail.getFrom();
    case Field::To: return mail.getTo();
    case Field::CC: return mail.getCC();
    case Field::ReplyTo: return mail.getReplyTo();
    case Field::Subject: return mail.getSubject();
    }
    // The switch covers each enumerator and has no default, which lets a compiler warn when a new
    // field is added. This line serves a value outside the enumeration.
    return {};
}

// The first added line end closes the last header line and the second makes the empty line that
// ends the header. The argument must therefore come without a line end of its own.
std::unique_ptr<Mail> parseHeader(const QByteArray &header) { return parseMessage(header + "\n\nbody\n"); }

// Counts what the parser asks of the mail cache.
class CountingCache : public MailCache
{
public:
    // Marks the mail as stored, as a cache does after writing the file. The next parse of the same
    // mail then finds the mark and does not save again.
    bool save(Mail &mail) override
    {
        ++saves;
        mail.setStored(true);
        return true;
    }
    bool updateFlags(Mail &) override { return true; }
    bool deleteFile(Mail &) override { return true; }
    // Finds nothing, so a mail has just the text that the test put into it.
    bool loadMail(Mail &) override { return false; }

    int saves = 0;
};

} // namespace

TEST(Mailparser, DecodesHeaderFields)
{
    // A fold loses its line end but keeps the blanks of the next line: "plain\n  continued  "
    // gives "plain  continued", with the end trimmed for a subject. Between two encoded words the
    // fold vanishes entirely, so a and b become "ab". With a charset the parser does not support,
    // the decoded bytes become characters of the same number: F0 from the koi8-r word is U+00F0,
    // "ð". An unknown encoding letter such as X leaves the word as written.
    const HeaderCase cases[] = {
        // folded encoded words are joined first and decoded once
        {"Subject: =?utf-8?Q?a?=\n =?utf-8?Q?b?=", Field::Subject, "ab"},
        {"Subject: =?utf-8?Q?Gr=C3=BC?=\n\t=?utf-8?B?w59l?=", Field::Subject, "Grüße"},
        {"Subject: Re: =?utf-8?Q?a?=", Field::Subject, "Re: a"},
        {"Subject: plain\n  continued  ", Field::Subject, "plain  continued"},
        {"subject:   any case  ", Field::Subject, "any case"},
        {"SUBJECT:x", Field::Subject, "x"},
        {"Subject", Field::Subject, ""},                  // no colon, no value
        {"Subject: caf\xc3\xa0", Field::Subject, "cafà"}, // 0xA0 ends "à": no blank to trim
        {"Subject: =?koi8-r?B?8NLJ18XU?=", Field::Subject, "\xc3\xb0\xc3\x92\xc3\x89\xc3\x97\xc3\x85\xc3\x94"},
        {"Subject: =?utf-8?X?abc?=", Field::Subject, "=?utf-8?X?abc?="},
        // address forms stay as written, encoded words decoded
        {"From: \"Doe, John\" <jd@example.com> (Sales)", Field::From, "\"Doe, John\" <jd@example.com> (Sales)"},
        {"From: =?utf-8?B?w4lsb2RpZQ==?= <e@example.com>", Field::From, "Élodie <e@example.com>"},
        {"From: =?utf-8?Q?=22Doe=2C_J=22?= <jd@example.com>", Field::From, "\"Doe, J\" <jd@example.com>"},
        {"From: <bare@example.com>", Field::From, "<bare@example.com>"},
        {"From: m\xc3\xbcller@example.de", Field::From, "müller@example.de"},
        {"From: Team\n <team@example.com>", Field::From, "Team <team@example.com>"},
        {"To: a@example.com,\n b@example.com,\n\tc@example.com", Field::To,
         "a@example.com, b@example.com,\tc@example.com"},
        {"To: undisclosed-recipients:;", Field::To, "undisclosed-recipients:;"},
        {"To:\nCC: =?utf-8?Q?J=C3=B6rg?= <j@example.de>", Field::To, "Jörg <j@example.de>"}, // empty To takes CC
        {"To: t@example.com\nCC: c@example.com", Field::To, "t@example.com"},
        {"CC: a@example.com,\n b@example.com   ", Field::CC, "a@example.com, b@example.com   "}, // not trimmed
        {"CC-List: list@example.com", Field::CC, "list@example.com"}, // compared over the name's length
        {"From: f@example.com", Field::ReplyTo, "f@example.com"},     // empty Reply-To takes From
        {"Reply-To: <r@example.com>\nFrom: f@example.com", Field::ReplyTo, "<r@example.com>"},
        {"Reply-To:<r@example.com>", Field::ReplyTo, "<r@example.com>"},
        {"Reply-To: =?utf-8?Q?R=C3=A9mi?= <r@example.com>\n (folded)", Field::ReplyTo, "Rémi <r@example.com> (folded)"},
        // continuation lines of fields the parser does not keep change nothing
        {"Subject: s\nX-Other: x\n continued", Field::Subject, "s"},
        {"Date: Mon, 3 Jun 2024\n Subject: not a field", Field::Subject, ""},
    };
    for (const auto &c : cases) {
        const auto mail = parseHeader(c.header);
        EXPECT_EQ(fieldOf(*mail, c.field), QString::fromUtf8(c.expected)) << c.header;
    }
}

// RFC 2047 section 5: an encoded word is text of a display name or comment,
// never a comma, quote, bracket or address. Every window, the reply and the
// notifications read the addresses from what the parser keeps, so the field
// the mail keeps must carry the addresses of the undecoded field and no other.
TEST(Mailparser, AnEncodedWordNeverAddsOrHidesAnAddress)
{
    // Ties the text kept in the mail to what MailAddress reads out of it. Checking both matters,
    // because the kept text can look right and still split into the wrong addresses.
    struct Case
    {
        const char *header;
        Field field;
        const char *kept;
        QStringList addresses;
        const char *firstName;
    };
    const QString bob = QStringLiteral("bob@example.test");
    const Case cases[] = {
        {"From: =?UTF-8?Q?spy=40evil=2Eexample=2Etest=2C_Bob?= <bob@example.test>",
         Field::From,
         "\"spy@evil.example.test, Bob\" <bob@example.test>",
         {bob},
         "spy@evil.example.test, Bob"},
        // Reply-To falls back to From, and the same holds when it has its own
        {"From: =?UTF-8?Q?spy=40evil=2Eexample=2Etest=2C_Bob?= <bob@example.test>",
         Field::ReplyTo,
         "\"spy@evil.example.test, Bob\" <bob@example.test>",
         {bob},
         "spy@evil.example.test, Bob"},
        {"Reply-To: =?UTF-8?Q?spy=40evil=2Eexample=2Etest=2C_Bob?= <bob@example.test>\nFrom: a@example.test",
         Field::ReplyTo,
         "\"spy@evil.example.test, Bob\" <bob@example.test>",
         {bob},
         "spy@evil.example.test, Bob"},
        {"To: =?UTF-8?B?c3B5QGV2aWwuZXhhbXBsZS50ZXN0LCBCb2I=?= <bob@example.test>, c@example.test",
         Field::To,
         "\"spy@evil.example.test, Bob\" <bob@example.test>, c@example.test",
         {bob, QStringLiteral("c@example.test")},
         "spy@evil.example.test, Bob"},
        {"CC: x@example.test,=?UTF-8?Q?=3Cspy=40evil.test=3E?= <bob@example.test>",
         Field::CC,
         "x@example.test,<spy@evil.test> <bob@example.test>",
         {QStringLiteral("x@example.test"), bob},
         ""},
        // a phrase that decodes to an address is still no address
        {"From: =?UTF-8?Q?spy=40evil.test?=", Field::From, "\"spy@evil.test\"", {}, ""},
        // a decoded quote or bracket does not hide the address
        {"From: =?UTF-8?Q?=22?= <bob@example.test>", Field::From, "\"\\\"\" <bob@example.test>", {bob}, "\""},
        {"From: =?UTF-8?Q?B=28ob?= <bob@example.test>", Field::From, "\"B(ob\" <bob@example.test>", {bob}, "B(ob"},
        // the address itself is never decoded
        {"From: Bob <=?UTF-8?Q?spy=40evil.test?=>",
         Field::From,
         "Bob <=?UTF-8?Q?spy=40evil.test?=>",
         {QStringLiteral("=?UTF-8?Q?spy=40evil.test?=")},
         "Bob"},
        // what reads the same decoded stays as decoded
        {"From: =?iso-8859-1?Q?J=F6rg_M=FCller?= <j@example.test>",
         Field::From,
         "Jörg Müller <j@example.test>",
         {QStringLiteral("j@example.test")},
         "Jörg Müller"},
        {"From: bob@example.test (=?UTF-8?Q?Bob=2C_spy=40evil.test?=)",
         Field::From,
         "bob@example.test (Bob, spy@evil.test)",
         {bob},
         "Bob, spy@evil.test"},
        {"To: =?UTF-8?Q?Undisclosed_recipients?=:;", Field::To, "Undisclosed recipients:;", {}, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.header);
        const auto mail = parseHeader(c.header);
        // Needs a variable of its own: the pieces below are string views, which do not own their
        // characters.
        const QString kept = fieldOf(*mail, c.field);
        EXPECT_EQ(kept, QString::fromUtf8(c.kept));
        EXPECT_EQ(MailAddress::addresses(kept), c.addresses);
        const QList<QStringView> pieces = MailAddress::split(kept);
        // Stops the test before first() is called on an empty list, which Qt does not allow.
        ASSERT_FALSE(pieces.isEmpty());
        EXPECT_EQ(MailAddress::parse(pieces.first()).name, QString::fromUtf8(c.firstName));
    }
}

// The value has 268 characters: a quote, 250 letters and 17 more for the closing quote and the
// address. What remains is the quote and 199 letters, without any address.
TEST(Mailparser, ReplyToKeepsTwoHundredCharactersOfItsValue)
{
    const QByteArray value = QByteArray("\"") + QByteArray("abcdefghij").repeated(25) + "\" <r@example.com>";
    const auto mail = parseHeader("Reply-To: " + value);
    EXPECT_EQ(mail->getReplyTo(), QString::fromLatin1(value.left(200)));
}

TEST(Mailparser, TakesTheDateFromTheFirstLineAndFallsBackToTheArrivalTime)
{
    auto mail = parseHeader("Date: Mon, 3 Jun 2024 10:20:30 +0200");
    EXPECT_EQ(mail->getDate(), RfcDate::decodeRfcDateTime(u"Mon, 3 Jun 2024 10:20:30 +0200"));
    EXPECT_EQ(mail->getReceivedDate(), testReceivedDate);

    mail = parseHeader("Date: Mon, 3 Jun 2024\n 10:20:30 +0200"); // the folded part is ignored
    EXPECT_EQ(mail->getDate(), RfcDate::decodeRfcDateTime(u"Mon, 3 Jun 2024"));

    // Four ways to have no usable date: unreadable text, an empty value, no Date line at all, and
    // a year that the parser does not accept although the form is right.
    for (const char *header : {"Date: yesterday", "Date:", "Subject: no date", "Date: 3 Jun 1850 10:00 +0000"}) {
        mail = parseHeader(header);
        EXPECT_EQ(mail->getDate(), testReceivedDate) << header;
    }

    // Without an arrival time from the protocol, the time of the first parse stands in.
    Mail fresh(nullptr);
    fresh.getSource().setText(QByteArray("Subject: s\r\n\r\nbody"));
    // Reading the clock before and after the parse brackets the arrival time, so the test needs no
    // fixed value and no tolerance.
    const double before = DateTime::now();
    MailParser().parse(&fresh);
    EXPECT_GE(fresh.getReceivedDate(), before);
    EXPECT_LE(fresh.getReceivedDate(), DateTime::now());
    // The subject is the one header line here, so the date falls back to the arrival time that was
    // just set.
    EXPECT_EQ(fresh.getDate(), fresh.getReceivedDate());
}

// Follows one message from its raw lines to the header list, the body list and the parts. The line
// before the first boundary and the line after the closing one turn up in neither list.
TEST(Mailparser, FollowsTheWorkedTwoPartExample)
{
    const auto mail = parseMessage("From: sender\n"
                                   "Content-Type: multipart/mixed; boundary=XY\n"
                                   "\n"
                                   "a preamble line\n"
                                   "--XY\n"
                                   "Content-Type: text/plain; charset=utf-8\n"
                                   "\n"
                                   "Hello\n"
                                   "--XY\n"
                                   "Content-Type: image/png; name=a.png\n"
                                   "Content-Transfer-Encoding: base64\n"
                                   "\n"
                                   "iVBORw0KGgo=\n"
                                   "--XY--\n"
                                   "an epilogue line\n");
    EXPECT_EQ(headerOf(*mail),
              utf8List({"From: sender", "Content-Type: multipart/mixed; boundary=XY", "", "--XY",
                        "Content-Type: text/plain; charset=utf-8", "", "--XY", "Content-Type: image/png; name=a.png",
                        "Content-Transfer-Encoding: base64", "", "--XY--"}));
    EXPECT_EQ(bodyOf(*mail), utf8List({"", "Hello ", "", "iVBORw0KGgo= "}));
    Attachments &parts = mail->getAttachments();
    ASSERT_EQ(parts.count(), 2);
    EXPECT_EQ(parts.getFirstLine(0), 0);
    // Body entries 0 and 1 are the opening line and "Hello " of the first part, so the image opens
    // at entry 2 and its Base64 stands at entry 3.
    EXPECT_EQ(parts.getFirstLine(1), 2);
    EXPECT_EQ(parts.getFileName(1), QStringLiteral("a.png"));
    EXPECT_EQ(parts.getImageType(1), ImageType::PNG);
    // A picture is the single part besides the text, and that is reported as an inline image and
    // not as an attachment.
    EXPECT_EQ(mail->getAttachmentType(), AttachmentType::InlineImage);
}

TEST(Mailparser, ChoosesTheCharsetFromThePartHeader)
{
    struct CharsetCase
    {
        const char *header;
        const char *bodyLine;
        const char *expected;
    };
    // A row gives the header, one raw body line and the decoded result. Byte 80 becomes "€"
    // without a charset, because that is its place in windows-1252. In the quoted-printable row
    // the soft break joins =C3=A9 and =E2=82=AC into one line, "é€ ". The Base64 rows decode
    // without the appended blank. Parameter and encoding names are given in mixed case on purpose
    // of the comparison, which must ignore it.
    const CharsetCase cases[] = {
        // no charset at all: the bytes as the protocol widened them (windows-1252)
        {"Subject: s", "caf\xe9 \x80", "café € "},
        {"Content-Type: text/plain", "caf\xe9", "café "},
        {"Content-Type: text/plain; charset=\"UTF-8\"", "caf\xc3\xa9", "café "},
        {"Content-Type: text/plain;\n charset=iso-8859-2",
         "\xb3\xf3"
         "d\xbc",
         "łódź "},
        {"Content-Type: text/plain; CHARSET=windows-1250", "\x8a\x9a", "Šš "},
        {"Content-Type: text/plain; charset=koi8-r", "\xf0\xd2", "ðÒ "}, // unsupported: bytes unchanged
        {"Content-Type: text/plain; charset=utf-8\nContent-Transfer-Encoding: Quoted-Printable", "=C3=A9=\n=E2=82=AC",
         "é€ "},
        {"Content-Type: text/plain; charset=utf-8\nContent-Transfer-Encoding: BASE64", "w6nigqw=", "é€"},
        {"Content-Type: text/plain; charset=iso-8859-1\nContent-Transfer-Encoding: base64", "6Q==", "é"},
    };
    for (const auto &c : cases) {
        const auto mail = parseMessage(QByteArray(c.header) + "\n\n" + c.bodyLine + "\n");
        // The bar between entries makes an unwanted split visible: two lines in place of one would
        // read "é |€ ".
        EXPECT_EQ(bodyOf(*mail).join(u'|'), QString::fromUtf8(c.expected)) << c.header;
    }
}

// The inner part declares iso-8859-7, where byte E1 is "α". The last part names no charset, yet
// its byte E2 must come out as "β"; without the carried charset it would be "â" from windows-1252.
TEST(Mailparser, ThePreviousPartsCharsetStaysInForce)
{
    const auto mail = parseMessage("Content-Type: multipart/mixed; boundary=o\n\n"
                                   "--o\n"
                                   "Content-Type: multipart/alternative; boundary=i\n\n"
                                   "--i\n"
                                   "Content-Type: text/plain; charset=iso-8859-7\n\n"
                                   "\xe1\n"
                                   "--i--\n"
                                   "\n"
                                   "--o\n"
                                   "Content-Type: text/plain\n\n"
                                   "\xe2\n"
                                   "--o--\n");
    EXPECT_EQ(bodyOf(*mail), utf8List({"", "α ", "", "β "}));
    EXPECT_EQ(mail->getAttachments().count(), 2) << "the untyped lines after the inner close add no part";
}

TEST(Mailparser, Base64TextDecodesTheSameWhateverTheLineLength)
{
    const QByteArray text =
        QString::fromUtf8("Ünïcödé text with € and ✓, long enough for several lines. ").repeated(4).toUtf8();
    const QByteArray encoded = text.toBase64();
    // Cuts the encoded text into lines of the given width. The last line may be shorter, since mid
    // stops at the end of the array.
    const auto wrapped = [&](int width) {
        QByteArray lines;
        for (qsizetype i = 0; i < encoded.size(); i += width)
            lines += encoded.mid(i, width) + "\r\n";
        return lines;
    };
    // At 76 letters a line holds whole groups of four. The widths 75, 73 and 3 leave a group open
    // at a line end, so the parser has to carry the rest over to the next line; with 3 that
    // happens from the first line on.
    for (const int width : {76, 75, 73, 3}) {
        const auto mail = parseMessage("Content-Type: text/plain; charset=utf-8\r\n"
                                       "Content-Transfer-Encoding: base64\r\n\r\n"
                                       + wrapped(width));
        EXPECT_EQ(bodyOf(*mail).join(QString()), QString::fromUtf8(text)) << width;
    }
}

// RFC 2045 section 6.8: every character outside the alphabet is skipped, also
// when it stands between the characters of a group that a line leaves open.
TEST(Mailparser, Base64TextSkipsBlanksAndStrayCharactersBetweenItsLetters)
{
    const QByteArray html = QString::fromUtf8("<p>Erster Absatz mit Grüßen.</p>\r\n"
                                              "<p>Second paragraph, € and ✓.</p>\r\n<p>Third.</p>\r\n")
                                .toUtf8();
    const QByteArray encoded = html.toBase64();
    for (const QByteArray &filler : {QByteArray(" "), QByteArray("\t"), QByteArray(" *")}) {
        SCOPED_TRACE(filler.toStdString());
        QByteArray lines;
        for (qsizetype i = 0; i < encoded.size(); ++i) {
            lines += encoded[i] + filler;
            // Counts the letters and not the filler, so a break follows the 76th, 152nd and so on.
            // The lines themselves are longer: 152 characters with a filler of one character and
            // 228 with one of two.
            if (i % 76 == 75)
                lines += "\r\n";
        }
        const auto mail = parseMessage("Content-Type: text/html; charset=utf-8\r\n"
                                       "Content-Transfer-Encoding: base64\r\n\r\n"
                                       + lines + "\r\n");
        // The line ends in the result come from the decoded HTML, not from the breaks between the
        // Base64 lines, which must leave no trace.
        EXPECT_EQ(bodyOf(*mail).join(QString()), QString::fromUtf8(html));
    }
}

TEST(Mailparser, KeepsAttachmentBase64Undecoded)
{
    const auto mail = parseMessage("Content-Type: application/octet-stream\n"
                                   "Content-Transfer-Encoding: base64\n\n"
                                   "  AAEC  \n");
    // The two blanks on either side stay, and the usual blank is appended after them, which makes
    // three at the end.
    EXPECT_EQ(bodyOf(*mail), utf8List({"  AAEC   "}));
}

// Of the 300 letters 255 remain, and the appended blank is not there either. The limit concerns a
// line as it arrives; a line joined from shorter pieces can grow far beyond it, as the last test
// shows.
TEST(Mailparser, CutsOverlongQuotedPrintableLines)
{
    const auto mail = parseMessage("Content-Transfer-Encoding: quoted-printable\n\n" + QByteArray(300, 'x') + "\n");
    EXPECT_EQ(bodyOf(*mail), QStringList{QString(255, u'x')});
}

// Shows what a second parse replaces and what it keeps: the header lines, body and parts belong to
// the new text, while a field such as the subject survives if the new text does not set it.
TEST(Mailparser, ParsingAgainReplacesTheText)
{
    Mail mail(nullptr);
    mail.setReceivedDate(testReceivedDate);
    mail.getSource().setText(QByteArray("Subject: one\n\nbody\n"));
    MailParser().parse(&mail);
    mail.getSource().setText(QByteArray("Content-Type: multipart/mixed; boundary=b\n\n"
                                        "--b\nContent-Type: text/plain\n\nsecond\n--b--\n"));
    MailParser parser;
    parser.parse(&mail);
    EXPECT_EQ(bodyOf(mail), utf8List({"", "second "}));
    // The main header line and its empty line, the boundary, the part's header line and its empty
    // line, and the closing boundary. Nothing of the first text is left among them.
    EXPECT_EQ(headerOf(mail).size(), 6);
    EXPECT_EQ(mail.getAttachments().count(), 1);
    EXPECT_EQ(mail.getSubject(), QStringLiteral("one")) << "fields the new text does not name stay";

    parser.parse(nullptr); // nothing to do
}

TEST(Mailparser, SavesOnlyMailsThatAreNotStoredYet)
{
    // Lives on the stack while the process-wide cache points to it, so the pointer has to be
    // cleared at the end of the test. The checks in between are of the EXPECT kind, which go on
    // after a failure and so do not skip that step.
    CountingCache cache;
    MailCache::install(&cache);

    Mail fetched(nullptr);
    fetched.getSource().setText(QByteArray("Subject: s\n\nbody\n"));
    MailParser().parse(&fetched);
    EXPECT_EQ(cache.saves, 1);
    EXPECT_TRUE(fetched.isStored());

    Mail loaded(nullptr); // a mail read from the cache is marked stored before its parse
    loaded.setStored(true);
    loaded.getSource().setText(QByteArray("Subject: s\n\nbody\n"));
    MailParser().parse(&loaded);
    EXPECT_EQ(cache.saves, 1);

    // Takes the stored mark away along with the content; the count of 2 below depends on it.
    fetched.resetContent(); // a whole retrieval writes the file again
    fetched.getSource().setText(QByteArray("Subject: s\n\nwhole body\n"));
    MailParser().parse(&fetched);
    EXPECT_EQ(cache.saves, 2);

    MailCache::install(nullptr);
}

// A hostile mail: one word of 3 MB cut by 40,000 soft line breaks. Joining the
// pieces must stay linear; a join that copied the growing line each time took
// minutes here. The limit is generous for a sanitizer build on a busy machine.
TEST(Mailparser, AWordOfThreeMegabytesCutBySoftBreaksParsesInSeconds)
{
    constexpr int pieces = 40000;
    // The word piece has 72 letters. With up to three characters in front and "=C3=" behind, a
    // line stays at 79 characters and clear of the limit of 255 for quoted-printable lines.
    const QByteArray letters = "abcdefghijklmnopqrstuvwxyz0123456789abcdefghijklmnopqrstuvwxyz0123456789";
    QByteArray message = "Content-Type: text/plain; charset=utf-8\n"
                         "Content-Transfer-Encoding: quoted-printable\n\nbefore\n";
    // A full piece takes 80 bytes: 72 letters and eight for =A9, =C3= and the line end. Reserving
    // the 3.2 MB at once keeps the building of the message cheap.
    message.reserve(message.size() + pieces * (letters.size() + 8) + 32);
    // Each é is cut between its two bytes by the soft break.
    for (int i = 0; i < pieces; ++i)
        message += (i > 0 ? "=A9" : "") + letters + "=C3=\n";
    // Completes the é that the last piece left open. The first piece has no =A9 in front, because
    // no character is open before it.
    message += "=A9\nafter\n";

    QElapsedTimer timer;
    // Started after the message is built, so the time covers parseMessage alone.
    timer.start();
    const auto mail = parseMessage(message);
    const qint64 elapsed = timer.elapsed();
    EXPECT_LT(elapsed, 20000) << "parsing took " << elapsed << " ms";

    const QStringList body = bodyOf(*mail);
    // Three entries prove that the 40,000 lines became one; the check is fatal because the entries
    // are indexed next.
    ASSERT_EQ(body.size(), 3);
    EXPECT_EQ(body[0], QStringLiteral("before "));
    const QString word = QString::fromLatin1(letters) + QChar(0xE9);
    // Each piece gives 73 characters, the letters and one é, so the word has 2,920,000. Its single
    // blank at the end shows that none was appended at the soft breaks.
    EXPECT_EQ(body[1], word.repeated(pieces) + u' ');
    EXPECT_EQ(body[2], QStringLiteral("after "));
}
