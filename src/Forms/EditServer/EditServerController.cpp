/*
 * Moves one account's settings between a BaseServer and the editor form by way of an
 * AccountEditorValues copy. editServer() shows the form, remembers which account it belongs to and
 * loads the copy; okExecute() checks the copy the form gives back and then has storeServer() write
 * it, refresh the views and mark the accounts section modified. The other form signals lead to
 * file dialogs, a sound test and a warning, which work on what the form shows at that moment.
 * Handlers that need the account get it from account(), which returns null once the form has been
 * replaced.
 */
#include "Forms/EditServer/EditServerController.h"

#include "Accounts/ImapServer.h"
#include "Accounts/Pop3Server.h"
#include "Forms/Links/DesktopDialogs.h"
#include "Forms/EditServer/TFormEdit.h"
#include "Forms/Links/CoreLinks.h"
#include "Forms/MessageBox/MessageController.h"
#include "Forms/Sections.h"
#include "Forms/Links/MainWindowLinks.h"
#include "Forms/Links/PreviewLinks.h"
#include "Platform/Texts/Gettext.h"
#include "Platform/Texts/TextFormat.h"
#include "Settings/GlobalSettings.h"
#include "Settings/SettingsCommon.h"
#include "Settings/UiHooks.h"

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

void markAccountsModified()
{
    if (GlobalSettings *global = GlobalSettings::instance)
        if (SettingsBase *accounts = global->getSettings()->getSection(Settings::ServerSection))
            accounts->setModified(true);
}

} // namespace

// Plain ASCII passes without a question, and so does an empty password; otherwise the user's
// answer decides. An "ü" is 0xFC, not below 0x80, so it brings up the warning.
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
               MessageCodes::OkCancel | MessageCodes::IconWarning, imageWarning)
           == MessageCodes::ResultOk;
}

TFormEdit *EditServerController::editForm() const { return static_cast<TFormEdit *>(getForm()); }

// Null also when nothing is being edited or when editServer() was given no account, so callers
// have to test the result.
BaseServer *EditServerController::account() const
{
    // The account belongs to the form it was loaded into, not to a later one.
    return editing.form && editing.form == getForm() ? editing.account : nullptr;
}

void EditServerController::createForm()
{
    if (getForm())
        return;
    auto *form = new TFormEdit(getOwner());
    // The form is the context object, so the connections end with it. The lambdas capture this, so
    // the controller must still exist whenever the form emits.
    QObject::connect(form, &TFormEdit::okRequested, form, [this] { okExecute(); });
    QObject::connect(form, &TFormEdit::searchEMailProgramRequested, form, [this] { searchEMailProgram(); });
    QObject::connect(form, &TFormEdit::searchSoundFileRequested, form, [this] { searchSoundFile(); });
    QObject::connect(form, &TFormEdit::testSoundRequested, form, [this] { testSound(); });
    QObject::connect(form, &TFormEdit::readStatusWarningNeeded, form, [this] { readStatusWarning(); });
    setForm(form);
}

// The concrete class decides the protocol. Fields of a protocol the account does not have keep
// their defaults, hence the sync flag is filled for IMAP only.
AccountEditorValues EditServerController::valuesOf(const BaseServer &account)
{
    const auto *imap = dynamic_cast<const ImapServer *>(&account);
    const auto *pop3 = dynamic_cast<const Pop3Server *>(&account);
    AccountEditorValues values;
    values.protocol = imap   ? AccountEditorValues::Protocol::Imap
                      : pop3 ? AccountEditorValues::Protocol::Pop3
                             : AccountEditorValues::Protocol::Other;
    // These braces fill the structs by position, so the order must follow the member declarations
    // in AccountEditorValues. Two swapped flags of the same type would still compile and end up in
    // the wrong box.
    values.common = {account.getDescription(), account.getHost(), account.getUserName(), account.getPassword()};
    values.query = {account.getMode(), account.getInterval(), account.getResumeInterval()};
    values.program = {account.getProgramName(), account.getProgramParameter()};
    values.soundName = account.getSoundName();
    values.color = account.getColor();
    values.options = {account.getPort(), account.isImplicitTls(),         account.isStartTls(), account.isTls12(),
                      account.isTls13(), account.acceptsAnyCertificate(), account.getTlsInfo()};
    if (pop3)
        values.pop3.apop = pop3->isApop();
    if (imap)
        values.imap = {imap->getFolderList(), imap->getFolder(), imap->getHideSeen(), imap->getHideAgeDays(),
                       account.getSyncReadStatus()};
    return values;
}

// With a null account nothing is loaded and account() gives null, so a later OK returns without
// storing anything.
void EditServerController::editServer(QWidget *owner, BaseServer *account)
{
    show(owner);
    TFormEdit *form = editForm();
    if (!form)
        return;
    // Set before load(), so that a handler triggered while the form fills would already find the
    // right account.
    editing = {form, account};
    if (account)
        form->load(valuesOf(*account));
}

// Checks the mail program, then the password, then the port. The first failure returns with the
// account untouched and the tab to correct selected; the form is hidden only after everything has
// been stored.
void EditServerController::okExecute()
{
    TFormEdit *form = editForm();
    BaseServer *account = this->account();
    if (!account)
        return;
    const AccountEditorValues values = form->values();
    if (!links->core.checkMailProgramPath(values.program.name, true)) {
        // The null account skips editServer() and with it load(), which would overwrite what the
        // user has typed with the stored values.
        showEMailProgramPage(nullptr, nullptr);
        return;
    }
    // Exactly: a password is its code points, whatever a collation calls equal.
    if (values.common.password != account->getPassword() && !checkPasswordCharacters(values.common.password)) {
        form->selectTab(TFormEdit::CommonTab);
        return;
    }
    const int port = values.options.port;
    const bool tls = values.options.implicitTls;
    const bool imap = dynamic_cast<ImapServer *>(account) != nullptr;
    const bool pop3 = dynamic_cast<Pop3Server *>(account) != nullptr;
    // Implicit TLS selects which port is refused: an IMAP account is stopped at 995 with it and at
    // 110 without it. Other combinations, such as 110 with implicit TLS, pass.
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
    // storeServer() finds the account through editing, so the pair may be cleared only afterwards.
    storeServer();
    editing = {};
    hide();
}

// Writes the form's values without checking them; the checks are in okExecute() and have to run
// first.
void EditServerController::storeServer()
{
    TFormEdit *form = editForm();
    BaseServer *account = this->account();
    if (!account)
        return;
    const AccountEditorValues values = form->values();
    account->setDescription(values.common.description);
    account->setMode(values.query.mode);

    // A password given for this run only stays while the login it belongs to
    // does: the box shows it empty, and an empty box changes nothing then.
    const bool sessionPassword = account->hasPassword() && account->getPassword().isEmpty();
    // Host and user name must both be unchanged. If either differs, setLogin() runs even with an
    // empty password box, so a password given for the old login is not kept by this shortcut.
    const bool sameLogin = values.common.host == account->getHost() && values.common.userName == account->getUserName();
    if (!(sessionPassword && sameLogin && values.common.password.isEmpty()))
        account->setLogin(values.common.host, values.common.userName, values.common.password);
    account->setPort(values.options.port);

    if (auto *pop3 = dynamic_cast<Pop3Server *>(account))
        pop3->setApop(values.pop3.apop);
    if (auto *imap = dynamic_cast<ImapServer *>(account)) {
        imap->setFolder(values.imap.folder);
        imap->setHideSeen(values.imap.hideSeen);
        imap->setHideAgeDays(values.imap.hideAgeDays);
        // The setter exists on every account, but valuesOf() fills the flag for IMAP only, so it
        // is written back only here.
        account->setSyncReadStatus(values.imap.syncReadStatus);
    }
    const AccountEditorValues::ProtocolOptions &options = values.options;
    account->setSecurity(options.implicitTls, options.startTls, options.tls12, options.tls13,
                         options.acceptAnyCertificate);
    account->setIntervals(values.query.interval, values.query.resumeInterval);
    account->setProgramName(values.program.name);
    account->setProgramParameter(values.program.parameter);
    account->setSoundName(values.soundName);
    account->setColor(values.color);

    // The views are refreshed after the last setter, so they see the complete new state and not a
    // mixture.
    links->mainWindow.refreshServerRow(account);
    links->preview.applyPreviewSettings();
    markAccountsModified();
}

void EditServerController::hideIfEditing(BaseServer *account)
{
    // The form test matters for a null argument: without a form account() is null too, and the
    // comparison alone would be true.
    if (editForm() && this->account() == account)
        hide();
}

// With an account this starts editing it; without one it only brings the current form to its mail
// program page.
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
    if (!form)
        return;
    const QString current = form->values().program.name;
    const QString file = links->desktop.chooseFile(form, _("Select E-Mail Program"), QString(), current);
    // An empty result or the same file again leaves the form as it is.
    if (file.isEmpty() || file == current)
        return;
    form->setProgramFile(file);
}

void EditServerController::searchSoundFile()
{
    TFormEdit *form = editForm();
    if (!form)
        return;
    const QString file =
        links->desktop.chooseFile(form, _("Select Sound File"), _("Sound file (*.wav)"), form->values().soundName);
    if (!file.isEmpty())
        form->setSoundFile(file);
    SettingsCommon *common = Sections::common();
    // A yes changes the basic configuration at once, independently of whether this form is later
    // confirmed. Without a common section, or with sound already enabled, there is no question.
    if (common && !common->getPlaySound()
        && MessageController::show(
               _("The notification settings in the basic configuration are not configured to play a "
                 "sound. Do you want to set it now? Otherwise your chosen sound file will not be "
                 "played."),
               MessageCodes::YesNo | MessageCodes::IconQuestion, imageSoundQuestion, this, form)
               == MessageCodes::ResultYes)
        common->setPlaySound(true);
}

void EditServerController::testSound()
{
    TFormEdit *form = editForm();
    if (!form)
        return;
    // Plays the name shown in the form, not the one stored in the account, so a new choice can be
    // heard before it is confirmed.
    if (!links->desktop.playSound(form->values().soundName))
        MessageController::show(_("Can not play sound!"), MessageCodes::Ok | MessageCodes::IconWarning, imageSound,
                                this, form);
}

void EditServerController::readStatusWarning()
{
    TFormEdit *form = editForm();
    BaseServer *account = this->account();
    if (!account)
        return;
    const AccountEditorValues::Imap shown = form->values().imap;
    const auto *imap = dynamic_cast<ImapServer *>(account);
    // Compares the form with the stored account, so settings left as they were bring no warning,
    // while one changed option is enough. For an account that is not IMAP the hide option counts
    // as unchanged.
    const bool hideChanged = imap && shown.hideSeen != imap->getHideSeen();
    const bool syncChanged = shown.syncReadStatus != account->getSyncReadStatus();
    if (!hideChanged && !syncChanged)
        return;
    MessageController::show(
        _("You selected synchronizing the read status and hiding mails marked as read.\nThis means that e-mail will "
          "dissappear from the preview after the second query, because the first query will synchronize the read "
          "status and the second query will hide the mails marked as read on the server with the first query."),
        MessageCodes::Ok | MessageCodes::IconWarning, imageWarning, this, form);
}
