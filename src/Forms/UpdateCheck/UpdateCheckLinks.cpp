/*
 * Installs the update-check entry of WindowLinks, passing the check's text and state on to the
 * caller's callback, which may be empty.
 */
#include "Forms/UpdateCheck/UpdateCheckLinks.h"

#include "Forms/Sections.h"
#include "Forms/WindowLinks.h"
#include "Helper/UpdateCheck.h"

namespace UpdateCheckLinks {

void installLinks()
{
    WindowLinks::runUpdateCheck = [](bool manual, std::function<void(const QString &text, int code)> finished) {
        UpdateCheck::start(Sections::ui(), manual, [finished = std::move(finished)](const QString &text, int state) {
            if (finished)
                finished(text, state);
        });
    };
}

} // namespace UpdateCheckLinks
