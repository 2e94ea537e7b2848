/*
 * Builds the dialog for one filter list entry and moves that entry between a SpamEntry and the
 * input widgets. The constructor creates the widgets and connects the buttons; load fills them
 * from an entry and store writes them back into one. A click on OK reaches the accept override,
 * which closes the dialog only if validationError returns an empty text. store does no checking of
 * its own, so it belongs after an accepted dialog.
 */
#include "Forms/Configuration/TFormConfigurationSpamEdit.h"

#include "Accounts/SpamScanner.h"
#include "Forms/Configuration/ConfigurationValues.h"
#include "Forms/Base/TBaseForm.h"
#include "Forms/MessageBox/MessageController.h"
#include "Platform/Texts/Gettext.h"
#include "Settings/UiHooks.h"

#include <QAction>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using Gettext::_;
using Gettext::N_;

namespace {

constexpr int imageInvalid = 21;

// The label has no parent here; the layout it is added to hands it to the widget that owns the
// layout, which then deletes it.
QLabel *wrapped(const char *text, const char *name)
{
    auto *label = new QLabel(QString::fromUtf8(text));
    label->setObjectName(QString::fromLatin1(name));
    label->setWordWrap(true);
    return label;
}

} // namespace

TFormConfigurationSpamEdit::TFormConfigurationSpamEdit(QWidget *owner, BaseController *controller)
    : QDialog(owner), ownerController(controller)
{
    setObjectName(QStringLiteral("FormConfigurationSpamEdit"));
    setWindowTitle(QString::fromUtf8(N_("Edit filter list entry")));
    auto *layout = new QVBoxLayout(this);

    auto *group = new QGroupBox;
    group->setObjectName(QStringLiteral("GroupBox"));
    auto *groupLayout = new QVBoxLayout(group);
    groupLayout->addWidget(
        wrapped(N_("Enter the domain name of the filter list and the IP address returned on positive "
                   "result. The result may contain a network mask (Example: 127.0.0.0/16)"),
                "LabelDescription"));
    auto *fields = new QFormLayout;
    zone = new QLineEdit;
    zone->setObjectName(QStringLiteral("EditDomain"));
    result = new QLineEdit;
    result->setObjectName(QStringLiteral("EditResult"));
    // The ampersand marks a shortcut letter. It moves the focus to the buddy, because a label
    // cannot take input itself.
    auto *domainLabel = new QLabel(QString::fromUtf8(N_("&domain")));
    domainLabel->setBuddy(zone);
    auto *resultLabel = new QLabel(QString::fromUtf8(N_("&Result")));
    resultLabel->setBuddy(result);
    fields->addRow(domainLabel, zone);
    fields->addRow(resultLabel, result);
    groupLayout->addLayout(fields);
    layout->addWidget(group);

    auto *optionGroup = new QGroupBox(QString::fromUtf8(N_("Check option  ")));
    optionGroup->setObjectName(QStringLiteral("GroupBoxCheckOption"));
    auto *optionLayout = new QVBoxLayout(optionGroup);
    optionLayout->addWidget(
        wrapped(N_("The check option specifies which intermediate stations are to be included in the "
                   "spam query. In filter lists that contain dynamic IP addresses, the last option "
                   "should be selected."),
                "LabelCheckOptionDescription"));
    option = new QComboBox;
    option->setObjectName(QStringLiteral("ComboBoxOption"));
    // The position in this list is the value that store writes: 0 for all servers, 1 for the last
    // one, 2 for all but the first. Reordering the items would change the meaning of entries
    // already saved.
    option->addItems({QString::fromUtf8(N_("Check all servers (default)")),
                      QString::fromUtf8(N_("Only check the last server")),
                      QString::fromUtf8(N_("Check all servers but the first"))});
    optionLayout->addWidget(option);
    layout->addWidget(optionGroup);

    auto *buttons = new QWidget;
    buttons->setObjectName(QStringLiteral("PanelButtons"));
    auto *buttonLayout = new QHBoxLayout(buttons);
    buttonLayout->addStretch(1);
    okButton = new QPushButton(QString::fromUtf8(N_("&OK")));
    okButton->setObjectName(QStringLiteral("ButtonOK"));
    okButton->setDefault(true);
    cancelButton = new QPushButton(QString::fromUtf8(N_("&Cancel")));
    cancelButton->setObjectName(QStringLiteral("ButtonCancel"));
    buttonLayout->addWidget(okButton);
    buttonLayout->addWidget(cancelButton);
    layout->addWidget(buttons);
    // accept is virtual, so this connection runs the override below with its checks, although it
    // names the base class.
    connect(okButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);

    // Comes last, when all widgets hang below the dialog; the captions were set from texts that N_
    // only marks for translation.
    TBaseForm::translateForm(this);
}

// Checks the domain first, so with both fields wrong the message is about the domain. It is static
// and reads no widget, so texts can be tested without a dialog. A domain of blanks counts as
// empty.
QString TFormConfigurationSpamEdit::validationError(const QString &domain, const QString &resultText)
{
    // A row without a zone would end the stored lists when they are read back.
    if (domain.trimmed().isEmpty())
        return _("Please enter the domain name of the filter list.");
    if (!SpamScanner::parseResult(resultText))
        return _("Result is invalid");
    return {};
}

void TFormConfigurationSpamEdit::load(const SpamEntry &entry)
{
    zone->setText(entry.zone);
    result->setText(entry.result);
    bool numeric = false;
    // With three items, "2" selects index 2, while "3", "-1" and "abc" all end at index 0.
    const int index = entry.option.toInt(&numeric);
    option->setCurrentIndex(numeric && index >= 0 && index < option->count() ? index : 0);
}

void TFormConfigurationSpamEdit::store(SpamEntry &entry) const
{
    // Replaces the whole entry; the values must stay in the order of SpamEntry's fields.
    entry = {zone->text(), result->text(), QString::number(option->currentIndex())};
}

void TFormConfigurationSpamEdit::accept()
{
    const QString error = validationError(zone->text(), result->text());
    if (!error.isEmpty()) {
        MessageController::show(error, MessageCodes::Ok, imageInvalid, ownerController, this);
        // Returning without the base call keeps the dialog open with the typed texts, so the user
        // can correct them.
        return;
    }
    QDialog::accept();
}

void TFormConfigurationSpamEdit::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    zone->setFocus();
}
