#include "Forms/EditServer/EditServerController.h"

#include "Data/Server/ImapServer.h"
#include "Data/Server/Pop3Server.h"
#include "Forms/Configuration/DialogSeams.h"
#include "Forms/EditServer/TFormEdit.h"
#include "Forms/Links/CoreLinks.h"
#include "Forms/MessageBox/MessageController.h"
#include "Forms/Sections.h"
#include "Forms/WindowLinks.h"
#include "Platform/Texts/Gettext.h"
#include "Platform/Texts/TextFormat.h"
#include "Settings/GlobalSettings.h"
#include "Settings/SettingsCommon.h"
#include "Settings/UiHooks.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSpinBox>

using Gettext::_;

namespace {

constexpr int imagePort = 2;
constexpr int imageWarning = 11;
constexpr int imageSound = 27;
constexpr int imageSoundQuestion = 45;

constexpr int pop3Port = 110;
constexpr int pop3TlsPort = 995;
constexpr int imapPort = 143;
constexpr int imapTlsPort = 993;

DialogSeams &seams()
{
    return DialogSeams::instance();
}

void markAccountsModified()
{
    if (GlobalSettings *global = GlobalSettings::instance)
        if (SettingsBase *accounts = global->getSettings()->getSection(Settings::ServerSection))
            accounts->setModified(true);
}

} // namespace

bool checkPasswordCharacters(const QString &password)
{
    bool ascii = true;
    for (const QChar c : password)
        ascii = ascii && c.unicode() < 0x80;
    if (ascii)
        return true;
    return MessageController::show(
               _("Some servers have problems with passwords containing non ASCII characters like umlauts when "
                 "accessed via POP3 or IMAP. If Velmorant can't query your server then you may need to change your "
                 "password."),
               MessageCodes::OkCancel | MessageCodes::IconWarning, imageWarning) == MessageCodes::ResultOk;
}

void EditServerController::installLinks()
{
    DialogSeams::installDefaults();
}

TFormEdit *EditServerController::editForm() const
{
    return static_cast<TFormEdit *>(getForm());
}

void EditServerController::createForm()
{
    if (getForm())
        return;
    auto *form = new TFormEdit(static_cast<QWidget *>(getData()));
    QObject::connect(form, &TFormEdit::okRequested, form, [this] { okExecute(); });
    QObject::connect(form, &TFormEdit::searchEMailProgramRequested, form, [this] { searchEMailProgram(); });
    QObject::connect(form, &TFormEdit::searchSoundFileRequested, form, [this] { searchSoundFile(); });
    QObject::connect(form, &TFormEdit::testSoundRequested, form, [this] { testSound(); });
    QObject::connect(form, &TFormEdit::readStatusWarningNeeded, form, [this] { readStatusWarning(); });
    setForm(form);
}

void EditServerController::editServer(QWidget *owner, BaseServer *account)
{
    show(owner);
    TFormEdit *form = editForm();
    if (!form)
        return;
    form->setData(account);
    if (!account)
        return;
    form->loading = true;
    const auto *imap = dynamic_cast<ImapServer *>(account);
    const auto *pop3 = dynamic_cast<Pop3Server *>(account);

    form->setWindowTitle(TextFormat::format(_("Change settings for '%s'"), {account->getDescription()}));
    form->Bezeichnung->setText(account->getDescription());
    switch (account->getMode()) {
    case QueryMode::Manual: form->RadioManualQuery->setChecked(true); break;
    case QueryMode::Automatic: form->RadioAutomaticQuery->setChecked(true); break;
    case QueryMode::Deactivated: form->RadioDeactivateServer->setChecked(true); break;
    }
    form->Adresse->setText(account->getHost());
    form->NumberBoxQueryInterval->setValue(account->getInterval());
    form->Name->setText(account->getUserName());
    form->ButtonedEditPassword->setText(account->getPassword());

    if (account->getResumeInterval() == -1) {
        form->Deaktivieren->setChecked(true);
        form->NumberBoxResumeInterval->setValue(TFormEdit::defaultResumeMinutes);
    } else {
        form->ErneutVersuchen->setChecked(true);
        form->NumberBoxResumeInterval->setValue(account->getResumeInterval());
    }
    form->deaktivierenClick();

    (account->getProgramName().isEmpty() ? form->RadioEMailDefault : form->RadioEMailBestimmtes)->setChecked(true);
    form->radioEMailClick();
    (account->getSoundName().isEmpty() ? form->RadioKlangDefault : form->RadioKlangBestimmten)->setChecked(true);
    form->radioKlangClick();

    form->setColor(account->getColor());
    form->NumberBoxPort->setValue(account->getPort());

    form->setTabShown(TFormEdit::Pop3Tab, pop3 != nullptr);
    if (pop3) {
        form->CheckBoxAPOP->setChecked(pop3->isApop());
        form->EditServerType->setText(QStringLiteral("POP3"));
    }
    form->setTabShown(TFormEdit::ImapTab, imap != nullptr);
    if (imap) {
        form->ComboBoxImapFolder->clear();
        form->ComboBoxImapFolder->addItems(imap->getFolderList());
        form->ComboBoxImapFolder->setCurrentText(imap->getFolder());
        form->EditServerType->setText(QStringLiteral("IMAP4"));
        form->CheckBoxHideSeenMails->setChecked(imap->getHideSeen());
        form->CheckBoxHideAgeDays->setChecked(imap->getHideAgeDays() > 0);
        form->NumberBoxHideAgeDays->setValue(imap->getHideAgeDays());
        form->CheckBoxImap4SynchronizeReadStatus->setChecked(account->getSyncReadStatus());
    }

    // Setting the box runs its reaction: the port just loaded follows the TLS choice.
    form->CheckBoxTLS->setChecked(account->isImplicitTls());
    form->CheckBoxStartTLS->setText(imap ? _("Use &STARTTLS") : _("Use &STLS"));
    form->CheckBoxStartTLS->setChecked(account->isStartTls());
    form->CheckBoxEnforceTLS12->setChecked(account->isTls12());
    form->CheckBoxEnforceTLS13->setChecked(account->isTls13());
    form->CheckBoxAlwaysAccept->setChecked(account->acceptsAnyCertificate());
    form->MemoSSLVersion->setPlainText(account->getTlsInfo());

    form->checkBoxStartTlsClick();
    form->aktivClick();
    form->selectTab(TFormEdit::CommonTab);
    form->loading = false;
}

void EditServerController::okExecute()
{
    TFormEdit *form = editForm();
    BaseServer *account = form ? form->account() : nullptr;
    if (!account)
        return;
    if (!links->core.checkMailProgramPath(form->EMailPfad->text(), true)) {
        showEMailProgramPage(nullptr, nullptr);
        return;
    }
    // Exactly: a password is its code points, whatever a collation calls equal.
    if (form->ButtonedEditPassword->text() != account->getPassword() &&
        !checkPasswordCharacters(form->ButtonedEditPassword->text())) {
        form->selectTab(TFormEdit::CommonTab);
        return;
    }
    const int port = form->NumberBoxPort->value();
    const bool tls = form->CheckBoxTLS->isChecked();
    const bool imap = dynamic_cast<ImapServer *>(account) != nullptr;
    const bool pop3 = dynamic_cast<Pop3Server *>(account) != nullptr;
    if (imap && port == (tls ? pop3TlsPort : pop3Port)) {
        MessageController::show(_("You cannot use the standard POP3 ports together with the IMAP4 protocol!"),
                                MessageCodes::Ok | MessageCodes::IconError, imagePort, this, form);
        form->selectTab(TFormEdit::ProtocolTab);
        return;
    }
    if (pop3 && port == (tls ? imapTlsPort : imapPort)) {
        MessageController::show(_("You cannot use the standard IMAP4 ports together with the POP3 protocol!"),
                                MessageCodes::Ok | MessageCodes::IconError, imagePort, this, form);
        form->selectTab(TFormEdit::ProtocolTab);
        return;
    }
    storeServer();
    form->setData(nullptr);
    hide();
}

void EditServerController::storeServer()
{
    TFormEdit *form = editForm();
    BaseServer *account = form ? form->account() : nullptr;
    if (!account)
        return;
    const int port = form->NumberBoxPort->value();
    account->setDescription(form->Bezeichnung->text());
    account->setMode(form->RadioAutomaticQuery->isChecked() ? QueryMode::Automatic
                     : form->RadioManualQuery->isChecked()  ? QueryMode::Manual
                                                            : QueryMode::Deactivated);

    // A password given for this run only stays while the login it belongs to
    // does: the box shows it empty, and an empty box changes nothing then.
    const bool sessionPassword = account->hasPassword() && account->getPassword().isEmpty();
    const bool sameLogin = form->Adresse->text() == account->getHost() && form->Name->text() == account->getUserName();
    if (!(sessionPassword && sameLogin && form->ButtonedEditPassword->text().isEmpty()))
        account->setLogin(form->Adresse->text(), form->Name->text(), form->ButtonedEditPassword->text());
    account->setPort(port);

    if (auto *pop3 = dynamic_cast<Pop3Server *>(account))
        pop3->setApop(form->CheckBoxAPOP->isChecked());
    if (auto *imap = dynamic_cast<ImapServer *>(account)) {
        imap->setFolder(form->ComboBoxImapFolder->currentText());
        imap->setHideSeen(form->CheckBoxHideSeenMails->isChecked());
        imap->setHideAgeDays(form->CheckBoxHideAgeDays->isChecked() ? form->NumberBoxHideAgeDays->value() : 0);
        account->setSyncReadStatus(form->CheckBoxImap4SynchronizeReadStatus->isChecked());
    }
    account->setSecurity(form->CheckBoxTLS->isChecked(), form->CheckBoxStartTLS->isChecked(),
                         form->CheckBoxEnforceTLS12->isChecked(), form->CheckBoxEnforceTLS13->isChecked(),
                         form->CheckBoxAlwaysAccept->isChecked());
    account->setIntervals(form->NumberBoxQueryInterval->value(),
                          form->Deaktivieren->isChecked() ? -1 : form->NumberBoxResumeInterval->value());
    account->setProgramName(form->EMailPfad->text());
    account->setProgramParameter(form->EMailOptionen->text());
    account->setSoundName(form->KlangPfad->text());
    account->setColor(form->color());

    WindowLinks::call(WindowLinks::refreshServerRow, account);
    WindowLinks::call(WindowLinks::applyPreviewSettings);
    markAccountsModified();
}

void EditServerController::hideIfEditing(BaseServer *account)
{
    TFormEdit *form = editForm();
    if (form && form->account() == account)
        hide();
}

void EditServerController::showEMailProgramPage(QWidget *owner, BaseServer *account)
{
    if (account)
        editServer(owner, account);
    show(owner);
    if (TFormEdit *form = editForm())
        form->selectTab(TFormEdit::EMailProgramTab);
}

void EditServerController::searchEMailProgram()
{
    TFormEdit *form = editForm();
    if (!form || !seams().chooseFile)
        return;
    const QString file = seams().chooseFile(form, _("Select E-Mail Program"), QString(), form->EMailPfad->text());
    if (file.isEmpty() || file == form->EMailPfad->text())
        return;
    form->EMailPfad->setText(file);
    form->EMailOptionen->clear();
}

void EditServerController::searchSoundFile()
{
    TFormEdit *form = editForm();
    if (!form || !seams().chooseFile)
        return;
    const QString file = seams().chooseFile(form, _("Select Sound File"), _("Sound file (*.wav)"), form->KlangPfad->text());
    if (!file.isEmpty())
        form->KlangPfad->setText(file);
    SettingsCommon *common = Sections::common();
    if (common && !common->getPlaySound() &&
        MessageController::show(_("The notification settings in the basic configuration are not configured to play a "
                                  "sound. Do you want to set it now? Otherwise your chosen sound file will not be "
                                  "played."),
                                MessageCodes::YesNo | MessageCodes::IconQuestion, imageSoundQuestion, this,
                                form) == MessageCodes::ResultYes)
        common->setPlaySound(true);
}

void EditServerController::testSound()
{
    TFormEdit *form = editForm();
    if (!form)
        return;
    if (!seams().playSound || !seams().playSound(form->KlangPfad->text()))
        MessageController::show(_("Can not play sound!"), MessageCodes::Ok | MessageCodes::IconWarning, imageSound,
                                this, form);
}

void EditServerController::readStatusWarning()
{
    TFormEdit *form = editForm();
    BaseServer *account = form ? form->account() : nullptr;
    if (!account)
        return;
    const auto *imap = dynamic_cast<ImapServer *>(account);
    const bool hideChanged = imap && form->CheckBoxHideSeenMails->isChecked() != imap->getHideSeen();
    const bool syncChanged = form->CheckBoxImap4SynchronizeReadStatus->isChecked() != account->getSyncReadStatus();
    if (!hideChanged && !syncChanged)
        return;
    MessageController::show(
        _("You selected synchronizing the read status and hiding mails marked as read.\nThis means that e-mail will "
          "dissappear from the preview after the second query, because the first query will synchronize the read "
          "status and the second query will hide the mails marked as read on the server with the first query."),
        MessageCodes::Ok | MessageCodes::IconWarning, imageWarning, this, form);
}
