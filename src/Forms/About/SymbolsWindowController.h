#pragma once

#include "Forms/Base/BaseController.h"

#include <chrono>

class AboutWindowController;
class TFormSymbols;

// The diagnostic symbols window: where a code address lies in the program, and
// two tests of the crash reports (an exception, a freeze of the main thread).
class SymbolsWindowController : public BaseController
{
public:
    explicit SymbolsWindowController(AboutWindowController &about);

    TFormSymbols *getSymbolsForm() const;

    // Fills the location fields for the address typed in hexadecimal; only while
    // the form exists.
    void showLocation(const QString &addressText);

    // How long the freeze test blocks the main thread.
    static inline std::chrono::milliseconds freezeDuration{60000};

protected:
    void createForm() override;

private:
    AboutWindowController &about;
};
