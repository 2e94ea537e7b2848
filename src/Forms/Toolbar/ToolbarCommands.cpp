#include "Forms/Toolbar/ToolbarCommands.h"

#include "Forms/Toolbar/ToolbarWidgetView.h"
#include "Settings/SettingsWindow.h"

#include <QAction>
#include <QToolBar>
#include <QToolButton>

namespace ToolbarCommands {

namespace {

constexpr const char *CommandProperty = "velmorantCommand";

// The button's own entry on the bar: it looks like the command and runs it,
// but has a visibility of its own (a hidden button leaves its command in the
// menus) and no key (the command's key stays the one key). Being an entry of
// the bar, it goes into the bar's extension menu when it does not fit.
QAction *buttonEntry(QToolBar *toolbar, QAction *command)
{
    auto *entry = new QAction(toolbar);
    entry->setProperty(CommandProperty, QVariant::fromValue(static_cast<QObject *>(command)));
    const auto mirror = [entry, command] {
        entry->setText(command->text());
        entry->setIcon(command->icon());
        entry->setToolTip(command->toolTip());
        entry->setStatusTip(command->statusTip());
        entry->setEnabled(command->isEnabled());
        entry->setCheckable(command->isCheckable());
        entry->setChecked(command->isChecked());
    };
    mirror();
    QObject::connect(command, &QAction::changed, entry, mirror);
    QObject::connect(command, &QAction::toggled, entry, &QAction::setChecked);
    QObject::connect(entry, &QAction::triggered, command, [entry, command] {
        // A check button has toggled itself: the command decides its state.
        command->trigger();
        entry->setChecked(command->isChecked());
    });
    return entry;
}

} // namespace

void addButtons(QToolBar *toolbar, std::initializer_list<Button> buttons)
{
    for (const Button &button : buttons) {
        if (!button.command)
            continue; // a shared command of a window shown on its own
        QAction *entry = buttonEntry(toolbar, button.command);
        toolbar->addAction(entry);
        if (QWidget *widget = toolbar->widgetForAction(entry))
            widget->setObjectName(QString::fromLatin1(button.name));
    }
}

void addRow(QToolBar *toolbar, QToolBar *next)
{
    toolbar->setProperty(ToolbarWidgetView::NextRowProperty, QVariant::fromValue(static_cast<QObject *>(next)));
    next->setToolButtonStyle(toolbar->toolButtonStyle());
    next->setIconSize(toolbar->iconSize());
    QObject::connect(toolbar, &QToolBar::toolButtonStyleChanged, next, &QToolBar::setToolButtonStyle);
    QObject::connect(toolbar, &QToolBar::iconSizeChanged, next, &QToolBar::setIconSize);
}

QAction *commandOf(const QToolButton *button)
{
    QAction *entry = button ? button->defaultAction() : nullptr;
    return entry ? qobject_cast<QAction *>(entry->property(CommandProperty).value<QObject *>()) : nullptr;
}

void apply(SettingsWindow *settings, QToolBar *toolbar, QAction *captions, QAction *largeIcons)
{
    if (!settings || !toolbar)
        return;
    ToolbarWidgetView view(toolbar);
    settings->applyToolbar(view);
    if (captions)
        captions->setChecked(settings->getShowToolbarCaptions());
    if (largeIcons)
        largeIcons->setChecked(settings->getToolbarLargeIcons());
}

void toggleCaptions(SettingsWindow *settings, QToolBar *toolbar, QAction *action)
{
    if (!settings || !toolbar)
        return;
    ToolbarWidgetView view(toolbar);
    ActionCheck check(action);
    settings->toggleToolbarCaptions(view, &check);
}

void toggleLargeIcons(SettingsWindow *settings, QToolBar *toolbar, QAction *action)
{
    if (!settings || !toolbar)
        return;
    ToolbarWidgetView view(toolbar);
    ActionCheck check(action);
    settings->toggleToolbarLargeIcons(view, &check);
}

} // namespace ToolbarCommands
