#pragma once

#include <gtest/gtest.h>

#include <QToolBar>
#include <QToolButton>

// What the user sees of a tool bar: each of our named buttons drawn with the
// bar's caption style and icon size (the bar's own extension button aside).
inline void expectButtonsLike(QToolBar *toolbar, Qt::ToolButtonStyle style, QSize iconSize, int atLeast)
{
    int buttons = 0;
    for (QToolButton *button : toolbar->findChildren<QToolButton *>(Qt::FindDirectChildrenOnly)) {
        if (!button->objectName().startsWith(QStringLiteral("ToolButton")))
            continue;
        ++buttons;
        EXPECT_EQ(button->toolButtonStyle(), style) << button->objectName().toStdString();
        EXPECT_EQ(button->iconSize(), iconSize) << button->objectName().toStdString();
    }
    EXPECT_GE(buttons, atLeast);
}
