#pragma once

#include "Forms/ListView/OwnerDataListView.h"

class ListViewController;

// The account list: an owner-data list whose rows the user reorders by
// dragging them within the list.
class AccountListView : public OwnerDataListView
{
    Q_OBJECT

public:
    explicit AccountListView(ListViewController *controller, QWidget *parent = nullptr);

protected:
    void startDrag(Qt::DropActions supportedActions) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    ListViewController *rows;
};
