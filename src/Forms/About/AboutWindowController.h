#pragma once

#include "About/AboutSources.h"
#include "Forms/Base/BaseController.h"
#include "Forms/Links/InformationLinks.h"
#include "Forms/Links/Linked.h"

#include <memory>

class MainWindowLinks;
class SymbolsWindowController;
class TFormAbout;

// The about window. Owns the diagnostic symbols window, which opens from it.
class AboutWindowController : public BaseController, public InformationLinks
{
public:
    // The windows this one calls.
    struct Links
    {
        MainWindowLinks &mainWindow;
    };

    explicit AboutWindowController(AboutSources sources = AboutSources::system());
    ~AboutWindowController() override;

    void link(const Links &given) { links.set(given); }
    // The windows the about window was linked to.
    const Links &windows() const { return *links; }

    TFormAbout *getAboutForm() const;
    SymbolsWindowController &symbols() { return *symbolsController; }

    // Page 1 "Common" or 2 "More Information"; nothing for other pages, without
    // a form or while the program ends.
    void fill(int page);
    // Rewrites the memory and mail counter rows.
    void refreshStatistics();
    // Over the main window when it is open.
    void showAbout() override;
    // With the about form as owner.
    void showSymbols() override;
    void openLink(const QString &link);

    static const QString contactAddress;

protected:
    void createForm() override;

private:
    void fillCommon(TFormAbout &form);
    void fillInfos(TFormAbout &form);

    Linked<Links> links;
    AboutSources sources;
    std::unique_ptr<SymbolsWindowController> symbolsController;
    int statisticsFirstRow = 0;
};
