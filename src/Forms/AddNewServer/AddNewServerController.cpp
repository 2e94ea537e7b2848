#include "Forms/AddNewServer/AddNewServerController.h"

#include "Data/Server/ImapServer.h"
#include "Data/Server/Pop3Server.h"
#include "Data/Servers.h"
#include "Forms/AddNewServer/TFormNew.h"
#include "Forms/ColorRef.h"
#include "Forms/EditServer/EditServerController.h"
#include "Forms/MessageBox/MessageController.h"
#include "Forms/MessageDispatcher.h"
#include "Forms/Links/PreviewLinks.h"
#include "Forms/Links/QueryLogLinks.h"
#include "Forms/Sections.h"
#include "Helper/ISPDBRequesterThread.h"
#include "Helper/ShellExecutor.h"
#include "Helper/TestServerThread.h"
#include "Platform/Texts/Gettext.h"
#include "Platform/Texts/TextFormat.h"
#include "Settings/GlobalSettings.h"
#include "Settings/SettingsBase.h"
#include "Settings/UiHooks.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStackedWidget>

using Gettext::_;

namespace {

constexpr int image = 3;
constexpr int protocolPop3 = 0;
constexpr int protocolImap = 1;
constexpr int maxPort = 65535;

constexpr quint32 colorYellow = 0x00FFFF;
constexpr quint32 colorSilver = 0xC0C0C0;

void setResult(QLabel *label, const QString &text, const QColor &color)
{
    label->setText(text);
    // Its own colours, not the style's.
    label->setAutoFillBackground(true);
    QPalette palette = label->palette();
    palette.setColor(QPalette::Window, color);
    palette.setColor(QPalette::WindowText, TBaseForm::contrastColor(color));
    label->setPalette(palette);
}

void markAccountsModified()
{
    if (GlobalSettings *global = GlobalSettings::instance)
        if (SettingsBase *accounts = global->getSettings()->getSection(Settings::ServerSection))
            accounts->setModified(true);
}

} // namespace

AddNewServerController::AddNewServerController() = default;

AddNewServerController::~AddNewServerController()
{
    // Threads still running find nothing to report to.
    ++*formGeneration;
}

TFormNew *AddNewServerController::newForm() const
{
    return static_cast<TFormNew *>(getForm());
}

void AddNewServerController::createForm()
{
    if (getForm())
        return;
    auto *form = new TFormNew(static_cast<QWidget *>(getData()));
    ++*formGeneration;
    QObject::connect(form, &QObject::destroyed, [generation = formGeneration] { ++*generation; });
    setForm(form);
    connectForm(form);
    form->NumberBoxQueryInterval->setValue(defaultQueryInterval);
    formShow();
}

void AddNewServerController::connectForm(TFormNew *form)
{
    QObject::connect(form->ActionNext, &QAction::triggered, form, [this] { nextExecute(); });
    QObject::connect(form->ActionPrevious, &QAction::triggered, form, [this] { previousExecute(); });
    QObject::connect(form->ActionCancel, &QAction::triggered, form, [this] { hide(); });
    QObject::connect(form->ActionHelp, &QAction::triggered, form, [this] { offerFaq(QString()); });
    QObject::connect(form->ActionDetails, &QAction::triggered, form, [this] { showTestDetails(); });
    QObject::connect(form->ComboBoxType, &QComboBox::activated, form, [this] { comboBoxTypeSelect(); });
    for (QCheckBox *box : {form->CheckBoxSSL, form->CheckBoxSTARTTLS})
        QObject::connect(box, &QCheckBox::toggled, form, [this] { checkBoxSslClick(); });
    QObject::connect(form->ComboBoxIspDbType, &QComboBox::activated, form,
                     [this, form] { applyIspdbEntry(form->ComboBoxIspDbType->currentIndex()); });
    for (QRadioButton *radio : {form->AutomaticQueryEnabled, form->AutomaticQueryDisabled})
        QObject::connect(radio, &QRadioButton::toggled, form, [this](bool checked) {
            if (checked)
                automaticQueryEnabledClick();
        });
    QObject::connect(form->HostName, &QLineEdit::textChanged, form, [this] { showIncomingServer(); });
    QObject::connect(form->NumberBoxPort, &QSpinBox::valueChanged, form, [this] { showIncomingServer(); });
}

int AddNewServerController::defaultPort(int protocol, bool ssl)
{
    static constexpr int ports[] = {110, 995, 143, 993};
    return ports[(protocol == protocolImap ? 2 : 0) + (ssl ? 1 : 0)];
}

QString AddNewServerController::entryText(const IspdbServer &entry)
{
    QString text;
    if (entry.isImap())
        text = QStringLiteral("IMAP");
    else if (entry.isPop3())
        text = QStringLiteral("POP3");
    if (entry.isSsl())
        text += QStringLiteral("S (SSL)");
    else if (entry.isStartTls())
        text += QStringLiteral("S (STARTTLS)");
    if (entry.isOAuth2())
        text += QStringLiteral(" + oauth2");
    return text;
}

void AddNewServerController::formShow()
{
    TFormNew *form = newForm();
    if (!form)
        return;
    form->EMailAddress->setText(_("new server"));
    form->HostName->clear();
    form->UserName->clear();
    form->Password->clear();
    form->AutomaticQueryDisabled->setChecked(true);
    form->AutomaticQueryEnabled->setChecked(false);
    form->ISPDBLabel->setVisible(false);
    form->ISPDBProgress->setVisible(false);
    form->LabelTestServer->setVisible(false);
    form->TestProgress->setVisible(false);
    showStep(0);
    form->ComboBoxType->setCurrentIndex(protocolPop3);
    form->NumberBoxPort->setValue(defaultPort(protocolPop3, form->CheckBoxSSL->isChecked()));
}

void AddNewServerController::showStep(int step)
{
    TFormNew *form = newForm();
    if (!form || step < 0 || step >= stepCount)
        return;
    form->CardPanel->setCurrentIndex(step);
    switch (step) {
    case 0:
        form->AssistentText1->setText(_("E-Mail Address"));
        form->EMailAddress->setFocus();
        form->ActionNext->setText(_("&Next >"));
        break;
    case 1:
        form->AssistentText1->setText(_("Server Settings"));
        form->HostName->setFocus();
        checkBoxSslClick();
        break;
    case 2:
        form->GroupIspDb->setVisible(form->ComboBoxIspDbType->count() > 0);
        form->AssistentText1->setText(_("User Data"));
        if (!form->UserName->text().isEmpty())
            form->Password->setFocus();
        else
            form->UserName->setFocus();
        form->ActionNext->setText(_("&Next >"));
        showIncomingServer();
        break;
    case 3:
        form->AssistentText1->setText(_("Automatic Query"));
        form->AutomaticQueryDisabled->setFocus();
        form->ActionNext->setText(_("&Finish"));
        automaticQueryEnabledClick();
        break;
    }
    form->ActionHelp->setVisible(step == 3);
    form->AssistentText2->setText(
        TextFormat::format(_("Step %s of %s"), {QString::number(step + 1), QString::number(stepCount)}));
    form->ActionPrevious->setEnabled(step != 0);
}

// The server the login will go to, in view before any login is tried.
void AddNewServerController::showIncomingServer()
{
    TFormNew *form = newForm();
    if (!form)
        return;
    const QString server = form->HostName->text() + QLatin1Char(':') + QString::number(form->NumberBoxPort->value());
    form->LabelIncomingServer->setText(TextFormat::format(_("Incoming mail server: %s"), {server}));
}

void AddNewServerController::setInputEnabled(bool enabled)
{
    TFormNew *form = newForm();
    if (!form)
        return;
    // Cancel stays: a lookup or test against a stalling server may take
    // minutes, and a result that comes after the wizard closed is dropped.
    form->EMailAddress->setEnabled(enabled);
    form->ActionNext->setEnabled(enabled);
    form->ActionPrevious->setEnabled(enabled && form->activeStep() != 0);
    form->ISPDBLabel->setVisible(!enabled);
    form->ISPDBProgress->setVisible(!enabled);
    form->LabelTestServer->setVisible(!enabled);
    form->TestProgress->setVisible(!enabled);
}

std::function<bool()> AddNewServerController::completionGuard()
{
    std::weak_ptr<quint64> generation = formGeneration;
    const quint64 startedUnder = *formGeneration;
    return [generation, startedUnder] {
        const std::shared_ptr<quint64> current = generation.lock();
        if (current && *current == startedUnder)
            return true;
        ++dropped;
        return false;
    };
}

void AddNewServerController::startIspdbQuery(const QString &domain, const QString &localPart)
{
    setInputEnabled(false);
    ISPDBRequesterThread::start(domain, localPart, [this, valid = completionGuard()](ISPDBRequesterThread &thread) {
        if (valid())
            onIspdbQueryFinished(thread);
    });
}

void AddNewServerController::onIspdbQueryFinished(ISPDBRequesterThread &thread)
{
    TFormNew *form = newForm();
    if (!form)
        return;
    setInputEnabled(true);
    switch (thread.getResult()) {
    case 1:
        form->ComboBoxIspDbType->clear();
        showStep(1);
        return;
    case 2: {
        form->ComboBoxIspDbType->clear();
        // The request's own text may already say "Error: ".
        const QString errorLabel = _("Error") + QStringLiteral(": ");
        QString reason = thread.getResultText();
        if (!reason.startsWith(errorLabel))
            reason.prepend(errorLabel);
        const QString text = _("Could not query the ISPDB.") + QStringLiteral("\n\n") + reason +
                             QStringLiteral("\n\n") +
                             _("Would you like to configure the incoming mail server by yourself?");
        if (MessageController::show(text, MessageCodes::IconError | MessageCodes::YesNo, image, this) ==
            MessageCodes::ResultYes)
            showStep(1);
        return;
    }
    default:
        break;
    }

    lookupResult = std::make_unique<IspdbResult>();
    lookupResult->parse(thread.getBody(), form->EMailAddress->text());
    {
        QSignalBlocker blocker(form->ComboBoxIspDbType);
        form->ComboBoxIspDbType->setUpdatesEnabled(false);
        form->ComboBoxIspDbType->clear();
        bool chosen = false;
        for (int i = 0; i < lookupResult->getCount(); ++i) {
            const IspdbServer &entry = *lookupResult->getServer(i);
            form->ComboBoxIspDbType->addItem(entryText(entry));
            // IMAP before POP3, TLS before plain within each.
            const bool chosenIsImap = form->ComboBoxType->currentIndex() == protocolImap;
            const bool choose = !chosen || (entry.isImap() && !chosenIsImap) || (entry.isImap() && entry.isSsl()) ||
                                (!entry.isImap() && entry.isSsl() && !chosenIsImap);
            if (choose) {
                chosen = true;
                form->ComboBoxIspDbType->setCurrentIndex(i);
                applyIspdbEntry(i);
            }
        }
        form->ComboBoxIspDbType->setUpdatesEnabled(true);
    }
    if (lookupResult->getCount() == 0)
        applyIspdbEntry(-1);
    showStep(form->HostName->text().isEmpty() ? 1 : 2);
}

void AddNewServerController::applyIspdbEntry(int index)
{
    TFormNew *form = newForm();
    if (!form || !lookupResult)
        return;
    const IspdbServer *entry = lookupResult->getServer(index);
    if (entry) {
        form->HostName->setText(entry->getHostname());
        form->CheckBoxSSL->setChecked(entry->isSsl());
        form->CheckBoxSTARTTLS->setChecked(entry->isStartTls());
        form->UserName->setText(entry->getUsername());
        form->NumberBoxPort->setValue(entry->getPort());
        form->ComboBoxType->setCurrentIndex(entry->isImap() ? protocolImap : protocolPop3);
    } else {
        form->HostName->clear();
        form->UserName->clear();
        form->CheckBoxSSL->setChecked(false);
        form->CheckBoxSTARTTLS->setChecked(false);
        form->NumberBoxPort->setValue(defaultPort(protocolPop3, false));
        form->ComboBoxType->setCurrentIndex(protocolPop3);
    }
}

void AddNewServerController::comboBoxTypeSelect()
{
    TFormNew *form = newForm();
    if (!form)
        return;
    form->NumberBoxPort->setValue(defaultPort(form->ComboBoxType->currentIndex(), form->CheckBoxSSL->isChecked()));
}

void AddNewServerController::checkBoxSslClick()
{
    TFormNew *form = newForm();
    if (!form)
        return;
    const int port = form->NumberBoxPort->value();
    const bool ssl = form->CheckBoxSSL->isChecked();
    if (port == 110 && ssl)
        form->NumberBoxPort->setValue(995);
    else if (port == 143 && ssl)
        form->NumberBoxPort->setValue(993);
    else if (port == 995 && !ssl)
        form->NumberBoxPort->setValue(110);
    else if (port == 993 && !ssl)
        form->NumberBoxPort->setValue(143);
    const bool tls = ssl || form->CheckBoxSTARTTLS->isChecked();
    if (!tls)
        form->CheckBoxAcceptAllCertificates->setChecked(false);
    form->CheckBoxAcceptAllCertificates->setEnabled(tls);
}

void AddNewServerController::automaticQueryEnabledClick()
{
    TFormNew *form = newForm();
    if (!form)
        return;
    const bool automatic = form->AutomaticQueryEnabled->isChecked();
    form->LabelQueryInterval->setEnabled(automatic);
    form->NumberBoxQueryInterval->setEnabled(automatic);
    form->LabelMinutes->setEnabled(automatic);
}

void AddNewServerController::previousExecute()
{
    TFormNew *form = newForm();
    if (form && form->activeStep() > 0)
        showStep(form->activeStep() - 1);
}

void AddNewServerController::nextExecute()
{
    TFormNew *form = newForm();
    if (!form)
        return;
    switch (form->activeStep()) {
    case 0: {
        const QString address = form->EMailAddress->text();
        const qsizetype at = address.indexOf(QLatin1Char('@'));
        if (at < 0 || address.contains(QLatin1Char(' '))) {
            const QString text = _("The e-mail address is invalid.") + QStringLiteral("\n\n") +
                                 _("Would you like to configure the incoming mail server by yourself?");
            if (MessageController::show(text,
                                        MessageCodes::IconError | MessageCodes::YesNo | MessageCodes::DefaultButton2,
                                        image, this) == MessageCodes::ResultYes)
                showStep(1);
            return;
        }
        startIspdbQuery(address.mid(at + 1), address.left(at));
        return;
    }
    case 1:
        if (form->NumberBoxPort->value() >= 0 && form->NumberBoxPort->value() <= maxPort)
            showStep(2);
        else
            MessageController::show(_("The port must be a value between 0 and 65535!"),
                                    MessageCodes::IconError | MessageCodes::Ok, image, this);
        return;
    case 2:
        if (checkPasswordCharacters(form->Password->text()) && confirmUnencryptedLogin())
            startServerTest();
        return;
    case 3:
        if (form->NumberBoxQueryInterval->value() > 0)
            createServer();
        else
            MessageController::show(_("The query interval must be a positive value!"),
                                    MessageCodes::IconError | MessageCodes::Ok, image, this);
        return;
    }
}

// A login without TLS sends the password as it stands: only when the user agrees.
bool AddNewServerController::confirmUnencryptedLogin()
{
    TFormNew *form = newForm();
    if (!form)
        return false;
    if (form->Password->text().isEmpty() || form->CheckBoxSSL->isChecked() || form->CheckBoxSTARTTLS->isChecked())
        return true;
    const QString text =
        TextFormat::format(_("The connection to %s is not encrypted: your password would be sent as plain text."),
                           {form->HostName->text()}) +
        QStringLiteral("\n\n") + _("Do you want to log in without encryption?");
    return MessageController::show(text, MessageCodes::IconWarning | MessageCodes::YesNo | MessageCodes::DefaultButton2,
                                   image, this) == MessageCodes::ResultYes;
}

void AddNewServerController::startServerTest()
{
    TFormNew *form = newForm();
    if (!form)
        return;
    TestServerThread::Target target;
    target.type = form->ComboBoxType->currentIndex() == protocolImap ? TestServerThread::Imap : TestServerThread::Pop3;
    target.port = form->NumberBoxPort->value();
    target.host = form->HostName->text();
    target.userName = form->UserName->text();
    target.password = form->Password->text();
    target.implicitTls = form->CheckBoxSSL->isChecked();
    target.startTls = form->CheckBoxSTARTTLS->isChecked();
    target.acceptAnyCertificate = form->CheckBoxAcceptAllCertificates->isChecked();
    setInputEnabled(false);
    TestServerThread::start(target, [this, valid = completionGuard()](TestServerThread &thread) {
        if (valid())
            onServerTestFinished(&thread);
    });
}

void AddNewServerController::onServerTestFinished(TestServerThread *thread)
{
    TFormNew *form = newForm();
    if (!form)
        return;
    setInputEnabled(true);
    if (!thread)
        return;
    const TestServerResult result = thread->getResult();
    const QString errorText = thread->getErrorText();
    const QString response = thread->getServerResponse();
    const QColor face = form->palette().color(QPalette::Button);
    const QColor yellow = ColorRef::toColor(colorYellow);
    const QColor silver = ColorRef::toColor(colorSilver);
    switch (result) {
    case TestServerResult::ConnectionFailed:
        setResult(form->LabelServerConnectionResult, errorText, yellow);
        setResult(form->LabelServerLoginResult, response, face);
        form->LabelServerHint->setText(_("The server settings seem to be wrong and should be corrected."));
        break;
    case TestServerResult::LoginRejected:
        setResult(form->LabelServerConnectionResult, _("OK"), face);
        setResult(form->LabelServerLoginResult, response, yellow);
        form->LabelServerHint->setText(
            _("Your user name and password is not accepted by the server and should be corrected."));
        break;
    case TestServerResult::Skipped:
        setResult(form->LabelServerConnectionResult, errorText, silver);
        setResult(form->LabelServerLoginResult, response, silver);
        form->LabelServerHint->setText(_("The test was skipped because of missing password."));
        break;
    case TestServerResult::LoginAccepted:
        setResult(form->LabelServerConnectionResult, _("OK"), face);
        setResult(form->LabelServerLoginResult, _("OK"), face);
        form->LabelServerHint->setText(_("Everything is fine."));
        break;
    }
    const bool securityProblem = result == TestServerResult::ConnectionFailed &&
                                 (errorText.contains(QLatin1String("Code 18")) ||
                                  errorText.contains(QLatin1String("Code 19")));
    const bool oauth = result == TestServerResult::LoginRejected &&
                       form->ComboBoxIspDbType->currentText().contains(QLatin1String("oauth2"));
    testLog = thread->getLog();
    form->ActionDetails->setEnabled(!testLog.isEmpty());
    showStep(3);
    const QString faqHint = _("Velmorant's FAQ page contains information on how to resolve these issues.");
    if (securityProblem)
        offerFaq(_("Installed security software could affect Velmorant.") + QLatin1Char(' ') + faqHint);
    if (oauth)
        offerFaq(_("The e-mail provider requires the creation of special login data.") + QLatin1Char(' ') + faqHint);
}

void AddNewServerController::showTestDetails()
{
    if (TFormNew *form = newForm())
        links->queryLog.showLogLines(form, testLog);
}

void AddNewServerController::offerFaq(const QString &text)
{
    if (!newForm())
        return;
    QString message = text;
    if (!message.isEmpty())
        message += QStringLiteral("\n\n");
    message += _("Would you like to open Velmorant's FAQ page with your web browser?") + QStringLiteral("\n\n") +
               GlobalSettings::faqAddress;
    if (MessageController::show(message, MessageCodes::IconQuestion | MessageCodes::YesNo, image, this) ==
        MessageCodes::ResultYes)
        ShellExecutor::open(Sections::ui(), GlobalSettings::faqAddress, _("Cannot open URL!"));
}

void AddNewServerController::createServer()
{
    TFormNew *form = newForm();
    if (!form)
        return;
    GlobalSettings *global = GlobalSettings::instance;
    if (!global || !global->getServers())
        return;
    BaseServer *account = nullptr;
    if (form->ComboBoxType->currentIndex() == protocolImap)
        account = new ImapServer(-1, {}, {});
    else
        account = new Pop3Server(-1, {}, {});
    account->setDescription(form->EMailAddress->text());
    account->setLogin(form->HostName->text(), form->UserName->text(), form->Password->text());
    account->setPort(form->NumberBoxPort->value());
    if (form->CheckBoxSSL->isChecked() || form->CheckBoxSTARTTLS->isChecked())
        account->setSecurity(form->CheckBoxSSL->isChecked(), form->CheckBoxSTARTTLS->isChecked(), false, false,
                             form->CheckBoxAcceptAllCertificates->isChecked());
    account->setIntervals(form->NumberBoxQueryInterval->value(), resumeInterval);
    account->setMode(form->AutomaticQueryEnabled->isChecked() ? QueryMode::Automatic : QueryMode::Manual);
    account->setCallbacks(&MessageDispatcher::postServerEvent, &MessageDispatcher::postMailEvent);
    global->getServers()->append(account);
    links->preview.refreshPreviewServerList();
    markAccountsModified();
    hide();
}
