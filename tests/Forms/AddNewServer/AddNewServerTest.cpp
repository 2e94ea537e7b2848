/*
 * Takes the new-account wizard through its four steps, numbered 0 to 3: address, server settings,
 * user data and the result of the test login. Lookups and logins go to local test servers, and the
 * fixture records message boxes in shown and answers them with the value of answer, which has to
 * be set before the action that raises the question. Work runs in the background, so the tests
 * wait for its end and, where the wizard is closed early, use a static count of dropped
 * completions to prove that a late result arrived and was discarded. The last two tests build the
 * form without a controller and check its colours and size.
 */
#include "WizardFixture.h"

#include "Accounts/ImapServer.h"
#include "Accounts/Pop3Server.h"
#include "Accounts/Servers.h"
#include "Forms/ColorRef.h"
#include "Forms/Theme/DarkTheme.h"
#include "Settings/SettingsBase.h"
#include "support/FakeServer.h"
#include "support/WaitFor.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <cmath>
#include <condition_variable>
#include <mutex>

namespace {

// The part before the at sign is the "alice" expected as user name, and the domain is the provider
// id used in document().
const QString address = QStringLiteral("alice@example.test");

// Builds one server entry of a lookup answer. The user name is always the local-part placeholder,
// so for the test address it has to come out as "alice". The result is only a fragment; document()
// puts the frame around one or several of them.
QByteArray incoming(const char *type, const char *host, int port, const char *socketType,
                    const char *authentication = "password-cleartext")
{
    return QByteArray("<incomingServer type=\"") + type + "\"><hostname>" + host + "</hostname><port>"
           + QByteArray::number(port) + "</port><socketType>" + socketType + "</socketType><authentication>"
           + authentication + "</authentication><username>%EMAILLOCALPART%</username></incomingServer>";
}

// Empty entries give a well-formed answer that names the provider but no server, which is a
// different case from a failed request.
QByteArray document(const QByteArray &entries)
{
    return "<?xml version=\"1.0\"?><clientConfig version=\"1.1\"><emailProvider id=\"example.test\">" + entries
           + "</emailProvider></clientConfig>";
}

// Returns null if there is no account or more than one, so a single ASSERT_NE in the caller checks
// the number and, after its cast, the protocol class.
BaseServer *onlyAccount()
{
    Servers *servers = GlobalSettings::instance->getServers();
    return servers->count() == 1 ? dynamic_cast<BaseServer *>(servers->get(0)) : nullptr;
}

// Reads the label's own palette, which is where a result colour is set; nothing has to be painted
// for this.
QColor background(const QLabel *label) { return label->palette().color(QPalette::Window); }

} // namespace

TEST_F(WizardFixture, FromAddressToCreatedAccountWithThePeers)
{
    // The lookup is redirected before the wizard opens, so no request leaves for a public server.
    lookupsGoTo(TestPeers::port("HTTP_PORT"));
    ASSERT_TRUE(open());
    EXPECT_EQ(child<QLineEdit>(form(), "EMailAddress")->text(), QStringLiteral("new server"));
    EXPECT_EQ(child<QLabel>(form(), "AssistentText2")->text(), QStringLiteral("Step 1 of 4"));
    EXPECT_FALSE(child<QAction>(form(), "ActionPrevious")->isEnabled());

    lookUp(address);
    ASSERT_EQ(step(), 2);
    EXPECT_TRUE(shown.isEmpty());
    // The peer lists IMAP over TLS, IMAP with STARTTLS, POP3 over TLS, plain POP3.
    ASSERT_EQ(child<QComboBox>(form(), "ComboBoxIspDbType")->count(), 4);
    EXPECT_EQ(child<QComboBox>(form(), "ComboBoxIspDbType")->itemText(0), QStringLiteral("IMAPS (SSL)"));
    EXPECT_EQ(child<QComboBox>(form(), "ComboBoxIspDbType")->itemText(1), QStringLiteral("IMAPS (STARTTLS)"));
    EXPECT_EQ(child<QComboBox>(form(), "ComboBoxIspDbType")->itemText(3), QStringLiteral("POP3"));
    EXPECT_EQ(child<QComboBox>(form(), "ComboBoxIspDbType")->currentIndex(), 0);
    EXPECT_EQ(child<QLineEdit>(form(), "HostName")->text(), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(child<QSpinBox>(form(), "NumberBoxPort")->value(), TestPeers::port("IMAPS_PORT"));
    EXPECT_EQ(child<QComboBox>(form(), "ComboBoxType")->currentIndex(), 1);
    EXPECT_TRUE(child<QCheckBox>(form(), "CheckBoxSSL")->isChecked());
    EXPECT_EQ(child<QLineEdit>(form(), "UserName")->text(), QStringLiteral("alice"));
    EXPECT_FALSE(child<QGroupBox>(form(), "GroupIspDb")->isHidden());
    // The server the password will go to is in view before the login.
    EXPECT_EQ(child<QLabel>(form(), "LabelIncomingServer")->text(),
              QStringLiteral("Incoming mail server: 127.0.0.1:%1").arg(TestPeers::port("IMAPS_PORT")));

    // Another entry chosen from the list fills the server settings from it.
    child<QComboBox>(form(), "ComboBoxIspDbType")->setCurrentIndex(3);
    // Changing the index from code does not emit activated(), which Qt reserves for a choice made
    // by the user. The signal is sent by hand so that the wizard copies the entry into its fields.
    emit child<QComboBox>(form(), "ComboBoxIspDbType")->activated(3);
    EXPECT_EQ(child<QComboBox>(form(), "ComboBoxType")->currentIndex(), 0);
    EXPECT_EQ(child<QSpinBox>(form(), "NumberBoxPort")->value(), TestPeers::port("POP3_PORT"));
    EXPECT_FALSE(child<QCheckBox>(form(), "CheckBoxSSL")->isChecked()
                 || child<QCheckBox>(form(), "CheckBoxSTARTTLS")->isChecked());
    // This entry uses the whole address as user name, unlike the first one with "alice", so the
    // user name must be refilled together with host and port.
    EXPECT_EQ(child<QLineEdit>(form(), "UserName")->text(), address);
    // Goes back to the first entry; the login below and the account created at the end rely on its
    // IMAP settings.
    child<QComboBox>(form(), "ComboBoxIspDbType")->setCurrentIndex(0);
    emit child<QComboBox>(form(), "ComboBoxIspDbType")->activated(0);
    EXPECT_EQ(child<QSpinBox>(form(), "NumberBoxPort")->value(), TestPeers::port("IMAPS_PORT"));

    const QString password = TestPeers::value("ALICE_PASS");
    child<QLineEdit>(form(), "Password")->setText(password);
    testLogin();
    ASSERT_EQ(step(), 3);
    EXPECT_TRUE(shown.isEmpty());
    EXPECT_EQ(child<QLabel>(form(), "LabelServerConnectionResult")->text(), QStringLiteral("OK"));
    EXPECT_EQ(child<QLabel>(form(), "LabelServerLoginResult")->text(), QStringLiteral("OK"));
    EXPECT_EQ(child<QLabel>(form(), "LabelServerHint")->text(), QStringLiteral("Everything is fine."));
    // On the last step the same action finishes the wizard, which is why ActionNext is triggered
    // again below to create the account.
    EXPECT_EQ(child<QAction>(form(), "ActionNext")->text(), QStringLiteral("&Finish"));
    EXPECT_TRUE(child<QAction>(form(), "ActionHelp")->isVisible());
    ASSERT_TRUE(child<QAction>(form(), "ActionDetails")->isEnabled());
    child<QAction>(form(), "ActionDetails")->trigger();
    ASSERT_EQ(detailsShown.size(), 1);
    EXPECT_FALSE(detailsShown[0].isEmpty());
    // The connection log may be shown to others, so it must not contain the password in clear
    // text.
    EXPECT_FALSE(detailsShown[0].join(QLatin1Char('\n')).contains(password));

    child<QRadioButton>(form(), "AutomaticQueryEnabled")->setChecked(true);
    EXPECT_TRUE(child<QSpinBox>(form(), "NumberBoxQueryInterval")->isEnabled());
    EXPECT_EQ(child<QSpinBox>(form(), "NumberBoxQueryInterval")->value(), 5);
    // Differs from the preset 5, so the 7 found in the account later must come from this field.
    child<QSpinBox>(form(), "NumberBoxQueryInterval")->setValue(7);
    child<QAction>(form(), "ActionNext")->trigger();
    processReleases();

    EXPECT_FALSE(controller->isVisible());
    // onlyAccount() ensures there is exactly one account, and the cast ensures it was created for
    // IMAP.
    auto *account = dynamic_cast<ImapServer *>(onlyAccount());
    ASSERT_NE(account, nullptr);
    EXPECT_EQ(account->getDescription(), address);
    EXPECT_EQ(account->getHost(), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(account->getPort(), TestPeers::port("IMAPS_PORT"));
    EXPECT_EQ(account->getUserName(), QStringLiteral("alice"));
    EXPECT_EQ(account->getPassword(), password);
    EXPECT_TRUE(account->isImplicitTls());
    EXPECT_FALSE(account->acceptsAnyCertificate());
    EXPECT_EQ(account->getMode(), QueryMode::Automatic);
    EXPECT_EQ(account->getInterval(), 7);
    // Not offered by the steps above, so the account is expected to carry 10 here as well as in
    // the manual case.
    EXPECT_EQ(account->getResumeInterval(), 10);
    EXPECT_EQ(previewRefreshed, 1);
    // The new account has to leave its settings section marked as changed, not just be present in
    // memory.
    EXPECT_TRUE(global.getSection(Settings::ServerSection)->isModified());
}

TEST_F(WizardFixture, PlainLoginOnlyAfterTheUserAgreesAndWrongPasswordIsShown)
{
    ASSERT_TRUE(open());
    EXPECT_FALSE(child<QAction>(form(), "ActionHelp")->isVisible());
    // No address: the manual set-up is offered.
    answer = MessageCodes::ResultYes;
    // The address field still holds "new server", which is no address, so the wizard asks before
    // it goes on without a lookup.
    child<QAction>(form(), "ActionNext")->trigger();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].text,
              QStringLiteral("The e-mail address is invalid.\n\nWould you like to configure the incoming "
                             "mail server by yourself?"));
    // The second button is the default: pressing Enter without reading means No.
    EXPECT_EQ(shown[0].flags, MessageCodes::IconError | MessageCodes::YesNo | MessageCodes::DefaultButton2);
    ASSERT_EQ(step(), 1);

    child<QLineEdit>(form(), "HostName")->setText(QStringLiteral("127.0.0.1"));
    child<QSpinBox>(form(), "NumberBoxPort")->setValue(TestPeers::port("POP3_PORT"));
    child<QAction>(form(), "ActionNext")->trigger();
    ASSERT_EQ(step(), 2);
    // No lookup took place, so there is no list of entries to choose from.
    EXPECT_TRUE(child<QGroupBox>(form(), "GroupIspDb")->isHidden());
    child<QLineEdit>(form(), "UserName")->setText(QStringLiteral("bob"));
    child<QLineEdit>(form(), "Password")->setText(QStringLiteral("not-bobs-password"));

    shown.clear();
    // Refusing the unencrypted connection must keep the wizard on the user data step and start no
    // login.
    answer = MessageCodes::ResultNo;
    child<QAction>(form(), "ActionNext")->trigger();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].text.startsWith(QStringLiteral("The connection to 127.0.0.1 is not encrypted")));
    EXPECT_EQ(shown[0].flags, MessageCodes::IconWarning | MessageCodes::YesNo | MessageCodes::DefaultButton2);
    EXPECT_EQ(step(), 2);
    EXPECT_FALSE(waiting()); // nothing was sent

    shown.clear();
    answer = MessageCodes::ResultYes;
    // The same click with Yes: the question is asked once more, and only then does the login run.
    // The connection succeeds while the password is rejected, so the two result labels differ.
    testLogin();
    ASSERT_EQ(shown.size(), 1);
    ASSERT_EQ(step(), 3);
    EXPECT_EQ(child<QLabel>(form(), "LabelServerConnectionResult")->text(), QStringLiteral("OK"));
    EXPECT_FALSE(child<QLabel>(form(), "LabelServerLoginResult")->text().isEmpty());
    EXPECT_EQ(background(child<QLabel>(form(), "LabelServerLoginResult")), ColorRef::toColor(0x00FFFF));
    EXPECT_EQ(child<QLabel>(form(), "LabelServerLoginResult")->palette().color(QPalette::WindowText),
              QColor(Qt::black));
    EXPECT_EQ(child<QLabel>(form(), "LabelServerHint")->text(),
              QStringLiteral("Your user name and password is not accepted by the server and should be corrected."));
    EXPECT_FALSE(detailsShown.size());
    child<QAction>(form(), "ActionDetails")->trigger();
    ASSERT_EQ(detailsShown.size(), 1);
    EXPECT_FALSE(detailsShown[0].join(QLatin1Char('\n')).contains(QStringLiteral("not-bobs-password")));

    // Back to the user data, without a password: nothing is tried.
    child<QAction>(form(), "ActionPrevious")->trigger();
    ASSERT_EQ(step(), 2);
    child<QLineEdit>(form(), "Password")->clear();
    shown.clear();
    // An empty password skips the login, and with it the question about the unencrypted
    // connection, since nothing would be sent.
    testLogin();
    EXPECT_TRUE(shown.isEmpty());
    ASSERT_EQ(step(), 3);
    EXPECT_EQ(child<QLabel>(form(), "LabelServerHint")->text(),
              QStringLiteral("The test was skipped because of missing password."));
    // All three bytes are equal, so this is the same grey in either byte order.
    EXPECT_EQ(background(child<QLabel>(form(), "LabelServerConnectionResult")), ColorRef::toColor(0xC0C0C0));
    EXPECT_FALSE(child<QAction>(form(), "ActionDetails")->isEnabled());

    // "No" stays the answer: a manual account with the address as its label.
    child<QAction>(form(), "ActionNext")->trigger();
    // A skipped test does not stop the wizard from finishing. The untouched text of the address
    // field becomes the description.
    auto *account = dynamic_cast<Pop3Server *>(onlyAccount());
    ASSERT_NE(account, nullptr);
    EXPECT_EQ(account->getDescription(), QStringLiteral("new server"));
    EXPECT_EQ(account->getMode(), QueryMode::Manual);
    EXPECT_EQ(account->getInterval(), 5);
    EXPECT_EQ(account->getResumeInterval(), 10);
    EXPECT_FALSE(account->isImplicitTls() || account->isStartTls());
}

TEST_F(WizardFixture, LookupAnswersChooseTheEntryAndTheStep)
{
    // Each case holds a lookup answer and the state expected after it. Step 2 means that a server
    // was found and its data filled in; step 1 means that the user has to enter the server, with
    // the fields at their defaults of POP3 and port 110. The index in chosen refers to the list as
    // shown, not to the order in the document: in the third case the TLS entry comes second in the
    // answer but is item 0 of the list.
    const struct
    {
        const char *name;
        QByteArray body;
        int code;
        int step;
        int chosen; // protocol list item, -1 for an empty list
        const char *host;
        int type; // 0 POP3, 1 IMAP4
        int port;
        bool ssl;
        bool startTls;
    } cases[] = {
        {"IMAP over TLS before POP3 over TLS",
         document(incoming("imap", "imap.example.test", 993, "SSL") + incoming("pop3", "pop.example.test", 995, "SSL")),
         200, 2, 0, "imap.example.test", 1, 993, true, false},
        {"POP3 over TLS, then IMAP with STARTTLS",
         document(incoming("pop3", "pop.example.test", 995, "SSL")
                  + incoming("imap", "imap.example.test", 143, "STARTTLS")),
         200, 2, 1, "imap.example.test", 1, 143, false, true},
        {"plain POP3, then POP3 over TLS",
         document(incoming("pop3", "plain.example.test", 110, "plain")
                  + incoming("pop3", "tls.example.test", 995, "SSL")),
         200, 2, 0, "tls.example.test", 0, 995, true, false},
        // TLS entries rank first: the STARTTLS entry wins over the plain one listed before it.
        {"plain IMAP, then IMAP with STARTTLS",
         document(incoming("imap", "plain.example.test", 143, "plain")
                  + incoming("imap", "tls.example.test", 143, "STARTTLS")),
         200, 2, 0, "tls.example.test", 1, 143, false, true},
        {"no incoming server", document(""), 200, 1, -1, "", 0, 110, false, false},
        {"nothing anywhere", "", 404, 1, -1, "", 0, 110, false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The handler refers to the current case, which is fine because the server lives only for
        // one pass of the loop. The body is sent with code 200 only.
        FakeHttpServer server([&c](const FakeHttpServer::Request &) {
            return c.code == 200 ? FakeHttpServer::reply(200, "OK", c.body) : FakeHttpServer::reply(404, "Not Found");
        });
        // Both ports lead to the same server, so the 404 case cannot find an answer at the other
        // one.
        lookupsGoTo(server.port(), server.port());
        ASSERT_TRUE(open());
        lookUp(address);
        EXPECT_TRUE(shown.isEmpty());
        EXPECT_EQ(step(), c.step);
        // An empty combo box reports -1 as its current index, which is what the cases without a
        // server expect.
        EXPECT_EQ(child<QComboBox>(form(), "ComboBoxIspDbType")->currentIndex(), c.chosen);
        EXPECT_EQ(child<QLineEdit>(form(), "HostName")->text(), QString::fromLatin1(c.host));
        EXPECT_EQ(child<QComboBox>(form(), "ComboBoxType")->currentIndex(), c.type);
        EXPECT_EQ(child<QSpinBox>(form(), "NumberBoxPort")->value(), c.port);
        EXPECT_EQ(child<QCheckBox>(form(), "CheckBoxSSL")->isChecked(), c.ssl);
        EXPECT_EQ(child<QCheckBox>(form(), "CheckBoxSTARTTLS")->isChecked(), c.startTls);
        // The form is closed and released so that the next case starts with fresh fields and not
        // with the values filled in here.
        controller->hide();
        processReleases();
    }
}

TEST_F(WizardFixture, FailedLookupOffersTheManualSetUp)
{
    // Nothing can be reached on port 0, so the lookup fails without any server being involved.
    lookupsGoTo(0);
    ASSERT_TRUE(open());
    lookUp(address);
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].text.startsWith(QStringLiteral("Could not query the ISPDB.\n\nError: ")))
        << shown[0].text.toStdString();
    // The message adds its own "Error: ", so a reason that already starts with that word must not
    // double it.
    EXPECT_FALSE(shown[0].text.contains(QStringLiteral("Error: Error:"))) << shown[0].text.toStdString();
    // The reason comes from outside the program and must be shown literally, not interpreted as
    // markup.
    EXPECT_TRUE(shown[0].plainText);
    EXPECT_EQ(step(), 0); // No stays
    // After the failure the address can be edited again and the progress bar is gone, so the user
    // can simply retry.
    EXPECT_TRUE(child<QLineEdit>(form(), "EMailAddress")->isEnabled());
    EXPECT_TRUE(child<QProgressBar>(form(), "ISPDBProgress")->isHidden());

    answer = MessageCodes::ResultYes;
    lookUp(QStringLiteral("alice@x@example.test")); // the domain keeps the second at sign: no lookup can succeed
    EXPECT_EQ(step(), 1);
}

TEST_F(WizardFixture, PortAndTlsRules)
{
    ASSERT_TRUE(open());
    answer = MessageCodes::ResultYes;
    child<QAction>(form(), "ActionNext")->trigger(); // "new server" is no address: set up by hand
    ASSERT_EQ(step(), 1);
    EXPECT_EQ(child<QSpinBox>(form(), "NumberBoxPort")->value(), 110);
    // Accepting any certificate makes sense only with TLS, and neither of the two TLS boxes is
    // checked yet.
    EXPECT_FALSE(child<QCheckBox>(form(), "CheckBoxAcceptAllCertificates")->isEnabled());

    // Turning TLS on or off moves a standard port to its counterpart, 110 with 995 and 143 with
    // 993. A port such as 2525 was chosen by hand and has to stay.
    const struct
    {
        int port;
        bool ssl;
        int after;
    } swaps[] = {{110, true, 995},  {995, false, 110},  {143, true, 993},
                 {993, false, 143}, {2525, true, 2525}, {2525, false, 2525}};
    for (const auto &s : swaps) {
        // The box is first put into the opposite state, because setting the state it already has
        // would emit no change. The port follows after that, since this first switch may move it.
        // For the first case: box off, port 110, box on, and the port becomes 995.
        child<QCheckBox>(form(), "CheckBoxSSL")->setChecked(!s.ssl);
        child<QSpinBox>(form(), "NumberBoxPort")->setValue(s.port);
        child<QCheckBox>(form(), "CheckBoxSSL")->setChecked(s.ssl);
        EXPECT_EQ(child<QSpinBox>(form(), "NumberBoxPort")->value(), s.after)
            << s.port << (s.ssl ? " with" : " without") << " TLS";
    }

    child<QCheckBox>(form(), "CheckBoxSTARTTLS")->setChecked(true);
    child<QCheckBox>(form(), "CheckBoxSSL")->setChecked(false);
    // Possible because STARTTLS alone counts as TLS; SSL is off at this point.
    child<QCheckBox>(form(), "CheckBoxAcceptAllCertificates")->setChecked(true);
    child<QCheckBox>(form(), "CheckBoxSTARTTLS")->setChecked(false);
    // With the last TLS option gone the box must be cleared as well as disabled; otherwise the
    // choice would silently come back with the next TLS setting.
    EXPECT_FALSE(child<QCheckBox>(form(), "CheckBoxAcceptAllCertificates")->isChecked());
    EXPECT_FALSE(child<QCheckBox>(form(), "CheckBoxAcceptAllCertificates")->isEnabled());

    child<QCheckBox>(form(), "CheckBoxSSL")->setChecked(true);
    child<QComboBox>(form(), "ComboBoxType")->setCurrentIndex(1);
    emit child<QComboBox>(form(), "ComboBoxType")->activated(1);
    // Choosing a protocol sets its standard port for the current TLS choice: IMAP with SSL gives
    // 993.
    EXPECT_EQ(child<QSpinBox>(form(), "NumberBoxPort")->value(), 993);

    shown.clear();
    // The field accepts numbers beyond the valid range, so the check happens on Next. The wizard
    // reports the port and stays on the step.
    child<QSpinBox>(form(), "NumberBoxPort")->setValue(70000);
    child<QAction>(form(), "ActionNext")->trigger();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].text, QStringLiteral("The port must be a value between 0 and 65535!"));
    EXPECT_EQ(step(), 1);
}

TEST_F(WizardFixture, ClosedWhileTheLookupRunsDropsItsResult)
{
    // Guards the two flags below, which the server's handler and the test use from different
    // threads.
    std::mutex lock;
    std::condition_variable changed;
    bool arrived = false, released = false;
    FakeHttpServer slow([&](const FakeHttpServer::Request &) {
        std::unique_lock guard(lock);
        arrived = true;
        changed.notify_all();
        // Waiting gives the mutex up, so the test can read arrived and set released while the
        // request is held. The predicate covers a release that comes before the wait as well as
        // spurious wake-ups.
        changed.wait(guard, [&] { return released; });
        return FakeHttpServer::reply(200, "OK", document(incoming("imap", "late.example.test", 993, "SSL")));
    });
    lookupsGoTo(slow.port());
    const auto release = [&] {
        std::lock_guard guard(lock);
        released = true;
        changed.notify_all();
    };
    const auto hasArrived = [&] {
        std::lock_guard guard(lock);
        return arrived;
    };

    // Closed and opened again: the new form does not get the old answer.
    ASSERT_TRUE(open());
    child<QLineEdit>(form(), "EMailAddress")->setText(address);
    child<QAction>(form(), "ActionNext")->trigger();
    // Closing before the request has arrived would test a lookup that might not have started.
    ASSERT_TRUE(waitFor(hasArrived));
    EXPECT_TRUE(waiting());
    controller->hide();
    processReleases();
    ASSERT_TRUE(open());
    // Read before the release: the answer is still held back, so the completion cannot have been
    // counted yet and an increase must come from it.
    int dropped = AddNewServerController::droppedCompletions();
    release();
    // Waiting for the count proves that the old answer has come in. Without it the checks below
    // could pass just because they run too early.
    ASSERT_TRUE(waitFor([&] { return AddNewServerController::droppedCompletions() > dropped; }));
    EXPECT_EQ(step(), 0);
    EXPECT_EQ(child<QLineEdit>(form(), "HostName")->text(), QString());
    EXPECT_EQ(controller->getLookupResult(), nullptr);

    // The controller itself gone: the completion touches nothing of it.
    {
        // Both flags start again for the second request; if released stayed true, the server would
        // answer at once. The block ends the lock before the wizard is used, because the handler
        // needs the same mutex.
        std::lock_guard guard(lock);
        arrived = released = false;
    }
    child<QLineEdit>(form(), "EMailAddress")->setText(address);
    child<QAction>(form(), "ActionNext")->trigger();
    ASSERT_TRUE(waitFor(hasArrived));
    controller.reset();
    processReleases();
    // The count is static and can therefore still be read after the controller is destroyed.
    dropped = AddNewServerController::droppedCompletions();
    release();
    EXPECT_TRUE(waitFor([&] { return AddNewServerController::droppedCompletions() > dropped; }));
}

TEST_F(WizardFixture, CancelAndEscapeEndTheLookupAtOnce)
{
    // Servers that hold their answer back until released (one per lookup: a
    // server answers one connection after the other).
    std::mutex lock;
    std::condition_variable changed;
    // Counts the requests at both servers together, since they share one handler.
    int arrivals = 0;
    bool released = false;
    const auto holdBack = [&](const FakeHttpServer::Request &) {
        std::unique_lock guard(lock);
        ++arrivals;
        changed.notify_all();
        changed.wait(guard, [&] { return released; });
        return FakeHttpServer::reply(200, "OK", document(incoming("imap", "late.example.test", 993, "SSL")));
    };
    FakeHttpServer first(holdBack), second(holdBack);
    const auto release = [&] {
        std::lock_guard guard(lock);
        released = true;
        changed.notify_all();
    };
    // The deleter of a shared_ptr also runs for a null pointer, so this acts as a scope guard. It
    // is declared after the servers and thus runs before their destructors: if an ASSERT leaves
    // the test early, no handler is still blocked while its server is being destroyed.
    const std::shared_ptr<void> releaseOnExit(nullptr, [&](void *) { release(); });

    struct Way
    {
        const char *name;
        FakeHttpServer *server;
        std::function<void(TFormNew *)> close;
    };
    // An ASSERT inside these functions leaves only the function, not the test, so the loop checks
    // the outcome for itself after close().
    const Way ways[] = {
        {"Cancel", &first,
         [](TFormNew *wizard) {
             QPushButton *cancel = wizard->findChild<QPushButton *>(QStringLiteral("ButtonCancel"));
             ASSERT_NE(cancel, nullptr);
             EXPECT_TRUE(cancel->isEnabled());
             QTest::mouseClick(cancel, Qt::LeftButton);
         }},
        {"Escape", &second,
         [](TFormNew *wizard) {
             // Sends the key where the keyboard focus is, as a real key press would go; without a
             // focus widget the wizard gets it directly.
             QWidget *focus = wizard->focusWidget();
             QTest::keyClick(focus ? focus : wizard, Qt::Key_Escape);
         }},
    };
    const int dropped = AddNewServerController::droppedCompletions();
    // Lookups started so far. Waiting until arrivals reaches this number means that the request of
    // the current pass has arrived: in the second pass the one from the first pass is already
    // counted, so 2 are needed.
    int started = 0;
    for (const Way &way : ways) {
        SCOPED_TRACE(way.name);
        lookupsGoTo(way.server->port());
        ASSERT_TRUE(open());
        child<QLineEdit>(form(), "EMailAddress")->setText(address);
        QTest::mouseClick(form()->findChild<QPushButton *>(QStringLiteral("ButtonNext")), Qt::LeftButton);
        ++started;
        ASSERT_TRUE(waitFor([&] {
            std::lock_guard guard(lock);
            return arrivals >= started;
        }));
        ASSERT_TRUE(waiting());
        way.close(form());
        // Closed while the server still holds the answer back.
        EXPECT_FALSE(controller->isVisible());
        processReleases();
        EXPECT_EQ(form(), nullptr);
        if (form()) { // the next way starts from a closed wizard all the same
            controller->hide();
            processReleases();
        }
    }

    // The lookups' late ends find no wizard to fill.
    release();
    // One completion for each of the two closed wizards, both released together.
    EXPECT_TRUE(waitFor([&] { return AddNewServerController::droppedCompletions() >= dropped + 2; }));
    EXPECT_EQ(controller->getLookupResult(), nullptr);
}

// A test login against a server that never answers, ended by Cancel and by
// the wizard's controller going away: its late end creates nothing.
TEST_F(WizardFixture, EndingTheWizardDuringTheTestLoginDropsItsResult)
{
    // Cancel destroys only the form, the second way destroys the controller too; the running login
    // must cope with either.
    const struct
    {
        const char *name;
        std::function<void()> end;
    } ways[] = {
        {"Cancel",
         [this] {
             QTest::mouseClick(child<QPushButton>(form(), "ButtonCancel"), Qt::LeftButton);
             EXPECT_FALSE(controller->isVisible());
             processReleases();
             EXPECT_EQ(form(), nullptr);
         }},
        {"controller gone",
         [this] {
             controller.reset();
             processReleases();
         }},
    };
    for (const auto &way : ways) {
        SCOPED_TRACE(way.name);
        // Held by pointer so that the server can be ended in the middle of the pass, after the
        // wizard is gone.
        auto server = std::make_unique<FakeServer>();
        server->stall();
        server->start();
        ASSERT_TRUE(open());
        answer = MessageCodes::ResultYes;
        child<QAction>(form(), "ActionNext")->trigger();
        ASSERT_EQ(step(), 1);
        child<QLineEdit>(form(), "HostName")->setText(QStringLiteral("127.0.0.1"));
        child<QSpinBox>(form(), "NumberBoxPort")->setValue(server->port());
        child<QCheckBox>(form(), "CheckBoxSTARTTLS")->setChecked(true);
        child<QAction>(form(), "ActionNext")->trigger();
        child<QLineEdit>(form(), "UserName")->setText(QStringLiteral("alice"));
        child<QLineEdit>(form(), "Password")->setText(QStringLiteral("secret"));
        // Taken before the click that starts the login, so that its completion is certain to be
        // counted as new.
        const int dropped = AddNewServerController::droppedCompletions();
        QTest::mouseClick(child<QPushButton>(form(), "ButtonNext"), Qt::LeftButton);
        // Confirms that the login is still running; ending an idle wizard would not exercise the
        // late completion.
        ASSERT_TRUE(waiting());
        way.end();
        server.reset(); // the connection ends, and with it the test
        EXPECT_TRUE(waitFor([&] { return AddNewServerController::droppedCompletions() > dropped; }));
        // The end of the login must not create an account for a wizard that was given up.
        EXPECT_EQ(GlobalSettings::instance->getServers()->count(), 0);
    }
}

TEST_F(WizardFixture, RejectedOAuthLoginAndHelpOfferTheFaq)
{
    // Only the authentication differs from an ordinary entry, so the extra message below depends
    // on it. The host and port lead to a real local mail server that rejects the password.
    const QByteArray entry = incoming("imap", "127.0.0.1", TestPeers::port("IMAP_PORT"), "STARTTLS", "OAuth2");
    FakeHttpServer server(
        [&entry](const FakeHttpServer::Request &) { return FakeHttpServer::reply(200, "OK", document(entry)); });
    lookupsGoTo(server.port());
    ASSERT_TRUE(open());
    lookUp(address);
    ASSERT_EQ(step(), 2);
    EXPECT_EQ(child<QComboBox>(form(), "ComboBoxIspDbType")->currentText(),
              QStringLiteral("IMAPS (STARTTLS) + oauth2"));
    child<QLineEdit>(form(), "Password")->setText(QStringLiteral("an app password is needed"));
    testLogin();
    ASSERT_EQ(step(), 3);
    EXPECT_EQ(child<QLabel>(form(), "LabelServerConnectionResult")->text(), QStringLiteral("OK"));
    // Used twice: after the rejected login it follows an explanation, while the help action shows
    // it alone.
    const QString offer = QStringLiteral("Would you like to open Velmorant's FAQ page with your web browser?\n\n")
                          + GlobalSettings::faqAddress;
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].text, QStringLiteral("The e-mail provider requires the creation of special login data. "
                                            "Velmorant's FAQ page contains information on how to resolve these "
                                            "issues.\n\n")
                                 + offer);
    // No second default button here, unlike the questions above: opening a web page is harmless,
    // so Yes stays the default.
    EXPECT_EQ(shown[0].flags, MessageCodes::IconQuestion | MessageCodes::YesNo);

    ASSERT_TRUE(child<QAction>(form(), "ActionHelp")->isVisible());
    // Adds a second message, and answering it leaves the result page as it is.
    child<QAction>(form(), "ActionHelp")->trigger();
    ASSERT_EQ(shown.size(), 2);
    EXPECT_EQ(shown[1].text, offer);
}

// The header band is the theme's field colour with its text colour: white with
// black text in the light theme, dark with light text in the dark one.
TEST(WizardHeader, FollowsTheTheme)
{
    for (const QPalette &palette : {DarkTheme::lightPalette(), DarkTheme::darkPalette()}) {
        TFormNew form(nullptr);
        form.setPalette(palette);
        auto *header = form.findChild<QWidget *>(QStringLiteral("PanelHeader"));
        ASSERT_NE(header, nullptr);
        const QColor band = palette.color(QPalette::Base);
        // Renders the header into an image, which works without showing the form, and compares the
        // colour that is really painted and not just a palette entry. The point lies near the
        // corner, away from the texts.
        EXPECT_EQ(header->grab().toImage().pixelColor(1, 1), band);
        for (QLabel *label : {child<QLabel>(&form, "AssistentText1"), child<QLabel>(&form, "AssistentText2")}) {
            // Asks the label for its foreground role, since a label may draw its text with a role
            // other than WindowText.
            const QColor text = label->palette().color(label->foregroundRole());
            EXPECT_EQ(text, palette.color(QPalette::Text)) << label->objectName().toStdString();
            // Lightness runs from 0 to 255, so the text has to differ by more than half the scale.
            // Black on white gives 255; two mid-tones would fail even if both came from the
            // palette.
            EXPECT_GT(std::abs(text.lightness() - band.lightness()), 128);
        }
    }
}

// The fixed dialog keeps its minimum of 520 x 430 on every step.
TEST(WizardWindow, IsAtLeastItsMinimumSize)
{
    TFormNew form(nullptr);
    form.show();
    // The pages are switched directly, without the wizard's own checks, so each one is measured
    // whatever its fields contain.
    for (int step = 0; step < child<QStackedWidget>(&form, "CardPanel")->count(); ++step) {
        child<QStackedWidget>(&form, "CardPanel")->setCurrentIndex(step);
        // A page change only requests a new layout; the pending events have to be handled before
        // the size is final.
        QCoreApplication::processEvents();
        EXPECT_GE(form.width(), 520) << step;
        EXPECT_GE(form.height(), 430) << step;
    }
}
