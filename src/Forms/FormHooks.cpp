#include "Forms/FormHooks.h"

#include "Forms/Base/BaseController.h"
#include "Forms/MessageBox/MessageController.h"
#include "Forms/Theme/DarkTheme.h"
#include "Settings/UiHooks.h"

namespace FormHooks {

void install()
{
    UiHooks::hideAll = [] { BaseController::hideAll(); };
    UiHooks::showMessage = [](const QString &text, unsigned flags, int imageIndex) {
        return MessageController::show(text, flags, imageIndex);
    };
    DarkTheme::install();
}

} // namespace FormHooks
