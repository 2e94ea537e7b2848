#include "PreviewListFixture.h"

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
    addAccount(QStringLiteral("empty"));
    addMail(account, QStringLiteral("m"));
    current = account;
    combo.fill();
    EXPECT_EQ(entries(), QStringList{"one"});
    EXPECT_FALSE(box->isEnabled());
    EXPECT_EQ(combo.getSelectedServer(), account);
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
    EXPECT_EQ(entries(), (QStringList{"first", "second", ""}));
    EXPECT_TRUE(box->isEnabled());
    EXPECT_EQ(combo.getSelectedServer(), second);
    detail->setAllServers(true);
    combo.fill();
    EXPECT_EQ(box->currentIndex(), 2);
    EXPECT_EQ(combo.getSelectedServer(), nullptr) << "All servers";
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
    ASSERT_TRUE(global->getServers()->remove(0));
    EXPECT_EQ(combo.getSelectedServer(), nullptr);
    delete account;
}

// The entry's right side tells the new mails, in the plural the number needs.
TEST_F(ComboBoxTest, EntriesAreDrawnInTheAccountColourWithTheNewCount)
{
    Pop3Server *account = addAccount(QStringLiteral("one"), 0x000080); // dark red
    Pop3Server *other = addAccount(QStringLiteral("two"));
    addMail(account, QStringLiteral("a"));
    addMail(other, QStringLiteral("b"));
    combo.fill();
    QImage image(300, 20, QImage::Format_RGB32);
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
        painter.end();
        EXPECT_EQ(picture.pixelColor(299, 19), QColor(128, 0, 0)) << "filled in the account's colour";
        drawn << picture;
    }
    // The right half differs only where a count is written, and 1 and 3 read differently.
    const QImage right0 = drawn[0].copy(150, 0, 150, 20);
    EXPECT_NE(drawn[1].copy(150, 0, 150, 20), right0);
    EXPECT_NE(drawn[2].copy(150, 0, 150, 20), drawn[1].copy(150, 0, 150, 20));

    // "All servers" is drawn on the canvas as prepared.
    QImage all = image;
    QPainter painter(&all);
    combo.drawItem(&painter, 2, rect, false);
    painter.end();
    EXPECT_EQ(all.pixelColor(299, 19), QColor(Qt::green));
    EXPECT_NE(all, image);
}
