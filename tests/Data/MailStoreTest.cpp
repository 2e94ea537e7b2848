/*
 * Checks the disk cache of mails against a real temporary folder: a mail is built from a fixed
 * message, saved, compared with the bytes and modes on disk, and read back into a second mail
 * object. The fixture supplies the folder, one account and the helpers for this round trip;
 * between the steps the tests damage, age, copy or remove files to see how loading, flag updates
 * and deletion respond. Further tests cover the start-up load over several accounts, the choice of
 * the data folder and the low-level file writing. Tests that change process-wide settings put them
 * back before they end.
 */
#include "Mail/CacheFiles.h"
#include "Mail/CacheWriteReport.h"
#include "Mail/MailFile.h"
#include "Mail/MailFileName.h"
#include "Accounts/MailStore.h"
#include "Mail/Mailparser.h"
#include "Accounts/Servers.h"
#include "MailStoreTestSupport.h"
#include "Platform/AppPaths.h"
#include "Platform/DateTime.h"
#include "Settings/Settings.h"
#include "support/XdgFixture.h"

#include <QDateTime>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <cerrno>

#include <map>
#include <mutex>

#include <gtest/gtest.h>

namespace {

// GoogleTest builds a new fixture for each test, so each one starts with an empty temporary
// folder. Members are initialised in declaration order: root has to stand before dataFolder, which
// is built from it. The data folder is just a path at first, and a save creates it.
class MailStoreTest : public ::testing::Test
{
protected:
    QString accountFolder() const { return MailStore::getServerFolder(dataFolder, &account); }
    QString pathOf(const QString &uid) const { return accountFolder() + u'/' + MailFileName::fromUid(uid); }

    QByteArray fileBytes(const QString &uid) const
    {
        QFile file(pathOf(uid));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    std::unique_ptr<Mail> savedMail(const QString &uid)
    {
        auto mail = makeMail(account, uid);
        EXPECT_TRUE(MailStore::save(dataFolder, mail.get())) << uid.toStdString();
        return mail;
    }

    // A fresh mail of the account loaded from the file of this id.
    std::unique_ptr<Mail> loaded(const QString &uid, bool *result = nullptr)
    {
        // The mail starts without an id. load is given the path and, on success, fills in the id
        // that the file holds.
        std::unique_ptr<Mail> mail(account.getMailList().createMail());
        const bool ok = MailStore::load(dataFolder, pathOf(uid), mail.get());
        if (result)
            *result = ok;
        return mail;
    }

    QTemporaryDir root;
    const QString dataFolder = root.filePath(QStringLiteral("data")) + u'/';
    BasePropertyServer account{-1};
};

} // namespace

TEST_F(MailStoreTest, SaveWritesTheFileAndLoadRebuildsTheMail)
{
    auto mail = makeMail(account, QStringLiteral("1:2"));
    // The file keeps 32 bits of the size. 2^32 + 5 has 5 in its low 32 bits, so 5 is what the
    // encoded file and the loaded mail show below, while number, marks and date come back
    // unchanged.
    mail->setSize((qint64(1) << 32) + 5);
    mail->setNumber(4);
    mail->setNew(false);
    mail->setRead(true);
    mail->setSpam(true);
    mail->setReceivedDate(45000.25);
    ASSERT_TRUE(MailStore::save(dataFolder, mail.get()));
    EXPECT_TRUE(mail->isStored());

    // The colon of the id does not reach the file name: 1:2 is stored as 1;02. The name is spelled
    // out because a changed encoding would leave existing files under names that no longer match
    // their ids.
    const QString path = accountFolder() + QStringLiteral("/1;02");
    EXPECT_EQ(MailStore::getFilePath(dataFolder, mail.get()), path);
    MailFile::Content expected;
    expected.size = 5;
    expected.number = 4;
    expected.read = true;
    expected.spam = true;
    expected.receivedDate = 45000.25;
    expected.uid = QStringLiteral("1:2");
    expected.lines = linesOf(mail->getSource());
    EXPECT_EQ(fileBytes(QStringLiteral("1:2")), *MailFile::encode(expected));
    EXPECT_EQ(modeOf(path), 0600u);
    EXPECT_EQ(modeOf(accountFolder()), 0700u);
    EXPECT_EQ(modeOf(dataFolder), 0700u);
    EXPECT_EQ(everythingBelow(accountFolder()), QStringList{QStringLiteral("1;02")}) << "no temporary file left";

    bool ok = false;
    auto back = loaded(QStringLiteral("1:2"), &ok);
    ASSERT_TRUE(ok);
    EXPECT_TRUE(back->isStored());
    EXPECT_EQ(back->getUid(), QStringLiteral("1:2"));
    EXPECT_EQ(back->getSize(), 5);
    EXPECT_EQ(back->getNumber(), 4);
    EXPECT_FALSE(back->isNew());
    EXPECT_TRUE(back->isRead());
    EXPECT_TRUE(back->isSpam());
    EXPECT_EQ(back->getReceivedDate(), 45000.25);
    EXPECT_EQ(linesOf(back->getSource()), linesOf(mail->getSource()));
    // The parse rebuilt what the file does not hold.
    EXPECT_EQ(back->getSubject(), QStringLiteral("Lunch"));
    // The parse leaves a blank at the end of both body lines and turns byte 0xE9 of the message
    // into é. Source lines are compared as bytes, body lines as decoded text.
    EXPECT_EQ(linesOf(back->getBody()),
              (QStringList{QStringLiteral("Shall we meet at noon? "), QString::fromUtf8("Café Central. ")}));
    EXPECT_EQ(fileBytes(QStringLiteral("1:2")), *MailFile::encode(expected)) << "loading writes nothing";
}

TEST_F(MailStoreTest, ASizeOf2To31ReadsBackNegative)
{
    auto mail = makeMail(account, QStringLiteral("big"));
    // 2^31 is one more than the largest signed 32-bit number, 2147483647. The file keeps the bit
    // pattern, which reads back as -2147483648.
    mail->setSize(qint64(1) << 31);
    ASSERT_TRUE(MailStore::save(dataFolder, mail.get()));
    EXPECT_EQ(loaded(QStringLiteral("big"))->getSize(), -(qint64(1) << 31));
}

// Saves, loads and deletes mails under ids that look like path steps, hidden names or odd
// characters, then compares the complete listing of the data folder. A file in a wrong place shows
// as an extra entry, and an overwritten neighbour shows in the sentinels' content.
TEST_F(MailStoreTest, HostileIdsStayInsideTheAccountFolder)
{
    // Files a hostile id might aim at.
    QDir().mkpath(root.filePath(QStringLiteral("data")));
    const QStringList sentinels = {QStringLiteral("x"), QStringLiteral("data/x"), QStringLiteral("data/abs")};
    for (const QString &name : sentinels) {
        QFile file(root.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("sentinel");
    }

    const QString hostile[] = {
        QStringLiteral("../x"),
        QStringLiteral("../../x"),
        QStringLiteral("/abs"),
        QStringLiteral("a/b"),
        QStringLiteral("."),
        QStringLiteral(".."),
        QStringLiteral(".part"),
        QString(QChar(0)),
        QStringLiteral("a") + QChar(0) + QStringLiteral("b"),
        QString::fromUtf8("\u00e9t\u00e9\u20ac"),
        QStringLiteral("a\\b:c?*\""),
        QString(MailFileName::maxLength, u'n'),
    };
    QStringList expectedFiles;
    for (const QString &uid : hostile) {
        auto mail = makeMail(account, uid);
        ASSERT_TRUE(MailStore::save(dataFolder, mail.get())) << uid.toStdString();
        const QString path = MailStore::getFilePath(dataFolder, mail.get());
        EXPECT_EQ(QFileInfo(path).absolutePath(), QFileInfo(accountFolder()).absoluteFilePath());
        // Two ids given the same file name would put a duplicate into this list, and the
        // comparison with the real listing would fail. The test thus also checks that the names
        // are distinct.
        expectedFiles.append(QString::number(account.getUniqueId()) + u'/' + QFileInfo(path).fileName());

        std::unique_ptr<Mail> back(account.getMailList().createMail());
        // loadMail finds the file by the mail's id, so the id has to be set first; load, as the
        // fixture uses it, gets the path instead.
        back->setUid(uid);
        EXPECT_TRUE(MailStore::loadMail(dataFolder, back.get())) << uid.toStdString();
        EXPECT_EQ(linesOf(back->getSource()), linesOf(mail->getSource())) << uid.toStdString();
    }
    // Ids too long for a file name get none; the mail keeps its text.
    for (const QString &uid : {QString(MailFileName::maxLength + 1, u'n'), QString(4000, u'/')}) {
        auto mail = makeMail(account, uid);
        EXPECT_EQ(MailStore::getFilePath(dataFolder, mail.get()), QString());
        EXPECT_FALSE(MailStore::save(dataFolder, mail.get()));
        EXPECT_FALSE(mail->isStored());
        mail->swapOut();
        EXPECT_FALSE(linesOf(mail->getSource()).isEmpty());
    }

    // Besides the saved files, the listing holds the account's folder and the two sentinels inside
    // data. The third sentinel lies above data and is checked by its content alone. The list is
    // sorted because everythingBelow returns its paths sorted.
    expectedFiles.append(QStringLiteral("abs"));
    expectedFiles.append(QString::number(account.getUniqueId()));
    expectedFiles.append(QStringLiteral("x"));
    expectedFiles.sort();
    EXPECT_EQ(everythingBelow(dataFolder), expectedFiles);
    for (const QString &name : sentinels) {
        QFile file(root.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), QByteArray("sentinel")) << name.toStdString();
    }

    for (const QString &uid : hostile) {
        auto mail = makeMail(account, uid);
        EXPECT_TRUE(MailStore::deleteFile(dataFolder, mail.get())) << uid.toStdString();
    }
    EXPECT_EQ(everythingBelow(accountFolder()), QStringList());
    EXPECT_EQ(everythingBelow(dataFolder).size(), 3);
}

TEST_F(MailStoreTest, DamagedFilesAreDeletedWhenLoaded)
{
    struct Damage
    {
        const char *what;
        std::function<QByteArray(QByteArray)> apply;
    };
    // There are two kinds of damage: a flipped bit that leaves the length as it was, which the
    // check value has to reveal, and data that ends too early. Six bytes from the end lies among
    // the line bytes, ahead of the check value at the tail.
    const Damage damages[] = {
        {"check value",
         [](QByteArray b) {
             b[b.size() - 1] = char(b[b.size() - 1] ^ 1);
             return b;
         }},
        {"size word",
         [](QByteArray b) {
             b[0] = char(b[0] ^ 1);
             return b;
         }},
        {"line byte",
         [](QByteArray b) {
             b[b.size() - 6] = char(b[b.size() - 6] ^ 0x40);
             return b;
         }},
        {"cut short", [](QByteArray b) { return b.first(b.size() - 1); }},
        {"header only", [](QByteArray b) { return b.first(20); }},
        {"empty", [](QByteArray) { return QByteArray(); }},
    };
    for (const Damage &damage : damages) {
        savedMail(QStringLiteral("d"));
        const QString path = pathOf(QStringLiteral("d"));
        const QByteArray sound = fileBytes(QStringLiteral("d"));
        QFile file(path);
        // WriteOnly cuts the file to length zero on opening, so the shortened variants really end
        // early instead of keeping the old tail.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(damage.apply(sound));
        file.close();

        bool ok = true;
        auto back = loaded(QStringLiteral("d"), &ok);
        EXPECT_FALSE(ok) << damage.what;
        EXPECT_FALSE(QFile::exists(path)) << damage.what;
        EXPECT_EQ(back->getSource().count(), 0) << damage.what;
        EXPECT_EQ(back->getSubject(), QString()) << damage.what << ": not parsed";
    }

    // A file copied under another id's name is refused and deleted.
    savedMail(QStringLiteral("one"));
    // The copy is intact, so its check value holds. It is refused because the id inside, one, does
    // not belong to the name two; otherwise the same message could enter a list twice.
    ASSERT_TRUE(QFile::copy(pathOf(QStringLiteral("one")), pathOf(QStringLiteral("two"))));
    bool ok = true;
    loaded(QStringLiteral("two"), &ok);
    EXPECT_FALSE(ok);
    EXPECT_FALSE(QFile::exists(pathOf(QStringLiteral("two"))));
    EXPECT_TRUE(QFile::exists(pathOf(QStringLiteral("one"))));

    // A changed flag word is not damage.
    auto mail = savedMail(QStringLiteral("f"));
    QFile flags(pathOf(QStringLiteral("f")));
    ASSERT_TRUE(flags.open(QIODevice::ReadWrite));
    // Writes 7 in little-endian order over the second flag word, the read mark. The check value
    // does not cover the flag words, which is what lets updateFlags rewrite them in place, and a
    // value other than 0 or 1 still counts as set.
    flags.seek(MailFile::flagsOffset + 4);
    flags.write(QByteArray("\x07\0\0\0", 4));
    flags.close();
    auto back = loaded(QStringLiteral("f"), &ok);
    EXPECT_TRUE(ok);
    EXPECT_TRUE(back->isRead());
}

TEST_F(MailStoreTest, AMissingFileLoadsAsAnEmptyStoredMail)
{
    auto mail = makeMail(account, QStringLiteral("gone"));
    mail->getSource().clear();
    // No file exists for this id, yet the call reports success and marks the mail as stored. A
    // caller that needs to know whether there was any text has to look at the line count.
    EXPECT_TRUE(MailStore::loadMail(dataFolder, mail.get()));
    EXPECT_TRUE(mail->isStored());
    EXPECT_EQ(mail->getSource().count(), 0);
    EXPECT_FALSE(MailStore::loadMail(dataFolder, nullptr));
}

TEST_F(MailStoreTest, AFileThatCannotBeWrittenLeavesTheMailUnstored)
{
    struct Case
    {
        const char *what;
        QString uid;
        std::function<void()> prepare;
        QString dataFolder;
        QString toldPath; // the path a failed write names to the report; empty: nothing to tell
    };
    const QString folder = dataFolder;
    const QString blocked = root.filePath(QStringLiteral("blocked")) + u'/';
    // The cases are of two kinds. Where toldPath is set, the disk refuses the write and the report
    // has to name that path; where it is empty, there is no path to write to and the report stays
    // silent.
    const Case cases[] = {
        {"a directory where the file goes", QStringLiteral("dir"),
         [&] { QDir().mkpath(pathOf(QStringLiteral("dir"))); }, folder, pathOf(QStringLiteral("dir"))},
        {"a file where the account folder goes", QStringLiteral("m"),
         [&] {
             QDir().mkpath(blocked);
             QFile file(MailStore::getServerFolder(blocked, &account));
             (void)file.open(QIODevice::WriteOnly);
         },
         blocked, MailStore::getServerFolder(blocked, &account)},
        {"no unique id", QString(), [] {}, folder, QString()},
        {"no data folder", QStringLiteral("m"), [] {}, QString(), QString()},
    };
    for (const Case &c : cases) {
        c.prepare();
        auto mail = makeMail(account, c.uid);
        // The report is not passed to save; being alive during the call is what lets it collect
        // the failure. A new one per case keeps the counts apart.
        CacheWriteReport report;
        EXPECT_FALSE(MailStore::save(c.dataFolder, mail.get())) << c.what;
        EXPECT_FALSE(mail->isStored()) << c.what;
        mail->swapOut();
        EXPECT_FALSE(mail->isSwappedOut()) << c.what << ": the text stays in memory";
        // The message has four header lines, an empty line and two body lines, which makes 7; the
        // closing line break adds none.
        EXPECT_EQ(mail->getSource().count(), 7) << c.what;
        EXPECT_EQ(report.failedMails(), c.toldPath.isEmpty() ? 0 : 1) << c.what;
        EXPECT_TRUE(report.firstReason().startsWith(c.toldPath + QStringLiteral(": ")) || c.toldPath.isEmpty())
            << c.what << ": " << report.firstReason().toStdString();
    }
    EXPECT_FALSE(MailStore::save(dataFolder, nullptr));

    // A line the reader would refuse is not written either; no disk failed.
    QByteArray longLine = "Subject: x\r\n\r\n" + QByteArray(MailFile::maxStringUnits + 1, 'a') + "\r\n";
    auto mail = makeMail(account, QStringLiteral("long"), longLine);
    {
        CacheWriteReport report;
        EXPECT_FALSE(MailStore::save(dataFolder, mail.get()));
        EXPECT_EQ(report.failedMails(), 0);
    }
    EXPECT_FALSE(mail->isStored());
    EXPECT_FALSE(QFile::exists(pathOf(QStringLiteral("long"))));
    // The run of a's starts at index 14, so removing index 20 takes one a away and brings the line
    // to exactly maxStringUnits.
    longLine.remove(20, 1);
    mail = makeMail(account, QStringLiteral("long"), longLine);
    EXPECT_TRUE(MailStore::save(dataFolder, mail.get())) << "a line at the bound is written";
    bool ok = false;
    EXPECT_EQ(loaded(QStringLiteral("long"), &ok)->getSource().get(2).size(), MailFile::maxStringUnits);
    EXPECT_TRUE(ok) << "and loads again";
}

TEST_F(MailStoreTest, FlagUpdatesRewriteTheWordsInPlace)
{
    auto fresh = makeMail(account, QStringLiteral("never"));
    // The result is true because there is nothing to update, not because something was written.
    // The marks of a mail that was never stored reach the disk with its first save.
    EXPECT_TRUE(MailStore::updateFlags(dataFolder, fresh.get()));
    EXPECT_FALSE(QFile::exists(pathOf(QStringLiteral("never")))) << "a mail never stored touches no file";
    EXPECT_FALSE(MailStore::updateFlags(dataFolder, nullptr));

    auto mail = savedMail(QStringLiteral("f"));
    const QByteArray before = fileBytes(QStringLiteral("f"));
    mail->setNew(false);
    mail->setRead(true);
    mail->setSpam(true);
    EXPECT_TRUE(MailStore::updateFlags(dataFolder, mail.get()));
    const QByteArray after = fileBytes(QStringLiteral("f"));
    // The comparisons cut the file into the bytes before the flag words, the words themselves and
    // the rest. Just the middle may differ; the check value lies in the rest and stays as it was.
    EXPECT_EQ(after.mid(MailFile::flagsOffset, MailFile::flagsSize), MailFile::flagWords(false, true, true));
    EXPECT_EQ(after.first(MailFile::flagsOffset), before.first(MailFile::flagsOffset));
    EXPECT_EQ(after.sliced(MailFile::flagsOffset + MailFile::flagsSize),
              before.sliced(MailFile::flagsOffset + MailFile::flagsSize));
    bool ok = false;
    auto back = loaded(QStringLiteral("f"), &ok);
    EXPECT_TRUE(ok) << "the check value still holds";
    EXPECT_FALSE(back->isNew());
    EXPECT_TRUE(back->isRead());
    EXPECT_TRUE(back->isSpam());

    ASSERT_TRUE(QFile::remove(pathOf(QStringLiteral("f"))));
    EXPECT_TRUE(MailStore::updateFlags(dataFolder, mail.get())) << "a file that cannot be opened";
    EXPECT_FALSE(QFile::exists(pathOf(QStringLiteral("f")))) << "is not created";
}

TEST_F(MailStoreTest, FlagUpdatesWriteOnlyMarksTheFileDoesNotHold)
{
    const QString path = pathOf(QStringLiteral("m"));
    // Set far back, so that any write shows in the file's time.
    const QDateTime longAgo(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);
    const auto age = [&] {
        QFile file(path);
        return file.open(QIODevice::ReadWrite) && file.setFileTime(longAgo, QFileDevice::FileModificationTime);
    };
    // A write moves the time away from 2001 even if it stores the same bytes, so the time shows
    // what a comparison of the content could not.
    const auto written = [&] { return QFileInfo(path).lastModified() != longAgo; };

    auto mail = savedMail(QStringLiteral("m")); // new, as a fetched mail is saved
    ASSERT_TRUE(age());
    // The mail remembers which marks its save wrote. They equal the current ones, so the update
    // leaves the file alone.
    EXPECT_TRUE(MailStore::updateFlags(dataFolder, mail.get()));
    EXPECT_FALSE(written()) << "the marks the save wrote";
    mail->setNew(false);
    EXPECT_TRUE(MailStore::updateFlags(dataFolder, mail.get()));
    EXPECT_TRUE(written()) << "the new mark cleared";

    // A start: the mail comes from its file and is marked new until the first
    // check clears the mark again.
    ASSERT_TRUE(age());
    bool ok = false;
    auto started = loaded(QStringLiteral("m"), &ok);
    ASSERT_TRUE(ok);
    // The file holds a cleared new mark since the update above. Setting and clearing it here ends
    // at the same value, so the update has to compare with the file's marks; noting that a setter
    // was called would cause a needless write.
    started->setNew(true);
    started->setNew(false);
    EXPECT_TRUE(MailStore::updateFlags(dataFolder, started.get()));
    EXPECT_FALSE(written()) << "the file holds these marks already";
    started->setRead(true);
    EXPECT_TRUE(MailStore::updateFlags(dataFolder, started.get()));
    EXPECT_TRUE(written());
    EXPECT_TRUE(loaded(QStringLiteral("m"))->isRead());

    // A whole fetch resets the mail: its next save writes every mark.
    started->resetContent();
    EXPECT_FALSE(started->marksInFile().has_value());
}

TEST_F(MailStoreTest, DeleteFile)
{
    auto mail = savedMail(QStringLiteral("del"));
    EXPECT_TRUE(MailStore::deleteFile(dataFolder, mail.get()));
    EXPECT_FALSE(QFile::exists(pathOf(QStringLiteral("del"))));
    EXPECT_FALSE(MailStore::deleteFile(dataFolder, mail.get())) << "no file to delete";
    // A mail without an id has no file, and deleting it counts as success. That differs from the
    // second deletion above, where the id names a file that no longer exists.
    auto noId = makeMail(account, QString());
    EXPECT_TRUE(MailStore::deleteFile(dataFolder, noId.get()));
}

TEST_F(MailStoreTest, SwapOutAndReloadThroughTheModel)
{
    MailStore::Cache cache(dataFolder);
    // No call below hands the mail a cache; it finds the installed one. That one is a local object
    // here, so it has to be uninstalled before it goes out of scope.
    MailCache::install(&cache);
    auto mail = makeMail(account, QStringLiteral("7"));
    MailParser().parse(mail.get()); // a new mail: the parse saves it
    EXPECT_TRUE(mail->isStored());
    EXPECT_TRUE(QFile::exists(pathOf(QStringLiteral("7"))));
    const QList<QByteArray> source = linesOf(mail->getSource());
    const QStringList body = linesOf(mail->getBody());
    ASSERT_FALSE(body.isEmpty());

    mail->swapOut();
    EXPECT_TRUE(mail->isSwappedOut());
    // getBody on a swapped-out mail reads its file back first. The source returns in the same
    // step, and the mail no longer counts as swapped out.
    EXPECT_EQ(linesOf(mail->getBody()), body);
    EXPECT_EQ(linesOf(mail->getSource()), source);
    EXPECT_FALSE(mail->isSwappedOut());

    mail->setRead(true);
    EXPECT_TRUE(mail->saveFlags());
    EXPECT_TRUE(loaded(QStringLiteral("7"))->isRead());

    mail->swapOut();
    ASSERT_TRUE(mail->deleteFile());
    EXPECT_EQ(mail->getBody().count(), 0) << "the file is gone: no text";
    EXPECT_FALSE(mail->ensureLoaded()) << "a read-back without a file fails";
    EXPECT_TRUE(mail->isSwappedOut()) << "and is tried again at the next access";
    MailCache::install(nullptr);
}

TEST_F(MailStoreTest, LoadAllRebuildsEveryAccount)
{
    // The accounts cover three situations: two have files, one has an empty folder and one has no
    // folder. The query times and the size set below show whether loading changes an account
    // without cached mails.
    BasePropertyServer second{-1};
    BasePropertyServer empty{-1};
    BasePropertyServer noFolder{-1};
    Servers accounts;
    for (BasePropertyServer *a : {&account, &second, &empty, &noFolder})
        accounts.append(a);
    empty.setLastQuery(123.0);
    empty.setMailboxSize(77);
    noFolder.setLastQuery(124.0);
    QDir().mkpath(MailStore::getServerFolder(dataFolder, &empty));

    const QDateTime base = QDateTime::currentDateTime().addDays(-3);
    // ASSERT_TRUE needs a function that returns void, and a failure leaves just this lambda. The
    // file time is set after the save, because writing would change it.
    auto store = [&](BasePropertyServer &owner, const QString &uid, qint64 size, int ageHours) {
        auto mail = makeMail(owner, uid);
        mail->setSize(size);
        mail->setNew(false);
        ASSERT_TRUE(MailStore::save(dataFolder, mail.get()));
        QFile file(MailStore::getFilePath(dataFolder, mail.get()));
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(base.addSecs(-3600 * ageHours), QFileDevice::FileModificationTime));
    };
    store(account, QStringLiteral("a1"), 100, 5);
    store(account, QStringLiteral("a2"), 200, 1);
    store(account, QStringLiteral("a3"), 300, 9);
    store(second, QStringLiteral("b1"), 10, 2);
    store(second, QStringLiteral("b2"), 20, 4);
    const QString secondFolder = MailStore::getServerFolder(dataFolder, &second);
    // A damaged file, a save's left-over temporary file and a sub-folder.
    QFile::copy(secondFolder + QStringLiteral("/b1"), secondFolder + QStringLiteral("/b9"));
    QFile::copy(secondFolder + QStringLiteral("/b1"), secondFolder + QStringLiteral("/.b1.part"));
    QFile::copy(secondFolder + QStringLiteral("/b1"), secondFolder + QStringLiteral("/.b1.kept"));
    QDir().mkpath(secondFolder + QStringLiteral("/sub"));

    MailStore::loadAll(dataFolder, accounts);

    EXPECT_EQ(account.getMailList().count(), 3);
    // b1 and b2 alone count. b9 holds the id b1 and is refused for its name, and the two dot files
    // and the sub-folder are not taken as mails.
    EXPECT_EQ(second.getMailList().count(), 2);
    EXPECT_EQ(empty.getMailList().count(), 0);
    // The mailbox size is the sum over the loaded mails, 100 + 200 + 300 = 600 and 10 + 20 = 30.
    // The last query becomes the time of the newest file: one hour before base for the first
    // account, two hours for the second.
    EXPECT_EQ(account.getMailboxSize(), 600);
    EXPECT_EQ(second.getMailboxSize(), 30);
    EXPECT_NEAR(account.getLastQuery(), DateTime::fromQDateTime(base.addSecs(-3600)), 1e-6);
    EXPECT_NEAR(second.getLastQuery(), DateTime::fromQDateTime(base.addSecs(-7200)), 1e-6);
    EXPECT_EQ(empty.getLastQuery(), 123.0) << "an empty folder leaves the account as it was";
    EXPECT_EQ(empty.getMailboxSize(), 77);
    EXPECT_EQ(noFolder.getLastQuery(), 124.0);

    EXPECT_FALSE(QFile::exists(secondFolder + QStringLiteral("/b9"))) << "the damaged file is deleted";
    EXPECT_FALSE(QFile::exists(secondFolder + QStringLiteral("/.b1.part"))) << "a crash's left-over is removed";
    EXPECT_TRUE(QFile::exists(secondFolder + QStringLiteral("/.b1.kept"))) << "only a save's temporary files go";
    EXPECT_TRUE(QFileInfo(secondFolder + QStringLiteral("/sub")).isDir());

    QStringList uids;
    for (BasePropertyServer *owner : {&account, &second}) {
        MailList &list = owner->getMailList();
        for (int i = 0; i < list.count(); ++i) {
            Mail *mail = list.get(unsigned(i));
            uids.append(mail->getUid());
            EXPECT_TRUE(mail->isNew()) << "every cached mail enters its list as new";
            EXPECT_TRUE(mail->isStored());
            EXPECT_TRUE(mail->isSwappedOut()) << "and is swapped out at once";
            EXPECT_EQ(mail->getSubject(), QStringLiteral("Lunch")) << "its header facts stay";
        }
    }
    uids.sort();
    EXPECT_EQ(uids, (QStringList{"a1", "a2", "a3", "b1", "b2"}));
}

TEST_F(MailStoreTest, DeleteServerFolderRemovesFilesAndFolder)
{
    savedMail(QStringLiteral("a"));
    savedMail(QStringLiteral("b"));
    // A folder has to be empty before it can be removed, so a left-over temporary file would keep
    // it in place if the mail files alone were deleted.
    QFile::copy(pathOf(QStringLiteral("a")), accountFolder() + QStringLiteral("/.a.part"));
    EXPECT_TRUE(MailStore::deleteServerFolder(dataFolder, &account));
    EXPECT_FALSE(QFileInfo::exists(accountFolder()));
    EXPECT_FALSE(MailStore::deleteServerFolder(dataFolder, &account)) << "no folder to remove";
}

TEST(MailStoreDataFolder, UnderTheUsersDataHomeWithMode0700)
{
    XdgFixture xdg;
    QTemporaryDir exe;
    AppPaths::setExecutableFolderForTesting(exe.path());
    const QString expected = xdg.path(QStringLiteral("data")) + QStringLiteral("/Kestrovan/Velmorant/");
    // This file has the same name as the one created further down inside the data folder, but it
    // lies outside. The clean-up in initDataFolder must leave it alone.
    xdg.write(QStringLiteral("velmorant.img"), "not ours");

    EXPECT_EQ(MailStore::initDataFolder(), expected);
    for (const char *folder : {"data", "data/Kestrovan", "data/Kestrovan/Velmorant"})
        EXPECT_EQ(modeOf(xdg.path(QString::fromLatin1(folder))), 0700u) << folder;

    xdg.write(QStringLiteral("data/Kestrovan/Velmorant/velmorant.img"), "old");
    EXPECT_EQ(MailStore::initDataFolder(), expected);
    EXPECT_FALSE(QFile::exists(expected + QStringLiteral("velmorant.img"))) << "the old image file goes";
    EXPECT_TRUE(QFile::exists(xdg.path(QStringLiteral("velmorant.img"))));

    // Portable: beside the executable.
    QFile ini(exe.filePath(QStringLiteral("velmorant.ini")));
    // An empty settings file beside the executable is enough to make isPortable true; its content
    // does not matter.
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.close();
    MailStore::setPortable(Settings::isPortable()); // as the program hands it at start-up
    EXPECT_EQ(MailStore::initDataFolder(), exe.path() + u'/');

    // Tests may point the process's data folder anywhere.
    MailStore::setDataFolderForTesting(xdg.path(QStringLiteral("elsewhere")));
    EXPECT_EQ(MailStore::getDataFolder(), xdg.path(QStringLiteral("elsewhere")) + u'/');
    // An empty path ends the override, and the folder follows the portable setting again. The
    // repeated call checks that asking twice gives the same answer.
    MailStore::setDataFolderForTesting(QString());
    EXPECT_EQ(MailStore::getDataFolder(), exe.path() + u'/');
    EXPECT_EQ(MailStore::getDataFolder(), exe.path() + u'/');
    // The override, the portable mode and the executable folder are process-wide, so they are
    // reset for the tests that run later.
    MailStore::setDataFolderForTesting(QString());
    MailStore::setPortable(false);
    AppPaths::setExecutableFolderForTesting(QString());
}

TEST_F(MailStoreTest, LoadAllHandsEachAccountOnOnceAndLeavesItsListToTheFill)
{
    BasePropertyServer second{-1};
    BasePropertyServer empty{-1};
    Servers accounts;
    for (BasePropertyServer *a : {&account, &second, &empty})
        accounts.append(a);
    empty.setMailboxSize(77);
    // More files than one slice holds: the account's slices end on several threads.
    for (int i = 0; i < 600; ++i)
        ASSERT_TRUE(
            MailStore::save(dataFolder, makeMail(account, QStringLiteral("a%1").arg(i, 4, 10, QChar(u'0'))).get()));
    ASSERT_TRUE(MailStore::save(dataFolder, makeMail(second, QStringLiteral("b1")).get()));

    std::vector<MailStore::LoadedAccount> handed;
    ASSERT_TRUE(loadHandedOver(dataFolder, accounts, handed));
    ASSERT_EQ(handed.size(), 3u);
    EXPECT_EQ(account.getMailList().count(), 0) << "nothing enters a list before the fill";
    // The map points into handed, which must not grow from here on: a growing vector moves its
    // elements.
    std::map<const BasePropertyServer *, MailStore::LoadedAccount *> byAccount;
    for (MailStore::LoadedAccount &loaded : handed) {
        EXPECT_EQ(loaded.accountEventId, loaded.account->getEventId());
        EXPECT_TRUE(byAccount.emplace(loaded.account, &loaded).second) << "handed on once";
    }
    ASSERT_EQ(byAccount.size(), 3u);
    EXPECT_FALSE(byAccount[&empty]->hadFiles);
    ASSERT_EQ(byAccount[&account]->mails.size(), 600u);
    // Padding to four digits makes name order equal number order; unpadded, a10 would sort before
    // a2. Slices can finish in any order, so the first and last entries show that they were joined
    // in sequence.
    EXPECT_EQ(byAccount[&account]->mails.front()->getUid(), QStringLiteral("a0000")) << "in file order";
    EXPECT_EQ(byAccount[&account]->mails.back()->getUid(), QStringLiteral("a0599"));

    // This is the second half of the start-up load: fill puts the collected mails into the
    // account's list, one account per call.
    for (MailStore::LoadedAccount &loaded : handed)
        MailStore::fill(loaded);
    EXPECT_EQ(account.getMailList().count(), 600);
    EXPECT_EQ(second.getMailList().count(), 1);
    EXPECT_EQ(empty.getMailboxSize(), 77) << "an account without files stays as it was";
}

// Both ways of writing a cache file, the unnamed file linked in and the
// temporary file renamed over: a new file and a replaced one are whole and
// private (a left-over temporary file of a crash keeps no mode of its own), no
// temporary file stays, and a missing folder is told apart from other failures.
TEST(CacheFilesTest, WritesWholePrivateFilesEitherWay)
{
    // The switch is process-wide and a failed ASSERT leaves the loop early, so a scope guard turns
    // the unnamed way on again however the test ends.
    const auto restore = qScopeGuard([] { CacheFiles::setUnnamedFilesForTesting(true); });
    for (const bool unnamed : {true, false}) {
        SCOPED_TRACE(unnamed ? "unnamed" : "renamed");
        CacheFiles::setUnnamedFilesForTesting(unnamed);
        QTemporaryDir root;
        const QString folder = root.filePath(QStringLiteral("account"));
        ASSERT_TRUE(CacheFiles::makeFolders(folder));
        const QString path = folder + QStringLiteral("/7");

        ASSERT_TRUE(CacheFiles::writeAtomically(path, "first"));
        EXPECT_EQ(modeOf(path), 0600u);
        // The temporary file for 7 is named .7.part. One already lies there with other content,
        // and both it and the finished file are made readable by others, so mode 0600 after the
        // second write cannot be left over from before.
        QFile leftOver(folder + QStringLiteral("/.7.part"));
        ASSERT_TRUE(leftOver.open(QIODevice::WriteOnly));
        leftOver.write("a crash's half");
        leftOver.close();
        ASSERT_TRUE(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther));
        ASSERT_TRUE(
            QFile::setPermissions(leftOver.fileName(), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther));

        ASSERT_TRUE(CacheFiles::writeAtomically(path, "second, longer"));
        EXPECT_EQ(CacheFiles::read(path)->bytes, QByteArray("second, longer"));
        EXPECT_EQ(modeOf(path), 0600u);
        EXPECT_EQ(everythingBelow(folder), QStringList{QStringLiteral("7")}) << "no temporary file left";

        EXPECT_FALSE(CacheFiles::writeAtomically(root.filePath(QStringLiteral("missing/7")), "x"));
        // errno is read right after the failed call, before another call can change it. ENOENT
        // says that the folder is missing; ENOTDIR below says that a plain file stands where the
        // folder should be.
        EXPECT_EQ(errno, ENOENT);
        QFile plain(root.filePath(QStringLiteral("plain")));
        ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
        plain.close();
        EXPECT_FALSE(CacheFiles::writeAtomically(plain.fileName() + QStringLiteral("/7"), "x"));
        EXPECT_EQ(errno, ENOTDIR);
    }
}
