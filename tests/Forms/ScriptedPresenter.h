#pragma once

#include "Forms/MessageBox/MessageController.h"
#include "Forms/MessageBox/TFormMessageDialog.h"
#include "Settings/UiHooks.h"

#include <functional>

// Shows the message dialog without a nested event loop and lets the test act on
// it; the modal result is what the dialog ended with (0 while it is still open).
class ScriptedPresenter : public MessagePresenter
{
public:
    explicit ScriptedPresenter(std::function<void(TFormMessageDialog &)> script) : script(std::move(script))
    {
        MessageController::setPresenter(this);
    }
    ~ScriptedPresenter() override { MessageController::setPresenter(nullptr); }

    int present(TFormMessageDialog &dialog) override
    {
        ++calls;
        dialog.setModal(true);
        dialog.show();
        script(dialog);
        return dialog.isVisible() ? 0 : dialog.result();
    }

    int calls = 0;

private:
    std::function<void(TFormMessageDialog &)> script;
};
