/*
 * Table model that keeps only a row count, captions and alignments, and forwards each valid cell
 * read to the controller its view currently has. Changes of the count are wrapped in Qt's begin
 * and end calls, which lets the view keep its selection and scroll range in step.
 */
#include "Forms/ListView/OwnerDataModel.h"

#include "Forms/ListView/BaseListViewController.h"
#include "Forms/ListView/OwnerDataListView.h"

OwnerDataModel::OwnerDataModel(OwnerDataListView *view) : QAbstractTableModel(view), view(view) {}

// A reset makes attached views drop their selection and rebuild the header; the row count is
// untouched.
void OwnerDataModel::setColumns(const QStringList &newCaptions, const QList<Qt::Alignment> &newAlignments)
{
    beginResetModel();
    captions = newCaptions;
    alignments = newAlignments;
    endResetModel();
}

void OwnerDataModel::setCaption(int column, const QString &text)
{
    if (column < 0 || column >= captions.size() || captions[column] == text)
        return;
    captions[column] = text;
    emit headerDataChanged(Qt::Horizontal, column, column);
}

// Display and edit roles both reach setCaption. The result is true even when the text was already
// the same, though no signal is sent then.
bool OwnerDataModel::setHeaderData(int section, Qt::Orientation orientation, const QVariant &value, int role)
{
    if (orientation != Qt::Horizontal || (role != Qt::DisplayRole && role != Qt::EditRole) || section < 0
        || section >= captions.size())
        return false;
    setCaption(section, value.toString());
    return true;
}

// Growing from 5 to 8 announces rows 5 to 7 as inserted, and shrinking back announces the same
// rows as removed. A negative count becomes 0, and an equal count sends nothing.
void OwnerDataModel::setRowCount(int count)
{
    count = qMax(0, count);
    if (count > rows) {
        beginInsertRows(QModelIndex(), rows, count - 1);
        rows = count;
        endInsertRows();
    } else if (count < rows) {
        beginRemoveRows(QModelIndex(), count, rows - 1);
        rows = count;
        endRemoveRows();
    }
}

// A `row` equal to the count appends. Adding 3 rows before row 2 announces rows 2 to 4; a position
// outside the list is ignored.
void OwnerDataModel::addRows(int row, int count)
{
    if (count <= 0 || row < 0 || row > rows)
        return;
    beginInsertRows(QModelIndex(), row, row + count - 1);
    rows += count;
    endInsertRows();
}

// Rows have no children, so any valid parent has zero rows.
int OwnerDataModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : rows; }

int OwnerDataModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(captions.size());
}

QVariant OwnerDataModel::data(const QModelIndex &index, int role) const
{
    BaseListViewController *controller = view->controller();
    if (!controller || !index.isValid() || index.row() >= rows)
        return {};
    return controller->onData(view, index, role);
}

QVariant OwnerDataModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= captions.size())
        return {};
    if (role == Qt::DisplayRole)
        return captions[section];
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::Alignment(alignment(section) | Qt::AlignVCenter));
    return {};
}

// Rows can be dragged but are not flagged as drop targets; a view that takes drops has to decide
// about them in its own drag events.
Qt::ItemFlags OwnerDataModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemNeverHasChildren;
}
