#pragma once

#include "Settings/WindowParts.h"

#include <QIcon>
#include <QList>
#include <QSize>
#include <QStringList>
#include <QTreeView>

#include <functional>

class BaseListViewController;
class OwnerDataModel;

// A report-style list that stores no row data: its model asks the controller
// for every cell when it is painted or read, and its delegate draws the rows
// the controller's way. The row count is set from outside and follows the
// controller's model. Column identifiers are the model's columns; the header
// may show them in another order (their positions).
class OwnerDataListView : public QTreeView, public ColumnView
{
    Q_OBJECT

public:
    struct Column
    {
        QString caption;
        int width = 100;
        Qt::Alignment alignment = Qt::AlignLeft;
    };

    explicit OwnerDataListView(QWidget *parent = nullptr);
    ~OwnerDataListView() override;

    void setColumns(const QList<Column> &columns);
    Qt::Alignment columnAlignment(int identifier) const;
    void setColumnCaption(int identifier, const QString &caption);
    QString columnCaption(int identifier) const;

    // Grows or shrinks the row count at the end; the selection of the rows that
    // stay is kept.
    void setItemCount(int count);
    // Rows inserted before `row`; the selection and the current row stay with their rows.
    void insertItems(int row, int count);
    int itemCount() const;

    void setSmallImages(const QList<QIcon> &images, const QSize &size);
    const QList<QIcon> &smallImages() const { return images; }
    QSize smallImageSize() const { return imageSize; }

    // The tool tip of a row (plain text); none without a provider.
    void setInfoTip(std::function<QString(int row)> provider) { infoTip = std::move(provider); }
    QString infoTipOf(int row) const { return infoTip ? infoTip(row) : QString(); }

    // The controller that answers the cells (set by BaseListViewController::setup).
    void setController(BaseListViewController *value);
    BaseListViewController *controller() const { return owner; }

    // Bounds of a row in viewport coordinates over the whole width of the
    // columns; empty when the row is outside the list.
    QRect rowBounds(int row) const;
    // The row at a viewport point, -1 for none.
    int rowAt(const QPoint &point) const;
    int topIndex() const;
    int countPerPage() const;

    // ColumnView: identifiers and positions for the window sections.
    int columnCount() const override;
    int columnWidth(int identifier) const override;
    void setColumnWidth(int identifier, int width) override;
    int columnPosition(int identifier) const override;
    void moveColumn(int identifier, int position) override;
    int columnAt(int position) const override;

protected:
    bool viewportEvent(QEvent *event) override;
    void drawRow(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    OwnerDataModel *rows;
    BaseListViewController *owner = nullptr;
    QList<QIcon> images;
    QSize imageSize{16, 16};
    std::function<QString(int)> infoTip;
};
