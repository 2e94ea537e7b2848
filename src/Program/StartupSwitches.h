#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// The command line's switches. The arguments are joined by single blanks into
// one line, which is searched for the switch texts as substrings (letter case
// counts); the first switch found in the order below decides.
namespace StartupSwitches {

enum class Action {
    DeleteLink, // "/deletelink": remove the all-users autostart entry, then end
    CreateLink, // "/createlink": create it, then end
    Import,     // "/r " and a path: import that registry file, then start
    Start,      // no switch
};

struct Decision
{
    Action action = Action::Start;
    // For Import: everything after the first "/r ", as it stands.
    QString importPath;
};

QString joinArguments(const QStringList &arguments);
Decision decide(const QString &commandLine);

// The all-users autostart entry, run by the link switches with nothing else
// of the program started.
enum class LinkResult { Done, Failed, NotAvailable };
using LinkOperation = std::function<LinkResult(bool create)>;
// Filled by the autostart service; until then the switches answer NotAvailable.
void setLinkOperation(LinkOperation operation);
LinkResult runLinkSwitch(Action action);

} // namespace StartupSwitches
