/*
 * Shows where a typed address lies and offers two buttons that provoke crash reports. The form
 * does no lookup: it emits the address text when the text changes or the program shows the window,
 * and showLocation puts the answer into the value labels. These labels are made by addField, which
 * numbers its rows with a counter, so the order of the calls in the constructor is the order on
 * the screen.
 */
#include "About/TFormSymbols.h"

#include "About/SymbolsWindowController.h"

#include <QAction>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include <stdexcept>
#include <thread>
#include "Platform/Texts/Gettext.h"

using Gettext::N_;

TFormSymbols::TFormSymbols(QWidget *owner) : TBaseForm(owner)
{
    setObjectName(QStringLiteral("FormSymbols"));
    setWindowTitle(QString::fromUtf8(N_("Symbols")));
    resize(440, 232);

    address = new QLineEdit(this);
    address->setObjectName(QStringLiteral("EditAddress"));
    // Twenty digits wide; a 64-bit address with its 0x prefix takes 18 characters.
    address->setFixedWidth(address->fontMetrics().horizontalAdvance(QLatin1Char('0')) * 20);
    freezeTest = new QPushButton(QString::fromUtf8(N_("Freeze Test")), this);
    freezeTest->setObjectName(QStringLiteral("ButtonFreeze"));
    // In a dialog, an auto-default button can be pressed by Return in an input field; a test
    // should start by a deliberate click only.
    freezeTest->setAutoDefault(false);
    exceptionTest = new QPushButton(QString::fromUtf8(N_("Exception Test")), this);
    exceptionTest->setObjectName(QStringLiteral("ButtonTest"));
    exceptionTest->setAutoDefault(false);
    auto *top = new QHBoxLayout;
    top->addWidget(address);
    top->addStretch(1);
    top->addWidget(freezeTest);
    top->addWidget(exceptionTest);

    locationGroup = new QGroupBox(QString::fromUtf8(N_("Location Information")), this);
    locationGroup->setObjectName(QStringLiteral("GroupBoxLocationInfo"));
    // The layout installs itself on the group box. addField fetches it from there, so this must
    // come before the first field.
    new QGridLayout(locationGroup);
    locationAddress = addField("LabelAddress", QString::fromUtf8(N_("Address:")), "Address");
    unitName = addField("LabelUnitName", QString::fromUtf8(N_("Unit Name:")), "UnitName");
    procedureName = addField("LabelProcedureName", QString::fromUtf8(N_("Procedure Name:")), "ProcedureName");
    offsetFromProcedure =
        addField("LabelOffsetFromProcName", QString::fromUtf8(N_("Offset From Proc Name:")), "OffsetFromProcName");
    lineNumber = addField("LabelLineNumber", QString::fromUtf8(N_("Line Number:")), "LineNumber");
    moduleName = addField("LabelModuleName", QString::fromUtf8(N_("Module Name:")), "ModuleName");

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(locationGroup, 1);

    actionClose = new QAction(QString::fromUtf8(N_("Close")), this);
    actionClose->setObjectName(QStringLiteral("ActionClose"));
    actionClose->setShortcut(Qt::Key_Escape);
    addAction(actionClose);
    connect(actionClose, &QAction::triggered, this, &QWidget::hide);

    // Set before textChanged is connected, so that construction requests no lookup; the first
    // request comes from showEvent, when the controller is connected.
    address->setText(SymbolLookup::initialAddress());
    // Requests a lookup on each change, so half-typed addresses are passed on too.
    connect(address, &QLineEdit::textChanged, this, &TFormSymbols::locationRequested);
    connect(freezeTest, &QPushButton::clicked, this, &TFormSymbols::ButtonFreezeClick);
    connect(exceptionTest, &QPushButton::clicked, this, &TFormSymbols::ButtonTestClick);
}

// Adds a row with a caption and an empty value label, and returns the value label for showLocation
// to fill. Both belong to the group box.
QLabel *TFormSymbols::addField(const char *captionName, const QString &caption, const char *valueName)
{
    // Relies on the constructor having given the group box a QGridLayout; the cast does not check
    // it.
    auto *grid = static_cast<QGridLayout *>(locationGroup->layout());
    auto *captionLabel = new QLabel(caption, locationGroup);
    captionLabel->setObjectName(QString::fromLatin1(captionName));
    // Values may be whatever was typed: never read as markup.
    auto *value = new QLabel(locationGroup);
    value->setObjectName(QString::fromLatin1(valueName));
    value->setTextFormat(Qt::PlainText);
    value->setTextInteractionFlags(Qt::TextSelectableByMouse);
    grid->addWidget(captionLabel, fieldCount, 0);
    grid->addWidget(value, fieldCount, 1);
    grid->setColumnStretch(1, 1);
    // The next free row: the first field goes to row 0, the sixth to row 5.
    ++fieldCount;
    return value;
}

void TFormSymbols::showEvent(QShowEvent *event)
{
    TBaseForm::showEvent(event);
    // The text may be unchanged since the last showing, in which case textChanged would not fire,
    // so the lookup is requested explicitly.
    if (!event->spontaneous())
        emit locationRequested(address->text());
}

void TFormSymbols::showLocation(const SymbolLookup::LocationTexts &location)
{
    // Replaces all six texts, so nothing from the previous address remains beside the new one.
    locationAddress->setText(location.address);
    unitName->setText(location.unitName);
    procedureName->setText(location.procedureName);
    offsetFromProcedure->setText(location.offsetFromProcName);
    lineNumber->setText(location.lineNumber);
    moduleName->setText(location.moduleName);
}

// Runs in the main thread, as a slot of the clicked button. With the default of 60000 ms the
// program does not respond for one minute; freezeDuration can be changed, and a new value counts
// from the next click.
void TFormSymbols::ButtonFreezeClick()
{
    // Blocks the event loop on purpose, so that the freeze report can be seen.
    std::this_thread::sleep_for(SymbolsWindowController::freezeDuration);
}

void TFormSymbols::ButtonTestClick()
{
    // Not caught here: it reaches the crash report like any escaping exception.
    throw std::runtime_error("Test Exception");
}
