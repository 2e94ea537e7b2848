/*
 * Builds the query log window and joins its commands to its buttons. Each command is a QAction and
 * its button merely triggers it, so a click and a shortcut take the same path. Clearing is only
 * announced through clearRequested, while copying and closing are done here. setClearVisible
 * switches the action, and the button follows through the action's signal.
 */
#include "Forms/QueryLog/TFormQueryLog.h"

#include "Platform/Texts/Gettext.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

using Gettext::_;

TFormQueryLog::TFormQueryLog(QWidget *owner)
    : TBaseForm(owner), memo(new QPlainTextEdit(this)), actionClear(new QAction(_("Clear Error Log"), this))
{
    setObjectName(QStringLiteral("FormQueryLog"));
    setWindowTitle(_("Server Query Error Log"));
    // CustomizeWindowHint takes away the default title bar buttons, and only the title itself is
    // asked for again.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    resize(620, 331);

    memo->setObjectName(QStringLiteral("Memo"));
    memo->setReadOnly(true);
    memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Long lines (an error with its certificate text) wrap: the memo scrolls only up and down.
    memo->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    memo->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);

    actionClear->setObjectName(QStringLiteral("ActionClear"));
    auto *actionCopy = new QAction(_("Copy To Clipboard"), this);
    actionCopy->setObjectName(QStringLiteral("ActionCopyClipboard"));
    auto *actionOk = new QAction(_("&OK"), this);
    actionOk->setObjectName(QStringLiteral("ActionOK"));
    // Escape thus ends the dialog through accept, as the OK button does.
    actionOk->setShortcut(QKeySequence(Qt::Key_Escape));
    // A shortcut works only once its action belongs to a widget.
    addAction(actionClear);
    addAction(actionCopy);
    addAction(actionOk);
    connect(actionClear, &QAction::triggered, this, &TFormQueryLog::clearRequested);
    connect(actionCopy, &QAction::triggered, this, &TFormQueryLog::copyToClipboard);
    connect(actionOk, &QAction::triggered, this, &QDialog::accept);

    // The captions come from the actions, so each text is translated in one place.
    auto *buttonClear = new QPushButton(actionClear->text(), this);
    buttonClear->setObjectName(QStringLiteral("ButtonClear"));
    auto *buttonCopy = new QPushButton(actionCopy->text(), this);
    buttonCopy->setObjectName(QStringLiteral("ButtonCopy"));
    auto *buttonOk = new QPushButton(actionOk->text(), this);
    buttonOk->setObjectName(QStringLiteral("ButtonOk"));
    buttonOk->setDefault(true);
    connect(buttonClear, &QPushButton::clicked, actionClear, &QAction::trigger);
    connect(buttonCopy, &QPushButton::clicked, actionCopy, &QAction::trigger);
    connect(buttonOk, &QPushButton::clicked, actionOk, &QAction::trigger);
    // A plain button knows nothing of the action it triggers, so a change of visibility has to be
    // handed on here.
    connect(actionClear, &QAction::visibleChanged, buttonClear,
            [this, buttonClear] { buttonClear->setVisible(actionClear->isVisible()); });

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(buttonClear);
    buttons->addWidget(buttonCopy);
    // The stretch takes the spare width and keeps OK at the far end, apart from the other two.
    buttons->addStretch(1);
    buttons->addWidget(buttonOk);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(memo, 1);
    layout->addLayout(buttons);
}

void TFormQueryLog::setLines(const QStringList &lines)
{
    // One paragraph per line, as plain text: server answers are never markup.
    memo->setPlainText(lines.join(QLatin1Char('\n')));
}

void TFormQueryLog::setClearVisible(bool visible) { actionClear->setVisible(visible); }

// Copies the whole text whatever was selected before: toPlainText does not look at the selection,
// and selectAll only shows the user what was taken.
void TFormQueryLog::copyToClipboard()
{
    memo->selectAll();
    QGuiApplication::clipboard()->setText(memo->toPlainText());
}
