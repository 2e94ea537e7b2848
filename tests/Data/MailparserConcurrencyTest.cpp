/*
 * Parses one mail over and over on a second thread while the main thread reads its lines, subject,
 * parts and header, then compares the settled result. The atomic flag ends the reading loop, and
 * the join comes before the comparisons, so these see a mail that nobody is changing.
 */
#include "MailparserTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

// A window reads a mail while the account's worker parses it again after a
// whole retrieval: every access goes through the mail's own locks.
TEST(MailparserConcurrency, AMailCanBeReadWhileItIsParsed)
{
    Mail mail(nullptr);
    // A mail marked as stored is not handed to the mail cache, so the 200 parses save nothing.
    mail.setStored(true);
    mail.getSource().setText(
        QByteArray("From: a@example.org\n"
                   "Subject: =?utf-8?Q?caf=C3=A9?=\n"
                   "Content-Type: multipart/mixed; boundary=b\n\n"
                   "--b\nContent-Type: text/plain; charset=utf-8\n\nline one\nline two\n"
                   "--b\nContent-Type: image/png; name=a.png\nContent-Transfer-Encoding: base64\n\n"
                   "iVBORw0KGgo=\n--b--\n"));
    std::atomic<bool> done{false};
    std::thread worker([&] {
        for (int i = 0; i < 200; ++i)
            MailParser().parse(&mail);
        done = true;
    });
    int reads = 0;
    while (!done) {
        QStringList lines;
        // Part 0 is the text part; index 1 below is a.png.
        mail.getPartLines(lines, 0);
        (void)mail.getSubject();
        (void)mail.getAttachments().getFileName(1);
        (void)mail.getHeader().count();
        ++reads;
    }
    worker.join();
    EXPECT_GT(reads, 0);
    EXPECT_EQ(bodyOf(mail), utf8List({"", "line one ", "line two ", "", "iVBORw0KGgo= "}));
    EXPECT_EQ(mail.getSubject(), QString::fromUtf8("café"));
}
