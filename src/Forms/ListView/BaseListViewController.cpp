/*
 * Stands between an owner-data list view and a subclass that knows the rows. Once setup has bound
 * the view, onData answers its data roles and onDrawItem paints its cells, both by asking the
 * subclass's getters for a row and column. The row under the mouse is kept here: the mouse
 * handlers change it and queue repaints, and paintedColor reads it for the shade. The selection
 * itself stays in the view's selection model, and getSelected can overrule it.
 */
#include "Forms/ListView/BaseListViewController.h"

#include "Forms/Base/TBaseForm.h"
#include "Forms/ListView/OwnerDataListView.h"
#include "Settings/GlobalSettings.h"

#include <QApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPainter>
#include <QPalette>
#include <QPointer>
#include <QTextDocument>
#include <QTimer>

namespace {
// Amounts handed to TBaseForm::shiftColor. A selected row under the mouse gets both, 64 first and
// then 16 on the result.
constexpr int SelectedShift = 64;
constexpr int HotShift = 16;

// Lightness runs from 0 to 255, so the lower half counts as dark.
bool isDarkPalette(const QPalette &palette) { return palette.color(QPalette::Window).lightness() < 128; }

// As much of the text as a cell that wide can show, with an ellipsis where it
// was cut: eliding lays out the whole text it is given, a megabyte on every
// paint. A character that takes room takes a pixel at least, so one more
// character than the width is more than the cell can show.
QString fittingText(const QString &text, int width)
{
    // A width of 100 keeps up to 101 characters; a negative width counts as 0 and keeps one.
    qsizetype keep = qsizetype(qMax(width, 0)) + 1;
    if (text.size() <= keep)
        return text;
    // Cutting right after a high surrogate would leave half a character, so the cut moves one unit
    // back.
    if (text.at(keep - 1).isHighSurrogate())
        --keep;
    return text.left(keep) + QChar(0x2026);
}
} // namespace

BaseListViewController::BaseListViewController() = default;

BaseListViewController::~BaseListViewController() = default;

QColor BaseListViewController::getTextColor(int /*row*/, const QColor &background)
{
    return TBaseForm::contrastColor(background);
}

void BaseListViewController::setup(OwnerDataListView *view, const QStringList *captions)
{
    if (!view)
        return;
    view->setController(this);
    if (captions) {
        for (int i = 0; i < view->columnCount() && i < captions->size(); ++i)
            view->setColumnCaption(i, captions->at(i));
    }
    // The light style's list is as bright as a button's highlight; the dark one keeps its own.
    QPalette palette = view->palette();
    if (!isDarkPalette(palette))
        palette.setColor(QPalette::Base, palette.color(QPalette::Light));
    view->setPalette(palette);
}

// Only queues the paint: Qt merges requests made before the next paint event, so calling this for
// each change is cheap.
void BaseListViewController::invalidateRow(OwnerDataListView *view, int row)
{
    if (!view)
        return;
    const QRect bounds = view->rowBounds(row);
    if (!bounds.isEmpty())
        view->viewport()->update(bounds);
}

void BaseListViewController::invalidateCell(OwnerDataListView *view, int row, int column)
{
    if (!view || column < 0 || column >= view->columnCount())
        return;
    QRect bounds = view->rowBounds(row);
    if (bounds.isEmpty())
        return;
    // The row gives top and height, the header gives left edge and width. setLeft keeps the right
    // edge and so changes the width, which is why setWidth must come second.
    bounds.setLeft(view->header()->sectionViewportPosition(column));
    bounds.setWidth(view->header()->sectionSize(column));
    view->viewport()->update(bounds);
}

void BaseListViewController::invalidateCellImage(OwnerDataListView *view, int row, int column)
{
    if (!view || view->smallImages().isEmpty() || column < 0 || column >= view->columnCount())
        return;
    QRect bounds = view->rowBounds(row);
    if (bounds.isEmpty())
        return;
    bounds.setLeft(view->header()->sectionViewportPosition(column));
    // onDrawItem draws the icon at the cell's left edge in this same width; the two must stay in
    // step or part of the icon keeps its old picture.
    bounds.setWidth(view->smallImageSize().width());
    view->viewport()->update(bounds);
}

void BaseListViewController::setSubItem(QStringList &subItems, const QString &text, int index)
{
    if (index < 0)
        return;
    // With one entry and index 3, two empty entries are added and the text becomes the fourth. An
    // index already in the list replaces its entry, and a negative one is ignored.
    while (subItems.size() < index)
        subItems.append(QString());
    if (subItems.size() == index)
        subItems.append(text);
    else
        subItems[index] = text;
}

QVariant BaseListViewController::onData(OwnerDataListView *view, const QModelIndex &index, int role)
{
    // During termination the view gets empty answers and the subclass's getters are not called
    // from here.
    if (!view || !index.isValid() || GlobalSettings::isTerminating())
        return {};
    const int row = index.row();
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
        // The text of column 0 is the point where the selection the subclass wants reaches the
        // view, so a row is checked once and not again for its other columns.
        if (column == 0)
            applySelection(view, row, getSelected(row));
        return getText(row, column);
    case Qt::DecorationRole: {
        const int image = getImageIndex(row, column);
        if (image < 0 || image >= view->smallImages().size())
            return {};
        return view->smallImages().at(image);
    }
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(Qt::Alignment(view->columnAlignment(column) | Qt::AlignVCenter));
    case Qt::ToolTipRole: {
        // Tool tips read markup: the row's text (server answers included) is escaped.
        const QString tip = view->infoTipOf(row);
        if (tip.isEmpty())
            return {};
        return Qt::convertFromPlainText(tip, Qt::WhiteSpaceNormal);
    }
    default: return {};
    }
}

// The conversion to RGB matters because QColor's equality also compares the colour model: white
// given as HSV would otherwise not match.
QColor BaseListViewController::themedColor(const QColor &color, const QPalette &palette)
{
    // White is what a row has when nobody chose a colour for it; in a dark
    // theme it takes the list's own background instead of glaring out of it.
    if (color.toRgb() == QColor(Qt::white) && isDarkPalette(palette))
        return palette.color(QPalette::Base);
    return color;
}

// The theme's replacement comes before the shading, so a selected white row in a dark theme is
// shaded from the list's background and not from white.
QColor BaseListViewController::paintedColor(const QPalette &palette, int row, bool selected)
{
    return rowColor(themedColor(getBackgroundColor(row), palette), selected, row == hotRow);
}

QColor BaseListViewController::rowColor(const QColor &background, bool selected, bool hot)
{
    QColor color = background;
    if (selected)
        color = TBaseForm::shiftColor(color, SelectedShift);
    if (hot)
        color = TBaseForm::shiftColor(color, HotShift);
    return color;
}

void BaseListViewController::onDrawItem(OwnerDataListView *view, QPainter *painter, const QRect &rect,
                                        const QModelIndex &index, bool selected)
{
    if (!view || !painter || !index.isValid() || index.row() < 0)
        return;
    const int row = index.row();
    const int column = index.column();
    // The subclass's answer overrules the state the view passed in. applySelection changes the
    // view only later, so this paints the wanted state without waiting for it.
    const int wanted = getSelected(row);
    if (wanted != -1)
        selected = wanted != 0;
    const QColor background = paintedColor(view->palette(), row, selected);
    // Taken from the shaded background, so the text still contrasts when the row is selected or
    // hot.
    const QColor textColor = getTextColor(row, background);
    const FontStyles style = getFontStyle(row);

    painter->save();
    painter->fillRect(rect, background);
    QFont font = view->font();
    font.setBold(style.testFlag(FontStyle::Bold));
    font.setItalic(style.testFlag(FontStyle::Italic));
    font.setUnderline(style.testFlag(FontStyle::Underline));
    font.setStrikeOut(style.testFlag(FontStyle::StrikeOut));
    painter->setFont(font);
    painter->setPen(textColor);

    int iconWidth = 0;
    const int image = getImageIndex(row, column);
    if (image >= 0 && image < view->smallImages().size()) {
        const QSize size = view->smallImageSize();
        const QPixmap pixmap = view->smallImages().at(image).pixmap(size);
        // Centres the icon vertically: a row 20 high with an icon 16 high puts it 2 pixels down.
        painter->drawPixmap(rect.left(), rect.top() + (rect.height() - size.height()) / 2, size.width(), size.height(),
                            pixmap);
        iconWidth = size.width();
    }
    // Without an icon the text starts at the cell's edge; a cell 100 wide with a 16 pixel icon
    // leaves 84 for it.
    const QRect textRect(rect.left() + iconWidth, rect.top(), rect.width() - iconWidth, rect.height());
    if (textRect.width() > 0) {
        // The text is cut by character count first, then elided to the exact pixels. The added
        // spaces serve as margins and count towards the width.
        const QString text = QLatin1Char(' ') + fittingText(getText(row, column), textRect.width()) + QLatin1Char(' ');
        const QString shown = painter->fontMetrics().elidedText(text, Qt::ElideRight, textRect.width());
        Qt::Alignment horizontal = view->columnAlignment(column) & Qt::AlignHorizontal_Mask;
        // Anything but right or centred, such as justified, is drawn from the left.
        if (!(horizontal & (Qt::AlignRight | Qt::AlignHCenter)))
            horizontal = Qt::AlignLeft;
        painter->drawText(textRect, int(horizontal | Qt::AlignVCenter | Qt::TextSingleLine), shown);
    }
    painter->restore();
}

void BaseListViewController::onDrawFocus(const OwnerDataListView *view, QPainter *painter, const QRect &rowRect,
                                         int row, bool selected)
{
    if (!view || !painter || rowRect.isEmpty())
        return;
    const QColor background = paintedColor(view->palette(), row, selected);
    painter->save();
    painter->setPen(QPen(getTextColor(row, background), 1, Qt::DotLine));
    painter->setBrush(Qt::NoBrush);
    // A one pixel pen draws a rectangle one pixel wider and higher than its size, so without the
    // reduction the right and bottom lines would fall outside the row.
    painter->drawRect(rowRect.adjusted(0, 0, -1, -1));
    painter->restore();
}

void BaseListViewController::onMouseMove(OwnerDataListView *view, int x, int y)
{
    if (!view)
        return;
    const int row = view->rowAt(QPoint(x, y));
    // Movement within one row repaints nothing. Going from row 3 to row 5 queues both, the first
    // to lose the shade and the second to gain it; -1 stands for no row.
    if (row == hotRow)
        return;
    const int old = hotRow;
    hotRow = row;
    if (old != -1)
        invalidateRow(view, old);
    if (row != -1)
        invalidateRow(view, row);
}

// A null view is accepted: the hot row is still reset, and invalidateRow ignores the null.
void BaseListViewController::onMouseLeave(OwnerDataListView *view)
{
    const int old = hotRow;
    hotRow = -1;
    if (old != -1)
        invalidateRow(view, old);
}

void BaseListViewController::applySelection(OwnerDataListView *view, int row, int selected)
{
    if (selected == -1)
        return;
    QItemSelectionModel *selection = view->selectionModel();
    // A row already in the wanted state queues nothing; otherwise each read of its text would
    // start another timer.
    if (!selection || selection->isRowSelected(row, QModelIndex()) == (selected != 0))
        return;
    // Not while the view is reading its data: the change is applied right after.
    QPointer<OwnerDataListView> target(view);
    QTimer::singleShot(0, view, [target, row, selected] {
        // The list may have shrunk or the view gone by the time the timer fires, so both are
        // checked again.
        if (!target || row >= target->itemCount())
            return;
        QItemSelectionModel *model = target->selectionModel();
        const QModelIndex index = target->model()->index(row, 0);
        // Rows extends the change to the whole row. Selecting column 0 alone would leave
        // isRowSelected false in a list of several columns, and the next read would queue the
        // change again.
        model->select(index, (selected != 0 ? QItemSelectionModel::Select : QItemSelectionModel::Deselect)
                                 | QItemSelectionModel::Rows);
    });
}
