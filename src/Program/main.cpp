/*
 * Installs the link operation before the run starts, because Program::run may carry out a link
 * switch at once and return.
 */
#include "Platform/ShellLinks.h"
#include "Program/Program.h"
#include "Program/StartupSwitches.h"

int main(int argc, char **argv)
{
    StartupSwitches::setLinkOperation([](bool create) {
        return ShellLinks::changeAllUsersEntry(create) ? StartupSwitches::LinkResult::Done
                                                       : StartupSwitches::LinkResult::Failed;
    });
    return Program::run(argc, argv);
}
