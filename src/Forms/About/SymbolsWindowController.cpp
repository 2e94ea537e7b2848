#include "About/SymbolsWindowController.h"

#include "About/AboutWindowController.h"
#include "About/TFormSymbols.h"
#include "Forms/Sections.h"
#include "Platform/Crash/SymbolLookup.h"
#include "Settings/SettingsCommon.h"

#include <QLabel>

SymbolsWindowController::SymbolsWindowController(AboutWindowController &about) : about(about) {}

TFormSymbols *SymbolsWindowController::getSymbolsForm() const
{
    return static_cast<TFormSymbols *>(getForm());
}

void SymbolsWindowController::createForm()
{
    if (!getForm()) {
        QWidget *owner = about.getForm();
        auto *form = new TFormSymbols(*this, owner);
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
    const SymbolLookup::LocationTexts location = SymbolLookup::showLocation(addressText);
    form->Address->setText(location.address);
    form->UnitName->setText(location.unitName);
    form->ProcedureName->setText(location.procedureName);
    form->OffsetFromProcName->setText(location.offsetFromProcName);
    form->LineNumber->setText(location.lineNumber);
    form->ModuleName->setText(location.moduleName);
}
