#pragma once

#include <QObject>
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
