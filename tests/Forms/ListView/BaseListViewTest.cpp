/*
 * Shows a real list view on a table controller and checks its colours, text placement, repaints,
 * selection, tool tips and column order. The tests change the controller's rows, invalidate what
 * changed, and then either read pixels from a grab of the viewport or ask the controller's painted
 * record which cells were drawn. Painting happens in the event loop, so a test waits for the
 * expected paint, flushes what is still pending, and only then checks that nothing else was drawn.
 * The record has to be cleared between steps. Colour rules and list padding are also tested
 * without a view, and the terminating state in a separate process.
 */
#include "Forms/ListView/BaseListViewController.h"
#include "Forms/ListView/OwnerDataListView.h"
#include "Forms/Theme/DarkTheme.h"
#include "Settings/GlobalSettings.h"
#include "TableListController.h"
#include "support/WaitFor.h"

#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QItemSelectionModel>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Filled with one colour, so that any pixel inside the icon can be compared.
QIcon solidIcon(const QColor &color)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(color);
    return QIcon(pixmap);
}

struct ShadeCase
{
    bool selected;
    bool hot;
    QColor expected;
};

// A shown list of three wide columns over the table controller.
class ListFixture : public ::testing::Test
{
protected:
    // Builds the list in the order the tests depend on: columns and icons, rows, controller, item
    // count, and last the delegate that records painting into controller.painted. The columns take
    // 150 + 150 + 100 = 400 pixels and fit into the width of 420. No row has an icon (-1), and all
    // are white, until a test changes that.
    void SetUp() override
    {
        view.setColumns({{QStringLiteral("Label"), 150, Qt::AlignLeft},
                         {QStringLiteral("Status"), 150, Qt::AlignLeft},
                         {QStringLiteral("Pause"), 100, Qt::AlignRight}});
        view.setSmallImages({solidIcon(Qt::red), solidIcon(Qt::blue)}, QSize(16, 16));
        for (int i = 0; i < 6; ++i)
            controller.rows.append({{QStringLiteral("Row %1").arg(i), QStringLiteral("idle"), QStringLiteral("12")},
                                    Qt::white,
                                    {-1, -1, -1},
                                    {},
                                    -1});
        controller.setup(&view, nullptr);
        // The view does not learn of rows by itself; the count must be set whenever the
        // controller's rows change.
        view.setItemCount(int(controller.rows.size()));
        view.setItemDelegate(new RecordingDelegate(&view, controller.painted));
        view.resize(420, 240);
        view.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&view));
        settle();
    }

    // Lets every pending repaint happen, then forgets what was painted.
    void settle()
    {
        // Waits for a paint of row 0, so call this only after something that repaints the whole
        // list. Otherwise it runs into the timeout.
        EXPECT_SOON(paintedAll(), 5000);
        flush();
        controller.painted.clear();
    }
    bool paintedAll() { return controller.paintedRow(0); }
    void flush()
    {
        // Several rounds, because handling one event may post another, such as a layout that asks
        // for a repaint.
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
    }
    // grab() renders the viewport at once instead of reading the screen, so the image shows the
    // present state of rows, selection and hot row.
    QImage shot() { return view.viewport()->grab().toImage(); }
    // Selects row 1 or not, puts the mouse on it or on row 4, and checks its shade.
    void expectRowOneShade(const ShadeCase &c)
    {
        view.selectionModel()->clearSelection();
        if (c.selected)
            view.selectionModel()->select(view.model()->index(1, 0),
                                          QItemSelectionModel::Select | QItemSelectionModel::Rows);
        // For the case without the mouse the pointer goes to row 4 and is not just left alone, as
        // an earlier case may have put it on row 1.
        moveMouse(c.hot ? cell(1, 1).center() : cell(4, 1).center());
        // The pixel lies near the right edge of the status column, which the short left-aligned
        // "idle" does not reach, so it shows pure background.
        EXPECT_SOON_EQ(shot().pixelColor(cell(1, 1).right() - 3, cell(1, 1).center().y()), c.expected, 5000);
    }
    // In viewport coordinates and by column identifier, so it still finds the cell after columns
    // were moved.
    QRect cell(int row, int column) { return view.visualRect(view.model()->index(row, column)); }
    // Sends the event straight to the viewport, which makes the tests independent of the real
    // pointer.
    void moveMouse(const QPoint &at)
    {
        QMouseEvent move(QEvent::MouseMove, at, view.viewport()->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QApplication::sendEvent(view.viewport(), &move);
    }
    // Darkest pixel's x positions (text pixels) inside a rectangle.
    static QPair<int, int> inkRange(const QImage &image, const QRect &rect, const QColor &background)
    {
        // Both stay -1 if the rectangle holds nothing but background. Any pixel that differs from
        // the background counts, smoothed glyph edges included.
        int first = -1;
        int last = -1;
        // Inside the focus frame's lines.
        for (int x = rect.left() + 1; x < rect.right(); ++x) {
            for (int y = rect.top() + 2; y < rect.bottom() - 1; ++y) {
                if (image.pixelColor(x, y) != background) {
                    if (first < 0)
                        first = x;
                    last = x;
                    // One such pixel is enough for this column of pixels; go on with the next.
                    break;
                }
            }
        }
        return {first, last};
    }

    OwnerDataListView view;
    TableListController controller;
};

TEST_F(ListFixture, WhiteRowShadesWhenSelectedAndUnderTheMouse)
{
    // Selection darkens white by 64 and the mouse by 16, and the two add up: 255 - 64 = 191, 255 -
    // 16 = 239, 255 - 80 = 175.
    const ShadeCase cases[] = {
        {false, false, QColor(255, 255, 255)},
        {true, false, QColor(191, 191, 191)},
        {false, true, QColor(239, 239, 239)},
        {true, true, QColor(175, 175, 175)},
    };
    for (const ShadeCase &c : cases) {
        expectRowOneShade(c);
        // The text stays black on every shade; its darkest pixel is pure black.
        const QImage image = shot();
        QColor darkest = Qt::white;
        // The first 60 pixels cover the start of the label. Smoothed edges are grey, so the search
        // is for the darkest pixel, not for a particular one.
        for (int x = cell(1, 0).left(); x < cell(1, 0).left() + 60; ++x) {
            for (int y = cell(1, 0).top(); y <= cell(1, 0).bottom(); ++y) {
                if (image.pixelColor(x, y).lightness() < darkest.lightness())
                    darkest = image.pixelColor(x, y);
            }
        }
        EXPECT_EQ(darkest, QColor(0, 0, 0)) << "selected " << c.selected << " hot " << c.hot;
        EXPECT_EQ(controller.getTextColor(1, c.expected), QColor(0, 0, 0));
    }
}

TEST_F(ListFixture, DarkRowGetsWhiteText)
{
    controller.rows[2].color = QColor(0, 0, 128);
    // Writing to the row does not repaint it; the view has to be told.
    controller.invalidateRow(&view, 2);
    EXPECT_SOON_EQ(shot().pixelColor(cell(2, 1).right() - 3, cell(2, 1).center().y()), QColor(0, 0, 128), 5000);
    const QImage image = shot();
    // One pure white pixel proves the text colour, since the row's background is dark blue. The
    // outer loop stops once it is found.
    bool white = false;
    for (int x = cell(2, 0).left(); x < cell(2, 0).left() + 60 && !white; ++x) {
        for (int y = cell(2, 0).top(); y <= cell(2, 0).bottom(); ++y)
            white = white || image.pixelColor(x, y) == QColor(255, 255, 255);
    }
    EXPECT_TRUE(white);
}

// In the dark theme an uncoloured (white) row takes the list's own background,
// shaded lighter when selected or under the mouse, with white text; a row
// with a colour of its own keeps it.
TEST_F(ListFixture, DarkThemeRowsTakeTheListBackgroundAndStayReadable)
{
    const QPalette dark = DarkTheme::darkPalette();
    view.setPalette(dark);
    controller.rows[3].color = QColor(255, 255, 128);
    const QColor base = dark.color(QPalette::Base);
    // Asserted because the shades below are worked out from 30: 30 + 64 = 94 when selected, 30 +
    // 16 = 46 under the mouse and 30 + 80 = 110 for both.
    ASSERT_EQ(base, QColor(30, 30, 30));
    const ShadeCase cases[] = {
        {false, false, base},
        {true, false, QColor(94, 94, 94)},
        {false, true, QColor(46, 46, 46)},
        {true, true, QColor(110, 110, 110)},
    };
    for (const ShadeCase &c : cases) {
        expectRowOneShade(c);
        const QImage image = shot();
        QColor lightest = Qt::black;
        for (int x = cell(1, 0).left(); x < cell(1, 0).left() + 60; ++x) {
            for (int y = cell(1, 0).top(); y <= cell(1, 0).bottom(); ++y) {
                if (image.pixelColor(x, y).lightness() > lightest.lightness())
                    lightest = image.pixelColor(x, y);
            }
        }
        EXPECT_EQ(lightest, QColor(255, 255, 255)) << "selected " << c.selected << " hot " << c.hot;
        // Checked in every round, so that shading row 1 cannot disturb a row with its own colour.
        EXPECT_EQ(shot().pixelColor(cell(3, 1).right() - 3, cell(3, 1).center().y()), QColor(255, 255, 128));
    }
    // The light theme keeps white rows white.
    EXPECT_EQ(BaseListViewController::themedColor(Qt::white, DarkTheme::lightPalette()), QColor(Qt::white));
    EXPECT_EQ(BaseListViewController::themedColor(QColor(0, 0, 128), dark), QColor(0, 0, 128));
}

TEST_F(ListFixture, IconComesFirstAndPushesTheText)
{
    // Index 0 is the red icon passed to setSmallImages(); -1 means no icon.
    controller.rows[2].images = {0, -1, -1};
    controller.invalidateRow(&view, 2);
    EXPECT_SOON_EQ(shot().pixelColor(cell(2, 0).left() + 2, cell(2, 0).center().y()), QColor(Qt::red), 5000);
    const QImage image = shot();
    // Skips the 16 pixels of the icon, whose red would otherwise count as ink.
    const QRect withIcon = cell(2, 0).adjusted(16, 0, 0, 0);
    const int textWithIcon = inkRange(image, withIcon, Qt::white).first;
    const int textWithout = inkRange(image, cell(1, 0), Qt::white).first;
    // A leading blank before the text in both cases, the icon's width more with the icon.
    EXPECT_GT(textWithout, cell(1, 0).left() + 1);
    // Both labels begin with "Row", so their first ink can be compared. If it lies 5 pixels into
    // the cell without an icon, it must lie 21 pixels in with one.
    EXPECT_EQ(textWithIcon - cell(2, 0).left(), textWithout - cell(1, 0).left() + 16);
    EXPECT_EQ(image.pixelColor(cell(1, 0).left() + 2, cell(1, 0).center().y()), QColor(Qt::white));
}

// The number has to stand one blank away from the right edge. The blank's width comes from the
// view's font, so the test does not depend on the font in use.
TEST_F(ListFixture, RightJustifiedColumnKeepsATrailingBlank)
{
    const QImage image = shot();
    const QRect pause = cell(2, 2);
    const auto ink = inkRange(image, pause, Qt::white);
    ASSERT_GE(ink.second, 0);
    const int blank = view.fontMetrics().horizontalAdvance(QLatin1Char(' '));
    EXPECT_GT(ink.first, pause.center().x());
    // The last ink may lie up to 2 pixels right or 3 pixels left of the expected place, because
    // glyphs do not fill their advance exactly. With a blank of 4 and a right edge at 399 it must
    // fall between 392 and 397.
    EXPECT_LE(ink.second, pause.right() - blank + 2);
    EXPECT_GE(ink.second, pause.right() - blank - 3);
}

TEST_F(ListFixture, LongTextEndsInAnEllipsisInsideItsColumn)
{
    controller.rows[3].texts[0] = QString(200, QLatin1Char('W'));
    // The model still hands out the full text; shortening is a matter of painting only.
    EXPECT_EQ(view.model()->data(view.model()->index(3, 0)).toString(), QString(200, QLatin1Char('W')));
    controller.invalidateRow(&view, 3);
    EXPECT_SOON(controller.paintedCell(3, 0), 5000);
    flush();
    // Nothing of column 0 runs into column 1.
    const auto ink = inkRange(shot(), cell(3, 1), Qt::white);
    const auto statusInk = inkRange(shot(), cell(2, 1), Qt::white);
    // Both rows say "idle" in this column. Had the long label run over, the ink of row 3 would
    // start further left than that of row 2.
    EXPECT_EQ(ink.first - cell(3, 1).left(), statusInk.first - cell(2, 1).left());
}

TEST_F(ListFixture, HotRowRepaintsOnlyWhenTheRowChanges)
{
    moveMouse(cell(1, 0).center());
    EXPECT_SOON(controller.paintedRow(1), 5000);
    EXPECT_EQ(controller.getHotRow(), 1);
    // Late paints from this move must be in the record before it is cleared, or they would count
    // against the next step.
    flush();
    controller.painted.clear();

    // Another column of the same row: the hot row stays 1, so nothing may be repainted.
    moveMouse(cell(1, 1).center() + QPoint(3, 1));
    flush();
    EXPECT_TRUE(controller.painted.isEmpty());

    moveMouse(cell(2, 0).center());
    // Row 1 loses its shade and row 2 gains it, so both need a repaint, but not their neighbours.
    EXPECT_SOON(controller.paintedRow(1) && controller.paintedRow(2), 5000);
    EXPECT_EQ(controller.getHotRow(), 2);
    flush();
    EXPECT_FALSE(controller.paintedRow(0));
    EXPECT_FALSE(controller.paintedRow(3));
    controller.painted.clear();

    // When the mouse leaves there is no hot row, which is reported as -1, and only the row that
    // was hot is drawn again.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(view.viewport(), &leave);
    EXPECT_EQ(controller.getHotRow(), -1);
    EXPECT_SOON(controller.paintedRow(2), 5000);
    flush();
    EXPECT_FALSE(controller.paintedRow(1));
}

TEST_F(ListFixture, CellAndImageInvalidationRepaintOnlyThatCell)
{
    controller.invalidateCell(&view, 4, 2);
    EXPECT_SOON(controller.paintedCell(4, 2), 5000);
    flush();
    EXPECT_FALSE(controller.paintedCell(4, 0));
    EXPECT_FALSE(controller.paintedCell(4, 1));
    EXPECT_FALSE(controller.paintedRow(3));
    controller.painted.clear();

    // The user moved the status column first: the cell follows its column.
    view.moveColumn(1, 0);
    // Moving a column repaints the list. That has to be over and forgotten before a single cell
    // can be checked.
    settle();
    // Column 0 now stands in second place. The call must go by identifier; taken as a position, 0
    // would hit the status column, which is column 1.
    controller.invalidateCellImage(&view, 5, 0);
    EXPECT_SOON(controller.paintedCell(5, 0), 5000);
    flush();
    EXPECT_FALSE(controller.paintedCell(5, 1));
    EXPECT_FALSE(controller.paintedCell(5, 2));

    // Outside the list nothing happens.
    controller.invalidateRow(&view, 99);
    // Rows and columns out of range must be ignored quietly; the test passes if these calls
    // return.
    controller.invalidateCell(&view, -1, 0);
    controller.invalidateCell(&view, 0, 7);
}

TEST_F(ListFixture, UserSelectionSurvivesRepaintsWhenTheModelLeavesIt)
{
    view.selectionModel()->select(view.model()->index(2, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    for (int row = 0; row < 6; ++row)
        controller.invalidateRow(&view, row);
    // Row 5 was invalidated last, so once it is drawn the flush picks up the rest. Painting
    // fetches the rows' data, and that must not touch a selection made in the view.
    EXPECT_SOON(controller.paintedRow(5), 5000);
    flush();
    EXPECT_TRUE(view.selectionModel()->isRowSelected(2, QModelIndex()));
    EXPECT_FALSE(view.selectionModel()->isRowSelected(3, QModelIndex()));
}

TEST_F(ListFixture, ModelSelectionIsAppliedOnRequest)
{
    // Several rows must be selectable, or choosing row 3 would deselect row 0 by itself and hide a
    // missing deselection.
    view.setSelectionMode(QAbstractItemView::MultiSelection);
    view.selectionModel()->select(view.model()->index(0, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // 0 asks for the row to be deselected and 1 for it to be selected.
    controller.rows[0].selected = 0;
    controller.rows[3].selected = 1;
    // Reading a row's data is what passes its request on. The check below waits, as the selection
    // may change only after data() has returned.
    view.model()->data(view.model()->index(0, 0));
    view.model()->data(view.model()->index(3, 0));
    EXPECT_SOON(view.selectionModel()->isRowSelected(3, QModelIndex()), 5000);
    EXPECT_FALSE(view.selectionModel()->isRowSelected(0, QModelIndex()));
}

TEST_F(ListFixture, ItemCountKeepsTheSelectionOfRowsThatStay)
{
    view.selectionModel()->select(view.model()->index(1, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    controller.rows.append(controller.rows[0]);
    view.setItemCount(7);
    EXPECT_EQ(view.model()->rowCount(), 7);
    EXPECT_TRUE(view.selectionModel()->isRowSelected(1, QModelIndex()));
    // Only the count shrinks; the controller still holds seven rows. Row 1 is now the last one and
    // must stay selected.
    view.setItemCount(2);
    EXPECT_EQ(view.model()->rowCount(), 2);
    EXPECT_TRUE(view.selectionModel()->isRowSelected(1, QModelIndex()));
    view.setItemCount(0);
    EXPECT_EQ(view.model()->rowCount(), 0);
    EXPECT_FALSE(view.selectionModel()->hasSelection());
}

// Qt shows a tool tip as rich text if it looks like HTML, so a server's reply could otherwise
// bring in formatting and images. The reply must arrive with its markup escaped.
TEST_F(ListFixture, ToolTipIsEscapedText)
{
    const QString hostile = QStringLiteral("-ERR <img src=\"http://x/\"> & <b>bold</b>");
    view.setInfoTip([&](int row) { return row == 1 ? hostile : QString(); });
    const QString tip = view.model()->data(view.model()->index(1, 0), Qt::ToolTipRole).toString();
    EXPECT_FALSE(tip.contains(QStringLiteral("<img")));
    EXPECT_TRUE(tip.contains(QStringLiteral("&lt;img src=")));
    EXPECT_TRUE(tip.contains(QStringLiteral("&amp; &lt;b&gt;bold&lt;/b&gt;")));
    // An empty tip has to become an invalid QVariant, which means no tool tip at all.
    EXPECT_FALSE(view.model()->data(view.model()->index(2, 0), Qt::ToolTipRole).isValid());
}

TEST_F(ListFixture, SetupNamesColumnsByIdentifier)
{
    // Two captions for three columns: the third must keep its own.
    const QStringList captions{QStringLiteral("Konto"), QStringLiteral("Zustand")};
    // Done before setup(), so that captions assigned by position would land on the wrong columns.
    // The visible order is now 2, 0, 1, and setup() must leave it so.
    view.moveColumn(2, 0);
    controller.setup(&view, &captions);
    EXPECT_EQ(view.columnCaption(0), QStringLiteral("Konto"));
    EXPECT_EQ(view.columnCaption(1), QStringLiteral("Zustand"));
    EXPECT_EQ(view.columnCaption(2), QStringLiteral("Pause"));
    EXPECT_EQ(view.columnAt(0), 2);
    EXPECT_EQ(view.columnPosition(0), 1);
}

// Setting an item past the end first fills the gap with empty strings: index 2 in an empty list
// gives two empty items and then "x". An index inside the list replaces that item and keeps the
// others.
TEST(BaseListViewControllerTest, SetSubItemPadsThenAppendsOrReplaces)
{
    struct Case
    {
        QStringList before;
        int index;
        QStringList after;
    };
    const Case cases[] = {
        {{}, 0, {QStringLiteral("x")}},
        {{}, 2, {QString(), QString(), QStringLiteral("x")}},
        {{QStringLiteral("a")}, 1, {QStringLiteral("a"), QStringLiteral("x")}},
        {{QStringLiteral("a"), QStringLiteral("b")}, 0, {QStringLiteral("x"), QStringLiteral("b")}},
        {{QStringLiteral("a"), QStringLiteral("b")}, 1, {QStringLiteral("a"), QStringLiteral("x")}},
    };
    for (const Case &c : cases) {
        // A copy, because setSubItem() changes the list it is given.
        QStringList list = c.before;
        BaseListViewController::setSubItem(list, QStringLiteral("x"), c.index);
        EXPECT_EQ(list, c.after) << c.index;
    }
}

TEST(BaseListViewControllerTest, RowShadeTable)
{
    EXPECT_EQ(BaseListViewController::rowColor(QColor(255, 255, 255), false, false), QColor(255, 255, 255));
    EXPECT_EQ(BaseListViewController::rowColor(QColor(255, 255, 255), true, false), QColor(191, 191, 191));
    EXPECT_EQ(BaseListViewController::rowColor(QColor(255, 255, 255), false, true), QColor(239, 239, 239));
    EXPECT_EQ(BaseListViewController::rowColor(QColor(255, 255, 255), true, true), QColor(175, 175, 175));
    // Black cannot get darker, so the shade goes the other way: 0 + 64 + 16 = 80.
    EXPECT_EQ(BaseListViewController::rowColor(QColor(0, 0, 0), true, true), QColor(80, 80, 80));
}

using BaseListViewDeathTest = ListFixture;

// Once terminating, the model must answer with nothing. The state is set in a child process only,
// so it cannot leak into other tests. GoogleTest runs suites whose names end in DeathTest before
// the others.
TEST_F(BaseListViewDeathTest, WhileTerminatingRequestsAreLeftUnanswered)
{
    // In this style the child starts the test program afresh and builds its own fixture, instead
    // of going on from a fork of a process with a running Qt application.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            const bool before = view.model()->data(view.model()->index(0, 0)).isValid();
            GlobalSettings::setTerminating();
            const bool after = view.model()->data(view.model()->index(0, 0)).isValid();
            std::_Exit(before && !after ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
