#pragma once

#include <QColor>
#include <QFlags>
#include <QString>
#include <QStringList>
#include <QVariant>

class OwnerDataListView;
class QModelIndex;
class QPainter;
class QPalette;
class QRect;

enum class FontStyle { Bold = 1, Italic = 2, Underline = 4, StrikeOut = 8 };
Q_DECLARE_FLAGS(FontStyles, FontStyle)
Q_DECLARE_OPERATORS_FOR_FLAGS(FontStyles)

// What the program's owner-data lists share: the cells are answered by row
// and column identifier from the subclass's model, the rows are painted in the
// model's colours (darker or lighter when selected or under the mouse), and
// single rows or cells are repainted when the model changes. Main thread only;
// the subclass reads its model through the model's own locks.
class BaseListViewController
{
public:
    BaseListViewController();
    virtual ~BaseListViewController();
    BaseListViewController(const BaseListViewController &) = delete;
    BaseListViewController &operator=(const BaseListViewController &) = delete;

    // Index into the view's small images, -1 for none.
    virtual int getImageIndex(int row, int column) = 0;
    virtual QString getText(int row, int column) = 0;
    virtual QColor getBackgroundColor(int row) = 0;
    virtual FontStyles getFontStyle(int row) = 0;
    // -1 leaves the row's selection alone, 0 deselects it, anything else selects it.
    virtual int getSelected(int row) = 0;
    // The contrast colour of the background (black on light, white on dark).
    virtual QColor getTextColor(int row, const QColor &background);

    // Binds the view to this controller and, when captions are given, sets the
    // caption of column i to captions[i] while both exist.
    void setup(OwnerDataListView *view, const QStringList *captions);

    void invalidateRow(OwnerDataListView *view, int row);
    void invalidateCell(OwnerDataListView *view, int row, int column);
    // Only the icon area at the left of the cell (an animated state icon).
    void invalidateCellImage(OwnerDataListView *view, int row, int column);
    // Pads the list with empty entries up to the index, then sets or appends the entry.
    static void setSubItem(QStringList &subItems, const QString &text, int index);

    // The view's requests: one cell's data, one cell's painting, the mouse.
    QVariant onData(OwnerDataListView *view, const QModelIndex &index, int role);
    void onDrawItem(OwnerDataListView *view, QPainter *painter, const QRect &rect, const QModelIndex &index,
                    bool selected);
    // The focus frame around the current row.
    void onDrawFocus(const OwnerDataListView *view, QPainter *painter, const QRect &rowRect, int row, bool selected);
    void onMouseMove(OwnerDataListView *view, int x, int y);
    void onMouseLeave(OwnerDataListView *view);

    int getHotRow() const { return hotRow; }

    // The shade a row is painted in.
    static QColor rowColor(const QColor &background, bool selected, bool hot);
    // The model's colour as the list shows it in the palette's theme: white,
    // the colour of a row nobody coloured, is the list's background when dark.
    static QColor themedColor(const QColor &color, const QPalette &palette);

private:
    void applySelection(OwnerDataListView *view, int row, int selected);
    QColor paintedColor(const QPalette &palette, int row, bool selected);

    int hotRow = -1;
};
