/*
 * Passes each cell's rectangle and selected state to the controller, which then paints it
 * entirely; without a controller the standard Qt painting is used.
 */
#include "Forms/ListView/OwnerDrawDelegate.h"

#include "Forms/ListView/BaseListViewController.h"
#include "Forms/ListView/OwnerDataListView.h"

OwnerDrawDelegate::OwnerDrawDelegate(OwnerDataListView *view) : QStyledItemDelegate(view), view(view) {}

void OwnerDrawDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    BaseListViewController *controller = view->controller();
    if (!controller) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    controller->onDrawItem(view, painter, option.rect, index, option.state.testFlag(QStyle::State_Selected));
}
