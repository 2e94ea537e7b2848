/*
 * Forwards count changes and repaints to the list through a guarded pointer, so calls after the
 * list is destroyed do nothing.
 */
#include "Forms/MainWindow/AccountListMirror.h"

#include "Forms/ListView/BaseListViewController.h"
#include "Forms/ListView/OwnerDataListView.h"

AccountListMirror::AccountListMirror(OwnerDataListView *view, BaseListViewController *controller)
    : view(view), controller(controller)
{}

void AccountListMirror::setItemCount(int count)
{
    if (view)
        view->setItemCount(count);
}

void AccountListMirror::redrawItems(int first, int last)
{
    if (!view)
        return;
    // Clamping keeps the loop within existing rows: 3 to 99 in a list of 10 repaints 3 to 9.
    last = qMin(last, view->itemCount() - 1);
    for (int row = qMax(first, 0); row <= last; ++row)
        controller->invalidateRow(view, row);
}

void AccountListMirror::update()
{
    if (view)
        view->viewport()->update();
}
