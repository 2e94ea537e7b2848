/*
 * Presents a tool bar and the rows linked below it as one numbered sequence of entries. The rows'
 * actions are joined anew on each call and looked up by index, so an index holds only until
 * entries are added, removed or moved. Captions and image size are set on the first row alone; the
 * connections made by addRow carry them to the next row. Once the tool bar is destroyed there are
 * no rows and the count is 0.
 */
#include "Forms/Toolbar/ToolbarWidgetView.h"

#include <QAction>
#include <QToolButton>

QList<QToolBar *> ToolbarWidgetView::rows(QToolBar *first)
{
    QList<QToolBar *> found;
    // The contains check ends the walk if the links lead back to a row already found.
    for (QToolBar *row = first; row && !found.contains(row);
         row = qobject_cast<QToolBar *>(row->property(NextRowProperty).value<QObject *>()))
        found << row;
    return found;
}

QList<QAction *> ToolbarWidgetView::entries() const
{
    QList<QAction *> all;
    for (QToolBar *row : rows(toolbar))
        all += row->actions();
    return all;
}

QWidget *ToolbarWidgetView::widgetOf(QAction *action) const
{
    for (QToolBar *row : rows(toolbar))
        if (QWidget *widget = row->widgetForAction(action))
            return widget;
    return nullptr;
}

QAction *ToolbarWidgetView::entry(int index) const
{
    // With 5 entries in the first row and 3 in the second, index 6 is the second row's entry 1,
    // and index 8 gives null.
    const QList<QAction *> all = entries();
    return index >= 0 && index < all.size() ? all[index] : nullptr;
}

int ToolbarWidgetView::buttonCount() const { return int(entries().size()); }

QString ToolbarWidgetView::buttonName(int index) const
{
    QAction *action = entry(index);
    if (!action)
        return {};
    // addButtons puts the name on the widget, so the action's own name serves only when it has
    // none.
    QWidget *widget = widgetOf(action);
    return widget ? widget->objectName() : action->objectName();
}

bool ToolbarWidgetView::isSeparator(int index) const
{
    QAction *action = entry(index);
    // A place outside the bar counts as a separator, so callers that skip separators skip it too.
    return !action || action->isSeparator();
}

bool ToolbarWidgetView::isButtonVisible(int index) const
{
    QAction *action = entry(index);
    return action && action->isVisible();
}

void ToolbarWidgetView::setButtonVisible(int index, bool visible)
{
    if (QAction *action = entry(index))
        action->setVisible(visible);
}

bool ToolbarWidgetView::showsCaptions() const
{
    return toolbar && toolbar->toolButtonStyle() != Qt::ToolButtonIconOnly;
}

void ToolbarWidgetView::setShowCaptions(bool show)
{
    if (toolbar)
        toolbar->setToolButtonStyle(show ? Qt::ToolButtonTextBesideIcon : Qt::ToolButtonIconOnly);
}

bool ToolbarWidgetView::usesLargeImages() const { return toolbar && toolbar->iconSize().width() >= LargeImage; }

void ToolbarWidgetView::setLargeImages(bool large)
{
    if (toolbar)
        toolbar->setIconSize(large ? QSize(LargeImage, LargeImage) : QSize(SmallImage, SmallImage));
}

QString ToolbarWidgetView::buttonCaption(int index) const
{
    QAction *action = entry(index);
    if (!action)
        return {};
    if (auto *button = qobject_cast<QToolButton *>(widgetOf(action)))
        return button->defaultAction() ? button->defaultAction()->text() : button->text();
    return action->text();
}

void ActionCheck::setChecked(bool checked)
{
    if (action)
        action->setChecked(checked);
}
