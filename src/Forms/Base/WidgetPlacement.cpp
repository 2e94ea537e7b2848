#include "Forms/Base/WidgetPlacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

void WidgetPlacement::takeOverPlacement()
{
    widget->setAttribute(Qt::WA_Moved);
}

bool WidgetPlacement::isMaximized() const
{
    return widget->isMaximized();
}

QRect WidgetPlacement::geometry() const
{
    return widget->geometry();
}

QRect WidgetPlacement::normalGeometry() const
{
    const QRect normal = widget->normalGeometry();
    return normal.isValid() ? normal : widget->geometry();
}

void WidgetPlacement::setNormal(const QRect &rect)
{
    widget->setWindowState(widget->windowState() & ~Qt::WindowMaximized);
    widget->setGeometry(rect);
}

void WidgetPlacement::setMaximized(const QRect &normalRect)
{
    widget->setGeometry(normalRect);
    widget->setWindowState(widget->windowState() | Qt::WindowMaximized);
}

QSize WidgetPlacement::minimumSize() const
{
    // A layout's minimum holds before its first activation sets the widget's.
    return widget->minimumSize().expandedTo(widget->minimumSizeHint());
}

QSize WidgetPlacement::primaryScreenSize() const
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->size() : QSize(1024, 768);
}

QRect WidgetPlacement::desktop() const
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->virtualGeometry() : QRect(0, 0, 1024, 768);
}
