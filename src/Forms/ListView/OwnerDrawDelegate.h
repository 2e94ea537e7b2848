#pragma once

#include <QStyledItemDelegate>

class OwnerDataListView;

// Hands the painting of every cell to the view's controller.
class OwnerDrawDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    explicit OwnerDrawDelegate(OwnerDataListView *view);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    OwnerDataListView *view;
};
