/*
 * Turns the joined command line into one decision and runs the link switches through an operation
 * installed beforehand, which needs neither settings nor windows from here.
 */
#include "Program/StartupSwitches.h"

#include "Settings/GlobalSettings.h"

namespace StartupSwitches {
namespace {

LinkOperation &linkOperation()
{
    static LinkOperation operation;
    return operation;
}

} // namespace

QString joinArguments(const QStringList &arguments) { return arguments.join(u' '); }

Decision decide(const QString &commandLine)
{
    if (commandLine.contains(GlobalSettings::deleteLinkSwitch))
        return {Action::DeleteLink, {}};
    if (commandLine.contains(GlobalSettings::createLinkSwitch))
        return {Action::CreateLink, {}};
    // The rest of the line is taken unsplit, so a path with blanks survives the joining: "/r
    // /tmp/my file.reg" gives "/tmp/my file.reg".
    const qsizetype at = commandLine.indexOf(GlobalSettings::importSwitch);
    if (at >= 0)
        return {Action::Import, commandLine.mid(at + GlobalSettings::importSwitch.size())};
    return {Action::Start, {}};
}

void setLinkOperation(LinkOperation operation) { linkOperation() = std::move(operation); }

LinkResult runLinkSwitch(Action action)
{
    // Only the two link actions pass, so the comparison below can read "not create" as delete.
    if (action != Action::CreateLink && action != Action::DeleteLink)
        return LinkResult::Failed;
    const LinkOperation &operation = linkOperation();
    if (!operation)
        return LinkResult::NotAvailable;
    return operation(action == Action::CreateLink);
}

} // namespace StartupSwitches
