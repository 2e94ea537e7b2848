/*
 * Follows the spam filter list from the stored settings into the rows of the configuration window
 * and back. The fixture fills three parallel lists before a window opens; the commands for new,
 * edit and delete change just the rows, and OK writes them back if there was a change. The entry
 * dialog is modal, so a test hands its answer to answerModal first and then calls the command that
 * opens the dialog.
 */
#include "ConfigurationFixture.h"

#include "Forms/Configuration/TFormConfigurationSpamEdit.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

namespace {

using Edit = TFormConfigurationSpamEdit;

QStringList rows(QTreeWidget *list)
{
    QStringList result;
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *row = list->topLevelItem(i);
        result.append(row->text(0) + "|" + row->text(1) + "|" + row->text(2));
    }
    return result;
}

// Gives -1 when nothing is selected, which tells an empty selection from row 0.
int selectedRow(QTreeWidget *list)
{
    const QList<QTreeWidgetItem *> selected = list->selectedItems();
    return selected.isEmpty() ? -1 : list->indexOfTopLevelItem(selected.first());
}

} // namespace

class SpamListTest : public ConfigurationFixture
{
protected:
    SpamListTest()
    {
        common()->setSpamCheck(true);
        spamLists()->getServerList() = QStringList{"one.example", "two.example", "three.example"};
        spamLists()->getResultList() = QStringList{"127.0.0.2", "127.0.0.0/8", "127.0.0.4"};
        spamLists()->getOptionList() = QStringList{"0", "2", "1"};
        // Filling the lists must not count as a change, so that isModified() after OK speaks of OK
        // alone.
        spamLists()->setModified(false);
    }
    QTreeWidget *list() const { return control<QTreeWidget>("SpamListView"); }
    void select(int row) const { list()->setCurrentItem(list()->topLevelItem(row)); }
};

TEST_F(SpamListTest, RowsLoadFromTheListsWithTheFirstSelected)
{
    open();
    EXPECT_EQ(rows(list()),
              (QStringList{"one.example|127.0.0.2|0", "two.example|127.0.0.0/8|2", "three.example|127.0.0.4|1"}));
    EXPECT_EQ(selectedRow(list()), 0);
    // The option is kept in the row as a bare number, out of the user's sight.
    EXPECT_TRUE(list()->isColumnHidden(2));
    EXPECT_TRUE(control<QAction>("ActionSpamEdit")->isEnabled());
    EXPECT_FALSE(controller.isSpamListChanged());
}

TEST_F(SpamListTest, NewEntryOpensWithDefaultsAndGoesBeforeTheSelectedRow)
{
    open();
    select(2);
    answerModal<Edit>([](Edit &dialog) {
        EXPECT_EQ(childNamed<QLineEdit>(&dialog, "EditDomain")->text(), "");
        EXPECT_EQ(childNamed<QLineEdit>(&dialog, "EditResult")->text(), "127.0.0.2");
        EXPECT_EQ(childNamed<QComboBox>(&dialog, "ComboBoxOption")->currentIndex(), 0);
        EXPECT_EQ(childNamed<QComboBox>(&dialog, "ComboBoxOption")->currentText(), "Check all servers (default)");
        childNamed<QLineEdit>(&dialog, "EditDomain")->setText("new.example");
        childNamed<QLineEdit>(&dialog, "EditResult")->setText("127.0.0.0/16");
        // The index is also the stored option: 2 here becomes the "2" at the end of the new row.
        childNamed<QComboBox>(&dialog, "ComboBoxOption")->setCurrentIndex(2);
        childNamed<QPushButton>(&dialog, "ButtonOK")->click();
    });
    controller.newSpamEntry();
    // The new entry takes the selected row's place at 2 and pushes three.example down to 3.
    EXPECT_EQ(rows(list()).value(2), "new.example|127.0.0.0/16|2");
    EXPECT_EQ(rows(list()).value(3), "three.example|127.0.0.4|1");
    EXPECT_EQ(selectedRow(list()), 2);
    EXPECT_TRUE(controller.isSpamListChanged());
}

TEST_F(SpamListTest, NewEntryWithoutSelectionIsAppended)
{
    open();
    // Drops the selection but leaves the current item, so the append shows that the selection
    // decides where the entry goes.
    list()->clearSelection();
    answerModal<Edit>([](Edit &dialog) {
        childNamed<QLineEdit>(&dialog, "EditDomain")->setText("last.example");
        childNamed<QPushButton>(&dialog, "ButtonOK")->click();
    });
    controller.newSpamEntry();
    EXPECT_EQ(rows(list()).size(), 4);
    // Result and option were not touched in the dialog and come from its defaults.
    EXPECT_EQ(rows(list()).last(), "last.example|127.0.0.2|0");
}

TEST_F(SpamListTest, CancelLeavesRowsAndMarkUnchanged)
{
    open();
    const QStringList before = rows(list());
    answerModal<Edit>([](Edit &dialog) {
        childNamed<QLineEdit>(&dialog, "EditDomain")->setText("ignored.example");
        childNamed<QPushButton>(&dialog, "ButtonCancel")->click();
    });
    controller.newSpamEntry();
    EXPECT_EQ(rows(list()), before);
    EXPECT_FALSE(controller.isSpamListChanged());
}

TEST_F(SpamListTest, EditKeepsTheSelectionAndTheHiddenOption)
{
    open();
    select(1);
    answerModal<Edit>([](Edit &dialog) {
        EXPECT_EQ(childNamed<QLineEdit>(&dialog, "EditDomain")->text(), "two.example");
        EXPECT_EQ(childNamed<QLineEdit>(&dialog, "EditResult")->text(), "127.0.0.0/8");
        EXPECT_EQ(childNamed<QComboBox>(&dialog, "ComboBoxOption")->currentIndex(), 2);
        childNamed<QLineEdit>(&dialog, "EditDomain")->setText("renamed.example");
        childNamed<QPushButton>(&dialog, "ButtonOK")->click();
    });
    controller.editSpamEntry();
    // Only the domain was edited. The option goes through the combo box and back, and would be
    // lost if the dialog did not take it from the hidden column.
    EXPECT_EQ(rows(list()).value(1), "renamed.example|127.0.0.0/8|2");
    EXPECT_EQ(selectedRow(list()), 1);
}

TEST_F(SpamListTest, DeletingTheLastRowSelectsTheFirstAndTheOnlyRowLeavesNone)
{
    open();
    select(2);
    controller.deleteSpamEntry();
    EXPECT_EQ(rows(list()).size(), 2);
    EXPECT_EQ(selectedRow(list()), 0);
    // Takes one.example, the row selected after the first deletion; the next call takes
    // two.example, the last one left. Both rely on the selection having moved to a remaining row.
    controller.deleteSpamEntry();
    controller.deleteSpamEntry();
    EXPECT_EQ(rows(list()).size(), 0);
    EXPECT_EQ(selectedRow(list()), -1);
    EXPECT_FALSE(control<QAction>("ActionSpamEdit")->isEnabled());
    EXPECT_FALSE(control<QAction>("ActionSpamDel")->isEnabled());
    EXPECT_FALSE(control<QPushButton>("ButtonSpamLoeschen")->isEnabled());
}

TEST_F(SpamListTest, OkRewritesTheListsAfterAnyChangeEvenToTheSameRows)
{
    open();
    answerModal<Edit>([](Edit &dialog) {
        childNamed<QLineEdit>(&dialog, "EditDomain")->setText("temp.example");
        childNamed<QPushButton>(&dialog, "ButtonOK")->click();
    });
    controller.newSpamEntry();
    controller.deleteSpamEntry(); // the new row, selected
    pressOk();
    // The rows equal the stored ones again, yet the lists count as modified: what matters is that
    // a command changed the rows, not whether the outcome differs.
    EXPECT_TRUE(spamLists()->isModified());
    EXPECT_EQ(spamLists()->getServerList(), (QStringList{"one.example", "two.example", "three.example"}));
    EXPECT_EQ(spamLists()->getOptionList(), (QStringList{"0", "2", "1"}));
}

TEST_F(SpamListTest, OkWithoutChangeLeavesTheListsUnmarked)
{
    open();
    pressOk();
    EXPECT_FALSE(spamLists()->isModified());
}

TEST_F(SpamListTest, CancelOfTheWindowDiscardsChangedRows)
{
    open();
    controller.deleteSpamEntry();
    trigger("ActionCancel");
    // The first row is gone from the window, but the stored list still has its three entries,
    // since without OK nothing is written back.
    EXPECT_EQ(spamLists()->getServerList().size(), 3);
    processReleases();
    // This window has to load its rows from the lists again and must not take over the two rows or
    // the change mark of the first.
    open();
    EXPECT_EQ(rows(list()).size(), 3);
    EXPECT_FALSE(controller.isSpamListChanged());
}

TEST_F(SpamListTest, DisabledFilterDisablesTheListAndItsCommands)
{
    // Set before the window opens, so that it comes up with the filter already off.
    common()->setSpamCheck(false);
    open();
    EXPECT_FALSE(list()->isEnabled());
    EXPECT_FALSE(control<QAction>("ActionSpamNew")->isEnabled());
    EXPECT_FALSE(control<QCheckBox>("SpamBetreffErweitern")->isEnabled());
}

TEST(SpamEditValidation, ResultsAndZones)
{
    const struct
    {
        const char *domain;
        const char *result;
        const char *error; // "" when accepted
    } cases[] = {
        {"bl.example", "127.0.0.0/16", ""},
        {"bl.example", "127.0.0.2", ""},
        {"bl.example", "127.0.0.2/32", ""},
        {"bl.example", "127.0.0.2/0", ""},
        {"bl.example", "127.0.0.2/33", "Result is invalid"},
        {"bl.example", "127.0.0.2/", "Result is invalid"},
        {"bl.example", "abc", "Result is invalid"},
        {"bl.example", "", "Result is invalid"},
        {"bl.example", "255.255.255.255", "Result is invalid"},
        {"", "127.0.0.2", "Please enter the domain name of the filter list."},
        {"   ", "127.0.0.2", "Please enter the domain name of the filter list."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.domain) + " " + c.result);
        EXPECT_EQ(Edit::validationError(c.domain, c.result), QString(c.error));
    }
}

TEST_F(SpamListTest, AnInvalidResultKeepsTheDialogOpen)
{
    open();
    bool stayedOpen = false;
    answerModal<Edit>([&](Edit &dialog) {
        childNamed<QLineEdit>(&dialog, "EditDomain")->setText("bl.example");
        childNamed<QLineEdit>(&dialog, "EditResult")->setText("127.0.0.2/33");
        // The prefix 33 is refused, so this click must leave the dialog open, which the next line
        // records.
        childNamed<QPushButton>(&dialog, "ButtonOK")->click();
        stayedOpen = dialog.isVisible();
        // A valid result lets the second OK close the dialog; newSpamEntry() returns only after
        // that.
        childNamed<QLineEdit>(&dialog, "EditResult")->setText("127.0.0.3");
        childNamed<QPushButton>(&dialog, "ButtonOK")->click();
    });
    controller.newSpamEntry();
    EXPECT_TRUE(stayedOpen);
    // One message for two clicks on OK: the corrected result adds none.
    EXPECT_EQ(shownTexts, QStringList{"Result is invalid"});
    // The first row was selected when the window opened, so the new entry goes before it.
    EXPECT_EQ(rows(list()).value(0), "bl.example|127.0.0.3|0");
}
