#include "Forms/Toolbar/ToolbarCommands.h"

#include "Forms/Toolbar/ToolbarWidgetView.h"
#include "Settings/SettingsWindow.h"

#include <QAction>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>

namespace ToolbarCommands {

namespace {

// A tool bar outside a main window puts what does not fit into the menu of its
// extension button, but it has no entry for a button of ours: the commands of
// the buttons it had to leave out are offered there instead.
void offerLeftOutCommands(QToolBar *toolbar)
{
    auto *extension = toolbar->findChild<QToolButton *>(QStringLiteral("qt_toolbar_ext_button"),
                                                        Qt::FindDirectChildrenOnly);
    QMenu *menu = extension ? extension->menu() : nullptr;
    if (!menu || menu->property("offersLeftOutCommands").toBool())
        return;
    menu->setProperty("offersLeftOutCommands", true);
    QObject::connect(menu, &QMenu::aboutToShow, menu, [toolbar, menu] {
        for (QAction *entry : toolbar->actions()) {
            auto *button = qobject_cast<QToolButton *>(toolbar->widgetForAction(entry));
            if (!button || !button->defaultAction())
                continue;
            menu->removeAction(button->defaultAction());
            if (entry->isVisible() && !button->isVisible())
                menu->addAction(button->defaultAction());
        }
    });
}

} // namespace

void addButtons(QToolBar *toolbar, std::initializer_list<Button> buttons)
{
    offerLeftOutCommands(toolbar);
    for (const Button &entry : buttons) {
        if (!entry.command)
            continue; // a shared command of a window shown on its own
        auto *button = new QToolButton(toolbar);
        button->setObjectName(QString::fromLatin1(entry.name));
        button->setDefaultAction(entry.command);
        button->setAutoRaise(true);
        // A tool bar styles only the buttons it makes itself: ours follow its
        // caption and icon settings by hand.
        button->setToolButtonStyle(toolbar->toolButtonStyle());
        button->setIconSize(toolbar->iconSize());
        QObject::connect(toolbar, &QToolBar::toolButtonStyleChanged, button, &QToolButton::setToolButtonStyle);
        QObject::connect(toolbar, &QToolBar::iconSizeChanged, button, &QToolButton::setIconSize);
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
