/*
 * Starts the update check with the program's user interface and passes its result to the callback,
 * if one was given.
 */
#include "Forms/UpdateCheck/UpdateCheckStarter.h"

#include "Forms/Sections.h"
#include "Services/UpdateCheck.h"

void UpdateCheckStarter::runUpdateCheck(bool manual, std::function<void(const QString &text, int code)> finished)
{
    UpdateCheck::start(Sections::ui(), manual, [finished = std::move(finished)](const QString &text, int state) {
        if (finished)
            finished(text, state);
    });
}
