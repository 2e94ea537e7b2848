// The start-up read of the cache files: the same mails, fields and refusals as
// the whole read, with only the header deciphered.
#include "Mail/MailFile.h"
#include "Mail/MailFileHeader.h"
#include "Mail/MailFileName.h"
#include "Accounts/MailStore.h"
#include "Accounts/Servers.h"
#include "MailStoreTestSupport.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

// A file that cannot be opened gives an empty array, so the result alone does not tell a missing
// file from an empty one.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// True only if the whole array was taken. The file object closes on return, which flushes the
// bytes before the caller reads the file again.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// Messages whose header facts only a careful outline keeps, beside the corpus.
const QList<QPair<QString, QByteArray>> &extraMessages()
{
    // The first message is not multipart, yet its body has a dash line followed by what looks like
    // a part's header. The second declares its inner boundary inside a part, so the outline has to
    // follow part headers as well as the mail's own. The third has a dash line that is no
    // boundary, with a disposition after it that must not count. The last two have no blank line
    // to end the header.
    static const QList<QPair<QString, QByteArray>> messages{
        {QStringLiteral("signature"),
         "From: a@example.org\r\nSubject: Plain\r\n\r\nText\r\n-- \r\nContent-Disposition: "
         "attachment\r\nName\r\n"},
        {QStringLiteral("nested-declared-in-part"),
         "From: a@example.org\r\nSubject: Outer\r\nContent-Type: multipart/mixed; boundary=OUT\r\n\r\npreamble\r\n"
         "--OUT\r\nContent-Type: multipart/related;\r\n boundary=\"IN\"\r\n\r\n--IN\r\nContent-Type: text/plain\r\n\r\n"
         "body line\r\n--IN\r\nContent-Type: image/png\r\nContent-Transfer-Encoding: base64\r\n\r\niVBORw0KGgo=\r\n"
         "--IN--\r\n--OUT\r\nContent-Type: application/pdf\r\nContent-Disposition: attachment; filename=a.pdf\r\n\r\n"
         "JVBERi0=\r\n--OUT--\r\nepilogue\r\n"},
        {QStringLiteral("dash-lines-in-body"),
         "Subject: Dashes\r\nContent-Type: multipart/mixed; BOUNDARY=b\r\n\r\n--b\r\n\r\n-- not a boundary\r\n"
         "Content-Disposition: attachment\r\n\r\n--b--\r\n"},
        {QStringLiteral("no-body"), "From: a@example.org\r\nSubject: Header only"},
        {QStringLiteral("empty"), ""},
    };
    return messages;
}

// The fields on which both reads must agree, gathered into one value. factsOf fills it by
// position, so a new field has to go in at the same place in both.
struct Facts
{
    QString from, to, cc, replyTo, subject;
    double date, receivedDate;
    AttachmentType attachmentType;
    qint64 size;
    bool read, spam;

    // Compares every member, the dates exactly and without tolerance.
    bool operator==(const Facts &) const = default;
};

Facts factsOf(Mail &mail)
{
    return {mail.getFrom(),    mail.getTo(),   mail.getCC(),           mail.getReplyTo(),
            mail.getSubject(), mail.getDate(), mail.getReceivedDate(), mail.getAttachmentType(),
            mail.getSize(),    mail.isRead(),  mail.isSpam()};
}

// Lets GoogleTest show two unequal values in readable form. The received date and the two flags
// take part in the comparison but are not printed.
std::ostream &operator<<(std::ostream &os, const Facts &facts)
{
    return os << facts.from.toStdString() << " | " << facts.to.toStdString() << " | " << facts.cc.toStdString() << " | "
              << facts.replyTo.toStdString() << " | " << facts.subject.toStdString() << " | " << facts.date << " | "
              << int(facts.attachmentType) << " | " << facts.size;
}

class MailFileHeaderTest : public ::testing::Test
{
protected:
    QString pathOf(const QString &uid) const
    {
        // Builds the path from the store's folder and file name functions, so a test finds the
        // file that save wrote for this uid.
        return MailStore::getServerFolder(dataFolder, &account) + u'/' + MailFileName::fromUid(uid);
    }

    // Every message of the corpus and the extras saved as the account's files.
    QStringList saveAll()
    {
        QList<QPair<QString, QByteArray>> messages = extraMessages();
        const QDir corpus(QStringLiteral(VELMORANT_MAIL_CORPUS));
        for (const QString &name : corpus.entryList({QStringLiteral("*.eml")}, QDir::Files, QDir::Name))
            messages.append({name, readFile(corpus.filePath(name))});
        QStringList uids;
        int number = 1;
        for (const auto &[uid, message] : messages) {
            auto mail = makeMail(account, uid, message);
            // The stored size is 1000 off the real length on purpose: a read that counted the
            // bytes instead of taking the stored size would be noticed.
            mail->setSize(message.size() + 1000);
            mail->setNumber(number++);
            // The number has already moved on here: the first mail has number 1 but takes its
            // flags and date from 2, so it is read, not spam and dated 45002. The first five mails
            // cover every combination of the two flags.
            mail->setRead(number % 2 == 0);
            mail->setSpam(number % 3 == 0);
            mail->setReceivedDate(45000.0 + number);
            EXPECT_TRUE(MailStore::save(dataFolder, mail.get())) << uid.toStdString();
            uids.append(uid);
        }
        return uids;
    }

    // Must stay ahead of dataFolder, whose initialiser uses it, since members are initialised in
    // the order of declaration.
    QTemporaryDir root;
    const QString dataFolder = root.filePath(QStringLiteral("data")) + u'/';
    BasePropertyServer account{-1};
};

} // namespace

TEST_F(MailFileHeaderTest, StartUpGivesEveryMailTheFieldsOfTheWholeFileAndReadsTheBodyWhenShown)
{
    const QStringList uids = saveAll();
    // Five messages are built in, so this needs at least eleven from the corpus and fails if its
    // folder is not found.
    ASSERT_GT(uids.size(), 15);
    // What the whole read makes of each file.
    QMap<QString, Facts> whole;
    QMap<QString, QStringList> bodies;
    for (const QString &uid : uids) {
        // These mails are never appended, so the account's list is still empty when the start-up
        // read fills it and the counts can be compared.
        std::unique_ptr<Mail> mail(account.getMailList().createMail());
        ASSERT_TRUE(MailStore::load(dataFolder, pathOf(uid), mail.get())) << uid.toStdString();
        whole.insert(uid, factsOf(*mail));
        bodies.insert(uid, linesOf(mail->getBody()));
    }

    // Installed before the start-up read, because the bodies left out there are fetched later,
    // when getBody is called.
    MailStore::Cache cache(dataFolder);
    MailCache::install(&cache);
    Servers accounts;
    // The account is a member of the fixture, so the list refers to it without owning it.
    accounts.append(&account);
    ASSERT_TRUE(MailStore::loadAll(dataFolder, accounts));
    MailList &list = account.getMailList();
    ASSERT_EQ(list.count(), uids.size());
    for (int i = 0; i < list.count(); ++i) {
        Mail *mail = list.get(unsigned(i));
        // Mails are matched by uid, so the test does not depend on the order in which the files
        // are read.
        const QString uid = mail->getUid();
        ASSERT_TRUE(whole.contains(uid)) << uid.toStdString();
        // Has to be checked before getBody, which brings the body in and ends the swapped-out
        // state.
        EXPECT_TRUE(mail->isSwappedOut()) << uid.toStdString();
        EXPECT_EQ(factsOf(*mail), whole.value(uid)) << uid.toStdString();
        EXPECT_EQ(linesOf(mail->getBody()), bodies.value(uid)) << uid.toStdString() << ": read back when shown";
        EXPECT_FALSE(mail->isSwappedOut());
    }
    // The cache is a local object, so its pointer must be withdrawn before the function ends.
    MailCache::install(nullptr);
}

TEST_F(MailFileHeaderTest, RefusesExactlyTheFilesTheWholeReadRefuses)
{
    saveAll();
    for (const QString &uid :
         {QStringLiteral("nested-declared-in-part"), QStringLiteral("signature"), QStringLiteral("empty")}) {
        const QByteArray sound = readFile(pathOf(uid));
        ASSERT_FALSE(sound.isEmpty());
        // If the undamaged file were refused, both readers could agree on every damaged copy
        // without proving anything.
        ASSERT_TRUE(MailFileHeader::decode(sound));
        // Gives the same bytes to both readers and requires the same verdict, whichever it is. A
        // failed ASSERT leaves just this lambda, so the loops go on with the next variant.
        auto agree = [&](const QByteArray &bytes, const std::string &what) {
            const auto outline = MailFileHeader::decode(bytes);
            const auto content = MailFile::decode(bytes);
            ASSERT_EQ(outline.has_value(), content.has_value()) << uid.toStdString() << ": " << what;
            if (outline) {
                EXPECT_EQ(outline->uid, content->uid);
            }
        };
        // Every byte changed (the flag words may change: they are not checked),
        // every length cut, and bytes added after the check value.
        for (qsizetype at = 0; at < sound.size(); ++at) {
            // Flips the lowest and the highest bit in turn, so the byte differs from the original
            // both times.
            for (const char flip : {char(0x01), char(0x80)}) {
                QByteArray damaged = sound;
                damaged[at] = char(damaged[at] ^ flip);
                agree(damaged, "byte " + std::to_string(at));
            }
        }
        for (qsizetype length = 0; length < sound.size(); ++length)
            agree(sound.first(length), "cut at " + std::to_string(length));
        // Whether added bytes are accepted is not laid down here, just that both readers treat
        // them alike.
        agree(sound + "trailing", "trailing bytes");
    }
}

TEST_F(MailFileHeaderTest, AFileDamagedInItsBodyIsRefusedAtStartUpAsTheWholeReadRefusesIt)
{
    saveAll();
    const QString uid = QStringLiteral("multipart-alternative.eml");
    const QByteArray sound = readFile(pathOf(uid));
    // A byte in the middle of the file: far past the header block, in a line
    // the outline does not decipher.
    QByteArray damaged = sound;
    const qsizetype at = sound.size() * 3 / 4;
    damaged[at] = char(damaged[at] ^ 0x20);
    // Makes sure that the whole read refuses the damaged file, since the rest of the test rests on
    // that.
    ASSERT_FALSE(MailFile::decode(damaged));
    ASSERT_TRUE(writeFile(pathOf(uid), damaged));

    Servers accounts;
    accounts.append(&account);
    MailStore::loadAll(dataFolder, accounts);
    // Counted after the load, so the deleted file is no longer included and the list must hold one
    // mail for each file that is left.
    const int expected = int(QDir(MailStore::getServerFolder(dataFolder, &account)).entryList(QDir::Files).size());
    EXPECT_FALSE(QFile::exists(pathOf(uid))) << "deleted as the whole read deletes it";
    EXPECT_EQ(account.getMailList().count(), expected);
    for (int i = 0; i < account.getMailList().count(); ++i)
        EXPECT_NE(account.getMailList().get(unsigned(i))->getUid(), uid);
}
