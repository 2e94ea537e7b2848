#include "PreviewListFixture.h"

#include "Forms/Preview/Mailformatter.h"
#include "Mail/Attachments.h"
#include "Mail/Mailparser.h"
#include "Platform/DateTime.h"
#include "Services/ShellExecutor.h"
#include "support/WaitFor.h"

#include <QApplication>
#include <QPalette>

#include <QHeaderView>
#include <QUrl>
#include <QUrlQuery>
#include <QFile>
#include <QTemporaryDir>

namespace {

// Dates are doubles counted in days, so a minute is 1/1440 and a second 1/86400 of the unit.
constexpr double minute = 1.0 / 1440;
constexpr double second = 1.0 / 86400;
// Ten o'clock sharp: offsets below 60 seconds stay within the same minute, which the tests on
// equal dates rely on.
const double day = DateTime::fromQDateTime(QDateTime(QDate(2026, 3, 14), QTime(10, 0)));

// Adds to the fixture a wait for the storing threads at the end, a real mouse click on a column
// header, and a short way to read a cell.
class MailListTest : public PreviewListFixture
{
protected:
    void TearDown() override
    {
        // The threads that write marks use the fixture's cache, so they must end before the base
        // class takes things down. EXPECT instead of ASSERT lets the base TearDown run even if the
        // wait fails.
        EXPECT_TRUE(waitForStoreThreads());
        PreviewListFixture::TearDown();
    }

    // Needs a shown form, since the point comes from the laid-out sections. It hits the middle of
    // the section, away from the edges where a press would start resizing the column.
    void clickHeader(int column)
    {
        QHeaderView *header = view->header();
        const QPoint at(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                        header->height() / 2);
        // sectionViewportPosition counts from the viewport, so the click has to go to the viewport
        // and not to the header itself.
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
    }

    QString cell(int row, int column) { return list.getText(row, column); }
};

// Names a column in failure messages. The array follows the column numbers 0 to 5 and is not
// range-checked, so a new column needs an entry here.
QString columnName(int column)
{
    static const char *const names[] = {"From", "To", "Subject", "DateCreated", "DateReceived", "Size"};
    return QString::fromLatin1(names[column]);
}

} // namespace

// Each key through clicks on its column's header: the first click sorts
// ascending, the second descending. The mails are added in the order b, c, a.
TEST_F(MailListTest, ClickingAColumnSortsByItsKeyAndAgainReversesIt)
{
    showForm();
    Pop3Server *account = addAccount(QStringLiteral("one"));
    struct Values
    {
        const char *uid;
        const char *from;
        const char *to;
        const char *subject;
        double date;
        // The three values are 1, 3 and 9 seconds into one minute, yet the expected order is a, b,
        // c, so for this column the seconds have to count.
        double received;
        qint64 size;
    };
    // Every key orders a < b < c on its own and the other keys disagree.
    const Values values[] = {
        {"b", "Bert <b@x.invalid>", "Carl <c@x.invalid>", "alpha beta", day + 2 * minute, day + 3 * second, 100},
        {"c", "Carl <c@x.invalid>", "Anna <a@x.invalid>", "gamma", day + 5 * minute, day + 9 * second, 20000},
        {"a", "Anna <a@x.invalid>", "Bert <b@x.invalid>", "Alpha", day, day + 1 * second, 5},
    };
    // The order of b, c, a under each column's key ascending.
    const char *const ascending[] = {"abc", "cab", "abc", "abc", "abc", "abc"};
    // The To column stands apart: Anna is on c, Bert on a and Carl on b, which gives cab where the
    // other columns give abc.
    for (const Values &v : values) {
        Mail *mail =
            addMail(account, QString::fromLatin1(v.uid), QString::fromLatin1(v.from), QString::fromLatin1(v.subject));
        mail->setTo(QString::fromLatin1(v.to));
        mail->setDate(v.date);
        mail->setReceivedDate(v.received);
        mail->setSize(v.size);
    }
    list.fill(true);
    ASSERT_EQ(list.count(), 3);
    // Each column is first clicked while the one before it is still descending, so the loop also
    // shows that a new column starts ascending and does not take over the old direction.
    for (int column = 0; column < 6; ++column) {
        clickHeader(column);
        EXPECT_EQ(TMailArray::getPrimarySortLevel().column, column) << columnName(column).toStdString();
        EXPECT_EQ(uids().join(QString()), QString::fromLatin1(ascending[column])) << columnName(column).toStdString();
        EXPECT_EQ(view->header()->sortIndicatorSection(), column);
        EXPECT_EQ(view->header()->sortIndicatorOrder(), Qt::AscendingOrder);
        clickHeader(column);
        QString reversed = QString::fromLatin1(ascending[column]);
        // A plain reversal is the right expectation because no two mails share a key: cab becomes
        // bac. Equal keys would keep their order instead.
        std::reverse(reversed.begin(), reversed.end());
        EXPECT_EQ(uids().join(QString()), reversed) << columnName(column).toStdString();
        EXPECT_EQ(view->header()->sortIndicatorOrder(), Qt::DescendingOrder);
    }
}

TEST_F(MailListTest, ANewFirstColumnKeepsTheFormerLevelsBehindIt)
{
    showForm();
    // Makes the subject, ascending, the first level before the size is chosen.
    detail->setMailListSorting(QStringLiteral("C+"));
    // Levels already loaded would hide the changed setting, so they are dropped and taken from it
    // anew.
    TMailArray::unloadSortLevels();
    Pop3Server *account = addAccount(QStringLiteral("one"));
    // Same size: the subject, the former first level, decides.
    addMail(account, QStringLiteral("y"), {}, QStringLiteral("y"))->setSize(10);
    // Subject "a" would put this mail first if the subject still led; its size of 99 has to put it
    // last.
    addMail(account, QStringLiteral("big"), {}, QStringLiteral("a"))->setSize(99);
    addMail(account, QStringLiteral("x"), {}, QStringLiteral("x"))->setSize(10);
    list.fill(true);
    list.sortByColumn(ColumnSize);
    // x and y tie at size 10 and were added as y, x, so x in front proves that the subject decides
    // and not the order of adding.
    EXPECT_EQ(uids(), (QStringList{"x", "y", "big"}));
    const auto levels = TMailArray::getSortLevels();
    EXPECT_EQ(levels[0].column, int(ColumnSize));
    EXPECT_TRUE(levels[0].ascending);
    EXPECT_EQ(levels[1].column, int(ColumnSubject));
}

// Dates compare by their whole minute; equal rows keep the order they had.
TEST_F(MailListTest, DatesOfOneMinuteAreEqualAndKeepTheirOrderBothWays)
{
    showForm();
    detail->setMailListSorting(QStringLiteral("A+"));
    TMailArray::unloadSortLevels();
    Pop3Server *account = addAccount(QStringLiteral("one"));
    addMail(account, QStringLiteral("late"))->setDate(day + 40 * second);
    // Only 21 seconds after "late", but at 10:01:01 and so in the next minute. What counts is the
    // minute a date falls in, not the distance between two dates.
    addMail(account, QStringLiteral("next"))->setDate(day + minute + 1 * second);
    addMail(account, QStringLiteral("early"))->setDate(day + 5 * second);
    list.fill(true);
    list.sortByColumn(ColumnDateCreated);
    // "late" at 10:00:40 stays before "early" at 10:00:05, because both count as 10:00 and "late"
    // was added first.
    EXPECT_EQ(uids(), (QStringList{"late", "early", "next"}));
    list.sortByColumn(ColumnDateCreated);
    // Descending moves "next" to the front but leaves "late" before "early". Reversing the whole
    // list would have swapped these two as well.
    EXPECT_EQ(uids(), (QStringList{"next", "late", "early"}));
}

TEST_F(MailListTest, SortingKeepsTheSelectionAndTheFocusWithTheirMails)
{
    showForm();
    Pop3Server *account = addAccount(QStringLiteral("one"));
    Mail *big = addMail(account, QStringLiteral("big"));
    big->setSize(900);
    Mail *small = addMail(account, QStringLiteral("small"));
    small->setSize(1);
    Mail *middle = addMail(account, QStringLiteral("middle"));
    middle->setSize(50);
    list.fill(true);
    list.sortByColumn(ColumnSize); // small, middle, big
    ASSERT_EQ(uids(), (QStringList{"small", "middle", "big"}));
    selectRows({0});
    // NoUpdate moves the current row without touching the selection, so focus and selection are
    // set apart from each other.
    view->selectionModel()->setCurrentIndex(view->model()->index(0, 0), QItemSelectionModel::NoUpdate);
    // The selection was made in the view; the flag in the mail shows that it was passed on.
    EXPECT_TRUE(small->isSelected());
    EXPECT_FALSE(big->isSelected());
    list.sortByColumn(ColumnSize); // big, middle, small
    ASSERT_EQ(uids(), (QStringList{"big", "middle", "small"}));
    EXPECT_TRUE(small->isSelected());
    EXPECT_FALSE(big->isSelected());
    // "small" went from row 0 to row 2. The view has to select the new row, or the next action
    // would hit "big", which now stands in row 0.
    EXPECT_EQ(viewSelectedRows(), QList<int>{2});
    EXPECT_EQ(list.getFocusedMail(), small);
    EXPECT_EQ(list.countSelected(), 1);
}

TEST_F(MailListTest, AddressColumnsFollowTheChosenFormat)
{
    Pop3Server *account = addAccount(QStringLiteral("one"));
    Mail *mail = addMail(account, QStringLiteral("m"), QStringLiteral("\"Anna Berg\" <anna@x.invalid>"));
    mail->setTo(QStringLiteral("Carl <carl@x.invalid>, dora@x.invalid"));
    showForm();
    list.fill(true);
    struct Case
    {
        int format;
        const char *from;
        const char *to;
    };
    // A bare address such as dora's has no name to show and looks the same in all three formats.
    const Case cases[] = {
        {0, "Anna Berg", "Carl, dora@x.invalid"},
        {1, "anna@x.invalid", "carl@x.invalid, dora@x.invalid"},
        {2, "Anna Berg (anna@x.invalid)", "Carl (carl@x.invalid), dora@x.invalid"},
    };
    for (const Case &c : cases) {
        // The list is not filled again after the change, so the cell text has to be built from the
        // setting each time it is asked for.
        detail->setEmailAddressFormat(c.format);
        EXPECT_EQ(cell(0, ColumnFrom), QString::fromUtf8(c.from)) << c.format;
        EXPECT_EQ(cell(0, ColumnTo), QString::fromUtf8(c.to)) << c.format;
    }
}

TEST_F(MailListTest, CellsShowDatesSizeAndNothingForAMissingMail)
{
    Pop3Server *account = addAccount(QStringLiteral("one"));
    Mail *mail = addMail(account, QStringLiteral("m"), {}, QStringLiteral("Hello"));
    mail->setDate(DateTime::fromQDateTime(QDateTime(QDate(2026, 3, 4), QTime(7, 8, 9))));
    showForm();
    list.fill(true);
    EXPECT_EQ(cell(0, ColumnSubject), QStringLiteral("Hello"));
    // The date's form depends on the locale, so only the leading day and the trailing time are
    // checked, the time with colons or with dots.
    EXPECT_TRUE(cell(0, ColumnDateCreated).startsWith(QStringLiteral("04")))
        << cell(0, ColumnDateCreated).toStdString();
    EXPECT_TRUE(cell(0, ColumnDateCreated).endsWith(QStringLiteral("07:08:09"))
                || cell(0, ColumnDateCreated).endsWith(QStringLiteral("07.08.09")))
        << cell(0, ColumnDateCreated).toStdString();
    EXPECT_EQ(cell(0, ColumnDateReceived), QString()) << "no date: empty";
    EXPECT_EQ(MailListController::formatDate(-1.0), QString());
    // The list has one row, so row 5 has no mail. A view may ask for such a row, and each getter
    // answers with a neutral value: the placeholder text, -1 for icon and selection, white for the
    // background.
    EXPECT_EQ(cell(5, ColumnFrom), QStringLiteral("%i"));
    EXPECT_EQ(list.getImageIndex(5, ColumnFrom), -1);
    EXPECT_EQ(list.getSelected(5), -1);
    EXPECT_EQ(list.getBackgroundColor(5), QColor(Qt::white));
}

TEST_F(MailListTest, IconsAndFontStylesFollowTheMarks)
{
    // The colour keeps red in its lowest byte: 0x0000FF is expected as QColor(255, 0, 0) further
    // down.
    Pop3Server *account = addAccount(QStringLiteral("one"), 0x0000FF);
    Mail *mail = addMail(account, QStringLiteral("m"));
    showForm();
    list.fill(true);
    struct Case
    {
        bool read;
        bool isNew;
        int icon;
    };
    // The icon number is 1 for read plus 2 for new, so a mail both read and new gets 3. Bold
    // depends on unread alone.
    for (const Case &c : {Case{false, false, 0}, Case{true, false, 1}, Case{false, true, 2}, Case{true, true, 3}}) {
        mail->setRead(c.read);
        mail->setNew(c.isNew);
        EXPECT_EQ(list.getImageIndex(0, ColumnFrom), c.icon) << c.read << c.isNew;
        EXPECT_EQ(list.getFontStyle(0).testFlag(FontStyle::Bold), !c.read);
    }
    EXPECT_EQ(list.getImageIndex(0, ColumnSubject), -1);
    // Types 1 and 2 map to icons 5 and 4, in crossed order, so the icon can't be had by adding an
    // offset to the type.
    const struct
    {
        int type;
        int icon;
    } attachments[] = {{0, -1}, {1, 5}, {2, 4}};
    for (const auto &a : attachments) {
        mail->setAttachmentType(AttachmentType(a.type));
        EXPECT_EQ(list.getImageIndex(0, ColumnSize), a.icon) << a.type;
    }
    // Read takes the bold away, so the comparison below sees just the italic of the queued
    // retrieval and the strike-out of the deletion mark.
    mail->setRead(true);
    mail->setRetrieveQueued(true);
    mail->setState(MailState::MarkedForDeletion);
    EXPECT_EQ(list.getFontStyle(0), FontStyles(FontStyle::Italic) | FontStyle::StrikeOut);
    EXPECT_EQ(list.getBackgroundColor(0), QColor(255, 0, 0));
    mail->setSpam(true);
    EXPECT_EQ(list.getTextColor(0, Qt::white), QApplication::palette().color(QPalette::Disabled, QPalette::Text));
}

TEST_F(MailListTest, OneAccountOrAllFollowTheSelectorAndTheSetting)
{
    Pop3Server *first = addAccount(QStringLiteral("first"));
    Pop3Server *second = addAccount(QStringLiteral("second"));
    addMail(first, QStringLiteral("f"));
    addMail(second, QStringLiteral("s"));
    showForm();
    current = second;
    // With the setting off, the list holds the mails of the chosen account alone, so "f" must be
    // missing.
    detail->setAllServers(false);
    combo.fill();
    list.fill(true);
    EXPECT_EQ(uids(), QStringList{"s"});
    detail->setAllServers(true);
    list.fill(true);
    EXPECT_EQ(uids().size(), 2) << "the setting lists every account whatever is chosen";
}

TEST_F(MailListTest, SelectByKindIsTheOrOfTheChosenConditions)
{
    Pop3Server *account = addAccount(QStringLiteral("one"));
    Mail *readOld = addMail(account, QStringLiteral("readOld"));
    readOld->setRead(true);
    readOld->setNew(false);
    Mail *unreadNew = addMail(account, QStringLiteral("unreadNew"));
    // A mail from addMail starts unread and new. This one is made read but stays new, so it counts
    // under "read", "new" and "spam" alike.
    Mail *spam = addMail(account, QStringLiteral("spam"));
    spam->setSpam(true);
    spam->setRead(true);
    showForm();
    list.fill(true);
    struct Case
    {
        bool read, unread, spam, notSpam, isNew, old;
        int selected;
    };
    const Case cases[] = {
        {true, true, false, false, false, false, 3},   {false, false, false, false, true, false, 2},
        {false, false, false, false, false, true, 1},  {true, false, false, false, false, false, 2},
        {false, true, false, false, false, false, 1},  {false, false, true, false, false, false, 1},
        {false, false, false, false, false, false, 0},
    };
    // The counts fall from 3 to 2 to 1, which shows that a call replaces the former selection and
    // doesn't add to it. With no condition chosen nothing stays selected.
    for (const Case &c : cases) {
        const int updates = toolbarUpdates;
        list.selectMails(c.read, c.unread, c.spam, c.notSpam, c.isNew, c.old);
        EXPECT_EQ(list.countSelected(), c.selected);
        // One update for the whole call, not one for each mail, and also one when the selection
        // ends up empty.
        EXPECT_EQ(toolbarUpdates, updates + 1);
    }
    // The last case left nothing selected, so the choice is made again to see which mail the flag
    // lands on.
    list.selectMails(false, false, true, false, false, false);
    EXPECT_TRUE(spam->isSelected());
    EXPECT_FALSE(unreadNew->isSelected());
}

TEST_F(MailListTest, RangeSelectionSetsTheMailsFlags)
{
    Pop3Server *account = addAccount(QStringLiteral("one"));
    for (const char *uid : {"0", "1", "2", "3"})
        addMail(account, QString::fromLatin1(uid));
    showForm();
    list.fill(true);
    // A last row of -1 stands for the end of the list: rows 1, 2 and 3 are selected.
    list.setSelection(1, -1, true);
    EXPECT_EQ(list.countSelected(), 3);
    // A last row past the end is cut to the list, so rows 2 and 3 are cleared and row 1 remains.
    list.setSelection(2, 99, false);
    EXPECT_EQ(list.countSelected(), 1);
    list.setSelection(3, 1, true);
    EXPECT_EQ(list.countSelected(), 1) << "last below first: nothing";
    EXPECT_TRUE(list.getMail(1)->isSelected());
}

TEST_F(MailListTest, RemovingRowsKeepsTheFocusOnItsMail)
{
    Pop3Server *account = addAccount(QStringLiteral("one"));
    for (const char *uid : {"0", "1", "2", "3"})
        addMail(account, QString::fromLatin1(uid));
    showForm();
    list.fill(true);
    // Mails are taken by row and not by the order of adding, as the sort order decides which mail
    // stands where.
    Mail *m0 = list.getMail(0);
    Mail *m2 = list.getMail(2);
    Mail *m3 = list.getMail(3);
    view->selectionModel()->setCurrentIndex(view->model()->index(2, 0), QItemSelectionModel::NoUpdate);
    // The focus moves with its mail from row 2 to row 1. When that mail goes too, the one after it
    // slides into row 1 and takes the focus.
    list.removeMail(m0);
    EXPECT_EQ(view->itemCount(), 3);
    EXPECT_EQ(list.getFocusedMail(), m2) << "a row above the focus went";
    list.removeMail(m2);
    EXPECT_EQ(list.getFocusedMail(), m3) << "the focused row went: the mail taking its row";
    EXPECT_FALSE(list.containsMail(m2));
    EXPECT_EQ(previewCleared, 0);
    // The preview is cleared only if the removed mail is the one shown. None was set as shown
    // before this point, so the count was still 0.
    shownMail = m3;
    list.removeMail(m3);
    EXPECT_EQ(previewCleared, 1) << "the shown mail went: the preview is cleared";
}

TEST_F(MailListTest, WholeRetrievalQueuesEachSelectedMailOnce)
{
    Pop3Server *first = addAccount(QStringLiteral("first"));
    Pop3Server *second = addAccount(QStringLiteral("second"));
    Mail *a = addMail(first, QStringLiteral("a"));
    Mail *b = addMail(second, QStringLiteral("b"));
    Mail *unselected = addMail(first, QStringLiteral("u"));
    showForm();
    list.fill(true);
    // The flags are set in the mails and not through the view: the retrieval goes by the mails'
    // own flags.
    a->setSelected(true);
    b->setSelected(true);
    list.retrieveFullMails();
    // The repeated call must find both mails queued already and add nothing.
    list.retrieveFullMails();
    EXPECT_TRUE(a->isRetrieveQueued());
    EXPECT_FALSE(unselected->isRetrieveQueued());
    // popFirst takes the entry out, so a queue that is empty afterwards held just this one. Each
    // account has its own queue.
    EXPECT_EQ(first->getRetrieveQueue().popFirst(), QStringLiteral("a"));
    EXPECT_FALSE(first->getRetrieveQueue().notEmpty()) << "queued once, the unselected never";
    EXPECT_EQ(second->getRetrieveQueue().popFirst(), QStringLiteral("b"));
    // Two after both calls, not four: the second call did not reset the mails again.
    EXPECT_EQ(resetMails.size(), 2u);
    EXPECT_TRUE(list.getFontStyle(list.indexOf(a)).testFlag(FontStyle::Italic));
}

TEST_F(MailListTest, TheShownMailIsMarkedReadAndItsMarksWrittenOffTheMainThread)
{
    Pop3Server *account = addAccount(QStringLiteral("one"));
    Mail *shown = addMail(account, QStringLiteral("shown"));
    Mail *other = addMail(account, QStringLiteral("other"));
    showForm();
    list.fill(true);
    shownMail = shown;
    list.markCurrentMailRead(list.indexOf(other));
    EXPECT_FALSE(other->isRead()) << "only the mail the preview shows";
    list.markCurrentMailRead(list.indexOf(shown));
    EXPECT_TRUE(shown->isRead());
    // The write comes from another thread, so it is waited for. ASSERT, because front() on an
    // empty list would be undefined.
    ASSERT_TRUE(QTest::qWaitFor([&] { return cache.written().size() == 1; }));
    const RecordingCache::Write write = cache.written().front();
    EXPECT_EQ(write.uid, QStringLiteral("shown"));
    EXPECT_TRUE(write.read);
    EXPECT_FALSE(write.onMainThread);
    list.markCurrentMailRead(list.indexOf(shown));
    // Without this wait, a wrong second write could arrive after the count was checked and go
    // unnoticed.
    EXPECT_TRUE(waitForStoreThreads());
    EXPECT_EQ(cache.written().size(), 1u) << "a read mail is not written again";
}

TEST_F(MailListTest, InvertingTogglesTheSelectedMailsAndWritesThemOffTheMainThread)
{
    Pop3Server *account = addAccount(QStringLiteral("one"));
    Mail *a = addMail(account, QStringLiteral("a"));
    Mail *b = addMail(account, QStringLiteral("b"));
    b->setRead(true);
    Mail *untouched = addMail(account, QStringLiteral("c"));
    showForm();
    list.fill(true);
    a->setSelected(true);
    b->setSelected(true);
    // Each mail is toggled from its own state: a turns read while b turns unread. They are not
    // brought to one common state.
    list.invertStatus(true, false);
    EXPECT_TRUE(a->isRead());
    EXPECT_FALSE(b->isRead());
    EXPECT_FALSE(untouched->isRead());
    list.invertStatus(false, true);
    EXPECT_TRUE(a->isSpam());
    EXPECT_TRUE(b->isSpam());
    EXPECT_FALSE(untouched->isSpam());
    ASSERT_TRUE(waitForStoreThreads());
    const auto writes = cache.written();
    // Two selected mails in two calls give four writes. The size can be trusted because the
    // storing threads were waited for.
    ASSERT_EQ(writes.size(), 4u);
    for (const auto &write : writes) {
        EXPECT_NE(write.uid, QStringLiteral("c"));
        EXPECT_FALSE(write.onMainThread);
    }
}

// A sender's display name must not add recipients, copies or attachments to the
// user's reply: every field is percent-encoded.
TEST_F(MailListTest, AHostileDisplayNameGivesOneRecipientAndNoAttachment)
{
    Pop3Server *account = addAccount(QStringLiteral("one"));
    addMail(account, QStringLiteral("m"), QStringLiteral("x&cc=a@b.invalid&attach=/etc/passwd <x@y.invalid>"),
            QStringLiteral("Hi?attach=/etc/shadow&bcc=z@z.invalid"));
    showForm();
    list.fill(true);
    // The first four lines are the preview's header block, and the quote starts at the fifth. The
    // body carries &, quotes, ? and = because those have a meaning inside a URL.
    edit->setPlainText(QStringLiteral("From\nTo\nSubject\nDate\nline one & more\n\"quoted\" ?x=y"));
    selectRows({0});
    QStringList started;
    // Records program and arguments instead of starting anything.
    ui.onStart = [&](const QString &program, const QStringList &arguments, const QString &) {
        started = QStringList{program} + arguments;
    };
    list.reply();
    // The program and exactly one argument: the whole reply travels in a single mailto URL.
    ASSERT_EQ(started.size(), 2);
    EXPECT_EQ(started.at(0), QStringLiteral("xdg-open"));
    // Strict mode refuses characters that should have been percent-encoded, where the tolerant
    // mode would quietly repair them.
    const QUrl url(started.at(1), QUrl::StrictMode);
    ASSERT_TRUE(url.isValid()) << started.at(1).toStdString();
    EXPECT_EQ(url.scheme(), QStringLiteral("mailto"));
    const QString recipients = url.path(QUrl::FullyDecoded);
    EXPECT_EQ(recipients, QStringLiteral("x@y.invalid")) << "the display name is no recipient";
    const QUrlQuery query(url);
    QStringList keys;
    for (const auto &item : query.queryItems())
        keys << item.first;
    // An unencoded & in the subject or body would show up here as a further key such as bcc or
    // attach.
    EXPECT_EQ(keys, (QStringList{"subject", "body"}));
    EXPECT_EQ(query.queryItemValue(QStringLiteral("subject"), QUrl::FullyDecoded),
              QStringLiteral("Re: Hi?attach=/etc/shadow&bcc=z@z.invalid"));
    const QString body = query.queryItemValue(QStringLiteral("body"), QUrl::FullyDecoded);
    EXPECT_TRUE(body.endsWith(QStringLiteral("> line one & more\r\n> \"quoted\" ?x=y\r\n"))) << body.toStdString();
    EXPECT_FALSE(body.contains(QStringLiteral("> Date"))) << "the header block is not quoted";
}

TEST_F(MailListTest, ReplySubjectGetsOneReAndShortTextsAreQuotedWhole)
{
    struct Case
    {
        const char *subject;
        const char *replySubject;
    };
    // The search for "Re:" respects case and looks beyond the start: "AW: Re: x" stays as it is,
    // while "re: x" gets a prefix.
    const Case cases[] = {{"AW: Re: x", "AW: Re: x"}, {"re: x", "Re: re: x"}, {"x", "Re: x"}};
    detail->setEmailAddressFormat(0);
    // replyUrl is static and works on a mail without an account, so this test needs neither form
    // nor list.
    Mail mail(nullptr);
    mail.setFrom(QStringLiteral("Anna <a@x.invalid>"));
    for (const Case &c : cases) {
        mail.setSubject(QString::fromLatin1(c.subject));
        const QUrlQuery query(QUrl(MailListController::replyUrl(mail, {QStringLiteral("only")})));
        EXPECT_EQ(query.queryItemValue(QStringLiteral("subject"), QUrl::FullyDecoded),
                  QString::fromLatin1(c.replySubject));
        EXPECT_EQ(query.queryItemValue(QStringLiteral("body"), QUrl::FullyDecoded),
                  QStringLiteral("\r\n\r\nAnna wrote:\r\n> only\r\n"));
    }
    mail.setReplyTo(QStringLiteral("list@x.invalid"));
    // Reply-To wins over From, and its @ is written as %40. With no lines given, the URL is still
    // complete.
    EXPECT_TRUE(MailListController::replyUrl(mail, {}).startsWith(QStringLiteral("mailto:list%40x.invalid?subject=")));
}

// The reply goes to the addresses the Reply-To field carries, else to those of From.
TEST_F(MailListTest, TheReplyGoesToTheParsedAddressesOnly)
{
    struct Case
    {
        const char *replyTo;
        const char *recipients;
    };
    // The comma inside "Doe, B" does not split the address, and the comment "(list)" is dropped. A
    // quoted name that looks like an address but has none behind it counts as no address, so From
    // is used. The comma between two recipients stays unencoded, as mailto separates them by it.
    const Case cases[] = {
        {"\"boss@corp.example\" <replies@x.invalid>", "replies%40x.invalid"},
        {"a@x.invalid, \"Doe, B\" <b@x.invalid> (list)", "a%40x.invalid,b%40x.invalid"},
        {"\"boss@corp.example\"", "from%40x.invalid"},
        {"", "from%40x.invalid"},
    };
    Mail mail(nullptr);
    mail.setFrom(QStringLiteral("\"Bank <support@bank.example>\" <from@x.invalid>"));
    mail.setSubject(QStringLiteral("s"));
    for (const Case &c : cases) {
        mail.setReplyTo(QString::fromUtf8(c.replyTo));
        const QString url = MailListController::replyUrl(mail, {});
        // The question mark ends the recipient part, so a further address after the expected ones
        // fails the check.
        EXPECT_TRUE(url.startsWith(QStringLiteral("mailto:") + QString::fromLatin1(c.recipients) + u'?'))
            << c.replyTo << " gave " << url.toStdString();
    }
}

// An encoded word in a display name decodes to text of that name: it adds no
// recipient to the reply, and the list shows the name whole.
TEST_F(MailListTest, AnEncodedDisplayNameAddsNoRecipientToTheReply)
{
    const QByteArray hostile = "=?UTF-8?Q?spy=40evil=2Eexample=2Etest=2C_Bob?= <bob@example.test>";
    // The same name is tried in From alone and in Reply-To beside a harmless From, as the reply
    // may take its recipient from either.
    const QByteArray headers[] = {"From: " + hostile + "\r\nSubject: s\r\n",
                                  "Reply-To: " + hostile + "\r\nFrom: carol@example.test\r\nSubject: s\r\n"};
    detail->setEmailAddressFormat(0);
    for (const QByteArray &header : headers) {
        SCOPED_TRACE(header.toStdString());
        Mail mail(nullptr);
        mail.getSource().setText(header + "\r\nbody\r\n");
        // The headers go through the parser and not through the setters, because decoding is what
        // puts the @ and the comma into the name.
        MailParser().parse(&mail);
        const QString url = MailListController::replyUrl(mail, {QStringLiteral("body")});
        EXPECT_TRUE(url.startsWith(QStringLiteral("mailto:bob%40example.test?"))) << url.toStdString();
        EXPECT_EQ(QUrl(url).path(QUrl::FullyDecoded), QStringLiteral("bob@example.test"));
        // This holds for the mail without a Reply-To header too, so getReplyTo has to yield the
        // sender there.
        EXPECT_EQ(Mailformatter::formatAddressList(mail.getReplyTo(), false),
                  QStringLiteral("spy@evil.example.test, Bob"));
    }
}

// A reply to a mail too long to quote whole still reaches the e-mail program,
// a real one started with the argument: the quote ends where the rest would not
// fit into one argument (E2BIG before: the program never started), within a
// line if need be but never within a character, and says so.
TEST_F(MailListTest, AReplyToALongMailReachesTheProgramWithTheQuoteCutToFit)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString recorder = folder.filePath(QStringLiteral("mail-program"));
    {
        QFile script(recorder);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        // The script joins its arguments with null bytes and writes them under a temporary name.
        // The rename makes the result appear in one step, so the waiting test can't read half a
        // file.
        script.write("#!/usr/bin/python3\nimport os, sys\nout = sys.argv[0] + '.out'\n"
                     "open(out + '.tmp', 'wb').write(b'\\0'.join(a.encode() for a in sys.argv[1:]))\n"
                     "os.rename(out + '.tmp', out)\n");
        // Closing writes out the buffered text and gives up the write handle; Linux refuses to
        // execute a file that is still open for writing.
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    QStringList boxes;
    // An error box is collected and not shown, so a failed start ends the wait below at once.
    ui.onMessage = [&](const QString &text, unsigned, int) {
        boxes << text;
        return MessageCodes::ResultOk;
    };
    // The desktop's opener is the recorder here; the arguments are the reply's own.
    ui.onStart = [&](const QString &, const QStringList &arguments, const QString &errorText) {
        // Only the program is swapped. The process is really started, so the system's own limit on
        // one argument applies.
        ShellExecutor::start(ui, recorder, arguments, errorText);
    };
    const QString header = QStringLiteral("From\nTo\nSubject\nDate\n");
    struct Case
    {
        const char *name;
        QString text;
    };
    // The first text has many places to cut between lines. The second is a single line, 40000
    // characters of four bytes each, or twelve once percent-encoded, so it must be cut inside the
    // line. Each is a surrogate pair in QString, which the cut must not split.
    const Case cases[] = {
        {"many lines",
         [] {
             QString lines;
             for (int i = 0; i < 4000; ++i)
                 lines += QStringLiteral("Zeile %1: Grüße aus Köln & \"mehr\" ✓\n").arg(i);
             return lines;
         }()},
        {"one line of four-byte characters", QStringLiteral("😀").repeated(40000)},
    };
    Pop3Server *account = addAccount(QStringLiteral("one"));
    addMail(account, QStringLiteral("m"), QStringLiteral("Anna <a@x.invalid>"), QStringLiteral("long"));
    detail->setEmailAddressFormat(0);
    showForm();
    list.fill(true);
    const QString out = recorder + QStringLiteral(".out");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Otherwise the file of the first case would end the wait of the second one.
        QFile::remove(out);
        edit->setPlainText(header + c.text);
        selectRows({0});
        list.reply();
        ASSERT_TRUE(waitFor([&] { return QFile::exists(out) || !boxes.isEmpty(); }));
        ASSERT_EQ(boxes, QStringList{});
        QFile file(out);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray argument = file.readAll();
        // Strictly below the limit leaves room for the null byte that ends an argument.
        EXPECT_LT(argument.size(), ShellExecutor::ArgumentLimit);
        // Less than 200 bytes may stay unused, so a quote cut far too early fails as well.
        EXPECT_GT(argument.size(), ShellExecutor::ArgumentLimit - 200) << "the quote fills the room";

        const QUrl url(QString::fromUtf8(argument), QUrl::StrictMode);
        ASSERT_TRUE(url.isValid());
        const QString body = QUrlQuery(url).queryItemValue(QStringLiteral("body"), QUrl::FullyDecoded);
        const QString intro = QStringLiteral("\r\n\r\nAnna wrote:\r\n");
        const QString note = QStringLiteral("\r\n[The quote is cut here: the whole mail is too long for a reply.]\r\n");
        ASSERT_TRUE(body.startsWith(intro));
        ASSERT_TRUE(body.endsWith(note));
        // Builds the quote as it would be without a limit, from the fifth line on. What was sent
        // must be a prefix of it, with nothing dropped or changed before the cut.
        QString whole;
        for (const QString &line : edit->toPlainText().split(u'\n').mid(4))
            whole += QStringLiteral("> ") + line + QStringLiteral("\r\n");
        const QString quoted = body.mid(intro.size(), body.size() - intro.size() - note.size());
        EXPECT_GT(quoted.size(), 1000);
        EXPECT_TRUE(whole.startsWith(quoted));
        // A character cut in the middle of its bytes would decode to the replacement character.
        EXPECT_FALSE(quoted.contains(QChar::ReplacementCharacter));
    }
}

TEST_F(MailListTest, RefillingKeepsTheSelectionInTheMailsUnlessToldToClearIt)
{
    Pop3Server *account = addAccount(QStringLiteral("one"));
    Mail *a = addMail(account, QStringLiteral("a"), QStringLiteral("Anna"));
    addMail(account, QStringLiteral("b"), QStringLiteral("Bert"));
    showForm();
    list.fill(true);
    list.sortByColumn(ColumnFrom); // Anna, Bert
    selectRows({0});
    ASSERT_TRUE(a->isSelected());
    addMail(account, QStringLiteral("0"), QStringLiteral("Aaron")); // takes row 0 at the refill
    // Aaron sorts before Anna, so Anna's mail moves to row 1. A selection kept by row number would
    // now mark Aaron.
    list.fill(false);
    EXPECT_TRUE(a->isSelected());
    EXPECT_EQ(list.countSelected(), 1);
    EXPECT_EQ(viewSelectedRows(), QList<int>{1}) << "the view follows the mail to its new row";
    // With true the fill clears both the flags in the mails and the rows selected in the view.
    list.fill(true);
    EXPECT_EQ(list.countSelected(), 0);
    EXPECT_TRUE(viewSelectedRows().isEmpty());
}
