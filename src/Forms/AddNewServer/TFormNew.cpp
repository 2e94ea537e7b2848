#include "Forms/AddNewServer/TFormNew.h"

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
#include <QSpinBox>
#include <QStackedWidget>
#include <QStyle>
#include <QVBoxLayout>

namespace {

constexpr int headerImage = 3;
constexpr int DialogWidth = 520;
constexpr int BodyMargin = 12;
constexpr int CardHeight = 300;
constexpr int PasswordVisibleChars = 20;

// Texts are set in English; the form's translation pass turns them into the
// user's language and keeps the English ids.
QString text(const char *english)
{
    return QString::fromUtf8(english);
}

template<typename Widget>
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

    ActionHelp = named(new QAction(text("Help"), this), "ActionHelp");
    ActionPrevious = named(new QAction(text("< &Previous"), this), "ActionPrevious");
    ActionNext = named(new QAction(text("&Next >"), this), "ActionNext");
    ActionCancel = named(new QAction(text("&Cancel"), this), "ActionCancel");
    ActionDetails = named(new QAction(text("Details..."), this), "ActionDetails");
    for (QAction *action : {ActionHelp, ActionPrevious, ActionNext, ActionCancel, ActionDetails})
        addAction(action);

    CardPanel = named(new QStackedWidget, "CardPanel");
    CardPanel->addWidget(buildEMailCard());
    CardPanel->addWidget(buildServerCard());
    CardPanel->addWidget(buildAccountCard());
    CardPanel->addWidget(buildQueryCard());

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 8);
    layout->addWidget(buildHeader());
    auto *body = new QVBoxLayout;
    body->setContentsMargins(BodyMargin, 8, BodyMargin, 0);
    body->addWidget(CardPanel, 1);
    layout->addLayout(body, 1);
    layout->addWidget(buildButtonRow());

    // A fixed dialog of at least 520 x 430: a fixed size follows the layout's
    // hint alone, so the steps carry the minimum.
    CardPanel->setMinimumSize(DialogWidth - 2 * BodyMargin, CardHeight);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

int TFormNew::activeStep() const
{
    return CardPanel->currentIndex();
}

QWidget *TFormNew::buildHeader()
{
    auto *header = named(new QWidget, "PanelHeader");
    // The bright band of a wizard: the theme's field colours (white in the
    // light theme), so that it follows a dark theme too.
    header->setAutoFillBackground(true);
    header->setBackgroundRole(QPalette::Base);
    header->setForegroundRole(QPalette::Text);

    ImageHeader = named(new QLabel, "ImageHeader");
    ImageHeader->setFixedSize(48, 48);
    setImageFromList(ImageHeader, headerImage);
    AssistentText1 = named(new QLabel, "AssistentText1");
    QFont titleFont = AssistentText1->font();
    titleFont.setPointSizeF(titleFont.pointSizeF() + 1);
    titleFont.setBold(true);
    AssistentText1->setFont(titleFont);
    AssistentText2 = named(new QLabel, "AssistentText2");
    AssistentText2->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    auto *row = new QHBoxLayout(header);
    row->addWidget(ImageHeader);
    row->addWidget(AssistentText1, 1);
    row->addWidget(AssistentText2);
    return header;
}

QWidget *TFormNew::buildEMailCard()
{
    Card1EMail = named(new QWidget, "Card1EMail");
    auto *layout = new QVBoxLayout(Card1EMail);
    layout->addWidget(infoLabel(
        "Please enter your e-mail address. velmorant will try to determine the settings automatically."));
    EMailAddress = named(new QLineEdit, "EMailAddress");
    auto *label = new QLabel(text("&E-mail Address"));
    label->setBuddy(EMailAddress);
    layout->addWidget(label);
    layout->addWidget(EMailAddress);
    layout->addStretch(1);
    ISPDBLabel = named(new QLabel(text("Querying ISPDB")), "ISPDBLabel");
    ISPDBProgress = marquee("ISPDBProgress");
    layout->addWidget(ISPDBLabel);
    layout->addWidget(ISPDBProgress);
    return Card1EMail;
}

QWidget *TFormNew::buildServerCard()
{
    Card2ServerData = named(new QWidget, "Card2ServerData");
    auto *layout = new QVBoxLayout(Card2ServerData);
    layout->addWidget(infoLabel("Enter the address of the server for retrieving e-mails."));
    HostName = named(new QLineEdit, "HostName");
    auto *hostLabel = new QLabel(text("Incoming mail server"));
    hostLabel->setBuddy(HostName);
    layout->addWidget(hostLabel);
    layout->addWidget(HostName);
    layout->addWidget(infoLabel("For example: imap.example.com or pop.example.com"));

    auto *protocol = named(new QGroupBox(text("Protocol Options")), "GroupProtocolOptions");
    auto *protocolLayout = new QGridLayout(protocol);
    ComboBoxType = named(new QComboBox, "ComboBoxType");
    ComboBoxType->addItems({QStringLiteral("POP3"), QStringLiteral("IMAP4")});
    // Five digits, so that a port out of range can be typed and refused.
    NumberBoxPort = numberBox("NumberBoxPort", 0, 99999);
    protocolLayout->addWidget(new QLabel(text("Protocol")), 0, 0);
    protocolLayout->addWidget(ComboBoxType, 0, 1);
    protocolLayout->addWidget(new QLabel(text("Port")), 1, 0);
    protocolLayout->addWidget(NumberBoxPort, 1, 1);
    layout->addWidget(protocol);

    auto *ssl = named(new QGroupBox(text("SSL")), "GroupSSL");
    auto *sslLayout = new QVBoxLayout(ssl);
    CheckBoxSSL = named(new QCheckBox(text("Use &SSL/TLS")), "CheckBoxSSL");
    CheckBoxSTARTTLS = named(new QCheckBox(text("Use &STARTTLS")), "CheckBoxSTARTTLS");
    CheckBoxAcceptAllCertificates =
        named(new QCheckBox(text("Always accept SSL certificate")), "CheckBoxAcceptAllCertificates");
    sslLayout->addWidget(CheckBoxSSL);
    sslLayout->addWidget(CheckBoxSTARTTLS);
    sslLayout->addWidget(CheckBoxAcceptAllCertificates);
    layout->addWidget(ssl);
    layout->addStretch(1);
    return Card2ServerData;
}

QWidget *TFormNew::buildAccountCard()
{
    Card3Account = named(new QWidget, "Card3Account");
    auto *layout = new QVBoxLayout(Card3Account);
    layout->addWidget(
        infoLabel("Please enter your username and password that is needed for retrieving e-mails."));
    LabelIncomingServer = plainLabel("LabelIncomingServer");
    layout->addWidget(LabelIncomingServer);

    auto *grid = new QGridLayout;
    UserName = named(new QLineEdit, "UserName");
    Password = named(new QLineEdit, "Password");
    Password->setEchoMode(QLineEdit::Password);
    PasswordRightButton = addRevealButton(Password, QStringLiteral("PasswordRightButton"));
    // Room for a usual password's mask characters beside the reveal button,
    // whatever the style's metrics; the margin keeps the first one off the frame.
    Password->setTextMargins(2, 0, 0, 0);
    const QChar mask(Password->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, Password));
    Password->setMinimumWidth(Password->fontMetrics().horizontalAdvance(QString(PasswordVisibleChars, mask))
                              + 2 * Password->fontMetrics().height() + 8);
    auto *userLabel = new QLabel(text("Account &name"));
    userLabel->setBuddy(UserName);
    auto *passwordLabel = new QLabel(text("&Password"));
    passwordLabel->setBuddy(Password);
    grid->addWidget(userLabel, 0, 0);
    grid->addWidget(UserName, 0, 1);
    grid->addWidget(passwordLabel, 1, 0);
    grid->addWidget(Password, 1, 1);
    layout->addLayout(grid);
    layout->addWidget(infoLabel("You can leave the password blank preventing Velmorant to store your password on the "
                                "hard disk encrypted. Velmorant will ask you to enter the password when needed."));

    GroupIspDb = named(new QGroupBox(text("Protocol")), "GroupIspDb");
    auto *ispdbLayout = new QVBoxLayout(GroupIspDb);
    ComboBoxIspDbType = named(new QComboBox, "ComboBoxIspDbType");
    ispdbLayout->addWidget(ComboBoxIspDbType);
    ispdbLayout->addWidget(infoLabel(
        "If you want to use a different protocol for querying the server then you may change this here. Usually the "
        "preselected protocol is working fine. If you want to configure the server manually please press the "
        "Previous button. "));
    layout->addWidget(GroupIspDb);
    layout->addStretch(1);
    LabelTestServer = named(new QLabel(text("Testing Server")), "LabelTestServer");
    TestProgress = marquee("TestProgress");
    layout->addWidget(LabelTestServer);
    layout->addWidget(TestProgress);
    return Card3Account;
}

QWidget *TFormNew::buildQueryCard()
{
    Card4QueryOptions = named(new QWidget, "Card4QueryOptions");
    auto *layout = new QVBoxLayout(Card4QueryOptions);

    auto *results = named(new QGroupBox(text("Server Test Results")), "GroupServerTestResults");
    auto *resultsLayout = new QGridLayout(results);
    LabelServerConnectionResult = plainLabel("LabelServerConnectionResult");
    LabelServerLoginResult = plainLabel("LabelServerLoginResult");
    LabelServerHint = named(new QLabel, "LabelServerHint");
    LabelServerHint->setWordWrap(true);
    QFont hintFont = LabelServerHint->font();
    hintFont.setBold(true);
    LabelServerHint->setFont(hintFont);
    resultsLayout->addWidget(new QLabel(text("Connection:")), 0, 0);
    resultsLayout->addWidget(LabelServerConnectionResult, 0, 1);
    resultsLayout->addWidget(new QLabel(text("Login:")), 1, 0);
    resultsLayout->addWidget(LabelServerLoginResult, 1, 1);
    resultsLayout->addWidget(LabelServerHint, 2, 0, 1, 2);
    auto *details = actionButton(ActionDetails, "ButtonDetails");
    resultsLayout->addWidget(details, 3, 1, Qt::AlignRight);
    resultsLayout->setColumnStretch(1, 1);
    layout->addWidget(results);

    layout->addWidget(infoLabel("Do you want the server to be queried automatically at regular intervals?"));
    AutomaticQueryEnabled = named(new QRadioButton(text("&Yes")), "AutomaticQueryEnabled");
    AutomaticQueryDisabled = named(new QRadioButton(text("&No")), "AutomaticQueryDisabled");
    auto *answers = new QHBoxLayout;
    answers->addWidget(AutomaticQueryEnabled);
    answers->addWidget(AutomaticQueryDisabled);
    answers->addStretch(1);
    layout->addLayout(answers);
    auto *interval = new QHBoxLayout;
    LabelQueryInterval = named(new QLabel(text("Query Interval")), "LabelQueryInterval");
    NumberBoxQueryInterval = numberBox("NumberBoxQueryInterval", 1, 99999);
    LabelMinutes = named(new QLabel(text("Minutes")), "LabelMinutes");
    interval->addWidget(LabelQueryInterval);
    interval->addWidget(NumberBoxQueryInterval);
    interval->addWidget(LabelMinutes);
    interval->addStretch(1);
    layout->addLayout(interval);
    layout->addWidget(infoLabel("If you answer 'Yes', each automatic query may open an Internet connection."));
    layout->addStretch(1);
    layout->addWidget(
        infoLabel("Further adjustments can be found after pressing 'Finish' in the dialog 'Edit server'."));
    return Card4QueryOptions;
}

QWidget *TFormNew::buildButtonRow()
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(12, 0, 12, 0);
    layout->addWidget(actionButton(ActionHelp, "ButtonHelp"));
    layout->addStretch(1);
    layout->addWidget(actionButton(ActionPrevious, "ButtonPrevious"));
    QPushButton *next = actionButton(ActionNext, "ButtonNext");
    next->setDefault(true);
    layout->addWidget(next);
    layout->addWidget(actionButton(ActionCancel, "ButtonCancel"));
    return row;
}

// A push button that shows and triggers an action, following its caption,
// enabled state and visibility.
QPushButton *TFormNew::actionButton(QAction *action, const char *buttonName)
{
    auto *button = named(new QPushButton(action->text()), buttonName);
    button->setAutoDefault(false);
    connect(button, &QPushButton::clicked, action, &QAction::trigger);
    connect(action, &QAction::changed, button, [action, button] {
        button->setText(action->text());
        button->setEnabled(action->isEnabled());
        button->setVisible(action->isVisible());
    });
    return button;
}
