/*
 * Builds the password prompt and passes on what the user typed. The OK button emits
 * passwordEntered and the form does nothing else with it: it neither hides nor empties itself, so
 * the listener reads password() and savePassword() while handling the signal. The controller
 * reuses one form for one account after another, which is why showAccount() must run for each of
 * them before the user types.
 */
#include "Forms/Password/TFormPassword.h"

#include "Platform/Texts/Gettext.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWindow>

using Gettext::N_;

TFormPassword::TFormPassword(QWidget *owner) : TBaseForm(owner)
{
    setObjectName(QStringLiteral("FormPassword"));
    setWindowTitle(QString::fromUtf8(N_("Enter Password")));
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    setCenterWhenShown(true);

    auto *layout = new QVBoxLayout(this);
    auto *info = new QLabel(QString::fromUtf8(N_("Please enter the password for this server.")), this);
    info->setObjectName(QStringLiteral("LabelInfo"));
    layout->addWidget(info);

    groupBox = new QGroupBox(this);
    groupBox->setObjectName(QStringLiteral("GroupBox"));
    auto *fields = new QFormLayout(groupBox);
    editName = new QLineEdit(groupBox);
    editName->setObjectName(QStringLiteral("EditName"));
    editPassword = new QLineEdit(groupBox);
    editPassword->setObjectName(QStringLiteral("ButtonedEditPassword"));
    editPassword->setEchoMode(QLineEdit::Password);
    addRevealButton(editPassword, QStringLiteral("ButtonedEditPasswordRightButton"));
    auto *nameLabel = new QLabel(QStringLiteral("&Name"), groupBox);
    // The buddy makes the label's mnemonic, Alt+N here, move the focus to the field.
    nameLabel->setBuddy(editName);
    auto *passwordLabel = new QLabel(QStringLiteral("&Password"), groupBox);
    passwordLabel->setBuddy(editPassword);
    fields->addRow(nameLabel, editName);
    fields->addRow(passwordLabel, editPassword);
    checkBoxSavePassword = new QCheckBox(QString::fromUtf8(N_("&Remember password")), groupBox);
    checkBoxSavePassword->setObjectName(QStringLiteral("CheckBoxSavePassword"));
    fields->addRow(checkBoxSavePassword);
    layout->addWidget(groupBox);

    auto *panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("PanelButtons"));
    auto *buttons = new QHBoxLayout(panel);
    buttons->addStretch();
    auto *ok = new QPushButton(QStringLiteral("OK"), panel);
    ok->setObjectName(QStringLiteral("ButtonOk"));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &TFormPassword::passwordEntered);
    buttons->addWidget(ok);
    layout->addWidget(panel);

    // Comes last, when the labels, the check box and the button with their texts exist as
    // children.
    translateForm(this);
}

void TFormPassword::showAccount(const QString &label, const QString &userName)
{
    // An application named "Mailer" and the label "Home" give "Mailer: Home".
    setWindowTitle(QApplication::applicationDisplayName() + QStringLiteral(": ") + label);
    groupBox->setTitle(label);
    editName->setText(userName);
    editPassword->clear();
    // Masks the field again in case it was left revealed for the previous account.
    editPassword->setEchoMode(QLineEdit::Password);
    // Remembering is chosen per account; a tick must not carry over to the next one.
    checkBoxSavePassword->setChecked(false);
    editPassword->setFocus();
}

QString TFormPassword::password() const { return editPassword->text(); }

bool TFormPassword::savePassword() const { return checkBoxSavePassword->isChecked(); }

void TFormPassword::showEvent(QShowEvent *event)
{
    TBaseForm::showEvent(event);
    // windowHandle() is null as long as the widget has no native window.
    if (QWindow *window = windowHandle())
        window->raise();
}
