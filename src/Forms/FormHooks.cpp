#include "Forms/FormHooks.h"

#include "Forms/Base/BaseController.h"
#include "Forms/MessageBox/MessageController.h"
#include "Settings/UiHooks.h"

namespace FormHooks {

void install()
{
    UiHooks::hideAll = [] { BaseController::hideAll(); };
    UiHooks::showMessage = [](const QString &text, unsigned flags, int imageIndex) {
        return MessageController::show(text, flags, imageIndex);
    };
}

} // namespace FormHooks
