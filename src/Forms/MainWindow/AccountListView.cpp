/*
 * Account list that lets the user drag one row onto another. startDrag has the controller remember
 * the source row, the move events ask it whether the row under the mouse is a target, and the drop
 * tells it to reorder the accounts. No row data travels with the drag.
 */
#include "Forms/MainWindow/AccountListView.h"

#include "Forms/MainWindow/ListViewController.h"
#include "Platform/NestedLoops.h"

#include <QDrag>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>

namespace {
const QString RowFormat = QStringLiteral("application/x-velmorant-account-row");
}

AccountListView::AccountListView(ListViewController *controller, QWidget *parent)
    : OwnerDataListView(parent), rows(controller)
{
    setDragEnabled(true);
    setAcceptDrops(true);
    setDropIndicatorShown(false);
    setDragDropMode(QAbstractItemView::InternalMove);
}

// Replaces the base version, which removes the selected rows after a move. Here the drop only
// reorders accounts and the row count stays.
void AccountListView::startDrag(Qt::DropActions /*supportedActions*/)
{
    if (rows->beginDrag() < 0)
        return;
    auto *drag = new QDrag(this);
    auto *data = new QMimeData;
    // The payload is empty because the format name alone marks the drag; the source row is kept in
    // the controller.
    data->setData(RowFormat, QByteArray());
    drag->setMimeData(data);
    const QRect bounds = rowBounds(rows->getDragIndex());
    if (!bounds.isEmpty())
        drag->setPixmap(viewport()->grab(bounds));
    // A drag runs a loop of its own: the end of the session must be able to end it too.
    const NestedLoops::Scope listed([] { QDrag::cancel(); });
    drag->exec(Qt::MoveAction);
}

void AccountListView::dragEnterEvent(QDragEnterEvent *event)
{
    if (event->source() == this && event->mimeData()->hasFormat(RowFormat))
        event->acceptProposedAction();
    else
        event->ignore();
}

void AccountListView::dragMoveEvent(QDragMoveEvent *event)
{
    const QPoint at = event->position().toPoint();
    if (event->source() == this && rows->canDropAt(at.x(), at.y()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void AccountListView::dropEvent(QDropEvent *event)
{
    if (event->source() != this) {
        event->ignore();
        return;
    }
    const QPoint at = event->position().toPoint();
    rows->moveDraggedServer(at.x(), at.y());
    event->acceptProposedAction();
}
