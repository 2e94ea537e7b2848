#pragma once

class QAction;
class QString;

// The hidden window's shared commands, which the main and preview windows put
// into their own menus and tool bars; SharedActions answers. Main thread only.
class SharedActionLinks
{
public:
    // The command of that name ("ActionQueryAll" ...), null for another name.
    virtual QAction *sharedAction(const QString &name) const = 0;

protected:
    ~SharedActionLinks() = default;
};
