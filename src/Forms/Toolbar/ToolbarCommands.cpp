#include "Forms/Toolbar/ToolbarCommands.h"

#include "Forms/Toolbar/ToolbarWidgetView.h"
#include "Settings/SettingsWindow.h"

#include <QAction>
#include <QToolBar>
#include <QToolButton>

namespace ToolbarCommands {

void addButtons(QToolBar *toolbar, std::initializer_list<Button> buttons)
{
    for (const Button &entry : buttons) {
        if (!entry.command)
            continue; // a shared command of a window shown on its own
        auto *button = new QToolButton(toolbar);
        button->setObjectName(QString::fromLatin1(entry.name));
        button->setDefaultAction(entry.command);
        button->setToolButtonStyle(Qt::ToolButtonFollowStyle);
        button->setAutoRaise(true);
        toolbar->addWidget(button);
    }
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
