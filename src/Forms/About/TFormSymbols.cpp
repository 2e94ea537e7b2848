#include "About/TFormSymbols.h"

#include "About/SymbolsWindowController.h"
#include "Platform/Crash/SymbolLookup.h"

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

TFormSymbols::TFormSymbols(SymbolsWindowController &controller, QWidget *owner)
    : TBaseForm(owner), controller(controller)
{
    setObjectName(QStringLiteral("FormSymbols"));
    setWindowTitle(QStringLiteral("Symbols"));
    resize(440, 232);

    EditAddress = new QLineEdit(this);
    EditAddress->setObjectName(QStringLiteral("EditAddress"));
    EditAddress->setFixedWidth(EditAddress->fontMetrics().horizontalAdvance(QLatin1Char('0')) * 20);
    ButtonFreeze = new QPushButton(QStringLiteral("Freeze Test"), this);
    ButtonFreeze->setObjectName(QStringLiteral("ButtonFreeze"));
    ButtonFreeze->setAutoDefault(false);
    ButtonTest = new QPushButton(QStringLiteral("Exception Test"), this);
    ButtonTest->setObjectName(QStringLiteral("ButtonTest"));
    ButtonTest->setAutoDefault(false);
    auto *top = new QHBoxLayout;
    top->addWidget(EditAddress);
    top->addStretch(1);
    top->addWidget(ButtonFreeze);
    top->addWidget(ButtonTest);

    GroupBoxLocationInfo = new QGroupBox(QStringLiteral("Location Information"), this);
    GroupBoxLocationInfo->setObjectName(QStringLiteral("GroupBoxLocationInfo"));
    new QGridLayout(GroupBoxLocationInfo);
    Address = addField("LabelAddress", QStringLiteral("Address:"), "Address");
    UnitName = addField("LabelUnitName", QStringLiteral("Unit Name:"), "UnitName");
    ProcedureName = addField("LabelProcedureName", QStringLiteral("Procedure Name:"), "ProcedureName");
    OffsetFromProcName =
        addField("LabelOffsetFromProcName", QStringLiteral("Offset From Proc Name:"), "OffsetFromProcName");
    LineNumber = addField("LabelLineNumber", QStringLiteral("Line Number:"), "LineNumber");
    ModuleName = addField("LabelModuleName", QStringLiteral("Module Name:"), "ModuleName");

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(GroupBoxLocationInfo, 1);

    ActionClose = new QAction(QStringLiteral("Close"), this);
    ActionClose->setObjectName(QStringLiteral("ActionClose"));
    ActionClose->setShortcut(Qt::Key_Escape);
    addAction(ActionClose);
    connect(ActionClose, &QAction::triggered, this, &QWidget::hide);

    EditAddress->setText(SymbolLookup::initialAddress());
    connect(EditAddress, &QLineEdit::textChanged, this,
            [this](const QString &text) { this->controller.showLocation(text); });
    connect(ButtonFreeze, &QPushButton::clicked, this, &TFormSymbols::ButtonFreezeClick);
    connect(ButtonTest, &QPushButton::clicked, this, &TFormSymbols::ButtonTestClick);
}

QLabel *TFormSymbols::addField(const char *captionName, const QString &caption, const char *valueName)
{
    auto *grid = static_cast<QGridLayout *>(GroupBoxLocationInfo->layout());
    auto *captionLabel = new QLabel(caption, GroupBoxLocationInfo);
    captionLabel->setObjectName(QString::fromLatin1(captionName));
    // Values may be whatever was typed: never read as markup.
    auto *value = new QLabel(GroupBoxLocationInfo);
    value->setObjectName(QString::fromLatin1(valueName));
    value->setTextFormat(Qt::PlainText);
    value->setTextInteractionFlags(Qt::TextSelectableByMouse);
    grid->addWidget(captionLabel, fieldCount, 0);
    grid->addWidget(value, fieldCount, 1);
    grid->setColumnStretch(1, 1);
    ++fieldCount;
    return value;
}

void TFormSymbols::showEvent(QShowEvent *event)
{
    TBaseForm::showEvent(event);
    if (!event->spontaneous())
        controller.showLocation(EditAddress->text());
}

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
