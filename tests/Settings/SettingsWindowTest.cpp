/*
 * Checks how the window sections keep placement, columns and toolbar state in an ini store and
 * hand them back to a window. The sections reach the user interface only through small interfaces,
 * which the fakes here implement with plain fields, so no real window is needed. Data runs from
 * the store into a section by load, then to the view by a restore or apply call; a store call and
 * save take it back. Many tests also watch the modified mark, which should be set by real changes
 * only.
 */
#include "Platform/Stores/MemIniFile.h"
#include "Settings/SettingsDeleteMails.h"
#include "Settings/SettingsDetail.h"
#include "Settings/SettingsMain.h"
#include "Settings/SettingsNotify.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Stands in for a window on one 1920 x 1080 screen. The desktop is a separate field because it can
// be larger than the primary screen and start at negative coordinates.
struct FakeWindow : PlacementWindow
{
    QSize screen{1920, 1080};
    QRect virtualDesktop{0, 0, 1920, 1080};
    QSize minimum{200, 150};
    bool maximized = false;
    QRect current;
    QRect normal;
    bool takenOver = false;

    void takeOverPlacement() override { takenOver = true; }
    bool isMaximized() const override { return maximized; }
    QRect geometry() const override { return current; }
    QRect normalGeometry() const override { return normal; }
    void setNormal(const QRect &rect) override
    {
        maximized = false;
        current = normal = rect;
    }
    // Leaves current alone, so a test can tell the normal rectangle from the one the window has
    // now.
    void setMaximized(const QRect &normalRect) override
    {
        maximized = true;
        normal = normalRect;
    }
    QSize minimumSize() const override { return minimum; }
    QSize primaryScreenSize() const override { return screen; }
    QRect desktop() const override { return virtualDesktop; }
};

// Columns by identifier; order[position] = identifier.
struct FakeColumns : ColumnView
{
    // The identifiers start out in order, so column i is at position i.
    explicit FakeColumns(QList<int> widths) : widths(widths)
    {
        for (int i = 0; i < widths.size(); ++i)
            order.append(i);
    }
    QList<int> widths;
    QList<int> order;
    int moves = 0;

    int columnCount() const override { return int(widths.size()); }
    int columnWidth(int id) const override { return widths[id]; }
    void setColumnWidth(int id, int width) override { widths[id] = width; }
    int columnPosition(int id) const override { return int(order.indexOf(id)); }
    // The column is taken out first, so position counts in the list without it. Moving 0 to
    // position 0 in {1, 2, 0} gives {0, 1, 2}. The counter lets a test prove that nothing was
    // moved.
    void moveColumn(int id, int position) override
    {
        order.removeOne(id);
        order.insert(position, id);
        ++moves;
    }
    int columnAt(int position) const override { return order[position]; }
};

struct FakeToolbar : ToolbarView
{
    // The field order matters, since the tests fill it as {name, separator, visible}; a bare name
    // is a visible button.
    struct Button
    {
        QString name;
        bool separator = false;
        bool visible = true;
    };
    QList<Button> buttons;
    bool captions = false;
    bool large = false;

    int buttonCount() const override { return int(buttons.size()); }
    QString buttonName(int i) const override { return buttons[i].name; }
    bool isSeparator(int i) const override { return buttons[i].separator; }
    bool isButtonVisible(int i) const override { return buttons[i].visible; }
    void setButtonVisible(int i, bool visible) override { buttons[i].visible = visible; }
    bool showsCaptions() const override { return captions; }
    void setShowCaptions(bool show) override { captions = show; }
    bool usesLargeImages() const override { return large; }
    void setLargeImages(bool value) override { large = value; }
};

struct FakeAction : CheckableAction
{
    // -1 means that setChecked was not called, which differs from being unchecked.
    int checked = -1;
    void setChecked(bool value) override { checked = value ? 1 : 0; }
};

class SettingsWindowTest : public ::testing::Test
{
protected:
    QString iniPath() const { return dir.filePath("velmorant.ini"); }
    // Gives an empty array when the file can't be opened, so a missing file shows up as a failed
    // comparison.
    QByteArray fileText() const
    {
        QFile file(iniPath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    QTemporaryDir dir;
};

} // namespace

// The whole file is compared, so a key that is added, renamed or moved fails here. The sections
// differ in their designed size, the notify section has no columns, and only the main one has
// Logo. A ColSize of -1 stands for the designed width, and each ColOrder starts as the column's
// own number.
TEST_F(SettingsWindowTest, EachSectionWritesItsKeysInRegistrationOrderWithItsDefaults)
{
    SettingsMain main;
    SettingsNotify notify;
    SettingsDeleteMails deleteMails;
    {
        MemIniFile ini(iniPath());
        EXPECT_TRUE(main.save(&ini));
        EXPECT_TRUE(notify.save(&ini));
        EXPECT_TRUE(deleteMails.save(&ini));
        // Writes the store to disk, where fileText reads it.
        ini.updateFile();
    }
    const QByteArray toolbar = "Maximized=0\r\nShowToolbar=1\r\nShowToolbarCaptions=1\r\nToolbarAbove=1\r\n"
                               "ToolbarLargeIcons=0\r\n";
    const QByteArray columns =
        "ColSize0=-1\r\nColOrder0=0\r\nColSize1=-1\r\nColOrder1=1\r\nColSize2=-1\r\nColOrder2=2\r\n";
    EXPECT_EQ(fileText(), "[MainWindow]\r\nX=0\r\nY=0\r\nWidth=520\r\nHeight=320\r\n" + toolbar + columns
                              + "Logo=1\r\n\r\n"
                                "[NotifyWindow]\r\nX=0\r\nY=0\r\nWidth=510\r\nHeight=240\r\n"
                              + toolbar
                              + "\r\n"
                                "[DeleteMails]\r\nX=0\r\nY=0\r\nWidth=640\r\nHeight=420\r\n"
                              + toolbar + columns + "\r\n");
}

// The separator is hidden too but is not recorded, so the first list is a, b, c. With b shown
// again, c moves up to HiddenButton1, and HiddenButton2 must be deleted or a later load would
// still find the old c there.
TEST_F(SettingsWindowTest, HiddenButtonsAreValuesNumberedWithoutGapsAndALongerFormerListIsDeleted)
{
    SettingsNotify section;
    FakeToolbar toolbar;
    toolbar.buttons = {{"a"}, {"sep", true, false}, {"b"}, {"c"}, {"d"}};
    for (int i : {0, 2, 3})
        toolbar.buttons[i].visible = false;
    section.storeHiddenButtons(toolbar);
    EXPECT_TRUE(section.isModified());
    EXPECT_EQ(section.getHiddenButtons(), QStringList({"a", "b", "c"}));
    MemIniFile ini(iniPath());
    section.save(&ini);

    toolbar.buttons[2].visible = true; // "b" shown again
    section.storeHiddenButtons(toolbar);
    section.save(&ini);
    EXPECT_EQ(ini.readString("NotifyWindow", "HiddenButton0", ""), "a");
    EXPECT_EQ(ini.readString("NotifyWindow", "HiddenButton1", ""), "c");
    EXPECT_FALSE(ini.valueExists("NotifyWindow", "HiddenButton2"));

    // A gap ends the list.
    ini.writeString("NotifyWindow", "HiddenButton3", "x");
    // HiddenButton0 and HiddenButton3 remain, and the load stops at the missing 1 without reaching
    // "x".
    ini.deleteKey("NotifyWindow", "HiddenButton1");
    section.load(&ini);
    EXPECT_EQ(section.getHiddenButtons(), QStringList({"a"}));
}

// The file lists c before a while the toolbar has a before c. The names are compared as a set, so
// the new order is taken over without marking the section. Showing c again leaves just a, which is
// a real change.
TEST_F(SettingsWindowTest, RecordingTheSameHiddenSetLeavesTheSectionUnmarkedAndTakesTheToolbarOrder)
{
    SettingsMain section;
    MemIniFile ini(iniPath());
    ini.writeString("MainWindow", "HiddenButton0", "c");
    ini.writeString("MainWindow", "HiddenButton1", "a");
    section.load(&ini);

    FakeToolbar toolbar;
    toolbar.buttons = {{"a", false, false}, {"b"}, {"c", false, false}};
    section.storeHiddenButtons(toolbar);
    EXPECT_FALSE(section.isModified());
    EXPECT_EQ(section.getHiddenButtons(), QStringList({"a", "c"}));

    toolbar.buttons[2].visible = true;
    section.storeHiddenButtons(toolbar);
    EXPECT_TRUE(section.isModified()) << "a name left over is a change";
}

// The size is settled first and the position after it. A width or height of zero or less becomes
// the designed one, a size below the window's minimum is raised to it, and one that is too large
// is cut. Then the window is moved until it fits: at X 5000 with width 520 it goes to 1920 - 520 =
// 1400. With height 1 the minimum of 150 counts, so Y 1079 becomes 1080 - 150 = 930.
TEST_F(SettingsWindowTest, RestoringClampsTheNormalRectangleIntoTheDesktopAndMarksTheCorrections)
{
    struct Case
    {
        const char *name;
        QRect stored;
        QRect desktop;
        QRect restored;
    };
    const Case cases[] = {
        {"fits", {100, 50, 520, 320}, {0, 0, 1920, 1080}, {100, 50, 520, 320}},
        {"wider than the screen", {10, 10, 3000, 320}, {0, 0, 1920, 1080}, {0, 10, 1920, 320}},
        {"far left", {-5000, 10, 520, 320}, {0, 0, 1920, 1080}, {0, 10, 520, 320}},
        {"far right", {5000, 10, 520, 320}, {0, 0, 1920, 1080}, {1400, 10, 520, 320}},
        {"below", {10, 2000, 520, 320}, {0, 0, 1920, 1080}, {10, 760, 520, 320}},
        {"monitor left of the primary", {-1500, 10, 520, 320}, {-1920, 0, 3840, 1080}, {-1500, 10, 520, 320}},
        // A damaged file: no size is the designed size (520 x 320), and the window fits below.
        {"height -1 at the bottom", {10, 1070, 520, -1}, {0, 0, 1920, 1080}, {10, 760, 520, 320}},
        {"no width at the right", {1915, 10, 0, 320}, {0, 0, 1920, 1080}, {1400, 10, 520, 320}},
        {"both negative", {-20, -20, -500, -500}, {0, 0, 1920, 1080}, {0, 0, 520, 320}},
        // Below the window's minimum (200 x 150): the size it really gets, on the desktop.
        {"one pixel high at the bottom", {10, 1079, 520, 1}, {0, 0, 1920, 1080}, {10, 930, 520, 150}},
        {"one pixel wide at the right", {1919, 10, 1, 320}, {0, 0, 1920, 1080}, {1720, 10, 200, 320}},
    };
    for (const Case &c : cases) {
        SettingsMain section;
        section.setInt(u"X", c.stored.x());
        section.setInt(u"Y", c.stored.y());
        section.setInt(u"Width", c.stored.width());
        section.setInt(u"Height", c.stored.height());
        // The setInt calls above may leave the section marked. Clearing that here means a mark
        // found later comes from restorePlacement.
        section.setModified(false);
        FakeWindow window;
        window.virtualDesktop = c.desktop;
        section.restorePlacement(window);
        EXPECT_TRUE(window.takenOver);
        EXPECT_FALSE(window.maximized);
        EXPECT_EQ(window.current, c.restored) << c.name;
        // Marked exactly when the rectangle had to be corrected, so the correction gets saved and
        // a good placement causes no write.
        EXPECT_EQ(section.isModified(), c.stored != c.restored) << c.name;
    }
}

// X is not set and stays at its default of 0. The stored rectangle ends at 300 + 480 = 780, within
// the 1080 pixels, so it passes unchanged and the section stays unmarked.
TEST_F(SettingsWindowTest, AMaximisedWindowRestoresMaximisedToANormalRectangleOnTheDesktop)
{
    SettingsDetail section;
    section.setInt(u"Y", 300);
    section.setInt(u"Width", 640);
    section.setInt(u"Height", 480);
    section.setInt(u"Maximized", 1);
    section.setModified(false);
    FakeWindow window;
    section.restorePlacement(window);
    EXPECT_TRUE(window.maximized);
    EXPECT_EQ(window.normal, QRect(0, 300, 640, 480));
    EXPECT_FALSE(section.isModified());

    // Restored to normal size it would be out of sight: clamped like a normal one.
    section.setInt(u"X", -5000);
    section.setInt(u"Width", 9000);
    section.setInt(u"Height", -1);
    section.setModified(false);
    section.restorePlacement(window);
    EXPECT_TRUE(window.maximized);
    // Width 9000 is cut to 1920, which forces X to 0. Height -1 becomes this section's designed
    // 400, and Y 300 still fits.
    EXPECT_EQ(window.normal, QRect(0, 300, 1920, 400));
    EXPECT_TRUE(section.isModified());
}

// Storing and restoring correct differently. A restore moves the window back, while a store keeps
// the corner and narrows the size: at 1700, 900 the rest of the desktop is 1920 - 1700 = 220 by
// 1080 - 900 = 180.
TEST_F(SettingsWindowTest, StoringCorrectsTheRectangleAgainstTheDesktopExtent)
{
    SettingsMain section;
    FakeWindow window;
    window.current = QRect(-30, 100, 520, 320);
    section.storePlacement(window);
    MemIniFile ini(iniPath());
    section.save(&ini);
    // The fallback is 1, so reading 0 proves that the corrected value was written.
    EXPECT_EQ(ini.readInteger("MainWindow", "X", 1), 0);
    EXPECT_EQ(ini.readInteger("MainWindow", "Y", 1), 100);

    window.current = QRect(1700, 900, 520, 320);
    section.storePlacement(window);
    EXPECT_TRUE(section.isModified());
    section.save(&ini);
    EXPECT_EQ(ini.readInteger("MainWindow", "Width", 0), 220) << "narrowed to what is left";
    EXPECT_EQ(ini.readInteger("MainWindow", "Height", 0), 180);

    // The correction comes before the comparison. The window still reports 520 x 320, but that is
    // cut to the stored 220 x 180 again.
    section.storePlacement(window);
    EXPECT_FALSE(section.isModified()) << "the same placement again changes nothing";

    window.maximized = true;
    // current still holds the rectangle at 1700, 900, so an X of 40 shows that a maximized window
    // is stored by its normal geometry.
    window.normal = QRect(40, 30, 800, 600);
    section.storePlacement(window);
    section.save(&ini);
    EXPECT_EQ(ini.readInteger("MainWindow", "X", 0), 40);
    EXPECT_EQ(ini.readInteger("MainWindow", "Width", 0), 800);
    EXPECT_EQ(ini.readString("MainWindow", "Maximized", ""), "1");
}

// ColSizeN and ColOrderN belong to column identifier N, not to a place on screen. The orders 2, 0,
// 1 mean that column 0 goes to position 2, column 1 to 0 and column 2 to 1, which reads from left
// to right as 1, 2, 0.
TEST_F(SettingsWindowTest, ColumnsRestoreWidthsAndPositionsByIdentifier)
{
    SettingsMain section;
    MemIniFile ini(iniPath());
    ini.writeInteger("MainWindow", "ColSize0", 0);  // becomes 1
    ini.writeInteger("MainWindow", "ColSize1", -1); // designed width
    ini.writeInteger("MainWindow", "ColSize2", 250);
    ini.writeInteger("MainWindow", "ColOrder0", 2);
    ini.writeInteger("MainWindow", "ColOrder1", 0);
    ini.writeInteger("MainWindow", "ColOrder2", 1);
    section.load(&ini);

    FakeColumns view({100, 120, 140});
    section.restoreColumns(&view);
    EXPECT_EQ(view.widths, QList<int>({1, 120, 250}));
    EXPECT_EQ(view.order, QList<int>({1, 2, 0}));

    // The user widens and moves; what is stored follows the identifiers.
    view.widths[1] = 300;
    // Brings the order back to 0, 1, 2, so each identifier is stored with its own number as
    // position.
    view.moveColumn(0, 0);
    section.storeColumns(&view);
    section.save(&ini);
    EXPECT_EQ(ini.readInteger("MainWindow", "ColOrder0", -1), 0);
    EXPECT_EQ(ini.readInteger("MainWindow", "ColOrder1", -1), 1);
    EXPECT_EQ(ini.readInteger("MainWindow", "ColOrder2", -1), 2);
    EXPECT_EQ(ini.readInteger("MainWindow", "ColSize1", -1), 300);

    // A stored position that no column takes leaves that column where the others put it.
    ini.writeInteger("MainWindow", "ColOrder0", 1);
    // Position 7 doesn't exist in a list of three. Column 2 takes position 0 and column 0 takes 1,
    // which leaves the last place for column 1.
    ini.writeInteger("MainWindow", "ColOrder1", 7);
    ini.writeInteger("MainWindow", "ColOrder2", 0);
    section.load(&ini);
    FakeColumns fresh({10, 20, 30});
    section.restoreColumns(&fresh);
    EXPECT_EQ(fresh.order, QList<int>({2, 0, 1}));

    // A window section without columns does nothing with a list view.
    SettingsNotify notify;
    FakeColumns untouched({10, 20});
    notify.restoreColumns(&untouched);
    notify.storeColumns(&untouched);
    EXPECT_EQ(untouched.moves, 0);
    EXPECT_FALSE(notify.isModified());
}

// The file sets only the hidden buttons, so captions on and small images come from the defaults.
TEST_F(SettingsWindowTest, ToolbarSettingsApplyAndToggle)
{
    SettingsMain section;
    FakeToolbar toolbar;
    toolbar.buttons = {{"check"}, {"sep", true, false}, {"preview"}};
    MemIniFile ini(iniPath());
    ini.writeString("MainWindow", "HiddenButton0", "preview");
    ini.writeString("MainWindow", "HiddenButton1", "sep");
    section.load(&ini);

    section.applyToolbar(toolbar);
    EXPECT_TRUE(toolbar.captions);
    EXPECT_FALSE(toolbar.large);
    EXPECT_TRUE(toolbar.buttons[0].visible);
    EXPECT_FALSE(toolbar.buttons[1].visible) << "separators keep their visibility";
    EXPECT_FALSE(toolbar.buttons[2].visible);

    FakeAction action;
    // A toggle flips the stored setting, applies it to the toolbar and sets the action's check
    // mark to match.
    section.toggleToolbarLargeIcons(toolbar, &action);
    EXPECT_TRUE(toolbar.large);
    EXPECT_EQ(action.checked, 1);
    // The action is optional, and a null one is accepted.
    section.toggleToolbarCaptions(toolbar, nullptr);
    EXPECT_FALSE(toolbar.captions);
    EXPECT_TRUE(section.isModified());
    section.save(&ini);
    EXPECT_EQ(ini.readString("MainWindow", "ToolbarLargeIcons", ""), "1");
    EXPECT_EQ(ini.readString("MainWindow", "ShowToolbarCaptions", ""), "0");
}

// Section and key names match without regard to case, but the spelling has to be the registered
// one. A renamed key would leave values in existing files unread, so readNextEmailAfetrDelete has
// to stay as it is.
TEST_F(SettingsWindowTest, ThePreviewSectionKeepsItsKeyNamesAsRegisteredAndItsDefaults)
{
    SettingsDetail section;
    {
        MemIniFile ini(iniPath());
        ini.writeString("DetailWindow", "readNextEmailAfterDelete", "1"); // another spelling
        ini.writeString("detailwindow", "SHOWCLICKABLELINKS", "0");       // only the case differs
        section.load(&ini);
    }
    EXPECT_FALSE(section.getReadNextEmailAfetrDelete());
    EXPECT_FALSE(section.getShowClickableLinks());
    EXPECT_TRUE(section.getPreferHtmlContent());
    EXPECT_TRUE(section.getAllServers());
    EXPECT_TRUE(section.getWarnOnLinkClick());
    EXPECT_EQ(section.getSplitter(), -1);
    EXPECT_EQ(section.getMailListSortColumn(), -1);
    EXPECT_TRUE(section.getMailListSortAscending());

    // Removes the file so that the new store starts empty and the text below comes from this save
    // alone.
    QFile::remove(iniPath());
    MemIniFile fresh(iniPath());
    section.setSavePath("/home/user/saved");
    section.save(&fresh);
    fresh.updateFile();
    const QByteArray text = fileText();
    // showClickableLinks=0 is the value loaded above and savePath was set by hand; the other
    // values are defaults, which a save writes out as well. The match starts at the last of this
    // section's six columns.
    EXPECT_TRUE(text.contains("\r\nColSize5=-1\r\nColOrder5=5\r\nSplitter=-1\r\nMailListSorting=\r\n"
                              "MailListSortColumn=-1\r\nPreferHtmlContent=1\r\nAllServers=1\r\n"
                              "MailListSortAscending=1\r\nDeleteShowDetails=1\r\nShowInfoPanel=1\r\n"
                              "emailAddressFormat=0\r\nsavePath=/home/user/saved\r\nreadNextEmailAfetrDelete=0\r\n"
                              "showClickableLinks=0\r\nwarnOnLinkClick=1\r\n"))
        << text.toStdString();
    EXPECT_TRUE(text.startsWith("[DetailWindow]\r\nX=0\r\nY=0\r\nWidth=600\r\nHeight=400\r\n"));
}
