#include "Forms/Base/WidgetPlacement.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

void WidgetPlacement::takeOverPlacement() { widget->setAttribute(Qt::WA_Moved); }

bool WidgetPlacement::isMaximized() const { return widget->isMaximized(); }

QRect WidgetPlacement::geometry() const { return widget->geometry(); }

QRect WidgetPlacement::normalGeometry() const
{
    const QRect normal = widget->normalGeometry();
    return normal.isValid() ? normal : widget->geometry();
}

namespace {

constexpr int CascadeStep = 32;
constexpr int CascadeSteps = 10;

// A window nobody has placed yet: centred in the work area of the primary
// screen, in the size its form was designed for when that is larger than the
// stored default, and moved down and right past any other window of ours
// already standing there.
QRect firstPlacement(const QWidget *widget, QSize size)
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    size = size.expandedTo(widget->size()).boundedTo(area.size());
    QRect rect(QPoint(0, 0), size);
    rect.moveCenter(area.center());
    const auto taken = [widget](const QPoint &at) {
        for (const QWidget *other : QApplication::topLevelWidgets())
            if (other != widget && other->isVisible() && other->geometry().topLeft() == at)
                return true;
        return false;
    };
    for (int step = 0; step < CascadeSteps && taken(rect.topLeft()); ++step) {
        rect.translate(CascadeStep, CascadeStep);
        if (!area.contains(rect))
            rect.moveTopLeft(area.topLeft() + QPoint(step, step) * CascadeStep);
    }
    return rect;
}

} // namespace

void WidgetPlacement::setNormal(const QRect &rect)
{
    widget->setWindowState(widget->windowState() & ~Qt::WindowMaximized);
    // The sections' position when none was ever stored is the desktop's origin.
    widget->setGeometry(rect.topLeft() == QPoint(0, 0) ? firstPlacement(widget, rect.size()) : rect);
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
