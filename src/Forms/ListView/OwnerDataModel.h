#pragma once

#include <QAbstractTableModel>
#include <QList>
#include <QStringList>

class OwnerDataListView;

// The table behind an owner-data list: a row count and column headers, every
// cell asked for from the view's controller when it is read.
class OwnerDataModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit OwnerDataModel(OwnerDataListView *view);

    void setColumns(const QStringList &captions, const QList<Qt::Alignment> &alignments);
    void setCaption(int column, const QString &caption);
    QString caption(int column) const { return captions.value(column); }
    Qt::Alignment alignment(int column) const { return alignments.value(column, Qt::AlignLeft); }
    void setRowCount(int count);
    // Rows that come in before `row`: the rows from there on move down, and
    // the selection and the current row go with them.
    void addRows(int row, int count);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    // A column caption (the window's translation pass sets them so).
    bool setHeaderData(int section, Qt::Orientation orientation, const QVariant &value, int role) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    OwnerDataListView *view;
    int rows = 0;
    QStringList captions;
    QList<Qt::Alignment> alignments;
};
