/*
 * Flat list widget that turns cell reads, painting and mouse movement into calls on one
 * controller. The model `rows` holds the row count and captions, while cell contents come from
 * `owner` when the view or delegate asks. Column identifiers are logical header indexes, so they
 * survive moves by the user. Until setController is called, cells are empty and mouse movement is
 * not reported.
 */
#include "Forms/ListView/OwnerDataListView.h"

#include "Forms/ListView/BaseListViewController.h"
#include "Forms/ListView/OwnerDataModel.h"
#include "Forms/ListView/OwnerDrawDelegate.h"

#include <QEvent>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>

// Model and delegate are children of the view and die with it. Equal row heights let the tree view
// skip measuring each row, and countPerPage relies on them too. Mouse tracking is needed so that
// moves without a pressed button reach viewportEvent.
OwnerDataListView::OwnerDataListView(QWidget *parent) : QTreeView(parent), rows(new OwnerDataModel(this))
{
    setModel(rows);
    setItemDelegate(new OwnerDrawDelegate(this));
    setRootIsDecorated(false);
    setIndentation(0);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(false);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setMouseTracking(true);
    header()->setSectionsMovable(true);
    header()->setStretchLastSection(false);
}

OwnerDataListView::~OwnerDataListView() = default;

// The model must get the captions first: its reset creates the header sections that resizeSection
// then sizes by logical index.
void OwnerDataListView::setColumns(const QList<Column> &columns)
{
    QStringList captions;
    QList<Qt::Alignment> alignments;
    for (const Column &column : columns) {
        captions << column.caption;
        alignments << column.alignment;
    }
    rows->setColumns(captions, alignments);
    for (int i = 0; i < columns.size(); ++i)
        header()->resizeSection(i, columns[i].width);
}

Qt::Alignment OwnerDataListView::columnAlignment(int identifier) const { return rows->alignment(identifier); }

void OwnerDataListView::setColumnCaption(int identifier, const QString &caption)
{
    rows->setCaption(identifier, caption);
}

QString OwnerDataListView::columnCaption(int identifier) const { return rows->caption(identifier); }

void OwnerDataListView::setItemCount(int count) { rows->setRowCount(count); }

void OwnerDataListView::insertItems(int row, int count) { rows->addRows(row, count); }

int OwnerDataListView::itemCount() const { return rows->rowCount(); }

void OwnerDataListView::setSmallImages(const QList<QIcon> &list, const QSize &size)
{
    images = list;
    imageSize = size;
    setIconSize(size);
    viewport()->update();
}

// The controller is not owned, so it has to outlive its use here. All contents come from it, hence
// the full repaint.
void OwnerDataListView::setController(BaseListViewController *value)
{
    owner = value;
    viewport()->update();
}

QRect OwnerDataListView::rowBounds(int row) const
{
    if (row < 0 || row >= itemCount() || rows->columnCount() == 0)
        return {};
    const QRect cell = visualRect(rows->index(row, 0));
    if (cell.isEmpty())
        return {};
    // The cell gives only top and height. Left and width come from the header, so with columns 400
    // pixels wide scrolled by 30 the result starts at -30 and is 400 wide.
    return QRect(-horizontalOffset(), cell.top(), header()->length(), cell.height());
}

int OwnerDataListView::rowAt(const QPoint &point) const
{
    const QModelIndex index = indexAt(point);
    return index.isValid() ? index.row() : -1;
}

int OwnerDataListView::topIndex() const
{
    const int row = rowAt(QPoint(0, 0));
    return row < 0 ? 0 : row;
}

// Counts whole rows only: a viewport of 200 pixels with rows of 18 gives 11, and the partly
// visible twelfth is left out.
int OwnerDataListView::countPerPage() const
{
    if (itemCount() == 0)
        return 0;
    const int height = rowHeight(rows->index(topIndex(), 0));
    return height > 0 ? viewport()->height() / height : 0;
}

int OwnerDataListView::columnCount() const { return rows->columnCount(); }

int OwnerDataListView::columnWidth(int identifier) const { return header()->sectionSize(identifier); }

void OwnerDataListView::setColumnWidth(int identifier, int width) { header()->resizeSection(identifier, width); }

int OwnerDataListView::columnPosition(int identifier) const { return header()->visualIndex(identifier); }

// After moving identifier 2 to position 0 in a list of three, columnPosition(2) is 0 and
// columnAt(0) is 2. Unknown identifiers and positions outside the columns are ignored.
void OwnerDataListView::moveColumn(int identifier, int position)
{
    const int from = header()->visualIndex(identifier);
    if (from >= 0 && position >= 0 && position < rows->columnCount())
        header()->moveSection(from, position);
}

int OwnerDataListView::columnAt(int position) const { return header()->logicalIndex(position); }

bool OwnerDataListView::viewportEvent(QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseMove: {
        auto *move = static_cast<QMouseEvent *>(event);
        if (owner) {
            const QPoint at = move->position().toPoint();
            owner->onMouseMove(this, at.x(), at.y());
        }
        // The view's own hover tracking would repaint whole rows on every cell
        // change; the controller repaints what the mouse changes. Drags and
        // selecting by dragging still go to the view.
        if (move->buttons() == Qt::NoButton)
            return true;
        break;
    }
    case QEvent::HoverEnter:
    case QEvent::HoverMove:
    case QEvent::HoverLeave: return true;
    // Unlike plain moves, leaving is also passed on to the base class after the controller has
    // heard of it.
    case QEvent::Leave:
        if (owner)
            owner->onMouseLeave(this);
        break;
    default: break;
    }
    return QTreeView::viewportEvent(event);
}

// The focus is drawn after the cells so that it lies on top of them, once for the whole row.
// Without a current index the row is -1, which matches no painted row.
void OwnerDataListView::drawRow(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QTreeView::drawRow(painter, option, index);
    if (owner && hasFocus() && currentIndex().row() == index.row())
        owner->onDrawFocus(this, painter, rowBounds(index.row()), index.row(),
                           selectionModel()->isRowSelected(index.row(), QModelIndex()));
}
