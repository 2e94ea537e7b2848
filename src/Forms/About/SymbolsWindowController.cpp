/*
 * Creates the symbols form with the about form as its owner and answers the addresses it reports.
 * The text goes from the form's signal to SymbolLookup, and the resulting texts go back to the
 * same form.
 */
#include "About/SymbolsWindowController.h"

#include "About/AboutWindowController.h"
#include "About/TFormSymbols.h"
#include "Forms/Sections.h"
#include "Platform/Crash/SymbolLookup.h"
#include "Settings/SettingsCommon.h"

SymbolsWindowController::SymbolsWindowController(AboutWindowController &about) : about(about) {}

TFormSymbols *SymbolsWindowController::getSymbolsForm() const { return static_cast<TFormSymbols *>(getForm()); }

void SymbolsWindowController::createForm()
{
    // Only the creation depends on a missing form; the step after this block runs on each call.
    if (!getForm()) {
        // May be null when the about form does not exist; the symbols form then has no owner to
        // follow.
        QWidget *owner = about.getForm();
        auto *form = new TFormSymbols(owner);
        QObject::connect(form, &TFormSymbols::locationRequested, form,
                         [this](const QString &addressText) { showLocation(addressText); });
        // Owned by the about window: it goes with it.
        if (owner)
            QObject::connect(owner, &QObject::destroyed, form, &QObject::deleteLater);
        setForm(form);
    }
    // With mail present, the tray shows the unread-mail animation again.
    if (SettingsCommon *common = Sections::common())
        common->setMailsRead(false);
}

void SymbolsWindowController::showLocation(const QString &addressText)
{
    TFormSymbols *form = getSymbolsForm();
    if (!form)
        return;
    form->showLocation(SymbolLookup::showLocation(addressText));
}
