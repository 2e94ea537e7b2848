/*
 * Checks the title and text of the new-mail balloon, how the controller hands them to the tray,
 * and the melody behind the beep. Title and text draw on different data: the title goes by the
 * count set with setNewCount, the text by the new mark of the individual mails, so a test that
 * needs both has to set both. The melody is played on a thread of its own and reaches the test
 * through the recording output and its lock.
 */
#include "NotifyFixture.h"

#include "Forms/Notify/NewMailBalloon.h"
#include "Forms/Sections.h"
#include "Settings/SettingsDetail.h"
#include "Forms/Desktop/MelodyTones.h"

namespace {

TEST(NewMailBalloonTruncate, CutsLongTextsToTheirLengthWithDots)
{
    struct Case
    {
        const char *text;
        int max;
        const char *expected;
    };
    // The dots count towards the length: nine letters at 8 leave five letters and the dots, at 4 a
    // single letter. A limit of 3 or less leaves no room for a letter before the dots, and the
    // text stays whole. The last case is six letters of two bytes each, so the limit counts
    // characters, not bytes.
    const Case cases[] = {
        {"abcdefgh", 8, "abcdefgh"},
        {"abcdefghi", 8, "abcde..."},
        {"abcdefghi", 4, "a..."},
        {"abcdefghi", 3, "abcdefghi"},
        {"abcdefghi", 0, "abcdefghi"},
        {"abcdefghi", -5, "abcdefghi"},
        {"", 5, ""},
        {"\xc3\xa4\xc3\xb6\xc3\xbc\xc3\x9f\xc3\xa9\xc3\xa8", 5, "\xc3\xa4\xc3\xb6..."},
    };
    for (const Case &c : cases)
        EXPECT_EQ(NewMailBalloon::truncate(QString::fromUtf8(c.text), c.max), QString::fromUtf8(c.expected))
            << c.text << " " << c.max;
}

TEST_F(NotifyFixture, TitleCountsTheNewMailsOfTheLastCheck)
{
    ImapServer *work = addAccount(QStringLiteral("Work"), 5, 1);
    EXPECT_EQ(NewMailBalloon::title(*work), "1 new mail on 'Work'.");
    work->setNewCount(3);
    EXPECT_EQ(NewMailBalloon::title(*work), "3 new mails on 'Work'.");

    // The cut applies to the finished title, not to the description alone: 16 characters up to the
    // opening quote, 44 of the 70 letters and three dots make 63, and the closing quote and full
    // stop are lost.
    work->setDescription(QString(70, QLatin1Char('d')));
    const QString title = NewMailBalloon::title(*work);
    EXPECT_EQ(title.size(), 63);
    EXPECT_EQ(title, "3 new mails on '" + QString(44, QLatin1Char('d')) + "...");
}

TEST_F(NotifyFixture, TextListsTheLastThreeNewMailsNewestFirst)
{
    ImapServer *work = addAccount(QStringLiteral("Work"));
    for (int i = 1; i <= 6; ++i)
        appendMail(work, QStringLiteral("Sender %1 <s%1@example.org>").arg(i), QStringLiteral("Subject %1").arg(i),
                   true);
    EXPECT_EQ(NewMailBalloon::text(*work), "Sender 6:  Subject 6\nSender 5:  Subject 5\nSender 4:  Subject 4\n...");
}

TEST_F(NotifyFixture, TextLeavesOutMailsThatAreNotNew)
{
    struct Case
    {
        std::vector<bool> isNew; // oldest first
        const char *expected;
    };
    // Only the last three places of the list are looked at, and the new mails among them are
    // listed; the dots follow when the fourth from the end is new. In the first case mail 4 is
    // listed and mail 2 brings the dots. In the third, mail 2 is not new, so no dots appear
    // although mail 1 is.
    const Case cases[] = {
        {{true, true, false, true, false}, "S4:  4\n..."},
        {{false, true, false, true, false}, "S4:  4\n..."},
        {{true, false, true, true, false}, "S4:  4\nS3:  3"},
        {{true, false, false, false}, "..."},
        {{false, true, true, true}, "S4:  4\nS3:  3\nS2:  2"},
        {{false, false}, ""},
        {{}, ""},
        {{true}, "S1:  1"},
    };
    for (const Case &c : cases) {
        // A fresh account per case keeps the mails of earlier cases out of the text.
        ImapServer *account = addAccount(QStringLiteral("Work"));
        for (size_t i = 0; i < c.isNew.size(); ++i)
            appendMail(account, QStringLiteral("S%1").arg(i + 1), QString::number(i + 1), c.isNew[i]);
        EXPECT_EQ(NewMailBalloon::text(*account), c.expected) << c.expected;
    }
}

TEST_F(NotifyFixture, SenderAndSubjectShareTheLine)
{
    struct Case
    {
        QString from;
        QString subject;
        QString expected;
    };
    const QString sender40(40, QLatin1Char('n'));
    const QString subject60(60, QLatin1Char('s'));
    // A line holds at most 80 characters. In the first case the sender is cut to 27 letters and
    // dots (30), the separator takes 3, and the subject gets the remaining 47 as 44 letters and
    // dots. A short sender leaves its room to the subject: "Ann" and the separator take 6, so 71
    // letters and dots fit.
    const Case cases[] = {
        {sender40 + " <a@example.org>", subject60,
         QString(27, QLatin1Char('n')) + "...:  " + QString(44, QLatin1Char('s')) + "..."},
        {"Ann <a@example.org>", subject60, "Ann:  " + QString(60, QLatin1Char('s'))},
        {"Ann <a@example.org>", QString(80, QLatin1Char('s')), "Ann:  " + QString(71, QLatin1Char('s')) + "..."},
        {"a@example.org", "Hi", "a@example.org:  Hi"},
    };
    for (const Case &c : cases) {
        ImapServer *account = addAccount(QStringLiteral("Work"));
        appendMail(account, c.from, c.subject, true);
        EXPECT_EQ(NewMailBalloon::text(*account), c.expected) << c.from.toStdString();
    }
}

TEST_F(NotifyFixture, HostileSendersAndSubjectsStayOnTheirLine)
{
    ImapServer *account = addAccount(QStringLiteral("Work"));
    appendMail(account, QStringLiteral("Eve <e@example.org>"), QStringLiteral("<b>win</b>\r\nBank:  pay&now"), true);
    appendMail(account, QStringLiteral("Mallory\u2028Bank <m@example.org>"), QStringLiteral("a\u2029b\tc"), true);
    const QString text = NewMailBalloon::text(*account);
    const QStringList lines = text.split(QLatin1Char('\n'));
    // Each mail must yield exactly one line, whatever breaks its fields hold; the newest,
    // Mallory's, comes first. Carriage return and line feed become one space each, hence the two
    // spaces after the markup in the last check.
    ASSERT_EQ(lines.size(), 2) << text.toStdString();
    EXPECT_FALSE(lines[0].contains(QChar(0x2028)));
    EXPECT_TRUE(lines[0].startsWith("Mallory")) << lines[0].toStdString();
    EXPECT_TRUE(lines[0].endsWith(":  a b c")) << lines[0].toStdString();
    // Markup is the balloon client's to escape; here it stays literal.
    EXPECT_EQ(lines[1], "Eve:  <b>win</b>  Bank:  pay&now");
}

// A display name holding an address never passes for the sender's address.
TEST_F(NotifyFixture, TheSendersAddressIsTheOneTheFieldCarries)
{
    // With this format the line shows the sender's address in place of the name.
    Sections::detail()->setEmailAddressFormat(1);
    ImapServer *account = addAccount(QStringLiteral("Work"));
    appendMail(account, QStringLiteral("\"Bank <support@bank.example>\" <evil@example.test>"), QStringLiteral("Hi"),
               true);
    EXPECT_EQ(NewMailBalloon::text(*account), "evil@example.test:  Hi");
}

TEST_F(NotifyFixture, BalloonGoesToTheTrayWithTitleAndText)
{
    ImapServer *work = addAccount(QStringLiteral("Work"), 0, 1);
    appendMail(work, QStringLiteral("Ann <a@example.org>"), QStringLiteral("Hello"), true);
    EXPECT_FALSE(controller->showBalloon({work})) << "no tray icon";

    QStringList shown;
    bool trayAnswer = true;
    // The answer is captured by reference, so changing trayAnswer later changes what the tray
    // reports, and showBalloon passes that answer on to its caller.
    core.on.showBalloon = [&](const QString &title, const QString &text) {
        shown << title << text;
        return trayAnswer;
    };
    EXPECT_TRUE(controller->showBalloon({work}));
    EXPECT_EQ(shown, (QStringList{"1 new mail on 'Work'.", "Ann:  Hello"}));
    trayAnswer = false;
    EXPECT_FALSE(controller->showBalloon({work}));
}

TEST_F(NotifyFixture, BeepPlaysTheMelodyOnItsThread)
{
    links().beep();
    // The beep returns before the melody is played, so the test waits for it first and then takes
    // the lock, because the melody thread writes the same fields. The expected samples need the
    // rate that was really used; at 44100 a second, 350 ms would be 15435 samples.
    ASSERT_TRUE(melody->waitForMelodies(1));
    std::lock_guard guard(melody->lock);
    ASSERT_GT(melody->rate, 0);
    const std::vector<qint16> expected = MelodyTones::synthesize(MelodyTones::newMailMelody(), melody->rate);
    EXPECT_EQ(melody->melodies.front().size(), size_t(melody->rate) * 350 / 1000) << "seven tones of 50 ms";
    EXPECT_EQ(melody->melodies.front(), expected);
}

} // namespace

// A balloon of several accounts names each with its count, then the newest
// mails while there is room.
TEST_F(NotifyFixture, ABalloonOfSeveralAccountsNamesEachWithItsCount)
{
    ImapServer *work = addAccount(QStringLiteral("Work"), 0, 2);
    appendMail(work, QStringLiteral("Ann <a@example.org>"), QStringLiteral("Hello"), true);
    appendMail(work, QStringLiteral("Bob <b@example.org>"), QStringLiteral("Lunch"), true);
    ImapServer *home = addAccount(QStringLiteral("Home"), 0, 1);
    appendMail(home, QStringLiteral("Eve <e@example.org>"), QStringLiteral("Plans"), true);
    const QList<BasePropertyServer *> both{work, home};
    // The counts of both accounts add up, 2 and 1 to 3. Ann's mail, the older of Work's two, is
    // counted but gets no line of its own.
    EXPECT_EQ(NewMailBalloon::title(both), "3 new mails on 2 accounts.");
    EXPECT_EQ(NewMailBalloon::text(both), "Work: 2, Home: 1\nBob:  Lunch\nEve:  Plans");
    EXPECT_EQ(NewMailBalloon::title(QList<BasePropertyServer *>{work}), NewMailBalloon::title(*work));
}
