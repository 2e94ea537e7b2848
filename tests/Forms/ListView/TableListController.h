/*
 * Answers a list view's questions about its rows from an in-memory table and notes which cells the
 * view asked to have painted. A test fills rows, gives the delegate the controller's painted set,
 * lets the view paint and then asks paintedCell or paintedRow. The delegate writes into that set
 * by reference, so the controller must outlive it. Nothing here clears the set, so cells from
 * earlier paints stay in it.
 */
#pragma once

#include "Forms/ListView/BaseListViewController.h"
#include "Forms/ListView/OwnerDataListView.h"

#include <QStyledItemDelegate>

#include <QList>
#include <QSet>
#include <QPair>
#include <QVector>

// A list controller over a plain table, recording which cells were painted.
class TableListController : public BaseListViewController
{
public:
    struct Row
    {
        QStringList texts;
        QColor color = Qt::white;
        QList<int> images; // per column, -1 none
        FontStyles style;
        int selected = -1;
    };

    QVector<Row> rows;
    QSet<QPair<int, int>> painted; // (row, column), filled by RecordingDelegate

    int getImageIndex(int row, int column) override
    {
        // A row past the end answers like an empty one, and value() covers a column without an
        // entry: with images {3}, column 0 gives 3 and column 1 gives -1.
        return row < rows.size() ? rows[row].images.value(column, -1) : -1;
    }
    QString getText(int row, int column) override
    {
        return row < rows.size() ? rows[row].texts.value(column) : QString();
    }
    QColor getBackgroundColor(int row) override { return row < rows.size() ? rows[row].color : QColor(Qt::white); }
    FontStyles getFontStyle(int row) override { return row < rows.size() ? rows[row].style : FontStyles(); }
    int getSelected(int row) override { return row < rows.size() ? rows[row].selected : -1; }

    bool paintedCell(int row, int column) const { return painted.contains({row, column}); }
    bool paintedRow(int row) const
    {
        for (const auto &cell : painted) {
            if (cell.first == row)
                return true;
        }
        return false;
    }
};

// Records the cells the view paints, then paints them the controller's way.
class RecordingDelegate : public QStyledItemDelegate
{
public:
    // The view's present delegate is read here, so construct this one before installing it;
    // otherwise inner could be this object and paint() would call itself without end.
    RecordingDelegate(OwnerDataListView *view, QSet<QPair<int, int>> &painted)
        : QStyledItemDelegate(view), painted(painted), inner(view->itemDelegate())
    {}
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        painted.insert({index.row(), index.column()});
        inner->paint(painter, option, index);
    }

private:
    QSet<QPair<int, int>> &painted;
    QAbstractItemDelegate *inner;
};
