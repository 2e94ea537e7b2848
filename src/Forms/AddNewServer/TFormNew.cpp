/*
 * Builds the wizard's window and keeps its widgets consistent, while the choice of the next step
 * is left to whoever receives its signals. Four cards lie in one stack, and a card's position in
 * it is the step number. The user's commands are actions: buttons mirror and trigger them, and the
 * form passes them on as signals. Data goes in through load, showFoundServer and showTestOutcome
 * and comes out through values, as plain copies. Port, TLS boxes, certificate box and server label
 * are tied together by handlers, so the order in which the fields are set matters.
 */
#include "Forms/AddNewServer/TFormNew.h"

#include "Forms/ColorRef.h"
#include "Platform/Texts/Gettext.h"
#include "Platform/Texts/TextFormat.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStackedWidget>
#include <QStyle>
#include <QVBoxLayout>

using Gettext::_;

namespace {

constexpr int headerPicture = 3;
// The lowest byte is red here: 0x00FFFF gives red 255, green 255 and blue 0, which is yellow,
// where the usual RGB order would give cyan.
constexpr quint32 problemColor = 0x00FFFF; // yellow
constexpr quint32 skippedColor = 0xC0C0C0; // silver
// The cards get this width less the body margin on both sides: 520 - 2 * 12 = 496.
constexpr int DialogWidth = 520;
constexpr int BodyMargin = 12;
constexpr int CardHeight = 300;
constexpr int PasswordVisibleChars = 20;

// Texts are set in English; the form's translation pass turns them into the
// user's language and keeps the English ids.
QString text(const char *english) { return QString::fromUtf8(english); }

template <typename Widget>
Widget *named(Widget *widget, const char *name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

QLabel *infoLabel(const char *english)
{
    auto *label = new QLabel(text(english));
    label->setWordWrap(true);
    return label;
}

// A marquee bar: busy without a value.
QProgressBar *marquee(const char *name)
{
    auto *bar = named(new QProgressBar, name);
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    return bar;
}

QSpinBox *numberBox(const char *name, int minimum, int maximum)
{
    auto *box = named(new QSpinBox, name);
    // The range has to come before any value: a new QSpinBox allows 0 to 99, so a port of 995
    // would be cut to 99.
    box->setRange(minimum, maximum);
    box->setButtonSymbols(QAbstractSpinBox::NoButtons);
    return box;
}

// Outside text (host names, server answers, error texts) never becomes markup.
QLabel *plainLabel(const char *name)
{
    auto *label = named(new QLabel, name);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

} // namespace

TFormNew::TFormNew(QWidget *owner) : TBaseForm(owner)
{
    setWindowTitle(text("Create a new server"));
    setObjectName(QStringLiteral("FormNew"));

    // The actions come before the cards and the button row, because actionButton reads and
    // connects the action it is given, and the last card already needs actionDetails.
    actionHelp = named(new QAction(text("Help"), this), "ActionHelp");
    actionPrevious = named(new QAction(text("< &Previous"), this), "ActionPrevious");
    actionNext = named(new QAction(text("&Next >"), this), "ActionNext");
    actionCancel = named(new QAction(text("&Cancel"), this), "ActionCancel");
    actionDetails = named(new QAction(text("Details..."), this), "ActionDetails");
    for (QAction *action : {actionHelp, actionPrevious, actionNext, actionCancel, actionDetails})
        addAction(action);

    cards = named(new QStackedWidget, "CardPanel");
    // The order of these calls sets the step numbers 0 to 3 that showStep, activeStep and the
    // controller count on; a card put in between would shift the later steps.
    cards->addWidget(buildEMailCard());
    cards->addWidget(buildServerCard());
    cards->addWidget(buildAccountCard());
    cards->addWidget(buildQueryCard());

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 8);
    layout->addWidget(buildHeader());
    auto *body = new QVBoxLayout;
    body->setContentsMargins(BodyMargin, 8, BodyMargin, 0);
    body->addWidget(cards, 1);
    layout->addLayout(body, 1);
    layout->addWidget(buildButtonRow());

    // A fixed dialog of at least 520 x 430: a fixed size follows the layout's
    // hint alone, so the steps carry the minimum.
    cards->setMinimumSize(DialogWidth - 2 * BodyMargin, CardHeight);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    // Comes last, because the connections use the widgets that the card builders create.
    connectReactions();
}

void TFormNew::connectReactions()
{
    connect(actionNext, &QAction::triggered, this, &TFormNew::nextRequested);
    connect(actionPrevious, &QAction::triggered, this, &TFormNew::previousRequested);
    connect(actionCancel, &QAction::triggered, this, &TFormNew::cancelRequested);
    connect(actionHelp, &QAction::triggered, this, &TFormNew::helpRequested);
    connect(actionDetails, &QAction::triggered, this, &TFormNew::detailsRequested);
    // QComboBox emits activated only for a choice by the user, so setCurrentIndex in load and
    // showFoundServer does not replace the port with the protocol's default.
    connect(protocol, &QComboBox::activated, this, [this] { protocolChosen(); });
    // toggled also fires when code changes a box, so load and showFoundServer can run tlsClicked
    // as well.
    for (QCheckBox *box : {implicitTls, startTls})
        connect(box, &QCheckBox::toggled, this, [this] { tlsClicked(); });
    connect(lookupEntries, &QComboBox::activated, this,
            [this] { emit lookupEntryChosen(lookupEntries->currentIndex()); });
    for (QRadioButton *radio : {automaticQuery, manualQuery})
        connect(radio, &QRadioButton::toggled, this, [this](bool checked) {
            // A switch from one radio button to the other emits toggled from both; reacting to the
            // checked one handles it once.
            if (checked)
                automaticQueryClicked();
        });
    connect(host, &QLineEdit::textChanged, this, [this] { showIncomingServer(); });
    connect(port, &QSpinBox::valueChanged, this, [this] { showIncomingServer(); });
}

int TFormNew::defaultPort(NewServerValues::Protocol protocol, bool ssl)
{
    // POP3 takes the first pair and IMAP the second, with the SSL port after the plain one: IMAP
    // with SSL is index 2 + 1 = 3, port 993; plain POP3 is index 0, port 110.
    static constexpr int ports[] = {110, 995, 143, 993};
    return ports[(protocol == NewServerValues::Protocol::Imap ? 2 : 0) + (ssl ? 1 : 0)];
}

void TFormNew::load(const NewServerValues &values)
{
    address->setText(values.address);
    host->setText(values.server.host);
    userName->setText(values.login.userName);
    password->setText(values.login.password);
    // For exclusive radio buttons setChecked(false) does not release the checked one, so the pair
    // is settled by whichever call passes true, and that one unchecks the other.
    manualQuery->setChecked(!values.query.automatic);
    automaticQuery->setChecked(values.query.automatic);
    queryInterval->setValue(values.query.interval);
    for (QWidget *busy : std::initializer_list<QWidget *>{lookupLabel, lookupProgress, testLabel, testProgress})
        busy->setVisible(false);
    protocol->setCurrentIndex(int(values.server.protocol));
    implicitTls->setChecked(values.server.implicitTls);
    startTls->setChecked(values.server.startTls);
    acceptAllCertificates->setChecked(values.server.acceptAnyCertificate);
    // The port goes after the TLS boxes: changing those may run tlsClicked, which swaps standard
    // ports and could overwrite a port set earlier.
    port->setValue(values.server.port);
}

NewServerValues TFormNew::values() const
{
    NewServerValues values;
    values.address = address->text();
    values.server.host = host->text();
    // Anything but the IMAP index counts as POP3, an empty selection with index -1 included.
    values.server.protocol = protocol->currentIndex() == int(NewServerValues::Protocol::Imap)
                                 ? NewServerValues::Protocol::Imap
                                 : NewServerValues::Protocol::Pop3;
    values.server.port = port->value();
    values.server.implicitTls = implicitTls->isChecked();
    values.server.startTls = startTls->isChecked();
    values.server.acceptAnyCertificate = acceptAllCertificates->isChecked();
    // Filled by position, so the order must match the fields of Login and, below, of Query. With
    // nothing selected in the list, currentText is empty.
    values.login = {userName->text(), password->text(), lookupEntries->currentText()};
    values.query = {automaticQuery->isChecked(), queryInterval->value()};
    return values;
}

int TFormNew::activeStep() const { return cards->currentIndex(); }

void TFormNew::showStep(int step)
{
    if (step < 0 || step >= stepCount)
        return;
    cards->setCurrentIndex(step);
    switch (step) {
    case 0:
        stepTitle->setText(_("E-Mail Address"));
        address->setFocus();
        actionNext->setText(_("&Next >"));
        break;
    case 1:
        stepTitle->setText(_("Server Settings"));
        host->setFocus();
        // Called directly as well, because toggled is not emitted when a box is set to the state
        // it already has. This brings the certificate box and a standard port in line with the TLS
        // boxes.
        tlsClicked();
        break;
    case 2:
        // The list has entries only after a lookup that found some; with purely manual settings
        // the whole group is hidden.
        lookupGroup->setVisible(lookupEntries->count() > 0);
        stepTitle->setText(_("User Data"));
        if (!userName->text().isEmpty())
            password->setFocus();
        else
            userName->setFocus();
        actionNext->setText(_("&Next >"));
        showIncomingServer();
        break;
    case 3:
        stepTitle->setText(_("Automatic Query"));
        manualQuery->setFocus();
        actionNext->setText(_("&Finish"));
        automaticQueryClicked();
        break;
    }
    actionHelp->setVisible(step == 3);
    stepCounter->setText(
        TextFormat::format(_("Step %s of %s"), {QString::number(step + 1), QString::number(stepCount)}));
    actionPrevious->setEnabled(step != 0);
}

void TFormNew::setInputEnabled(bool enabled)
{
    address->setEnabled(enabled);
    actionNext->setEnabled(enabled);
    // Switching input on must not enable Previous on the first step, which has nothing before it.
    actionPrevious->setEnabled(enabled && activeStep() != 0);
    // The lookup and test bars are switched together; they lie on different cards, so only the one
    // on the current card is seen.
    lookupLabel->setVisible(!enabled);
    lookupProgress->setVisible(!enabled);
    testLabel->setVisible(!enabled);
    testProgress->setVisible(!enabled);
}

void TFormNew::setLookupEntries(const QStringList &entries, int chosen)
{
    QSignalBlocker blocker(lookupEntries);
    lookupEntries->setUpdatesEnabled(false);
    lookupEntries->clear();
    lookupEntries->addItems(entries);
    // Adding items to an empty combo box selects the first one by itself, so the choice is made
    // afterwards; -1 leaves none selected, and values then returns an empty lookupEntry.
    lookupEntries->setCurrentIndex(chosen);
    lookupEntries->setUpdatesEnabled(true);
}

void TFormNew::showFoundServer(const FoundServer *server)
{
    if (server) {
        host->setText(server->host);
        implicitTls->setChecked(server->implicitTls);
        startTls->setChecked(server->startTls);
        userName->setText(server->userName);
        // Set after the TLS boxes, whose handler may swap the port. Say the form holds 993 with
        // SSL and the entry is plain POP3 on 110: unchecking SSL first turns 993 into 143, and
        // this line then sets 110.
        port->setValue(server->port);
        protocol->setCurrentIndex(int(server->protocol));
    } else {
        host->clear();
        userName->clear();
        implicitTls->setChecked(false);
        startTls->setChecked(false);
        port->setValue(defaultPort(NewServerValues::Protocol::Pop3, false));
        protocol->setCurrentIndex(int(NewServerValues::Protocol::Pop3));
    }
}

void TFormNew::showTestOutcome(const TestOutcome &outcome)
{
    showResult(connectionResult, outcome.connection, outcome.connectionMark);
    showResult(loginResult, outcome.login, outcome.loginMark);
    resultHint->setText(outcome.hint);
    actionDetails->setEnabled(outcome.hasDetails);
}

void TFormNew::showResult(QLabel *label, const QString &text, Mark mark)
{
    // The neutral colour comes from the form's palette and not the label's, so a label marked
    // yellow by one test goes back to plain after a better one.
    const QColor color = mark == Mark::Problem   ? ColorRef::toColor(problemColor)
                         : mark == Mark::Skipped ? ColorRef::toColor(skippedColor)
                                                 : palette().color(QPalette::Button);
    label->setText(text);
    // Its own colours, not the style's.
    label->setAutoFillBackground(true);
    QPalette colors = label->palette();
    colors.setColor(QPalette::Window, color);
    colors.setColor(QPalette::WindowText, contrastColor(color));
    label->setPalette(colors);
}

// Replaces a port typed by hand too. Only implicit TLS counts: IMAP gives 993 with it and 143
// without, also when STARTTLS is on.
void TFormNew::protocolChosen() { port->setValue(defaultPort(values().server.protocol, implicitTls->isChecked())); }

void TFormNew::tlsClicked()
{
    const int current = port->value();
    const bool ssl = implicitTls->isChecked();
    // Only the four standard ports are swapped, 110 with 995 and 143 with 993, so a custom port
    // such as 2525 stays. STARTTLS counts as not SSL here and goes with 110 or 143.
    if (current == 110 && ssl)
        port->setValue(995);
    else if (current == 143 && ssl)
        port->setValue(993);
    else if (current == 995 && !ssl)
        port->setValue(110);
    else if (current == 993 && !ssl)
        port->setValue(143);
    const bool tls = ssl || startTls->isChecked();
    // Accepting any certificate means something only with TLS. The box is cleared as well as
    // disabled, so that no tick remains that the user could not remove.
    if (!tls)
        acceptAllCertificates->setChecked(false);
    acceptAllCertificates->setEnabled(tls);
}

void TFormNew::automaticQueryClicked()
{
    // Reads the button instead of an argument, so it serves showStep and both radio buttons. While
    // disabled, the interval keeps its number and values still returns it.
    const bool automatic = automaticQuery->isChecked();
    queryIntervalLabel->setEnabled(automatic);
    queryInterval->setEnabled(automatic);
    minutesLabel->setEnabled(automatic);
}

// The server the login will go to, in view before any login is tried.
void TFormNew::showIncomingServer()
{
    // Runs on each change of host or port, so an entry picked from the list on the login step
    // updates the label right there.
    const QString server = host->text() + QLatin1Char(':') + QString::number(port->value());
    incomingServer->setText(TextFormat::format(_("Incoming mail server: %s"), {server}));
}

QWidget *TFormNew::buildHeader()
{
    auto *header = named(new QWidget, "PanelHeader");
    // The bright band of a wizard: the theme's field colours (white in the
    // light theme), so that it follows a dark theme too.
    header->setAutoFillBackground(true);
    header->setBackgroundRole(QPalette::Base);
    header->setForegroundRole(QPalette::Text);

    headerImage = named(new QLabel, "ImageHeader");
    headerImage->setFixedSize(48, 48);
    setImageFromList(headerImage, headerPicture);
    stepTitle = named(new QLabel, "AssistentText1");
    QFont titleFont = stepTitle->font();
    titleFont.setPointSizeF(titleFont.pointSizeF() + 1);
    titleFont.setBold(true);
    stepTitle->setFont(titleFont);
    stepCounter = named(new QLabel, "AssistentText2");
    stepCounter->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    auto *row = new QHBoxLayout(header);
    row->addWidget(headerImage);
    row->addWidget(stepTitle, 1);
    row->addWidget(stepCounter);
    return header;
}

QWidget *TFormNew::buildEMailCard()
{
    addressCard = named(new QWidget, "Card1EMail");
    auto *layout = new QVBoxLayout(addressCard);
    layout->addWidget(
        infoLabel("Please enter your e-mail address. velmorant will try to determine the settings automatically."));
    address = named(new QLineEdit, "EMailAddress");
    auto *label = new QLabel(text("&E-mail Address"));
    // The buddy receives the focus when the label's & shortcut is pressed; a line edit has no
    // caption of its own to carry one.
    label->setBuddy(address);
    layout->addWidget(label);
    layout->addWidget(address);
    layout->addStretch(1);
    lookupLabel = named(new QLabel(text("Querying ISPDB")), "ISPDBLabel");
    lookupProgress = marquee("ISPDBProgress");
    layout->addWidget(lookupLabel);
    layout->addWidget(lookupProgress);
    return addressCard;
}

QWidget *TFormNew::buildServerCard()
{
    serverCard = named(new QWidget, "Card2ServerData");
    auto *layout = new QVBoxLayout(serverCard);
    layout->addWidget(infoLabel("Enter the address of the server for retrieving e-mails."));
    host = named(new QLineEdit, "HostName");
    auto *hostLabel = new QLabel(text("Incoming mail server"));
    hostLabel->setBuddy(host);
    layout->addWidget(hostLabel);
    layout->addWidget(host);
    layout->addWidget(infoLabel("For example: imap.example.com or pop.example.com"));

    auto *protocolOptions = named(new QGroupBox(text("Protocol Options")), "GroupProtocolOptions");
    auto *protocolLayout = new QGridLayout(protocolOptions);
    protocol = named(new QComboBox, "ComboBoxType");
    // The item order must follow NewServerValues::Protocol, Pop3 = 0 and Imap = 1: load and
    // showFoundServer use the enum as the index, and values compares the index with it.
    protocol->addItems({QStringLiteral("POP3"), QStringLiteral("IMAP4")});
    // Five digits, so that a port out of range can be typed and refused.
    port = numberBox("NumberBoxPort", 0, 99999);
    protocolLayout->addWidget(new QLabel(text("Protocol")), 0, 0);
    protocolLayout->addWidget(protocol, 0, 1);
    protocolLayout->addWidget(new QLabel(text("Port")), 1, 0);
    protocolLayout->addWidget(port, 1, 1);
    layout->addWidget(protocolOptions);

    auto *ssl = named(new QGroupBox(text("SSL")), "GroupSSL");
    auto *sslLayout = new QVBoxLayout(ssl);
    implicitTls = named(new QCheckBox(text("Use &SSL/TLS")), "CheckBoxSSL");
    startTls = named(new QCheckBox(text("Use &STARTTLS")), "CheckBoxSTARTTLS");
    acceptAllCertificates =
        named(new QCheckBox(text("Always accept SSL certificate")), "CheckBoxAcceptAllCertificates");
    sslLayout->addWidget(implicitTls);
    sslLayout->addWidget(startTls);
    sslLayout->addWidget(acceptAllCertificates);
    layout->addWidget(ssl);
    layout->addStretch(1);
    return serverCard;
}

QWidget *TFormNew::buildAccountCard()
{
    accountCard = named(new QWidget, "Card3Account");
    auto *layout = new QVBoxLayout(accountCard);
    layout->addWidget(infoLabel("Please enter your username and password that is needed for retrieving e-mails."));
    incomingServer = plainLabel("LabelIncomingServer");
    layout->addWidget(incomingServer);

    auto *grid = new QGridLayout;
    userName = named(new QLineEdit, "UserName");
    password = named(new QLineEdit, "Password");
    password->setEchoMode(QLineEdit::Password);
    revealPassword = addRevealButton(password, QStringLiteral("PasswordRightButton"));
    // Room for a usual password's mask characters beside the reveal button,
    // whatever the style's metrics; the margin keeps the first one off the frame.
    password->setTextMargins(2, 0, 0, 0);
    const QChar mask(password->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, password));
    // Twenty mask characters plus two line heights and 8 pixels. With a mask character 8 pixels
    // wide and a line height of 16 this is 20 * 8 + 2 * 16 + 8 = 200.
    password->setMinimumWidth(password->fontMetrics().horizontalAdvance(QString(PasswordVisibleChars, mask))
                              + 2 * password->fontMetrics().height() + 8);
    auto *userLabel = new QLabel(text("Account &name"));
    userLabel->setBuddy(userName);
    auto *passwordLabel = new QLabel(text("&Password"));
    passwordLabel->setBuddy(password);
    grid->addWidget(userLabel, 0, 0);
    grid->addWidget(userName, 0, 1);
    grid->addWidget(passwordLabel, 1, 0);
    grid->addWidget(password, 1, 1);
    layout->addLayout(grid);
    layout->addWidget(infoLabel("You can leave the password blank preventing Velmorant to store your password on the "
                                "hard disk encrypted. Velmorant will ask you to enter the password when needed."));

    lookupGroup = named(new QGroupBox(text("Protocol")), "GroupIspDb");
    auto *ispdbLayout = new QVBoxLayout(lookupGroup);
    lookupEntries = named(new QComboBox, "ComboBoxIspDbType");
    ispdbLayout->addWidget(lookupEntries);
    ispdbLayout->addWidget(infoLabel(
        "If you want to use a different protocol for querying the server then you may change this here. Usually the "
        "preselected protocol is working fine. If you want to configure the server manually please press the "
        "Previous button. "));
    layout->addWidget(lookupGroup);
    layout->addStretch(1);
    testLabel = named(new QLabel(text("Testing Server")), "LabelTestServer");
    testProgress = marquee("TestProgress");
    layout->addWidget(testLabel);
    layout->addWidget(testProgress);
    return accountCard;
}

QWidget *TFormNew::buildQueryCard()
{
    queryCard = named(new QWidget, "Card4QueryOptions");
    auto *layout = new QVBoxLayout(queryCard);

    auto *results = named(new QGroupBox(text("Server Test Results")), "GroupServerTestResults");
    auto *resultsLayout = new QGridLayout(results);
    connectionResult = plainLabel("LabelServerConnectionResult");
    loginResult = plainLabel("LabelServerLoginResult");
    // Not made by plainLabel: unlike the two result rows, it is given the controller's own
    // sentences and no text from the server.
    resultHint = named(new QLabel, "LabelServerHint");
    resultHint->setWordWrap(true);
    QFont hintFont = resultHint->font();
    hintFont.setBold(true);
    resultHint->setFont(hintFont);
    resultsLayout->addWidget(new QLabel(text("Connection:")), 0, 0);
    resultsLayout->addWidget(connectionResult, 0, 1);
    resultsLayout->addWidget(new QLabel(text("Login:")), 1, 0);
    resultsLayout->addWidget(loginResult, 1, 1);
    resultsLayout->addWidget(resultHint, 2, 0, 1, 2);
    auto *details = actionButton(actionDetails, "ButtonDetails");
    resultsLayout->addWidget(details, 3, 1, Qt::AlignRight);
    resultsLayout->setColumnStretch(1, 1);
    layout->addWidget(results);

    layout->addWidget(infoLabel("Do you want the server to be queried automatically at regular intervals?"));
    automaticQuery = named(new QRadioButton(text("&Yes")), "AutomaticQueryEnabled");
    // Both buttons end up as children of the card, and Qt makes radio buttons with the same parent
    // exclusive; load relies on this.
    manualQuery = named(new QRadioButton(text("&No")), "AutomaticQueryDisabled");
    auto *answers = new QHBoxLayout;
    answers->addWidget(automaticQuery);
    answers->addWidget(manualQuery);
    answers->addStretch(1);
    layout->addLayout(answers);
    auto *interval = new QHBoxLayout;
    queryIntervalLabel = named(new QLabel(text("Query Interval")), "LabelQueryInterval");
    // The box cannot go below 1, so loading an interval of 0 yields 1.
    queryInterval = numberBox("NumberBoxQueryInterval", 1, 99999);
    minutesLabel = named(new QLabel(text("Minutes")), "LabelMinutes");
    interval->addWidget(queryIntervalLabel);
    interval->addWidget(queryInterval);
    interval->addWidget(minutesLabel);
    interval->addStretch(1);
    layout->addLayout(interval);
    layout->addWidget(infoLabel("If you answer 'Yes', each automatic query may open an Internet connection."));
    layout->addStretch(1);
    layout->addWidget(
        infoLabel("Further adjustments can be found after pressing 'Finish' in the dialog 'Edit server'."));
    return queryCard;
}

QWidget *TFormNew::buildButtonRow()
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(12, 0, 12, 0);
    layout->addWidget(actionButton(actionHelp, "ButtonHelp"));
    layout->addStretch(1);
    layout->addWidget(actionButton(actionPrevious, "ButtonPrevious"));
    QPushButton *next = actionButton(actionNext, "ButtonNext");
    // Makes Next the button that Enter presses. actionButton switches autoDefault off for the
    // buttons it makes, so a focused Cancel or Previous does not take over that role.
    next->setDefault(true);
    layout->addWidget(next);
    layout->addWidget(actionButton(actionCancel, "ButtonCancel"));
    return row;
}

// A push button that shows and triggers an action, following its caption,
// enabled state and visibility.
QPushButton *TFormNew::actionButton(QAction *action, const char *buttonName)
{
    // Only the caption is copied at once. Enabled state and visibility arrive with the first
    // changed signal, so both have to be set on the action after its button exists, as showStep
    // does for Help and Previous.
    auto *button = named(new QPushButton(action->text()), buttonName);
    button->setAutoDefault(false);
    connect(button, &QPushButton::clicked, action, &QAction::trigger);
    // QAction emits this one signal for a new caption, enabled state or visibility alike, so the
    // handler copies all three each time. The button as context object ends the connection when it
    // is destroyed.
    connect(action, &QAction::changed, button, [action, button] {
        button->setText(action->text());
        button->setEnabled(action->isEnabled());
        button->setVisible(action->isVisible());
    });
    return button;
}
