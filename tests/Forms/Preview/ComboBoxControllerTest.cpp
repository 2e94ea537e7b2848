/*
 * Checks which entries the preview's account box gets, which one is chosen and how entries are
 * painted. The tests put accounts and mails into the fixture, call combo.fill(), and read the
 * result from the widget, from getSelectedServer() or from pixels. The current account and the
 * all-servers setting are put in place before fill(), because the chosen entry depends on them.
 */
#include "PreviewListFixture.h"

#include "Forms/Theme/DarkTheme.h"

#include <QImage>
#include <QPainter>

namespace {

class ComboBoxTest : public PreviewListFixture
{
protected:
    QStringList entries() const
    {
        QStringList texts;
        for (int i = 0; i < box->count(); ++i)
            texts << box->itemText(i);
        return texts;
    }
};

} // namespace

TEST_F(ComboBoxTest, OneAccountWithMailsGivesOneDisabledEntry)
{
    Pop3Server *account = addAccount(QStringLiteral("one"));
    // This account has no mails and so gets no entry. With one account left there is nothing to
    // choose, so the box is disabled and has no entry for all servers.
    addAccount(QStringLiteral("empty"));
    addMail(account, QStringLiteral("m"));
    current = account;
    combo.fill();
    EXPECT_EQ(entries(), QStringList{"one"});
    EXPECT_FALSE(box->isEnabled());
    EXPECT_EQ(combo.getSelectedServer(), account);
}

TEST_F(ComboBoxTest, ASingleAccountWithoutAColourIsNoWhiteBarInTheDarkTheme)
{
    Pop3Server *account = addAccount(QStringLiteral("one")); // no colour of its own: white
    addMail(account, QStringLiteral("m"));
    current = account;
    form.setPalette(DarkTheme::darkPalette());
    form.show();
    combo.fill();
    settle();
    const QImage image = box->grab().toImage();
    int white = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            white += image.pixelColor(x, y).lightness() > 200 ? 1 : 0;
    // The text is light, the field dark: far less than a tenth of the box is bright.
    EXPECT_LT(white, image.width() * image.height() / 10);
}

TEST_F(ComboBoxTest, TwoAccountsGetAllServersAndTheCurrentOneOrAllIsChosen)
{
    Pop3Server *first = addAccount(QStringLiteral("first"));
    Pop3Server *second = addAccount(QStringLiteral("second"));
    addMail(first, QStringLiteral("a"));
    addMail(second, QStringLiteral("b"));
    current = second;
    detail->setAllServers(false);
    combo.fill();
    // The entry for all servers comes last and has an empty text, so it is recognised by its index
    // 2 and by the null server it gives.
    EXPECT_EQ(entries(), (QStringList{"first", "second", ""}));
    EXPECT_TRUE(box->isEnabled());
    EXPECT_EQ(combo.getSelectedServer(), second);
    detail->setAllServers(true);
    combo.fill();
    EXPECT_EQ(box->currentIndex(), 2);
    EXPECT_EQ(combo.getSelectedServer(), nullptr) << "All servers";
    // Both calls of fill() chose an entry, yet neither may count as a switch of the account.
    EXPECT_EQ(selectServerCalls, 0);
}

TEST_F(ComboBoxTest, AnAccountThatLosesItsMailsLeavesAndTheFirstBecomesCurrent)
{
    detail->setAllServers(false);
    Pop3Server *first = addAccount(QStringLiteral("first"));
    Pop3Server *second = addAccount(QStringLiteral("second"));
    addMail(first, QStringLiteral("a"));
    addMail(second, QStringLiteral("b"));
    current = second;
    combo.fill();
    // The account stays in the collection but has no mails now. The next fill() drops its entry,
    // and because it was the current one, the choice moves to the first account with a single
    // selection call.
    second->getMailList().clear();
    combo.fill();
    EXPECT_EQ(entries(), QStringList{"first"}) << "the account and All servers went";
    EXPECT_EQ(selectServerCalls, 1);
    EXPECT_EQ(current, first);
    EXPECT_EQ(combo.getSelectedServer(), first);
}

TEST_F(ComboBoxTest, NoEntryIsHandedOnForAnAccountThatLeftTheCollection)
{
    Pop3Server *account = addAccount(QStringLiteral("one"));
    addMail(account, QStringLiteral("a"));
    current = account;
    combo.fill();
    ASSERT_EQ(combo.getSelectedServer(), account);
    // There is no fill() after this, so the box still holds the entry. The lookup has to notice
    // that the account is gone. The removal does not free the account, which is why the test
    // deletes it at the end.
    ASSERT_TRUE(global->getServers()->remove(0));
    EXPECT_EQ(combo.getSelectedServer(), nullptr);
    delete account;
}

// The entry's right side tells the new mails, in the plural the number needs.
TEST_F(ComboBoxTest, EntriesAreDrawnInTheAccountColourWithTheNewCount)
{
    // Account colours keep red in the lowest byte: 0x000080 is red 128, green 0, blue 0, the
    // QColor(128, 0, 0) expected below.
    Pop3Server *account = addAccount(QStringLiteral("one"), 0x000080); // dark red
    Pop3Server *other = addAccount(QStringLiteral("two"));
    addMail(account, QStringLiteral("a"));
    addMail(other, QStringLiteral("b"));
    combo.fill();
    QImage image(300, 20, QImage::Format_RGB32);
    // Neither account uses green, so a pixel that is still green was not painted.
    image.fill(Qt::green);
    const QRect rect(0, 0, 300, 20);
    struct Case
    {
        int count;
        bool text;
    };
    QList<QImage> drawn;
    for (const Case &c : {Case{0, false}, Case{1, true}, Case{3, true}}) {
        account->setNewCount(c.count);
        QImage picture = image;
        QPainter painter(&picture);
        combo.drawItem(&painter, 0, rect, false);
        // The painter must be finished before the image it paints on is read and stored.
        painter.end();
        EXPECT_EQ(picture.pixelColor(299, 19), QColor(128, 0, 0)) << "filled in the account's colour";
        drawn << picture;
    }
    // The right half differs only where a count is written, and 1 and 3 read differently.
    const QImage right0 = drawn[0].copy(150, 0, 150, 20);
    // The name stands the same in all three pictures, so comparing only the part from x = 150
    // isolates the count.
    EXPECT_NE(drawn[1].copy(150, 0, 150, 20), right0);
    EXPECT_NE(drawn[2].copy(150, 0, 150, 20), drawn[1].copy(150, 0, 150, 20));

    // "All servers" is drawn on the canvas as prepared.
    QImage all = image;
    QPainter painter(&all);
    combo.drawItem(&painter, 2, rect, false);
    painter.end();
    // The corner keeps the canvas colour while the picture as a whole changed: text was written,
    // but no background was filled.
    EXPECT_EQ(all.pixelColor(299, 19), QColor(Qt::green));
    EXPECT_NE(all, image);
}

// The closed box shows the chosen entry as the list draws it: an account in its
// colour, and "All servers" (an entry without text) as words, not blank.
TEST_F(ComboBoxTest, TheClosedBoxShowsTheChosenAccountOrAllServers)
{
    Pop3Server *first = addAccount(QStringLiteral("first"), 0x0000C0);   // red
    Pop3Server *second = addAccount(QStringLiteral("second"), 0xC00000); // blue
    addMail(first, QStringLiteral("a"));
    current = first;
    // A twin of the box with nothing chosen: what a blank entry looks like.
    auto *blank = new QComboBox(&form);
    form.layout()->addWidget(blank);
    showForm();
    // Leaves out the frame and, by a square as wide as the box is high, the arrow. A box of 200 x
    // 24 gives a field of 172 x 16.
    const QRect field = box->rect().adjusted(4, 4, -box->height(), -4);
    auto countOf = [&](const QColor &colour) {
        const QImage picture = box->grab(field).toImage();
        int n = 0;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                n += picture.pixelColor(x, y) == colour;
        return n;
    };

    combo.fill();
    ASSERT_EQ(combo.getSelectedServer(), first);
    EXPECT_GT(countOf(QColor(192, 0, 0)), field.width()) << "one account, drawn in its colour";

    addMail(second, QStringLiteral("b"));
    detail->setAllServers(false);
    current = second;
    combo.fill();
    ASSERT_EQ(combo.getSelectedServer(), second);
    EXPECT_EQ(countOf(QColor(192, 0, 0)), 0);
    EXPECT_GT(countOf(QColor(0, 0, 192)), field.width()) << "the chosen one of two";

    detail->setAllServers(true);
    combo.fill();
    ASSERT_EQ(box->currentIndex(), 2);
    ASSERT_EQ(box->itemText(2), QString());
    // Equal size and no focus frame leave the text as the difference between the two boxes.
    blank->resize(box->size());
    box->clearFocus();
    EXPECT_TRUE(box->grab(field).toImage() != blank->grab(field).toImage()) << "All servers is written, not blank";
    EXPECT_EQ(countOf(QColor(0, 0, 192)), 0);
}
