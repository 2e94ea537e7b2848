#pragma once

#include "Forms/Links/Linked.h"
#include "Forms/Links/SharedActionLinks.h"

#include <QObject>
#include <QString>

class AccountDialogLinks;
class CoreLinks;
class InformationLinks;
class QAction;

// The hidden window's commands, which the main and preview windows put into
// their menus and tool bars themselves (one object each, so a caption or
// enabled state set anywhere shows everywhere). Created once at start-up,
// before any window; main thread only.
class SharedActions : public SharedActionLinks
{
public:
    // The windows the commands call.
    struct Links
    {
        CoreLinks &core;
        InformationLinks &information;
        AccountDialogLinks &dialogs;
    };

    SharedActions();
    ~SharedActions();
    SharedActions(const SharedActions &) = delete;
    SharedActions &operator=(const SharedActions &) = delete;

    // The command of that name ("ActionQueryAll" ...), null for another name.
    QAction *action(const QString &name) const;

    QAction *sharedAction(const QString &name) const override { return action(name); }

    void link(const Links &given) { links.set(given); }

private:
    QObject owner;
    Linked<Links> links;
};
