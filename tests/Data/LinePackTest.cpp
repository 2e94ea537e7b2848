/*
 * Checks the packed line store: cutting text into lines, sharing one byte buffer between packs,
 * replacing the last line and keeping text at one byte a character where that is possible. Lines
 * are copied out to compare them by value, while comparing data pointers shows whether two packs
 * use the same buffer. The later tests go through Lines, which hands out its pack, and the final
 * one runs the mail parser to see that header lines still point into the mail's source.
 */
#include "Mail/LinePack.h"
#include "Mail/Lines.h"
#include "Mail/Mail.h"
#include "Mail/Mailparser.h"

#include <QRandomGenerator>

#include <gtest/gtest.h>

namespace {

QList<QByteArray> linesOf(const LinePack &pack)
{
    QList<QByteArray> lines;
    for (qsizetype i = 0; i < pack.count(); ++i)
        lines << pack.bytes(i).toByteArray();
    return lines;
}

// The cut as the stores made it one character at a time.
QList<QByteArray> splitOneByOne(const QByteArray &text)
{
    QList<QByteArray> lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != '\r' && text[i] != '\n')
            continue;
        lines << text.mid(start, i - start);
        // CR LF is one break, so its LF is skipped here; otherwise "a\r\nb" would gain an empty
        // line between a and b.
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    // Text that ends in a break leaves nothing over, so "a\r\n" is one line and not two.
    if (start < text.size())
        lines << text.mid(start);
    return lines;
}

} // namespace

TEST(LinePack, SplitCutsAsTheOneByOneCut)
{
    // "\r\r\n\n", for example, is CR, CR LF and LF: three breaks and so three empty lines.
    for (const QByteArray &text : {QByteArray(), QByteArray("\r"), QByteArray("\n"), QByteArray("\r\n"),
                                  QByteArray("a\r\n"), QByteArray("\r\r\n\n"), QByteArray("a\rb\nc\r\nd"),
                                  QByteArray("a\n\r\n"), QByteArray("\n\rx\r")})
        EXPECT_EQ(linesOf(LinePack::split(text)), splitOneByOne(text)) << text.toPercentEncoding().toStdString();
    // Runs of breaks and short lines in every order.
    QRandomGenerator random(7);
    const char alphabet[] = {'\r', '\n', 'a', 'b'};
    // The fixed seed makes a failing round repeatable. Half of the alphabet is line breaks, so CR
    // LF pairs and empty lines come up often, and a size of 0 to 39 includes the empty text.
    for (int round = 0; round < 2000; ++round) {
        QByteArray text;
        const int size = random.bounded(40);
        for (int i = 0; i < size; ++i)
            text += alphabet[random.bounded(4)];
        ASSERT_EQ(linesOf(LinePack::split(text)), splitOneByOne(text)) << text.toPercentEncoding().toStdString();
    }
}

TEST(LinePack, ASelectionSharesTheOtherPacksBytesUntilItGetsALineOfItsOwn)
{
    LinePack source = LinePack::split("From: a\r\nSubject: b\r\n\r\nbody\r\n");
    LinePack header;
    header.appendLineOf(source, 0);
    header.appendLineOf(source, 1);
    ASSERT_EQ(linesOf(header), (QList<QByteArray>{"From: a", "Subject: b"}));
    EXPECT_EQ(header.bytes(1).data(), source.bytes(1).data()) << "the header's line is the source's";

    // The source had four lines, the third of them empty, so this one is the fifth. The header
    // must keep seeing the old bytes.
    source.append("more");
    EXPECT_EQ(linesOf(header), (QList<QByteArray>{"From: a", "Subject: b"})) << "the source changed its own copy";
    EXPECT_EQ(source.count(), 5);

    LinePack other = LinePack::split("X: y");
    header.appendLineOf(other, 0);
    EXPECT_EQ(linesOf(header), (QList<QByteArray>{"From: a", "Subject: b", "X: y"}));
    EXPECT_NE(header.bytes(0).data(), source.bytes(0).data()) << "a line of another buffer: copied";
    // Takes away "X: y" and then "Subject: b", so the new line follows "From: a".
    header.removeLast();
    header.removeLast();
    header.append("To: c");
    EXPECT_EQ(linesOf(header), (QList<QByteArray>{"From: a", "To: c"}));
    // 7 bytes for "From: a" and 5 for "To: c"; line breaks and removed lines do not count.
    EXPECT_EQ(header.totalBytes(), 12);
}

TEST(LinePack, TheLastLineIsReplacedInASelectionAndInOwnLines)
{
    LinePack source = LinePack::split("one\ntwo\nthree");
    LinePack selection;
    // A selection may take lines in any order, here the third before the first.
    selection.appendLineOf(source, 2);
    selection.appendLineOf(source, 0);
    selection.removeLast();
    EXPECT_EQ(linesOf(selection), QList<QByteArray>{"three"});
    source.removeLast();
    source.append("3");
    EXPECT_EQ(linesOf(source), (QList<QByteArray>{"one", "two", "3"}));
    // 3 + 3 + 1 bytes: the replaced "three" is no longer counted.
    EXPECT_EQ(source.totalBytes(), 7);
    source.clear();
    EXPECT_TRUE(source.isEmpty());
    // Clearing the source must not reach a selection that was made from it.
    EXPECT_EQ(linesOf(selection), QList<QByteArray>{"three"});
}

// Text is packed as Latin-1 where it can be: what comes back must be the text
// that went in, whichever way each line was kept.
TEST(Lines, TextComesBackAsItWasStoredLatin1OrNot)
{
    // The texts sit on both sides of the limit: U+00FF is the last Latin-1 character and U+0100
    // the first beyond it. The lone surrogate would not survive a detour through UTF-8, and the
    // NUL must not end its line.
    const QStringList texts{QString(),
                            QStringLiteral("plain ASCII"),
                            QString::fromUtf8("Grüße \u00ff\u00a0"),
                            QString::fromUtf8("Съешь ещё"),
                            QString::fromUtf8("€ and \u0100"),
                            QString::fromUtf8("emoji \U0001F600"),
                            QString(QChar(0xD800)) + QStringLiteral(" lone surrogate"),
                            QString(QChar(0)) + QStringLiteral("nul")};
    Lines lines;
    for (const QString &text : texts)
        lines.add(text);
    QStringList back;
    lines.copyTo(back);
    EXPECT_EQ(back, texts);
    for (int i = 0; i < texts.size(); ++i)
        EXPECT_EQ(lines.get(i), texts.at(i)) << i;
    lines.replaceLast(QString::fromUtf8("ü"));
    EXPECT_EQ(lines.get(int(texts.size()) - 1), QString::fromUtf8("ü"));

    const LinePack pack = lines.pack();
    EXPECT_FALSE(pack.isWide(2)) << "Latin-1 text takes a byte a character";
    EXPECT_EQ(pack.bytes(2).size(), texts.at(2).size());
    EXPECT_TRUE(pack.isWide(3));
}

TEST(Lines, AParsedMailsHeaderLinesAreItsSourceLines)
{
    Mail mail(nullptr);
    mail.setStored(true);
    mail.getSource().setText("Subject: s\r\nContent-Type: multipart/mixed; boundary=b\r\n\r\n--b\r\n\r\nbody\r\n--b--\r\n");
    MailParser().parse(&mail);
    QList<QByteArray> header;
    mail.getHeader().copyTo(header);
    ASSERT_EQ(header, (QList<QByteArray>{"Subject: s", "Content-Type: multipart/mixed; boundary=b", "", "--b", "",
                                         "--b--"}));
    const LinePack source = mail.getSource().pack();
    const LinePack kept = mail.getHeader().pack();
    EXPECT_EQ(kept.bytes(0).data(), source.bytes(0).data());
    EXPECT_EQ(kept.bytes(5).data(), source.bytes(6).data());
}
