#pragma once

#include "Forms/AddNewServer/NewServerValues.h"
#include "Forms/Base/TBaseForm.h"

#include <QStringList>

class QAction;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QStackedWidget;
class QWidget;

// The new-account wizard's window: a header with the step's title and counter,
// the four steps as cards, and the button row. It keeps what a step shows and
// enables (the port following the protocol and TLS, the interval following
// the answer); its controller decides where to go and asks for its commands.
class TFormNew : public TBaseForm
{
    Q_OBJECT

public:
    static constexpr int stepCount = 4;

    // A server the look-up found, as the server and login steps show it.
    struct FoundServer
    {
        QString host;
        NewServerValues::Protocol protocol = NewServerValues::Protocol::Pop3;
        int port = 0;
        bool implicitTls = false;
        bool startTls = false;
        QString userName;
    };

    // How a test result is marked: as the window's buttons, as a problem, as skipped.
    enum class Mark { Plain, Problem, Skipped };
    struct TestOutcome
    {
        QString connection;
        Mark connectionMark = Mark::Plain;
        QString login;
        Mark loginMark = Mark::Plain;
        QString hint;
        bool hasDetails = false;
    };

    explicit TFormNew(QWidget *owner);

    // The default port of a protocol with or without TLS.
    static int defaultPort(NewServerValues::Protocol protocol, bool ssl);

    // Fills the steps for a new account, no busy indicator shown.
    void load(const NewServerValues &values);
    NewServerValues values() const;

    int activeStep() const;
    // Shows the step with its title, counter, focus and button captions.
    void showStep(int step);
    // Off while a look-up or test runs: the address, Next and Previous are
    // off and the busy indicators shown. Cancel stays.
    void setInputEnabled(bool enabled);
    // The looked-up entries' texts, the chosen one current; none: the list is emptied.
    void setLookupEntries(const QStringList &entries, int chosen);
    // The server settings and user name of a found server; none: cleared to a plain POP3 server.
    void showFoundServer(const FoundServer *server);
    void showTestOutcome(const TestOutcome &outcome);

signals:
    void nextRequested();
    void previousRequested();
    void cancelRequested();
    void helpRequested();
    void detailsRequested();
    // The user chose another looked-up entry.
    void lookupEntryChosen(int index);

private:
    QWidget *buildHeader();
    QWidget *buildEMailCard();
    QWidget *buildServerCard();
    QWidget *buildAccountCard();
    QWidget *buildQueryCard();
    QWidget *buildButtonRow();
    QPushButton *actionButton(QAction *action, const char *buttonName);
    void connectReactions();

    void protocolChosen();
    void tlsClicked();
    void automaticQueryClicked();
    void showIncomingServer();
    void showResult(QLabel *label, const QString &text, Mark mark);

    QLabel *stepTitle = nullptr;
    QLabel *stepCounter = nullptr;
    QLabel *headerImage = nullptr;
    QStackedWidget *cards = nullptr;

    // Step 1
    QWidget *addressCard = nullptr;
    QLineEdit *address = nullptr;
    QLabel *lookupLabel = nullptr;
    QProgressBar *lookupProgress = nullptr;

    // Step 2
    QWidget *serverCard = nullptr;
    QLineEdit *host = nullptr;
    QComboBox *protocol = nullptr; // 0 POP3, 1 IMAP4
    QSpinBox *port = nullptr;
    QCheckBox *implicitTls = nullptr;
    QCheckBox *startTls = nullptr;
    QCheckBox *acceptAllCertificates = nullptr;

    // Step 3
    QWidget *accountCard = nullptr;
    QLineEdit *userName = nullptr;
    QLineEdit *password = nullptr;
    QAction *revealPassword = nullptr;
    QLabel *incomingServer = nullptr; // where the login will go
    QGroupBox *lookupGroup = nullptr;
    QComboBox *lookupEntries = nullptr;
    QLabel *testLabel = nullptr;
    QProgressBar *testProgress = nullptr;

    // Step 4
    QWidget *queryCard = nullptr;
    QLabel *connectionResult = nullptr;
    QLabel *loginResult = nullptr;
    QLabel *resultHint = nullptr;
    QRadioButton *automaticQuery = nullptr;
    QRadioButton *manualQuery = nullptr;
    QLabel *queryIntervalLabel = nullptr;
    QSpinBox *queryInterval = nullptr;
    QLabel *minutesLabel = nullptr;

    QAction *actionHelp = nullptr;
    QAction *actionPrevious = nullptr;
    QAction *actionNext = nullptr;
    QAction *actionCancel = nullptr;
    QAction *actionDetails = nullptr;
};
