#pragma once

#include "Forms/Base/TBaseForm.h"

class QAction;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class SymbolsWindowController;

// The symbols window's form ("Symbols").
class TFormSymbols : public TBaseForm
{
    Q_OBJECT

public:
    TFormSymbols(SymbolsWindowController &controller, QWidget *owner);

    QLineEdit *EditAddress;
    QPushButton *ButtonFreeze;
    QPushButton *ButtonTest;
    QGroupBox *GroupBoxLocationInfo;
    QLabel *Address;
    QLabel *UnitName;
    QLabel *ProcedureName;
    QLabel *OffsetFromProcName;
    QLabel *LineNumber;
    QLabel *ModuleName;
    QAction *ActionClose;

protected:
    void showEvent(QShowEvent *event) override;

private:
    QLabel *addField(const char *captionName, const QString &caption, const char *valueName);
    void ButtonFreezeClick();
    [[noreturn]] void ButtonTestClick();

    SymbolsWindowController &controller;
    int fieldCount = 0;
};
