#pragma once

#include <gtest/gtest.h>

#include "support/WaitFor.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <memory>

// What the user sees of a tool bar (all rows of the window's bar when given
// the window): each of our named buttons drawn with the bar's caption style
// and icon size (the bar's own extension button aside).
inline void expectButtonsLike(QWidget *toolbar, Qt::ToolButtonStyle style, QSize iconSize, int atLeast)
{
    int buttons = 0;
    for (QToolButton *button : toolbar->findChildren<QToolButton *>()) {
        if (!button->objectName().startsWith(QStringLiteral("ToolButton")))
            continue;
        ++buttons;
        EXPECT_EQ(button->toolButtonStyle(), style) << button->objectName().toStdString();
        EXPECT_EQ(button->iconSize(), iconSize) << button->objectName().toStdString();
    }
    EXPECT_GE(buttons, atLeast);
}

// Presses the bar's real extension button ("»") and answers what its menu
// offered; with a caption, clicks that entry of the open menu. Empty when the
// button is hidden or no menu opened.
inline QStringList pressExtensionButton(QToolBar *toolbar, const QString &click = {})
{
    auto *extension = toolbar->findChild<QToolButton *>(QStringLiteral("qt_toolbar_ext_button"));
    if (!extension || !extension->isVisible())
        return {};
    auto offered = std::make_shared<QStringList>();
    // The menu runs its own loop inside the click: it is read from there.
    QTimer::singleShot(0, toolbar, [offered, click] {
        waitFor([] { return QApplication::activePopupWidget() != nullptr; }, 5000);
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu)
            return;
        QAction *chosen = nullptr;
        for (QAction *entry : menu->actions()) {
            if (entry->isSeparator() || !entry->isVisible())
                continue;
            *offered << entry->text();
            if (entry->text() == click)
                chosen = entry;
        }
        if (chosen)
            QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(chosen).center());
        else
            menu->close();
    });
    QTest::mouseClick(extension, Qt::LeftButton);
    QCoreApplication::processEvents();
    return *offered;
}

// The captions of our buttons the bar cannot show in its width.
inline QStringList buttonsLeftOut(QToolBar *toolbar)
{
    QStringList left;
    for (QAction *entry : toolbar->actions()) {
        auto *button = qobject_cast<QToolButton *>(toolbar->widgetForAction(entry));
        if (entry->isVisible() && button && button->objectName().startsWith(QStringLiteral("ToolButton"))
            && !button->isVisible())
            left << entry->text();
    }
    return left;
}
