#pragma once

#include "Accounts/ListViewServer.h"

#include <QPointer>

class BaseListViewController;
class OwnerDataListView;

// The account collection's hold on the main window's list: the row count and
// the rows to redraw.
class AccountListMirror : public ListViewServer
{
public:
    AccountListMirror(OwnerDataListView *view, BaseListViewController *controller);

    void setItemCount(int count) override;
    void redrawItems(int first, int last) override;
    void update() override;

private:
    QPointer<OwnerDataListView> view;
    BaseListViewController *controller;
};
