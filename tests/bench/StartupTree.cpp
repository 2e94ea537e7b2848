// Writes the settings and the mail cache of the start-up benchmark under
// $XDG_CONFIG_HOME and $XDG_DATA_HOME, with the program's own code: ACCOUNTS
// IMAP accounts checked by hand only (nothing connects while the benchmark
// waits), each holding MAILS cached mails. Usage: StartupTree ACCOUNTS MAILS
#include "support/CacheTree.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>
#include <exception>

namespace {

QByteArray textLines(int count, int seed)
{
    static const QByteArray words[] = {"meeting", "invoice",  "tomorrow", "project",  "thanks",   "report",
                                       "weekend", "schedule", "review",   "attached", "question", "update"};
    QByteArray out;
    for (int line = 0; line < count; ++line) {
        QByteArray text;
        for (int w = 0; text.size() < 70; ++w)
            text += words[(seed + line * 7 + w * 3) % 12] + ' ';
        out += text.trimmed() + "\r\n";
    }
    return out;
}

// About 5.5 KB a message, as mail on a server is: six in ten plain text, three
// in ten text with an HTML alternative, one in ten with an attached file.
QByteArray message(int i)
{
    QByteArray m;
    for (int hop = 0; hop < 3; ++hop)
        m += "Received: from relay" + QByteArray::number(hop) + ".example.net (relay" + QByteArray::number(hop)
             + ".example.net [192.0.2." + QByteArray::number(hop + 1) + "])\r\n\tby mx.example.org with ESMTPS id "
             + QByteArray::number(i * 31 + hop) + "\r\n\tfor <to@example.org>; Fri, 1 Aug 2025 10:00:00 +0200\r\n";
    m += "Message-ID: <" + QByteArray::number(i) + ".bench@example.org>\r\n";
    m += "Date: Fri, 1 Aug 2025 10:" + QByteArray::number(10 + i % 50) + ":00 +0200\r\n";
    m += "From: \"Sender " + QByteArray::number(i % 300) + "\" <sender" + QByteArray::number(i % 300)
         + "@example.org>\r\n";
    m += "To: Recipient <to@example.org>\r\n";
    m += "Subject: =?utf-8?q?Nachricht_Nr=2E_" + QByteArray::number(i) + "_=C3=BCber_das_Projekt?=\r\n";
    m += "MIME-Version: 1.0\r\n";
    const int kind = i % 10;
    if (kind < 6) {
        m += "Content-Type: text/plain; charset=utf-8\r\nContent-Transfer-Encoding: quoted-printable\r\n\r\n";
        m += textLines(60, i);
    } else if (kind < 9) {
        m += "Content-Type: multipart/alternative; boundary=\"alt" + QByteArray::number(i) + "\"\r\n\r\n";
        m += "--alt" + QByteArray::number(i) + "\r\nContent-Type: text/plain; charset=utf-8\r\n\r\n" + textLines(30, i);
        m += "--alt" + QByteArray::number(i) + "\r\nContent-Type: text/html; charset=utf-8\r\n\r\n<html><body>\r\n"
             + textLines(30, i + 1) + "</body></html>\r\n";
        m += "--alt" + QByteArray::number(i) + "--\r\n";
    } else {
        m += "Content-Type: multipart/mixed; boundary=\"mix" + QByteArray::number(i) + "\"\r\n\r\n";
        m += "--mix" + QByteArray::number(i) + "\r\nContent-Type: text/plain; charset=utf-8\r\n\r\n" + textLines(20, i);
        m += "--mix" + QByteArray::number(i)
             + "\r\nContent-Type: application/pdf; name=\"report.pdf\"\r\nContent-Transfer-Encoding: base64\r\n"
               "Content-Disposition: attachment; filename=\"report.pdf\"\r\n\r\n";
        const QByteArray encoded = textLines(40, i).toBase64();
        for (qsizetype at = 0; at < encoded.size(); at += 76)
            m += encoded.mid(at, 76) + "\r\n";
        m += "--mix" + QByteArray::number(i) + "--\r\n";
    }
    return m;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() != 3) {
        std::fprintf(stderr, "usage: StartupTree ACCOUNTS MAILS\n");
        return 2;
    }
    try {
        CacheTree::writeStartup(arguments[1].toInt(), arguments[2].toInt(), [](int i) {
            return CacheTree::CachedMail{QStringLiteral("%1.bench").arg(i), message(i), 45000.0 + i / 1440.0, -1,
                                         i + 1};
        });
    } catch (const std::exception &error) {
        std::fprintf(stderr, "StartupTree: %s\n", error.what());
        return 1;
    }
    return 0;
}
