/*
 * Tests a mail as an object in memory: its starting state, its text being dropped and read back
 * through a cache, and its source and attachments being written to files. The swap tests share a
 * fixture that gives the same text to a fake cache and to the mail, so a reload can be compared
 * with the original and the number of loads counted. A swap-out drops text just for a mail marked
 * as stored, which is why most of these tests set that mark first. The attachment tests use a
 * small helper that builds body and part list together.
 */
#include "support/RawLines.h"
#include "Mail/Mail.h"
#include "Accounts/MailList.h"
#include "MailModelTestSupport.h"
#include "Platform/ByteText.h"
#include "Platform/LastingBlocks.h"
#include "Settings/GlobalSettings.h"
#include "Settings/SettingsCommon.h"

#include <QFile>
#include <QTemporaryDir>

#include <memory>
#include <thread>

#include <gtest/gtest.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace {

template <typename Line>
QList<Line> linesOf(const LineStore<Line> &lines)
{
    QList<Line> list;
    lines.copyTo(list);
    return list;
}

// A file that cannot be opened gives a marker text, so it is not mistaken for an empty file.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

class MailWithCache : public ::testing::Test
{
protected:
    MailWithCache() : mail(nullptr)
    {
        mail.setUid(QStringLiteral("uid-1"));
        file.source = QList<QByteArray>{"Subject: hi", QByteArray(), "body"};
        file.header = QList<QByteArray>{"Subject: hi"};
        file.body = QStringList{QString(), QStringLiteral("text part"), QString(), QStringLiteral("png line")};
        file.partStart = 2;
        cache.putFile(mail.getUid(), file);
        mail.getSource().assign(file.source);
        mail.getHeader().assign(file.header);
        mail.getBody().assign(file.body);
        mail.getAttachments().add(file.partStart, QStringLiteral("image/png"), {}, {}, AttachmentType::None);
    }

    FakeMailCache cache;
    FakeMailCache::File file;
    Mail mail;
};

} // namespace

TEST(Mail, StartsNewUnreadNormalUnstoredAndWithoutParts)
{
    Mail mail(nullptr);
    EXPECT_EQ(mail.getNumber(), -1);
    EXPECT_TRUE(mail.isNew());
    EXPECT_FALSE(mail.isRead());
    EXPECT_EQ(mail.getState(), MailState::Normal);
    EXPECT_FALSE(mail.isStored());
    EXPECT_FALSE(mail.isSwappedOut());
    EXPECT_FALSE(mail.isSpam());
    EXPECT_FALSE(mail.isRetrieveQueued());
    EXPECT_FALSE(mail.isSelected());
    EXPECT_EQ(mail.getAttachmentType(), AttachmentType::None);
    EXPECT_EQ(mail.getSize(), 0);
    EXPECT_EQ(mail.getReceivedDate(), 0.0);
}

// A cached mail lives as long as its list: its object and its header texts are
// kept apart from the heap's short-lived buffers, and given back when it goes.
TEST(Mail, TheObjectAndItsHeaderTextsAreLastingBlocks)
{
    // Other objects may hold lasting blocks as well, so the test works with differences from this
    // starting value.
    const std::size_t before = LastingBlocks::usage().inUse;
    auto mail = std::make_unique<Mail>(nullptr);
    const std::size_t object = LastingBlocks::usage().inUse - before;
    EXPECT_GE(object, sizeof(Mail));
    mail->setUid(QStringLiteral("uid-1"));
    mail->setSubject(QStringLiteral("Hello"));
    EXPECT_GT(LastingBlocks::usage().inUse - before, object);
    mail.reset();
    EXPECT_EQ(LastingBlocks::usage().inUse, before);
}

// Under AddressSanitizer a mail that is never freed is reported, with what it
// owns: neither its lasting block nor the event-id table keeps it reachable.
TEST(Mail, ALeakedMailIsReportedByTheLeakChecker)
{
#if !defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "needs the leak checker";
#else
    ASSERT_EQ(__lsan_do_recoverable_leak_check(), 0) << "nothing leaked before";
    quintptr hidden = 0;
    // Made on a thread that ends, so that no stack still holds its address.
    std::thread([&hidden] {
        auto *mail = new Mail(nullptr);
        mail->setSubject(QStringLiteral("never freed"));
        mail->getBody().add(QStringLiteral("a body line"));
        mail->getEventId(); // in the table from now on
        // The address is kept with all its bits inverted, because the leak checker would take a
        // plain copy for a live reference. Inverting it again below gives the pointer back.
        hidden = ~reinterpret_cast<quintptr>(mail);
    }).join();
    const int leaked = __lsan_do_recoverable_leak_check();
    // The mail is freed before the result is judged, so that the check at the end of the process
    // does not report it too.
    delete reinterpret_cast<Mail *>(~hidden);
    EXPECT_NE(leaked, 0) << "the leaked mail is reported";
#endif
}

TEST(Mail, CacheCallsFailWithoutAnInstalledCache)
{
    Mail mail(nullptr);
    EXPECT_FALSE(mail.save());
    EXPECT_FALSE(mail.saveFlags());
    EXPECT_FALSE(mail.deleteFile());
    EXPECT_FALSE(mail.isStored());
}

TEST_F(MailWithCache, AnUnstoredMailKeepsItsTextOnSwapOut)
{
    // The mail was never marked as stored, so its text might exist nowhere else; swapOut leaves it
    // in place and no load is needed.
    mail.swapOut();
    EXPECT_FALSE(mail.isSwappedOut());
    EXPECT_EQ(linesOf(mail.getBody()), file.body);
    EXPECT_EQ(cache.loads, 0);
}

TEST_F(MailWithCache, SwapOutDropsTheTextAndTheNextAccessReadsItBack)
{
    // Just the mark is set and nothing is saved here: the fixture has already put the matching
    // file into the fake cache.
    mail.setStored(true);
    mail.swapOut();
    EXPECT_TRUE(mail.isSwappedOut());
    mail.swapOut(); // a second swap-out does nothing
    EXPECT_EQ(cache.loads, 0) << "swap-out itself reads nothing";

    // The text is back, parts included, from one load.
    EXPECT_EQ(linesOf(mail.getBody()), file.body);
    EXPECT_EQ(cache.loads, 1);
    EXPECT_FALSE(mail.isSwappedOut());
    EXPECT_EQ(linesOf(mail.getSource()), file.source);
    EXPECT_EQ(linesOf(mail.getHeader()), file.header);
    EXPECT_EQ(mail.getAttachments().count(), 1);
    // The part was added without a decoded image type in view, and after the reload it is
    // recognised as PNG again, still from the single load.
    EXPECT_EQ(mail.getAttachments().getImageType(0), ImageType::PNG);
    EXPECT_EQ(cache.loads, 1);
    EXPECT_TRUE(mail.isStored());
}

TEST_F(MailWithCache, AListedMailsTextPartsOutliveASwapOutAndTakeTheReloadedText)
{
    // Other threads may hold the parts of a listed mail while it is swapped out.
    BasePropertyServer account(-1);
    Mail *listed = account.getMailList().createMail();
    listed->setUid(mail.getUid());
    listed->getBody().assign(file.body);
    listed->setStored(true);
    account.getMailList().append(listed);
    Lines &body = listed->getBody();
    Attachments &parts = listed->getAttachments();

    listed->swapOut();
    ASSERT_TRUE(listed->isSwappedOut());
    // Asking through the references taken earlier does not start a reload, so they show the
    // emptied parts; a call of getBody on the mail is what reads the text back.
    EXPECT_EQ(body.count(), 0);
    EXPECT_EQ(parts.count(), 0);

    EXPECT_EQ(&listed->getBody(), &body) << "the reload fills the parts already handed out";
    EXPECT_EQ(linesOf(body), file.body);
    EXPECT_EQ(parts.count(), 1);
}

TEST_F(MailWithCache, TheSpamCheckLogSurvivesASwapOut)
{
    mail.getSpamCheckLog().add(QStringLiteral("Starting 2 spam checks"));
    // The log is not part of the cached file, so a swap-out that dropped it would lose it for
    // good.
    mail.setStored(true);
    mail.swapOut();
    ASSERT_TRUE(mail.isSwappedOut());
    QStringList log;
    mail.getSpamCheckLog().copyTo(log);
    EXPECT_EQ(log, QStringList{QStringLiteral("Starting 2 spam checks")}) << "it cannot be read back";
}

TEST_F(MailWithCache, AReloadBringsBackOnlyTheTextNeverTheStoredNumberOrMarks)
{
    mail.setStored(true);
    mail.setNumber(4);
    mail.setNew(true);
    mail.setRead(false);
    mail.setSpam(false);
    mail.swapOut();
    // The number changes while the text is away. A reload that copied all fields of the file would
    // bring an outdated number back and undo this.
    mail.setNumber(-1); // the check forgot the numbers meanwhile

    EXPECT_EQ(linesOf(mail.getBody()), file.body);
    EXPECT_EQ(mail.getNumber(), -1) << "the file's number " << FakeMailCache::numberInFile << " must not return";
    EXPECT_TRUE(mail.isNew());
    EXPECT_FALSE(mail.isRead());
    EXPECT_FALSE(mail.isSpam());
    EXPECT_EQ(mail.getUid(), QStringLiteral("uid-1"));
}

// A read-back that fails is a failure, never an empty mail: the accessors that
// copy or save say so, the mail stays swapped out and the next access tries again.
TEST_F(MailWithCache, AMissingFileFailsTheReadBackAndLeavesTheMailSwappedOut)
{
    QTemporaryDir dir;
    mail.setStored(true);
    mail.swapOut();
    cache.removeFile(mail.getUid());
    EXPECT_FALSE(mail.ensureLoaded());
    // The list starts with an old line to show that a failed call still clears it, so a caller
    // that ignores the result does not show the lines of another mail.
    QStringList lines{QStringLiteral("old")};
    EXPECT_FALSE(mail.getPartLines(lines, -1));
    EXPECT_TRUE(lines.isEmpty());
    const QString path = dir.filePath(QStringLiteral("mail.eml"));
    EXPECT_FALSE(mail.saveSource(path));
    EXPECT_FALSE(mail.saveAttachment(path, 0));
    EXPECT_FALSE(QFile::exists(path)) << "nothing is written for an unreadable mail";
    EXPECT_EQ(mail.getBody().count(), 0);
    EXPECT_TRUE(mail.isSwappedOut());
    // The five loads are ensureLoaded, getPartLines, saveSource, saveAttachment and getBody.
    // isSwappedOut just reports the state and adds none.
    EXPECT_EQ(cache.loads, 5) << "every access tries again";

    // With the file back, the next access succeeds without any other step, which is why a failed
    // read must leave the mail swapped out.
    cache.putFile(mail.getUid(), file);
    EXPECT_TRUE(mail.getPartLines(lines, -1));
    EXPECT_EQ(lines, (QStringList{QStringLiteral("text part"), QString(), QStringLiteral("png line")}));
    EXPECT_FALSE(mail.isSwappedOut());
}

TEST_F(MailWithCache, ResetContentForgetsTheTextButKeepsThePartsUntilTheNextParse)
{
    mail.setStored(true);
    mail.getSpamCheckLog().add(QStringLiteral("listed"));
    mail.resetContent();
    EXPECT_FALSE(mail.isStored());
    EXPECT_EQ(mail.getSource().count(), 0);
    EXPECT_EQ(mail.getHeader().count(), 0);
    EXPECT_EQ(mail.getBody().count(), 0);
    QStringList log{QStringLiteral("x")};
    mail.getSpamCheckLog().copyTo(log);
    EXPECT_TRUE(log.isEmpty());
    // The part list outlives the reset, although the body it refers to is empty now; the next
    // parse replaces it.
    EXPECT_EQ(mail.getAttachments().count(), 1);

    mail.swapOut(); // not stored any more: nothing to drop
    EXPECT_FALSE(mail.isSwappedOut());
}

TEST_F(MailWithCache, AResetDuringAReloadWinsOverTheReloadedText)
{
    mail.setStored(true);
    mail.swapOut();
    // A whole-message fetch starts while the preview reads the mail back.
    cache.onLoad = [this] {
        // This runs inside the load that getSource starts below. The reset makes that load
        // outdated, so its result has to be thrown away; otherwise the old text would replace or
        // mix with the fetched line.
        mail.resetContent();
        mail.getSource().add("fetched whole");
    };
    EXPECT_EQ(linesOf(mail.getSource()), QList<QByteArray>{"fetched whole"});
    EXPECT_EQ(mail.getBody().count(), 0);
    EXPECT_FALSE(mail.isStored());
    EXPECT_FALSE(mail.isSwappedOut());
}

TEST_F(MailWithCache, PartLinesOfOnePartOrTheWholeBody)
{
    QStringList target;
    EXPECT_TRUE(mail.getPartLines(target, -1));
    EXPECT_EQ(target, (QStringList{QStringLiteral("text part"), QString(), QStringLiteral("png line")}));
    mail.getPartLines(target, 0);
    EXPECT_EQ(target, QStringList{QStringLiteral("png line")});
    mail.getPartLines(target, 5);
    EXPECT_EQ(target, (QStringList{QStringLiteral("text part"), QString(), QStringLiteral("png line")}))
        << "an unknown part runs from line 1 to the end";
}

TEST_F(MailWithCache, SaveFlagsAndDeleteFileGoThroughTheCache)
{
    EXPECT_TRUE(mail.save());
    EXPECT_TRUE(mail.isStored());
    EXPECT_TRUE(mail.saveFlags());
    EXPECT_EQ(cache.flagUpdates, 1);
    EXPECT_TRUE(mail.deleteFile());
    // Deleting the file does not clear the stored mark: swapOut still drops the text here, and the
    // read-back then finds nothing.
    mail.swapOut();
    EXPECT_EQ(mail.getBody().count(), 0) << "the deleted file cannot be read back";
}

TEST(Mail, SaveSourceWritesTheFetchedBytesBackWithCrLf)
{
    QTemporaryDir dir;
    Mail mail(nullptr);
    const QByteArray line1("Subject: caf\xe9 \x80\x81", 14);
    mail.getSource().add(line1);
    mail.getSource().add(QByteArray());
    mail.getSource().add("end");
    const QString path = dir.filePath(QStringLiteral("mail.eml"));
    ASSERT_TRUE(mail.saveSource(path));
    // Each line ends in CR LF, the last one and the empty one included, and the bytes of the first
    // line are written unchanged.
    EXPECT_EQ(readFile(path), line1 + "\r\n\r\nend\r\n");

    Mail empty(nullptr);
    ASSERT_TRUE(empty.saveSource(path)) << "replaces the earlier file";
    EXPECT_EQ(readFile(path), QByteArray());
    // A missing folder is not created; the call fails instead.
    EXPECT_FALSE(empty.saveSource(dir.filePath(QStringLiteral("no/such/folder/mail.eml"))));
    EXPECT_EQ(QFile::permissions(path) & (QFile::ReadOther | QFile::ReadGroup), QFile::Permissions())
        << "saved mail is readable by its owner only";
}

TEST(SpamCheckMail, RelayAddressesArePublicIpv4InHeaderOrderEachOnce)
{
    Mail mail(nullptr);
    mail.getHeader().assign(rawLines(QStringList{
        QStringLiteral("Received: from mx.example.org (mx.example.org [203.0.113.5]) by mail"),
        QStringLiteral("\tfrom [192.0.2.1]"), // continuation line
        QStringLiteral("Received: from relay (helo) (198.51.100.7)"),
        QStringLiteral("Received: from v6 ([IPv6:2001:db8::1])"),
        QStringLiteral("Received: from again [203.0.113.5]"),
        QStringLiteral("Received: from a [10.1.2.3]"),
        QStringLiteral("Received: from b [127.0.0.1]"),
        QStringLiteral("Received: from c [172.20.0.1]"),
        QStringLiteral("Received: from d [192.168.1.1]"),
        QStringLiteral("Received: from e [255.255.255.255]"),
        QStringLiteral("Received: from f ) reversed ("),
        QStringLiteral("Received: from g []"),
        QStringLiteral("received: from h [192.0.2.2]"),
        QStringLiteral("Received:  from i [192.0.2.3]"),
        QStringLiteral("Subject: Received: from j [192.0.2.4]"),
        QStringLiteral("Received: from k (x) [192.0.2.5]"),
    }));
    // The list is not empty at the start, to show that addresses are appended and earlier entries
    // stay.
    QStringList list{QStringLiteral("kept")};
    mail.getRelayAddresses(list);
    // A line counts if it starts with exactly "Received: from", in this case and with one blank.
    // That leaves out the continuation line, h, i and the subject. Private, loopback and broadcast
    // addresses, IPv6 and a repeated address are dropped as well. In the relay line the address
    // comes from the second pair of parentheses, and in line k from the square brackets.
    EXPECT_EQ(list, (QStringList{QStringLiteral("kept"), QStringLiteral("203.0.113.5"), QStringLiteral("198.51.100.7"),
                                 QStringLiteral("192.0.2.5")}));
}

namespace {

// A mail whose body holds one part per call, each behind an empty line.
class MailWithParts
{
public:
    MailWithParts() : mail(nullptr) {}

    // The empty line is added first and its index becomes the start of the part, so the part's
    // text follows directly after it. The result is the index to pass to saveAttachment.
    int addPart(const QString &contentType, const QString &encoding, const QStringList &lines)
    {
        const int first = mail.getBody().add(QString());
        for (const QString &line : lines)
            mail.getBody().add(line);
        mail.getAttachments().add(first, contentType, {}, encoding, AttachmentType::None);
        return mail.getAttachments().count() - 1;
    }

    // Every part is saved to the same path, so a later save has to replace the earlier file
    // completely. A failed save gives a marker text instead of leftover content.
    QByteArray saved(int part)
    {
        const QString path = dir.filePath(QStringLiteral("part"));
        if (!mail.saveAttachment(path, part))
            return "<failed>";
        return readFile(path);
    }

    QTemporaryDir dir;
    Mail mail;
};

// The last piece may be shorter than the width, and the pad goes on both sides of each piece.
QStringList cutInto(const QByteArray &text, int width, const QString &pad = {})
{
    QStringList lines;
    for (int i = 0; i < text.size(); i += width)
        lines.append(pad + QString::fromLatin1(text.mid(i, width)) + pad);
    return lines;
}

} // namespace

TEST(Mail, SaveAttachmentDecodesBase64HoweverTheLinesAreCut)
{
    QByteArray image;
    // 7 has no factor in common with 256, so the first 256 steps give each byte value once, zero
    // included. 300 bytes make exactly 400 base64 characters without padding.
    for (int i = 0; i < 300; ++i)
        image.append(static_cast<char>(i * 7));
    const QByteArray encoded = image.toBase64();

    MailWithParts parts;
    const int byFours = parts.addPart(QStringLiteral("image/png"), QStringLiteral("base64"), cutInto(encoded, 76));
    // 13 characters are three groups of four and one left over, so groups run across the line ends
    // and the decoder has to carry the rest into the next line. The encoding name in capitals must
    // be recognised too.
    const int oddCut = parts.addPart(QStringLiteral("application/octet-stream"), QStringLiteral("BASE64"),
                                     cutInto(encoded, 13, QStringLiteral(" \t")));
    EXPECT_EQ(parts.saved(byFours), image);
    EXPECT_EQ(parts.saved(oddCut), image) << "the carry joins the pieces, blanks do not count";

    QByteArray spaced;
    for (const char c : encoded)
        spaced.append(c).append(' ');
    // With a blank after each character, a line of 76 holds 38 that count. That is nine groups and
    // two characters over, so this case needs the carry as well.
    const int blankAfterEach =
        parts.addPart(QStringLiteral("image/png"), QStringLiteral("base64"), cutInto(spaced, 76));
    EXPECT_EQ(parts.saved(blankAfterEach), image) << "blanks inside the lines do not count either";
}

TEST(Mail, SaveAttachmentWritesTextPartsAsUtf8Lines)
{
    MailWithParts parts;
    const QStringList text{QStringLiteral("Grüße"), QString(), QStringLiteral("end")};
    const int quoted = parts.addPart(QStringLiteral("text/plain"), QStringLiteral("quoted-printable"), text);
    // For a base64 text part the body holds the decoded text with its own line breaks in a single
    // entry, so it is written as it stands.
    const int decodedBase64 =
        parts.addPart(QStringLiteral("text/html"), QStringLiteral("base64"), {QStringLiteral("<p>\r\nä</p>\r\n")});
    // widen turns each byte into one character of the same value, and a part that is not text is
    // written back that way instead of as UTF-8.
    const int raw = parts.addPart(QStringLiteral("application/x-raw"), QStringLiteral("8bit"),
                                  {ByteText::widen(QByteArray("\xe4\xff"))});
    // The literal is split because a hex escape runs on as long as hex digits follow: the e would
    // otherwise become part of \x9f.
    EXPECT_EQ(parts.saved(quoted), QByteArray("Gr\xc3\xbc\xc3\x9f"
                                              "e\r\n\r\nend\r\n"));
    EXPECT_EQ(parts.saved(decodedBase64), QByteArray("<p>\r\n\xc3\xa4</p>\r\n")) << "no line breaks added";
    EXPECT_EQ(parts.saved(raw), QByteArray("\xe4\xff\r\n")) << "a part that is not text keeps its bytes";
    EXPECT_FALSE(parts.mail.saveAttachment(parts.dir.filePath(QStringLiteral("missing/part")), quoted));
}

TEST(SpamCheckMail, DisplaySubjectCarriesTheMarkerWhenTheUserWantsIt)
{
    Mail mail(nullptr);
    mail.setSubject(QStringLiteral("Offer"));
    // The setting alone does not add the marker; the mail must be marked as spam too.
    EXPECT_EQ(mail.getDisplaySubject(GlobalSettings::marksSpamSubjects()), QStringLiteral("Offer"));
    mail.setSpam(true);
    EXPECT_EQ(mail.getDisplaySubject(GlobalSettings::marksSpamSubjects()), QStringLiteral("*** SPAM *** Offer"))
        << "on without settings";

    GlobalSettings global(false);
    EXPECT_EQ(mail.getDisplaySubject(GlobalSettings::marksSpamSubjects()), QStringLiteral("*** SPAM *** Offer"));
    // The change takes effect at the next question, without saving the settings. The marker is
    // added just for display, so the stored subject below stays the same.
    global.getSettings()->getCommon()->setSpamChangeSubject(false);
    EXPECT_EQ(mail.getDisplaySubject(GlobalSettings::marksSpamSubjects()), QStringLiteral("Offer"));
    EXPECT_EQ(mail.getSubject(), QStringLiteral("Offer"));
}
