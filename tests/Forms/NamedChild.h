#pragma once

#include <QAction>
#include <QObject>
#include <QWidget>
#include <QString>

#include <gtest/gtest.h>

// The widget (or action) of that control name and type under the parent, as a
// user and the screenshots find it; a failure of the test when there is none.
template <typename Child>
Child *child(const QObject *parent, const char *name)
{
    Child *found = parent ? parent->findChild<Child *>(QString::fromLatin1(name)) : nullptr;
    if (!found)
        ADD_FAILURE() << "no control named " << name;
    return found;
}

// The window's command of that control name, its own or one the hidden window
// shares with it (both are the window's actions); null when it has none.
inline QAction *windowCommand(const QWidget *window, const char *name)
{
    if (window)
        for (QAction *command : window->actions())
            if (command->objectName() == QLatin1String(name))
                return command;
    return nullptr;
}
