// Every test message of tests/data/mail with what the parser must make of it.
#include "MailparserTestSupport.h"

#include "Platform/DateTime.h"

#include <QFile>

#include <gtest/gtest.h>

#include <vector>

namespace {

// What the mail's attachment list must hold for one part. Text parts are listed there as well as
// real attachments, so a plain message without any file still expects one entry.
struct ExpectedPart
{
    // Index into the body list where the part begins. In a multipart message that entry is the
    // empty line which opens the part: in multipart-alternative.eml the HTML part has 5, body[5]
    // is "" and its text starts at body[6]. In a message without parts, entry 0 is already text.
    int firstLine;
    const char *type;
    // A part that names no file carries its content type here, for example "text/plain".
    const char *fileName;
    const char *encoding;
    // Left out of the rows for parts that are not recognised as an image, so these expect None.
    ImageType image = ImageType::None;
};

// One row of the table below, filled by position: a new field must go in at the same place in each
// row. The texts are UTF-8 bytes and pass through QString::fromUtf8 before a comparison, so a row
// writes the replacement character as \xef\xbf\xbd.
struct CorpusCase
{
    const char *file;
    const char *from;
    const char *to;
    const char *cc;
    const char *replyTo;
    const char *subject;
    const char *dateUtc; // ISO 8601; "" = no readable Date, the arrival time stands in
    AttachmentType attachmentType;
    std::vector<ExpectedPart> parts;
    std::vector<const char *> body;
};

// The corpus directory is a macro that must expand to a string literal, because it is joined with
// "/" at compile time. A file that cannot be opened gives an empty array, which a caller has to
// check for, since an empty message could be parsed too.
QByteArray readCorpusFile(const char *name)
{
    QFile file(QStringLiteral(VELMORANT_MAIL_CORPUS "/") + QString::fromLatin1(name));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// The text has no offset, so Qt first reads it as local time. setTimeSpec then keeps the clock
// digits and declares them UTC: "2024-06-03T08:20:30" means 08:20:30 UTC in whatever zone the test
// runs. A conversion with toUTC would shift the digits instead.
double utcDate(const char *iso)
{
    QDateTime moment = QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate);
    moment.setTimeSpec(Qt::UTC);
    return DateTime::fromQDateTime(moment);
}

// The first 200 characters of the value, which is where the parser cuts a Reply-To: the opening
// quote plus twenty times "Long Name " less the last blank, 1 + 200 - 1. The closing quote and the
// address lie behind the cut.
const char *const longReplyTo = "\"Long Name Long Name Long Name Long Name Long Name Long Name Long Name Long Name "
                                "Long Name Long Name Long Name Long Name Long Name Long Name Long Name Long Name "
                                "Long Name Long Name Long Name Long Name";

// Body entries follow a few rules. A part of a multipart message opens with an empty entry. A line
// of text ends in one appended blank, so "Body." becomes "Body. ", and lines joined by a soft
// break count as one. Decoded Base64 text gets no blank, as "Hello, World!" shows, while the
// Base64 of attachments stays encoded and does get it. An empty line inside a part is therefore "
// " and not "". Where the message has no Reply-To of its own, the sender is expected in its place.
const CorpusCase corpus[] = {
    {"plain-folded-headers.eml",
     "Renée Dupont <renee@example.org>",
     "Bob <bob@example.net>, \"Carol C.\" <carol@example.net>",
     "",
     "Renée Dupont <renee@example.org>",
     "Café menu and précis",
     "2024-06-03T08:20:30",
     AttachmentType::None,
     {{0, "text/plain", "text/plain", ""}},
     {"Hello Bob, ", " ", "see you at 10. "}},

    {"encoded-headers-charsets.eml",
     "Paweł Nowak <pawel@example.pl>",
     "Иван Петров <ivan@example.ru>",
     "日本語 <taro@example.jp>,  ops@example.com   ",
     "李明 <li@example.cn>",
     "“quoted” and €uro",
     "2024-06-04T13:00:00",
     AttachmentType::None,
     {{0, "text/plain", "text/plain", "8bit"}},
     {"Привет, мир! ", "Номер № 5 — тест "}},

    {"odd-addresses.eml",
     "\"Doe, John\" <john.doe@example.com> (Sales)",
     "Team: ann@example.com, \"O'Brien, Bob\" <bob@example.com>;",
     "Team: ann@example.com, \"O'Brien, Bob\" <bob@example.com>;",
     longReplyTo,
     "Re: über den Plan",
     "2024-06-07T12:00:00",
     AttachmentType::None,
     {{0, "text/plain", "text/plain", ""}},
     {"Body. "}},

    {"multipart-alternative.eml",
     "Shop <news@shop.example>",
     "bob@example.net",
     "",
     "Shop <news@shop.example>",
     "Your order",
     "2024-06-05T14:00:00",
     AttachmentType::None,
     {{0, "text/plain", "text/plain", "quoted-printable"}, {5, "text/html", "text/html", "quoted-printable"}},
     {"", "Grüße aus Köln, ", "this line is long and wraps with a soft break here and continues. ", "Price: 5 € ", "",
      "", "<p>Grüße</p> ", "<p>5&nbsp;€</p> "}},

    {"nested-mixed-related.eml",
     "Alice <alice@example.org>",
     "Bob <bob@example.net>",
     "",
     "Alice <alice@example.org>",
     "Report with pictures",
     "2024-06-06T07:00:00",
     AttachmentType::Attachment,
     {{0, "text/plain", "text/plain", "quoted-printable"},
      {3, "text/html", "text/html", "quoted-printable"},
      {5, "image/png", "logo.png", "base64", ImageType::PNG},
      {7, "application/pdf", "report.pdf", "base64"}},
     {"", "Voilà le rapport. ", "", "", "<p>Voilà <img src=\"cid:logo\"></p> ", "",
      "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg== ", "",
      "JVBERi0xLjQKJcOkw7wKMSAwIG9iago8PC9UeXBlL0NhdGFsb2c+PgplbmRvYmoKdHJhaWxlcgo8 ",
      "PC9Sb290IDEgMCBSPj4KJSVFT0YK "}},

    // RFC 2231 names are decoded; a continued section without '*' is taken as written.
    {"file-names.eml",
     "a@example.org",
     "b@example.net",
     "",
     "a@example.org",
     "names",
     "",
     AttachmentType::Attachment,
     {{0, "text/plain", "text/plain", ""},
      {2, "application/pdf", "€ rates.pdf", "base64"},
      {4, "text/plain", "Grüße aus%20K%C3%B6ln.txt", ""},
      {6, "application/octet-stream", "Résumé.pdf", "base64"},
      {8, "application/vnd.ms-excel", "Übersicht.xls", "base64"},
      {10, "application/octet-stream", "photo.JPG", "base64"}}, // the name test is case-sensitive
     {"", "See the files. ", "", "JVBERi0= ", "", "Hallo ", "", "JVBERi0= ", "", "0M8R4KGxGuE= ", "", "/9j/4AAQ "}},

    // "--b1-- " is no closing boundary: it opens a part header, whose lines up
    // to the next empty line are header lines.
    {"broken-boundaries.eml",
     "a@example.org",
     "",
     "",
     "a@example.org",
     "broken",
     "",
     AttachmentType::None,
     {{0, "text/plain", "text/plain", ""}, {2, "text/plain", "text/plain", ""}},
     {"", "first part ", "", "second part, cut before its closing boundary "}},

    // Everything after the header waits for the declared boundary.
    {"wrong-boundary.eml",
     "a@example.org",
     "",
     "",
     "a@example.org",
     "wrong boundary",
     "",
     AttachmentType::None,
     {},
     {}},

    {"8bit-cut.eml",
     "a@example.org",
     "",
     "",
     "a@example.org",
     "8bit cut",
     "",
     AttachmentType::None,
     {{0, "text/plain", "text/plain", "8bit"}},
     // the cut lead byte is a broken sequence: the appended blank stays
     {"Schöne ", "Grü\xef\xbf\xbd "}},

    // The line that ends in a soft break is converted although nothing completes it.
    {"qp-cut-soft-break.eml",
     "a@example.org",
     "",
     "",
     "a@example.org",
     "qp cut",
     "",
     AttachmentType::None,
     {{0, "text/plain", "text/plain", "quoted-printable"}},
     {"Erste Zeile ", "Grüße und eine lange Zeile, die weich umbrochen "}},

    {"bare-lf.eml",
     "lf@example.org",
     "",
     "",
     "lf@example.org",
     "LF only ✓",
     "",
     AttachmentType::None,
     {{0, "text/plain", "text/plain", "8bit"}, {3, "text/html", "text/html", ""}},
     {"", "Zeile 1 ✓ ", "Zeile 2 ", "", "<b>Zeile</b> "}},

    // Header values without encoded words are read as UTF-8, whatever they are.
    {"8bit-headers.eml",
     "Jörg Müller <joerg@example.de>",
     "bob@example.net",
     "Fran\xef\xbf\xbdois <francois@example.fr>",
     "Jörg Müller <joerg@example.de>",
     "Grüße – Ünïcödé ✓",
     "",
     AttachmentType::None,
     {{0, "text/plain", "text/plain", "8bit"}},
     {"Grüße aus München, 5 € "}},

    // Each part starts without a transfer encoding; the charset stays in force.
    {"encoding-per-part.eml",
     "a@example.org",
     "",
     "",
     "a@example.org",
     "encodings",
     "",
     AttachmentType::None,
     {{0, "text/plain", "text/plain", "quoted-printable"},
      {2, "text/plain", "text/plain", ""},
      {5, "text/plain", "text/plain", "base64"},
      {7, "text/plain", "text/plain", ""}},
     {"", "Summe: 5 €, weich umbrochen am Teilende ", "", "a=b+c and =41 stay as written ", "Grüße ", "",
      "Hello, World!", "", "SGk= "}},

    {"iso-2022-jp.eml",
     "日本語 <taro@example.jp>",
     "",
     "",
     "日本語 <taro@example.jp>",
     "こんにちは",
     "",
     AttachmentType::None,
     {{0, "text/plain", "text/plain", "7bit"}},
     {"こんにちは ", "abc "}},

    {"first-part-blank.eml",
     "a@example.org",
     "",
     "",
     "a@example.org",
     "blank first part",
     "",
     AttachmentType::None,
     {{3, "text/html", "text/html", ""}},
     {"", " ", "    ", "", "<p>only html</p> "}},

    // Without the empty line the header never ends: no part, no Reply-To from From.
    {"header-only.eml",
     "a@example.org",
     "",
     "",
     "",
     "nur Kopf, kein Körper",
     "2024-06-08T06:00:00",
     AttachmentType::None,
     {},
     {}},

    {"forwarded-message.eml",
     "Bob <bob@example.net>",
     "carol@example.net",
     "",
     "Bob <bob@example.net>",
     "Fwd: Hello",
     "",
     AttachmentType::Attachment,
     {{0, "text/plain", "text/plain", ""}, {2, "message/rfc822", "hello.eml", ""}},
     {"", "See below. ", "", "From: Alice <alice@example.org> ", "Subject: Hello ",
      "Content-Type: multipart/alternative; boundary=\"inner\" ", " ", "--inner ", "Content-Type: text/plain ", " ",
      "Hi ", "--inner-- "}},
};

} // namespace

// Runs the whole table through the parser and compares the fields, then the part list, then the
// body, so that a failure shows which stage went wrong.
TEST(MailparserCorpus, EveryMessageGivesItsFieldsPartsAndBody)
{
    for (const CorpusCase &c : corpus) {
        // Adds the file name to the failures below, which would otherwise not tell one row from
        // another.
        SCOPED_TRACE(c.file);
        const QByteArray message = readCorpusFile(c.file);
        // A fatal check: it leaves the whole test, so a missing file is reported as such and not
        // as a row of wrong fields.
        ASSERT_FALSE(message.isEmpty());
        const auto mail = parseMessage(message);

        EXPECT_EQ(mail->getFrom(), QString::fromUtf8(c.from));
        EXPECT_EQ(mail->getTo(), QString::fromUtf8(c.to));
        EXPECT_EQ(mail->getCC(), QString::fromUtf8(c.cc));
        EXPECT_EQ(mail->getReplyTo(), QString::fromUtf8(c.replyTo));
        EXPECT_EQ(mail->getSubject(), QString::fromUtf8(c.subject));
        // Looks at the first character of the text: for "" it is the terminating zero, and the
        // arrival time is expected.
        EXPECT_EQ(mail->getDate(), *c.dateUtc ? utcDate(c.dateUtc) : testReceivedDate);
        EXPECT_EQ(mail->getAttachmentType(), c.attachmentType);

        Attachments &parts = mail->getAttachments();
        // Must be fatal, because the loop below uses the parser's count to index the expected
        // parts.
        ASSERT_EQ(parts.count(), int(c.parts.size()));
        for (int i = 0; i < parts.count(); ++i) {
            SCOPED_TRACE(i);
            const ExpectedPart &part = c.parts[size_t(i)];
            EXPECT_EQ(parts.getFirstLine(i), part.firstLine);
            EXPECT_EQ(parts.getType(i), QString::fromUtf8(part.type));
            EXPECT_EQ(parts.getFileName(i), QString::fromUtf8(part.fileName));
            EXPECT_EQ(parts.getEncoding(i), QString::fromUtf8(part.encoding));
            EXPECT_EQ(parts.getImageType(i), part.image);
        }

        QStringList body;
        for (const char *line : c.body)
            body.append(QString::fromUtf8(line));
        // Comparing the lists as a whole also catches lines that are missing, added or in the
        // wrong order.
        EXPECT_EQ(bodyOf(*mail), body);
    }
}

// The mail's header list is more than the main header: boundary lines and the headers of the parts
// are appended to it in the order they arrive, while the text between them goes to the body list.
TEST(MailparserCorpus, BoundaryAndPartHeaderLinesAreHeaderLines)
{
    auto mail = parseMessage(readCorpusFile("multipart-alternative.eml"));
    // The empty entries are the lines that end a header, one for the main header and one for each
    // of the two parts. The closing boundary starts no header, so nothing follows it. Folded lines
    // stay separate here, with their leading tab.
    EXPECT_EQ(headerOf(*mail),
              utf8List({"From: Shop <news@shop.example>", "To: bob@example.net", "Subject: Your order",
                        "Date: Wed, 5 Jun 2024 14:00:00 +0000", "MIME-Version: 1.0",
                        "Content-Type: multipart/alternative;", "\tboundary=\"=_alt_0001\"", "", "--=_alt_0001",
                        "Content-Type: text/plain; charset=\"utf-8\"", "Content-Transfer-Encoding: quoted-printable",
                        "", "--=_alt_0001", "Content-Type: text/html; charset=\"utf-8\"",
                        "Content-Transfer-Encoding: quoted-printable", "", "--=_alt_0001--"}));

    mail = parseMessage(readCorpusFile("broken-boundaries.eml"));
    const QStringList header = headerOf(*mail);
    EXPECT_TRUE(header.contains(QStringLiteral("--b1-- ")));
    EXPECT_TRUE(header.contains(QStringLiteral("after the blank-closing")));
    // QStringList::count compares whole entries, so "--b1-- " with its trailing blank does not add
    // to the two plain boundaries.
    EXPECT_EQ(header.count(QStringLiteral("--b1")), 2);

    mail = parseMessage(readCorpusFile("wrong-boundary.eml"));
    EXPECT_EQ(headerOf(*mail).size(), 4) << "the declared boundary never comes: only the main header";
}

// Four Base64 letters carry three bytes, but a Cyrillic or Greek letter takes two bytes in UTF-8.
// A line can thus end in the middle of a letter, and the parser has to keep the first byte until
// the next line brings the second.
TEST(MailparserCorpus, Base64Utf8TextSplitAcrossLinesAndCutInsideACharacter)
{
    const QByteArray message = readCorpusFile("base64-utf8-cut.eml");
    ASSERT_FALSE(message.isEmpty());
    const auto mail = parseMessage(message);

    const QStringList body = bodyOf(*mail);
    ASSERT_EQ(body.size(), 7); // one entry per Base64 line
    for (const QString &line : body)
        EXPECT_FALSE(line.contains(QChar(0))) << "a character split between two lines broke apart";

    const QString russian = QString::fromUtf8("Съешь же ещё этих мягких французских булок, да выпей чаю. ");
    const QString greek = QString::fromUtf8("Ξεσκεπάζω την ψυχοφθόρα βδελυ");
    // The cut leaves the lead byte of "γ", a sequence cut off by the end of the
    // text: one replacement character.
    EXPECT_EQ(body.join(QString()), russian.repeated(3) + greek + QChar(0xFFFD));
}
