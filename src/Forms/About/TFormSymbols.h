#pragma once

#include "Forms/Base/TBaseForm.h"
#include "Platform/Crash/SymbolLookup.h"

class QAction;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The symbols window's form ("Symbols"): an address typed in hexadecimal and
// where it lies in the program, with two tests of the crash reports.
class TFormSymbols : public TBaseForm
{
    Q_OBJECT

public:
    explicit TFormSymbols(QWidget *owner);

    void showLocation(const SymbolLookup::LocationTexts &location);

signals:
    // The address was typed, or the window shown by the program.
    void locationRequested(const QString &addressText);

protected:
    void showEvent(QShowEvent *event) override;

private:
    QLabel *addField(const char *captionName, const QString &caption, const char *valueName);
    void ButtonFreezeClick();
    [[noreturn]] void ButtonTestClick();

    QLineEdit *address;
    QPushButton *freezeTest;
    QPushButton *exceptionTest;
    QGroupBox *locationGroup;
    QLabel *locationAddress;
    QLabel *unitName;
    QLabel *procedureName;
    QLabel *offsetFromProcedure;
    QLabel *lineNumber;
    QLabel *moduleName;
    QAction *actionClose;
    int fieldCount = 0;
};
