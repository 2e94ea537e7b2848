#include "Forms/Toolbar/ToolbarWidgetView.h"

#include <QAction>
#include <QToolButton>

QAction *ToolbarWidgetView::entry(int index) const
{
    if (!toolbar)
        return nullptr;
    const QList<QAction *> entries = toolbar->actions();
    return index >= 0 && index < entries.size() ? entries[index] : nullptr;
}

int ToolbarWidgetView::buttonCount() const
{
    return toolbar ? int(toolbar->actions().size()) : 0;
}

QString ToolbarWidgetView::buttonName(int index) const
{
    QAction *action = entry(index);
    if (!action)
        return {};
    QWidget *widget = toolbar->widgetForAction(action);
    return widget ? widget->objectName() : action->objectName();
}

bool ToolbarWidgetView::isSeparator(int index) const
{
    QAction *action = entry(index);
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

bool ToolbarWidgetView::usesLargeImages() const
{
    return toolbar && toolbar->iconSize().width() >= LargeImage;
}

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
    if (auto *button = qobject_cast<QToolButton *>(toolbar->widgetForAction(action)))
        return button->defaultAction() ? button->defaultAction()->text() : button->text();
    return action->text();
}

void ActionCheck::setChecked(bool checked)
{
    if (action)
        action->setChecked(checked);
}
