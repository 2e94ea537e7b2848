/*
 * Runs the steps of the new-account wizard: it reads the form's values, decides which step comes
 * next and fills the form with what a lookup or a login test found. Next on step 0 starts the
 * lookup, on step 2 the test, and on step 3 builds the account; lookup and test continue on a
 * thread whose completion picks the following step. Input is switched off before such a thread
 * starts and on again when its completion is handled. Each completion passes a guard first, which
 * compares the form count at its start with the present one.
 */
#include "Forms/AddNewServer/AddNewServerController.h"

#include "Accounts/ImapServer.h"
#include "Accounts/Pop3Server.h"
#include "Accounts/Servers.h"
#include "Forms/AddNewServer/TFormNew.h"
#include "Forms/EditServer/EditServerController.h"
#include "Forms/MessageBox/MessageController.h"
#include "Forms/MessageDispatcher.h"
#include "Forms/Links/PreviewLinks.h"
#include "Forms/Links/QueryLogLinks.h"
#include "Forms/Sections.h"
#include "Services/ISPDBRequesterThread.h"
#include "Services/ShellExecutor.h"
#include "Services/TestServerThread.h"
#include "Platform/Texts/Gettext.h"
#include "Platform/Texts/TextFormat.h"
#include "Settings/GlobalSettings.h"
#include "Settings/SettingsBase.h"
#include "Settings/UiHooks.h"

using Gettext::_;

namespace {

constexpr int image = 3;
// The form's port box takes up to 99999, so nextExecute applies this limit before it leaves the
// server step: 70000 can be typed but is refused there.
constexpr int maxPort = 65535;

void markAccountsModified()
{
    if (GlobalSettings *global = GlobalSettings::instance)
        if (SettingsBase *accounts = global->getSettings()->getSection(Settings::ServerSection))
            accounts->setModified(true);
}

} // namespace

AddNewServerController::AddNewServerController() = default;

// The count can outlive this object, because the form's destroyed handler shares it, so a guard's
// weak pointer may still lock. The raised number then makes the guard fail before its callback
// touches this controller.
AddNewServerController::~AddNewServerController()
{
    // Threads still running find nothing to report to.
    ++*formGeneration;
}

TFormNew *AddNewServerController::newForm() const { return static_cast<TFormNew *>(getForm()); }

void AddNewServerController::createForm()
{
    if (getForm())
        return;
    auto *form = new TFormNew(getOwner());
    // A new form starts a new count, so results asked for by an earlier form no longer match. If
    // the count was 0, this form runs under 1, and its destruction raises it to 2.
    ++*formGeneration;
    QObject::connect(form, &QObject::destroyed, [generation = formGeneration] { ++*generation; });
    // Has to come before formShow, which fetches the form through newForm and would return at once
    // without it.
    setForm(form);
    connectForm(form);
    formShow();
}

void AddNewServerController::connectForm(TFormNew *form)
{
    QObject::connect(form, &TFormNew::nextRequested, form, [this] { nextExecute(); });
    QObject::connect(form, &TFormNew::previousRequested, form, [this] { previousExecute(); });
    QObject::connect(form, &TFormNew::cancelRequested, form, [this] { hide(); });
    QObject::connect(form, &TFormNew::helpRequested, form, [this] { offerFaq(QString()); });
    QObject::connect(form, &TFormNew::detailsRequested, form, [this] { showTestDetails(); });
    QObject::connect(form, &TFormNew::lookupEntryChosen, form, [this](int index) { applyIspdbEntry(index); });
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
    // onServerTestFinished looks for "oauth2" in this text to recognise such an entry, so the word
    // must stay the same in both places.
    if (entry.isOAuth2())
        text += QStringLiteral(" + oauth2");
    return text;
}

void AddNewServerController::formShow()
{
    TFormNew *form = newForm();
    if (!form)
        return;
    NewServerValues start;
    start.address = _("new server");
    start.server.port = TFormNew::defaultPort(NewServerValues::Protocol::Pop3, false);
    start.query.interval = defaultQueryInterval;
    form->load(start);
    form->showStep(0);
}

void AddNewServerController::showStep(int step)
{
    if (TFormNew *form = newForm())
        form->showStep(step);
}

void AddNewServerController::setInputEnabled(bool enabled)
{
    // Cancel stays: a lookup or test against a stalling server may take
    // minutes, and a result that comes after the wizard closed is dropped.
    if (TFormNew *form = newForm())
        form->setInputEnabled(enabled);
}

std::function<bool()> AddNewServerController::completionGuard()
{
    // Only a weak pointer is kept, so a thread that is still running does not keep the count alive
    // after the controller and its forms are gone; a failed lock counts as outdated.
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
    // The guard is made before the thread starts, and the completion asks it before using this,
    // since the controller may be gone by then.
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
    // Result 1 goes to manual entry without a question; result 2 shows the reason and goes there
    // only after Yes, otherwise the wizard stays on the address step. Both empty the list, so the
    // login step hides its protocol choice. Other results are read as an answer with a body to
    // parse.
    case 1:
        form->setLookupEntries({}, -1);
        showStep(1);
        return;
    case 2: {
        form->setLookupEntries({}, -1);
        // The request's own text may already say "Error: ".
        const QString errorLabel = _("Error") + QStringLiteral(": ");
        QString reason = thread.getResultText();
        if (!reason.startsWith(errorLabel))
            reason.prepend(errorLabel);
        const QString text = _("Could not query the ISPDB.") + QStringLiteral("\n\n") + reason + QStringLiteral("\n\n")
                             + _("Would you like to configure the incoming mail server by yourself?");
        if (MessageController::show(text, MessageCodes::IconError | MessageCodes::YesNo, image, this)
            == MessageCodes::ResultYes)
            showStep(1);
        return;
    }
    default: break;
    }

    lookupResult = std::make_unique<IspdbResult>();
    lookupResult->parse(thread.getBody(), form->values().address);
    // IMAP before POP3, TLS before plain within each; every entry chosen on
    // the way is shown in its turn.
    QStringList entries;
    QList<int> chosen;
    bool chosenIsImap = false;
    for (int i = 0; i < lookupResult->getCount(); ++i) {
        const IspdbServer &entry = *lookupResult->getServer(i);
        entries << entryText(entry);
        // Takes the first entry, then those that rank higher. For POP3, POP3S, IMAP, IMAPS in this
        // order all four are taken and the last one stays; for IMAPS, POP3S only the first is. Of
        // several IMAP entries with SSL the last one wins, while STARTTLS gives no lead over
        // plain.
        const bool choose = chosen.isEmpty() || (entry.isImap() && !chosenIsImap) || (entry.isImap() && entry.isSsl())
                            || (!entry.isImap() && entry.isSsl() && !chosenIsImap);
        if (choose) {
            chosen << i;
            chosenIsImap = entry.isImap();
        }
    }
    form->setLookupEntries(entries, chosen.isEmpty() ? -1 : chosen.last());
    // Each call overwrites the fields set by the one before, so the form ends with the entry that
    // is selected in the list, chosen.last().
    for (int index : chosen)
        applyIspdbEntry(index);
    // With no entry the loop above did nothing and the server fields still hold earlier values;
    // index -1 stands for no entry and has them cleared.
    if (lookupResult->getCount() == 0)
        applyIspdbEntry(-1);
    // A found host lets the wizard skip the server step; without one the user has to type it
    // there.
    showStep(form->values().server.host.isEmpty() ? 1 : 2);
}

void AddNewServerController::applyIspdbEntry(int index)
{
    TFormNew *form = newForm();
    if (!form || !lookupResult)
        return;
    const IspdbServer *entry = lookupResult->getServer(index);
    if (!entry) {
        form->showFoundServer(nullptr);
        return;
    }
    TFormNew::FoundServer found;
    found.host = entry->getHostname();
    found.protocol = entry->isImap() ? NewServerValues::Protocol::Imap : NewServerValues::Protocol::Pop3;
    found.port = entry->getPort();
    found.implicitTls = entry->isSsl();
    found.startTls = entry->isStartTls();
    found.userName = entry->getUsername();
    form->showFoundServer(&found);
}

void AddNewServerController::previousExecute()
{
    TFormNew *form = newForm();
    // Goes back by card and not by history: after a lookup that jumped from step 0 to 2, Previous
    // opens step 1, where the found settings can be changed.
    if (form && form->activeStep() > 0)
        showStep(form->activeStep() - 1);
}

void AddNewServerController::nextExecute()
{
    TFormNew *form = newForm();
    if (!form)
        return;
    const NewServerValues values = form->values();
    switch (form->activeStep()) {
    case 0: {
        const QString &address = values.address;
        const qsizetype at = address.indexOf(QLatin1Char('@'));
        // The start text "new server" has no '@', so pressing Next on it unchanged leads to the
        // question about manual setup.
        if (at < 0 || address.contains(QLatin1Char(' '))) {
            const QString text = _("The e-mail address is invalid.") + QStringLiteral("\n\n")
                                 + _("Would you like to configure the incoming mail server by yourself?");
            if (MessageController::show(
                    text, MessageCodes::IconError | MessageCodes::YesNo | MessageCodes::DefaultButton2, image, this)
                == MessageCodes::ResultYes)
                showStep(1);
            return;
        }
        // With the '@' at index 4, mid(5) is the domain after it and left(4) the part before it.
        // The wizard moves on only when the lookup's completion picks a step.
        startIspdbQuery(address.mid(at + 1), address.left(at));
        return;
    }
    case 1:
        if (values.server.port >= 0 && values.server.port <= maxPort)
            showStep(2);
        else
            MessageController::show(_("The port must be a value between 0 and 65535!"),
                                    MessageCodes::IconError | MessageCodes::Ok, image, this);
        return;
    case 2:
        // The password is checked first, and the question about an unencrypted login follows only
        // if it passes. The step does not change here: onServerTestFinished opens step 3.
        if (checkPasswordCharacters(values.login.password) && confirmUnencryptedLogin())
            startServerTest();
        return;
    case 3:
        if (values.query.interval > 0)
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
    const NewServerValues values = form->values();
    if (values.login.password.isEmpty() || values.server.implicitTls || values.server.startTls)
        return true;
    const QString text =
        TextFormat::format(_("The connection to %s is not encrypted: your password would be sent as plain text."),
                           {values.server.host})
        + QStringLiteral("\n\n") + _("Do you want to log in without encryption?");
    return MessageController::show(text, MessageCodes::IconWarning | MessageCodes::YesNo | MessageCodes::DefaultButton2,
                                   image, this)
           == MessageCodes::ResultYes;
}

void AddNewServerController::startServerTest()
{
    TFormNew *form = newForm();
    if (!form)
        return;
    const NewServerValues values = form->values();
    TestServerThread::Target target;
    target.type =
        values.server.protocol == NewServerValues::Protocol::Imap ? TestServerThread::Imap : TestServerThread::Pop3;
    target.port = values.server.port;
    target.host = values.server.host;
    target.userName = values.login.userName;
    target.password = values.login.password;
    target.implicitTls = values.server.implicitTls;
    target.startTls = values.server.startTls;
    target.acceptAnyCertificate = values.server.acceptAnyCertificate;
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
    using Mark = TFormNew::Mark;
    TFormNew::TestOutcome outcome;
    // Each result fills two rows, connection and login. A rejected login means that the connection
    // worked, so the first row says OK and the server's answer goes in the second; a failed
    // connection shows its error text in the first.
    switch (result) {
    case TestServerResult::ConnectionFailed:
        outcome = {errorText, Mark::Problem, response, Mark::Plain,
                   _("The server settings seem to be wrong and should be corrected.")};
        break;
    case TestServerResult::LoginRejected:
        outcome = {_("OK"), Mark::Plain, response, Mark::Problem,
                   _("Your user name and password is not accepted by the server and should be corrected.")};
        break;
    case TestServerResult::Skipped:
        outcome = {errorText, Mark::Skipped, response, Mark::Skipped,
                   _("The test was skipped because of missing password.")};
        break;
    case TestServerResult::LoginAccepted:
        outcome = {_("OK"), Mark::Plain, _("OK"), Mark::Plain, _("Everything is fine.")};
        break;
    }
    const bool securityProblem =
        result == TestServerResult::ConnectionFailed
        && (errorText.contains(QLatin1String("Code 18")) || errorText.contains(QLatin1String("Code 19")));
    // Recognised by the text of the selected list entry, to which entryText adds "+ oauth2". It
    // needs another result than the check above, so at most one FAQ question follows.
    const bool oauth =
        result == TestServerResult::LoginRejected && form->values().login.lookupEntry.contains(QLatin1String("oauth2"));
    testLog = thread->getLog();
    outcome.hasDetails = !testLog.isEmpty();
    form->showTestOutcome(outcome);
    // Step 3 opens whatever the result was, so a failed test informs but does not keep the account
    // from being created. It opens before the FAQ question, so the results are already in place
    // when that is asked.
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
    // The Help button passes an empty text; the blank line is added only when a reason precedes
    // the question.
    QString message = text;
    if (!message.isEmpty())
        message += QStringLiteral("\n\n");
    message += _("Would you like to open Velmorant's FAQ page with your web browser?") + QStringLiteral("\n\n")
               + GlobalSettings::faqAddress;
    if (MessageController::show(message, MessageCodes::IconQuestion | MessageCodes::YesNo, image, this)
        == MessageCodes::ResultYes)
        ShellExecutor::open(Sections::ui(), GlobalSettings::faqAddress, _("Cannot open URL!"));
}

void AddNewServerController::createServer()
{
    TFormNew *form = newForm();
    if (!form)
        return;
    GlobalSettings *global = GlobalSettings::instance;
    // Checked before the account is allocated, so this return leaves no object behind.
    if (!global || !global->getServers())
        return;
    BaseServer *account = nullptr;
    const NewServerValues values = form->values();
    const NewServerValues::Server &server = values.server;
    if (server.protocol == NewServerValues::Protocol::Imap)
        account = new ImapServer(-1, {}, {});
    else
        account = new Pop3Server(-1, {}, {});
    account->setDescription(values.address);
    account->setLogin(server.host, values.login.userName, values.login.password);
    account->setPort(server.port);
    // Without TLS the call is left out and the account keeps the security settings it was
    // constructed with.
    if (server.implicitTls || server.startTls)
        account->setSecurity(server.implicitTls, server.startTls, false, false, server.acceptAnyCertificate);
    account->setIntervals(values.query.interval, resumeInterval);
    account->setMode(values.query.automatic ? QueryMode::Automatic : QueryMode::Manual);
    // The account is set up completely, callbacks included, before it joins the list, so that no
    // reader of the list meets a half-filled one.
    account->setCallbacks(&MessageDispatcher::postServerEvent, &MessageDispatcher::postMailEvent);
    global->getServers()->append(account);
    // Follows the append, so that the new account is already in the list when the preview is
    // refreshed.
    links->preview.refreshPreviewServerList();
    markAccountsModified();
    hide();
}
