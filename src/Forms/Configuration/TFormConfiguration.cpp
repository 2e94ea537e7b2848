#include "Forms/Configuration/TFormConfiguration.h"

#include "Forms/Configuration/HotKeyEdit.h"
#include "Forms/Pictures/Pictures.h"
#include "Platform/Texts/Gettext.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QSpinBox>
#include <QSplitter>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

using Gettext::_;
using Gettext::N_;

namespace {

struct NodeSpec
{
    int parent; // index of the parent node, -1 for a top node
    int data;   // card index, or -1 / -2 for the groups
    int icon;   // menu picture, -1 for none
};

constexpr NodeSpec nodeSpecs[] = {
    {-1, 0, 9},  {-1, 1, 4},  {-1, -1, -1}, {2, 2, 11}, {2, 3, 45}, {2, 4, 7},  {-1, -2, -1}, {6, 5, 26},
    {6, 6, 48},  {-1, 7, 21}, {-1, 8, 8},   {-1, 9, 49}, {-1, 10, 47}, {-1, 11, 29}, {-1, 12, 0},
};

constexpr int nodeDataRole = Qt::UserRole;
constexpr int nodeIconRole = Qt::UserRole + 1;

template<typename Widget>
Widget *named(Widget *widget, const char *name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

QCheckBox *addCheck(QBoxLayout *layout, const char *name, const char *caption)
{
    auto *box = named(new QCheckBox(QString::fromUtf8(caption)), name);
    layout->addWidget(box);
    return box;
}

QGroupBox *addGroup(QBoxLayout *layout, const char *title, const char *name = "")
{
    auto *group = named(new QGroupBox(QString::fromUtf8(title)), name);
    group->setLayout(new QVBoxLayout);
    layout->addWidget(group);
    return group;
}

QBoxLayout *boxLayout(QGroupBox *group)
{
    return static_cast<QBoxLayout *>(group->layout());
}

QLabel *addText(QBoxLayout *layout, const char *text)
{
    auto *label = new QLabel(QString::fromUtf8(text));
    label->setWordWrap(true);
    layout->addWidget(label);
    return label;
}

QSpinBox *numberBox(const char *name, int minimum, int maximum)
{
    auto *box = named(new QSpinBox, name);
    box->setRange(minimum, maximum);
    return box;
}

QPushButton *button(const char *name, const char *caption)
{
    return named(new QPushButton(QString::fromUtf8(caption)), name);
}

QLineEdit *passwordEdit(const char *name)
{
    auto *edit = named(new QLineEdit, name);
    edit->setEchoMode(QLineEdit::Password);
    TBaseForm::addRevealButton(edit, QString::fromLatin1(name) + QStringLiteral("RightButton"));
    return edit;
}

RadioGroup addRadioGroup(QBoxLayout *layout, const char *name, const char *title,
                         std::initializer_list<std::pair<const char *, const char *>> items)
{
    RadioGroup group;
    group.box = addGroup(layout, title, name);
    auto *exclusive = new QButtonGroup(group.box);
    for (const auto &[itemName, caption] : items) {
        auto *radio = named(new QRadioButton(QString::fromUtf8(caption)), itemName);
        exclusive->addButton(radio);
        boxLayout(group.box)->addWidget(radio);
        group.buttons.append(radio);
    }
    return group;
}

} // namespace

int RadioGroup::itemIndex() const
{
    for (int i = 0; i < buttons.size(); ++i)
        if (buttons[i]->isChecked())
            return i;
    return -1;
}

void RadioGroup::setItemIndex(int index)
{
    if (buttons.isEmpty())
        return;
    QButtonGroup *exclusive = buttons.first()->group();
    if (exclusive)
        exclusive->setExclusive(false);
    for (int i = 0; i < buttons.size(); ++i)
        buttons[i]->setChecked(i == index);
    if (exclusive)
        exclusive->setExclusive(true);
}

TFormConfiguration::TFormConfiguration(QWidget *owner)
    : TBaseForm(owner)
{
    setObjectName(QStringLiteral("FormConfiguration"));
    setWindowTitle(QString::fromUtf8(N_("Basic Configuration")));
    resize(760, 560);

    auto *outer = new QVBoxLayout(this);
    auto *splitter = named(new QSplitter(Qt::Horizontal), "SplitterDialog");
    outer->addWidget(splitter, 1);

    TreeView = named(new QTreeWidget, "TreeView");
    TreeView->setHeaderHidden(true);
    TreeView->setRootIsDecorated(false);
    TreeView->setItemsExpandable(false);
    TreeView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    splitter->addWidget(TreeView);

    auto *panel = named(new QWidget, "PanelDialog");
    auto *panelLayout = new QVBoxLayout(panel);
    auto *title = named(new QWidget, "PanelTitle");
    auto *titleLayout = new QHBoxLayout(title);
    Icon = named(new QLabel, "Icon");
    Icon->setFixedSize(32, 32);
    LabelTitle = named(new QLabel, "LabelTitle");
    QFont bold = LabelTitle->font();
    bold.setBold(true);
    bold.setPointSizeF(font().pointSizeF() + 1);
    LabelTitle->setFont(bold);
    titleLayout->addWidget(Icon);
    titleLayout->addWidget(LabelTitle, 1);
    panelLayout->addWidget(title);
    CardPanel = named(new QStackedWidget, "CardPanel");
    panelLayout->addWidget(CardPanel, 1);
    splitter->addWidget(panel);
    splitter->setStretchFactor(1, 1);

    ActionOK = named(new QAction(QString::fromUtf8(N_("&OK")), this), "ActionOK");
    ActionCancel = named(new QAction(QString::fromUtf8(N_("&Cancel")), this), "ActionCancel");
    ActionCancel->setShortcut(Qt::Key_Escape);
    ActionSpamNew = named(new QAction(QString::fromUtf8(N_("&New Entry...")), this), "ActionSpamNew");
    ActionSpamNew->setShortcut(Qt::Key_Insert);
    ActionSpamEdit = named(new QAction(QString::fromUtf8(N_("Edit entry...")), this), "ActionSpamEdit");
    ActionSpamDel = named(new QAction(QString::fromUtf8(N_("Delete entry")), this), "ActionSpamDel");
    ActionSpamDel->setShortcut(Qt::Key_Delete);
    connect(ActionOK, &QAction::triggered, this, &TFormConfiguration::okRequested);
    connect(ActionCancel, &QAction::triggered, this, [this] { hide(); });
    connect(ActionSpamNew, &QAction::triggered, this, &TFormConfiguration::spamNewRequested);
    connect(ActionSpamEdit, &QAction::triggered, this, &TFormConfiguration::spamEditRequested);
    connect(ActionSpamDel, &QAction::triggered, this, &TFormConfiguration::spamDeleteRequested);

    auto *buttons = named(new QWidget, "PanelButtons");
    auto *buttonLayout = new QHBoxLayout(buttons);
    buttonLayout->addStretch(1);
    ButtonOK = button("ButtonOK", N_("&OK"));
    ButtonOK->setDefault(true);
    ButtonAbbrechen = button("ButtonAbbrechen", N_("&Cancel"));
    connect(ButtonOK, &QPushButton::clicked, ActionOK, &QAction::trigger);
    connect(ButtonAbbrechen, &QPushButton::clicked, ActionCancel, &QAction::trigger);
    buttonLayout->addWidget(ButtonOK);
    buttonLayout->addWidget(ButtonAbbrechen);
    outer->addWidget(buttons);

    buildCards();
    buildTree();
    connect(TreeView, &QTreeWidget::currentItemChanged, this, [this] { treeViewChange(); });
}

QWidget *TFormConfiguration::addCard(const char *objectName, const char *caption)
{
    auto *card = named(new QWidget, objectName);
    // The caption is the card's title; the tree and the title row show it.
    card->setWindowTitle(QString::fromUtf8(caption));
    new QVBoxLayout(card);
    CardPanel->addWidget(card);
    cards.append(card);
    return card;
}

void TFormConfiguration::buildCards()
{
    // 0: the main window
    QWidget *card = addCard("Card00MainWindow", N_("Velmorant Window"));
    auto *layout = static_cast<QBoxLayout *>(card->layout());
    ShowVelmorantWindowOnStartup = addCheck(layout, "ShowVelmorantWindowOnStartup",
                                            N_("Open Velmorant window when program is started"));
    doubleClick = addRadioGroup(layout, "GBDoppelklickListe", N_("Double click in server list"),
                                {{"RadioIgnorieren", N_("&ignore")},
                                 {"RadioServerabfrage", N_("&starts / stops server query")},
                                 {"RadioDetails", N_("Show mail preview window")},
                                 {"RadioEMailProgramm", N_("starts &E-mail program")}});
    doubleClick.setItemIndex(0);
    layout->addStretch(1);

    // 1: the preview
    card = addCard("Card01Preview", N_("E-Mail Preview"));
    layout = static_cast<QBoxLayout *>(card->layout());
    QGroupBox *group = addGroup(layout, N_("Preview"));
    auto *fontRow = new QHBoxLayout;
    CBFontName = named(new QComboBox, "CBFontName");
    CBFontSize = named(new QComboBox, "CBFontSize");
    CBFontSize->setEditable(true);
    CBFontSize->addItems({"4", "6", "8", "10", "12", "14", "16"});
    fontRow->addWidget(CBFontName, 1);
    fontRow->addWidget(new QLabel(QString::fromUtf8(N_("Size:"))));
    fontRow->addWidget(CBFontSize);
    boxLayout(group)->addLayout(fontRow);
    LabelFontVorschau = named(new QLabel(QString::fromUtf8(N_("The quick brown fox jumps over the lazy dog 1234567890"))),
                              "LabelFontVorschau");
    boxLayout(group)->addWidget(LabelFontVorschau);
    connect(CBFontName, &QComboBox::currentTextChanged, this, [this] { cbFontNameChange(CBFontName); });
    connect(CBFontSize, &QComboBox::currentTextChanged, this, [this] { cbFontNameChange(CBFontSize); });
    CheckBoxPreferHtmlContent = addCheck(layout, "CheckBoxPreferHtmlContent",
                                         N_("Show the HTML part if mails have both plain and HTML content"));
    CheckBoxShowLinks = addCheck(layout, "CheckBoxShowLinks", N_("Show clickable links"));
    CheckBoxShowLinksWarning = addCheck(layout, "CheckBoxShowLinksWarning", N_("Show warning when clicked"));
    connect(CheckBoxShowLinks, &QCheckBox::toggled, this, [this] { checkBoxShowLinksClick(); });
    group = addGroup(layout, N_("Preview Size"));
    auto *grid = new QGridLayout;
    NumberBoxLines = numberBox("NumberBoxLines", 100, 9999999);
    NumberBoxKb = numberBox("NumberBoxKb", 1, 999999);
    grid->addWidget(new QLabel(QString::fromUtf8(N_("Lines per mail for POP3"))), 0, 0);
    grid->addWidget(NumberBoxLines, 0, 1);
    grid->addWidget(new QLabel(QString::fromUtf8(N_("Characters in KB per mail for IMAP4"))), 1, 0);
    grid->addWidget(NumberBoxKb, 1, 1);
    boxLayout(group)->addLayout(grid);
    group = addGroup(layout, N_("Mail list"));
    CheckBoxAutoabfrageNachLoeschen = addCheck(
        boxLayout(group), "CheckBoxAutoabfrageNachLoeschen",
        N_("&Deleting mails immediately starts a new query to delete the mails from the server"));
    CheckBoxConfirmDeletion =
        addCheck(boxLayout(group), "CheckBoxConfirmDeletion", N_("Ask confirmation before deleting mails"));
    CheckBoxReadNextMailAfterDelete =
        addCheck(boxLayout(group), "CheckBoxReadNextMailAfterDelete", N_("Open next e-mail after deleting mails"));
    layout->addStretch(1);

    // 2: notification
    card = addCard("Card02Notification", N_("Notification"));
    layout = static_cast<QBoxLayout *>(card->layout());
    group = addGroup(layout, N_("Notification"), "GBNotify");
    QBoxLayout *inner = boxLayout(group);
    ShowVelmorant = addCheck(inner, "ShowVelmorant", N_("&Show Velmorant window"));
    ShowDetails = addCheck(inner, "ShowDetails", N_("Show mail preview window"));
    FlashLED = addCheck(inner, "FlashLED", N_("Flash Scroll-Lock-LED"));
    DeactivateNotifyOnClose =
        addCheck(inner, "DeactivateNotifyOnClose",
                 N_("Closing the mail window switches off LED and animation in the system tray"));
    CheckBoxSuppressNotifications =
        addCheck(inner, "CheckBoxSuppressNotifications",
                 N_("Suppress visual notifications when full screen application is active"));
    auto *row = new QHBoxLayout;
    ShowDialog = named(new QCheckBox(QString::fromUtf8(N_("Show &message box \"There are new messages\""))), "ShowDialog");
    ButtonTestDialog = button("ButtonTestDialog", N_("Test"));
    row->addWidget(ShowDialog, 1);
    row->addWidget(ButtonTestDialog);
    inner->addLayout(row);
    CheckBoxDialogAlwaysOnTop =
        addCheck(inner, "CheckBoxDialogAlwaysOnTop", N_("Show message box above all other windows"));
    row = new QHBoxLayout;
    ShowBalloonTips = named(new QCheckBox(QString::fromUtf8(N_("Show \"Balloon Tips\""))), "ShowBalloonTips");
    ButtonTestBalloonTips = button("ButtonTestBalloonTips", N_("Test"));
    row->addWidget(ShowBalloonTips, 1);
    row->addWidget(ButtonTestBalloonTips);
    inner->addLayout(row);
    balloonClick = addRadioGroup(layout, "RadioGroupBalloonClick", N_("Left Click on Balloon Tip"),
                                 {{"RadioBalloonClickPreview", N_("open E-Mail Preview window")},
                                  {"RadioBalloonClickWindow", N_("open Velmorant Window")},
                                  {"RadioBalloonClickProgram", N_("start E-Mail Program")},
                                  {"RadioBalloonClickIgnore", N_("ignore")}});
    connect(ShowDialog, &QCheckBox::toggled, this, [this] { showDialogClick(); });
    connect(ShowBalloonTips, &QCheckBox::toggled, this, [this] { showBalloonTipsClick(); });
    connect(FlashLED, &QCheckBox::toggled, this, [this](bool checked) {
        if (checked && !loading && isActiveWindow())
            emit flashLedChecked();
    });
    connect(ButtonTestDialog, &QPushButton::clicked, this, &TFormConfiguration::testDialogRequested);
    connect(ButtonTestBalloonTips, &QPushButton::clicked, this, &TFormConfiguration::testBalloonRequested);
    layout->addStretch(1);

    // 3: sound
    card = addCard("Card03Sound", N_("Sound"));
    layout = static_cast<QBoxLayout *>(card->layout());
    group = addGroup(layout, N_("Sound"), "GBWavPath");
    row = new QHBoxLayout;
    PfadKlang = named(new QLineEdit, "PfadKlang");
    ButtonChooseSound = button("ButtonChooseSound", N_("Search..."));
    row->addWidget(PfadKlang, 1);
    row->addWidget(ButtonChooseSound);
    boxLayout(group)->addLayout(row);
    row = new QHBoxLayout;
    PlayWav = named(new QCheckBox(QString::fromUtf8(N_("Play sound (wav file)"))), "PlayWav");
    BitBtnPlaySound = button("BitBtnPlaySound", N_("Play"));
    row->addWidget(PlayWav, 1);
    row->addWidget(BitBtnPlaySound);
    boxLayout(group)->addLayout(row);
    group = addGroup(layout, N_("Notification"), "GBSoundNotify");
    row = new QHBoxLayout;
    PlaySpeaker = named(new QCheckBox(QString::fromUtf8(N_("Play sound through internal speakers"))), "PlaySpeaker");
    BitBtnPlaySpeaker = button("BitBtnPlaySpeaker", N_("Play"));
    row->addWidget(PlaySpeaker, 1);
    row->addWidget(BitBtnPlaySpeaker);
    boxLayout(group)->addLayout(row);
    connect(ButtonChooseSound, &QPushButton::clicked, this, &TFormConfiguration::chooseSoundRequested);
    connect(BitBtnPlaySound, &QPushButton::clicked, this, &TFormConfiguration::playSoundRequested);
    connect(BitBtnPlaySpeaker, &QPushButton::clicked, this, &TFormConfiguration::playSpeakerRequested);
    layout->addStretch(1);

    // 4: the e-mail program
    card = addCard("Card04EMailProgram", N_("E-Mail Program"));
    layout = static_cast<QBoxLayout *>(card->layout());
    group = addGroup(layout, N_("E-Mail Program"), "GBEMailPrg");
    addText(boxLayout(group), N_("Instead of a program path you can specify a URL to the home page of your e-mail "
                                 "provider if you are not using a locally installed e-mail program."));
    row = new QHBoxLayout;
    PfadProgramm = named(new QLineEdit, "PfadProgramm");
    ButtonChooseProgram = button("ButtonChooseProgram", N_("Search..."));
    row->addWidget(PfadProgramm, 1);
    row->addWidget(ButtonChooseProgram);
    boxLayout(group)->addLayout(row);
    boxLayout(group)->addWidget(new QLabel(QString::fromUtf8(N_("Command line"))));
    Optionen = named(new QLineEdit, "Optionen");
    boxLayout(group)->addWidget(Optionen);
    group = addGroup(layout, N_("Notification"));
    AutostartEMailProgramm =
        addCheck(boxLayout(group), "AutostartEMailProgramm", N_("start &E-mail program automatically"));
    group = addGroup(layout, N_("More Options"));
    CloseOnEMailStart =
        addCheck(boxLayout(group), "CloseOnEMailStart",
                 N_("manual start of the e-mail program closes the Velmorant window automatically"));
    DeactivateNotifyOnEMailStart =
        addCheck(boxLayout(group), "DeactivateNotifyOnEMailStart",
                 N_("manual start of the e-mail program disables LED and animation in the system tray"));
    connect(ButtonChooseProgram, &QPushButton::clicked, this, &TFormConfiguration::chooseProgramRequested);
    layout->addStretch(1);

    // 5: the update query
    card = addCard("Card05UpdateQuery", N_("Update Query"));
    layout = static_cast<QBoxLayout *>(card->layout());
    group = addGroup(layout, N_("Automatic Update Query"));
    UpdateAutoCheck = addCheck(boxLayout(group), "UpdateAutoCheck", N_("activate"));
    row = new QHBoxLayout;
    LabelCheckEvery = named(new QLabel(QString::fromUtf8(N_("check every"))), "LabelCheckEvery");
    NumberBoxUpdateDays = numberBox("NumberBoxUpdateDays", 1, 999);
    LabelDays = named(new QLabel(QString::fromUtf8(N_("days"))), "LabelDays");
    row->addWidget(LabelCheckEvery);
    row->addWidget(NumberBoxUpdateDays);
    row->addWidget(LabelDays);
    row->addStretch(1);
    boxLayout(group)->addLayout(row);
    row = new QHBoxLayout;
    row->addWidget(new QLabel(QString::fromUtf8(N_("Last check:"))));
    UpdateLabelLast = named(new QLabel, "UpdateLabelLast");
    row->addWidget(UpdateLabelLast, 1);
    boxLayout(group)->addLayout(row);
    connect(UpdateAutoCheck, &QCheckBox::toggled, this, [this] { updateAutoCheckClick(); });
    layout->addStretch(1);

    // 6: the proxy
    card = addCard("Card06Proxy", N_("Proxy"));
    layout = static_cast<QBoxLayout *>(card->layout());
    group = addGroup(layout, N_("Proxy"));
    inner = boxLayout(group);
    RadioButtonProxyNone = named(new QRadioButton(QString::fromUtf8(N_("No proxy"))), "RadioButtonProxyNone");
    RadioButtonProxySystem =
        named(new QRadioButton(QString::fromUtf8(N_("use system proxy"))), "RadioButtonProxySystem");
    RadioButtonProxyHttp =
        named(new QRadioButton(QString::fromUtf8(N_("use following HTTP proxy"))), "RadioButtonProxyHttp");
    RadioButtonProxySocks =
        named(new QRadioButton(QString::fromUtf8(N_("use following SOCKS proxy"))), "RadioButtonProxySocks");
    LabelSystemProxy = named(new QLabel, "LabelSystemProxy");
    LabelSystemProxy->setEnabled(false);
    // The four buttons are set by proxyBenutzenClick alone.
    for (QRadioButton *radio : {RadioButtonProxyNone, RadioButtonProxySystem, RadioButtonProxyHttp, RadioButtonProxySocks})
        radio->setAutoExclusive(false);
    inner->addWidget(RadioButtonProxyNone);
    row = new QHBoxLayout;
    row->addWidget(RadioButtonProxySystem);
    row->addWidget(LabelSystemProxy, 1);
    inner->addLayout(row);
    const auto addProxyFields = [&](QRadioButton *radio, QList<QWidget *> &controls, QLineEdit *&host, QSpinBox *&port,
                                    QLineEdit *&user, QLineEdit *&password, const char *hostName, const char *portName,
                                    const char *userName, const char *passwordName, const char *prefix,
                                    const char *portCaption) {
        inner->addWidget(radio);
        auto *fields = new QGridLayout;
        const QString labelPrefix = QStringLiteral("Label") + QString::fromLatin1(prefix);
        auto *hostLabel = new QLabel(QString::fromUtf8(N_("Proxy host name")));
        hostLabel->setObjectName(labelPrefix + QStringLiteral("Name"));
        auto *portLabel = new QLabel(QString::fromUtf8(portCaption));
        portLabel->setObjectName(labelPrefix + QStringLiteral("Port"));
        auto *userLabel = new QLabel(QString::fromUtf8(N_("Username")));
        userLabel->setObjectName(labelPrefix + QStringLiteral("Username"));
        auto *passwordLabel = new QLabel(QString::fromUtf8(N_("Password")));
        passwordLabel->setObjectName(labelPrefix + QStringLiteral("Password"));
        host = named(new QLineEdit, hostName);
        port = numberBox(portName, 0, 65535);
        user = named(new QLineEdit, userName);
        password = passwordEdit(passwordName);
        fields->addWidget(hostLabel, 0, 0);
        fields->addWidget(host, 0, 1);
        fields->addWidget(portLabel, 0, 2);
        fields->addWidget(port, 0, 3);
        fields->addWidget(userLabel, 1, 0);
        fields->addWidget(user, 1, 1);
        fields->addWidget(passwordLabel, 1, 2);
        fields->addWidget(password, 1, 3);
        inner->addLayout(fields);
        controls = {hostLabel, host, portLabel, port, userLabel, user, passwordLabel, password};
    };
    addProxyFields(RadioButtonProxyHttp, httpProxyControls, ProxyName, NumberBoxProxyPort, ProxyUsername, ProxyPassword,
                   "ProxyName", "NumberBoxProxyPort", "ProxyUsername", "ProxyPassword", "Proxy", N_("Proxy port"));
    addProxyFields(RadioButtonProxySocks, socksProxyControls, SocksName, NumberBoxSocksPort, SocksUsername,
                   SocksPassword, "SocksName", "NumberBoxSocksPort", "SocksUsername", "SocksPassword", "Socks",
                   N_("Proxy Port"));
    for (QRadioButton *radio : {RadioButtonProxyNone, RadioButtonProxySystem, RadioButtonProxyHttp, RadioButtonProxySocks})
        connect(radio, &QRadioButton::clicked, this, [this, radio] { proxyBenutzenClick(radio); });
    ProxyUseForQuerying = addCheck(layout, "ProxyUseForQuerying", N_("Use HTTP proxy for querying servers"));
    layout->addStretch(1);

    // 7: the spam filter
    card = addCard("Card07SpamFilter", N_("Spam filter"));
    layout = static_cast<QBoxLayout *>(card->layout());
    SpamAktiviert = addCheck(layout, "SpamAktiviert", N_("use &DNS-based filter lists"));
    group = addGroup(layout, N_("lists to be queried"));
    SpamListView = named(new QTreeWidget, "SpamListView");
    SpamListView->setColumnCount(3);
    SpamListView->setHeaderLabels({QString::fromUtf8(N_("Domain")), QString::fromUtf8(N_("Result")), QString()});
    SpamListView->setColumnHidden(2, true);
    SpamListView->setRootIsDecorated(false);
    SpamListView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    SpamListView->header()->setSectionsClickable(false);
    row = new QHBoxLayout;
    row->addWidget(SpamListView, 1);
    auto *spamButtons = new QVBoxLayout;
    ButtonSpamHinzufuegen = button("ButtonSpamHinzufuegen", N_("&New Entry..."));
    ButtonSpamBearbeiten = button("ButtonSpamBearbeiten", N_("Edit entry..."));
    ButtonSpamLoeschen = button("ButtonSpamLoeschen", N_("Delete entry"));
    spamButtons->addWidget(ButtonSpamHinzufuegen);
    spamButtons->addWidget(ButtonSpamBearbeiten);
    spamButtons->addWidget(ButtonSpamLoeschen);
    spamButtons->addStretch(1);
    row->addLayout(spamButtons);
    boxLayout(group)->addLayout(row);
    const auto followAction = [](QPushButton *b, QAction *action) {
        connect(b, &QPushButton::clicked, action, &QAction::trigger);
        connect(action, &QAction::enabledChanged, b, &QPushButton::setEnabled);
    };
    followAction(ButtonSpamHinzufuegen, ActionSpamNew);
    followAction(ButtonSpamBearbeiten, ActionSpamEdit);
    followAction(ButtonSpamLoeschen, ActionSpamDel);
    SpamListView->addActions({ActionSpamNew, ActionSpamEdit, ActionSpamDel});
    for (QAction *action : {ActionSpamNew, ActionSpamEdit, ActionSpamDel})
        action->setShortcutContext(Qt::WidgetShortcut);
    group = addGroup(layout, N_("Action in case of positive result"));
    SpamKeineBenachrichtigung = addCheck(boxLayout(group), "SpamKeineBenachrichtigung",
                                         N_("Suppress notification when all new mails are detected as spam"));
    SpamBetreffErweitern = addCheck(boxLayout(group), "SpamBetreffErweitern", N_("extend subject with *** &SPAM ***"));
    connect(SpamAktiviert, &QCheckBox::toggled, this, [this] {
        spamAktiviertClick();
        spamListViewClick();
    });
    connect(SpamListView, &QTreeWidget::itemSelectionChanged, this, [this] { spamListViewClick(); });

    // 8: the tray icon
    card = addCard("Card08Symbol", N_("Notification Icon"));
    layout = static_cast<QBoxLayout *>(card->layout());
    trayDoubleClick = addRadioGroup(
        layout, "GBDoppelklickSymbol", N_("Double click"),
        {{"RadioTrayFenster", N_("Show / Hide Velmorant window")},
         {"RadioTrayAlleServer", N_("Query all servers")},
         {"RadioEMailProgrammSystemTray", N_("launches e-mail program")},
         {"RadioDetailsSystemTray", N_("&show mail window")},
         {"RadioTrayAutomatische", N_("Query all servers that are configured to be queried automatically")}});
    trayDoubleClick.setItemIndex(0);
    LabelTrayDoubleClickMissing =
        addText(boxLayout(trayDoubleClick.box),
                N_("The notification area of this desktop reports no double click: use the menu or the left click."));
    LabelTrayDoubleClickMissing->setObjectName(QStringLiteral("LabelTrayDoubleClickMissing"));
    LabelTrayDoubleClickMissing->setVisible(false);
    trayLeftClick = addRadioGroup(layout, "GBLinksklickSymbol", N_("Left click"),
                                  {{"RadioLeftClickIgnorieren", N_("&ignore")},
                                   {"RadioLeftClickFenster", N_("Show / Hide Velmorant window")},
                                   {"RadioLeftClickDetails", N_("Show mail preview window")}});
    trayLeftClick.setItemIndex(0);
    group = addGroup(layout, N_("Icon"));
    CheckBoxNotificationIconsHighRes =
        addCheck(boxLayout(group), "CheckBoxNotificationIconsHighRes", N_("Use high resolution icons"));
    CheckBoxTrayIconShowQuerySymbol = addCheck(boxLayout(group), "CheckBoxTrayIconShowQuerySymbol",
                                               N_("Show question mark symbol while querying servers"));
    layout->addStretch(1);

    // 9: the language
    card = addCard("Card09Language", N_("Language"));
    layout = static_cast<QBoxLayout *>(card->layout());
    ListViewLanguages = named(new QTreeWidget, "ListViewLanguages");
    ListViewLanguages->setHeaderLabels({QString::fromUtf8(N_("Code")), QString::fromUtf8(N_("Language"))});
    ListViewLanguages->setRootIsDecorated(false);
    ListViewLanguages->setEditTriggers(QAbstractItemView::NoEditTriggers);
    layout->addWidget(ListViewLanguages, 1);
    row = new QHBoxLayout;
    row->addWidget(new QLabel(QString::fromUtf8(N_("Find more translations here:"))));
    LinkLabelTranslations = named(new QLabel, "LinkLabelTranslations");
    LinkLabelTranslations->setToolTip(QString::fromUtf8(N_("Opens Velmorant 2 translations homepage with web browser")));
    LinkLabelTranslations->setTextFormat(Qt::RichText);
    LinkLabelTranslations->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    LinkLabelTranslations->setOpenExternalLinks(false);
    connect(LinkLabelTranslations, &QLabel::linkActivated, this, &TFormConfiguration::translationsLinkActivated);
    row->addWidget(LinkLabelTranslations, 1);
    layout->addLayout(row);

    // 10: the hot keys
    card = addCard("Card10HotKeys", N_("Hot Keys"));
    layout = static_cast<QBoxLayout *>(card->layout());
    grid = new QGridLayout;
    const std::pair<const char *, const char *> hotKeySpecs[] = {
        {"HotKeyOpenEMailProgram", N_("Open e-mail program")},
        {"HotKeyOpenVelmorantWindow", N_("Open Velmorant window")},
        {"HotKeyOpenEMailPreview", N_("Open e-mail preview")},
        {"HotKeyQueryAll", N_("Query all servers")},
        {"HotKeyQueryAutomatic", N_("Query automatic servers")},
        {"HotKeyQueryManual", N_("Query manual servers")},
    };
    int line = 0;
    for (const auto &[name, caption] : hotKeySpecs) {
        auto *label = new QLabel(QString::fromUtf8(caption));
        label->setObjectName(QStringLiteral("Label") + QString::fromLatin1(name));
        auto *edit = named(new HotKeyEdit, name);
        grid->addWidget(label, line, 0);
        grid->addWidget(edit, line, 1);
        hotKeys.append(edit);
        hotKeyLabels.append(label);
        ++line;
    }
    layout->addLayout(grid);
    addText(layout, N_("These hot keys are available even when Velmorant runs in the background."));
    LabelHotKeysInactive = addText(layout, N_("System-wide hot keys need an X11 session; this desktop offers none, so "
                                              "the hot keys are kept but do nothing."));
    LabelHotKeysInactive->setObjectName(QStringLiteral("LabelHotKeysInactive"));
    LabelHotKeysInactive->setVisible(false);
    layout->addStretch(1);

    // 11: autostart
    card = addCard("Card11Autostart", N_("Autostart"));
    layout = static_cast<QBoxLayout *>(card->layout());
    group = addGroup(layout, N_("All Users"));
    CheckBoxAutostartAllUsers = addCheck(boxLayout(group), "CheckBoxAutostartAllUsers", N_("Start automatically"));
    addText(boxLayout(group), N_("This changes the autostart for all users and needs administrator rights for being "
                                 "changed. Velmorant will request these rights if needed."));
    group = addGroup(layout, N_("Current User"));
    CheckBoxAutostartCurrentUser =
        addCheck(boxLayout(group), "CheckBoxAutostartCurrentUser", N_("Start automatically"));
    addText(boxLayout(group), N_("This option is only available if there is no autostart configured for all users. "
                                 "It modifies the autostart for the current user only."));
    connect(CheckBoxAutostartAllUsers, &QCheckBox::toggled, this, [this] { checkBoxAutostartClick(); });
    connect(CheckBoxAutostartCurrentUser, &QCheckBox::toggled, this, [this] { checkBoxAutostartClick(); });
    layout->addStretch(1);

    // 12: extras
    card = addCard("Card12Extras", N_("Extras"));
    layout = static_cast<QBoxLayout *>(card->layout());
    group = addGroup(layout, N_("Start delay"));
    addText(boxLayout(group), N_("The start delay can resolve various problems which may occur directly after booting "
                                 "and the automatic start of Velmorant, e.g. if the internet connection is not yet "
                                 "established."));
    row = new QHBoxLayout;
    NumberBoxStartDelay = numberBox("NumberBoxStartDelay", 0, 99999);
    row->addWidget(NumberBoxStartDelay);
    row->addWidget(new QLabel(QString::fromUtf8(N_("Seconds"))));
    row->addStretch(1);
    boxLayout(group)->addLayout(row);
    group = addGroup(layout, N_("Automatic Error Handling"));
    boxLayout(group)->addWidget(new QLabel(QString::fromUtf8(N_("Translation Errors (Gettext)"))));
    ComboBoxTranslationErrors = named(new QComboBox, "ComboBoxTranslationErrors");
    ComboBoxTranslationErrors->addItems({QString::fromUtf8(N_("Show translation errors")),
                                         QString::fromUtf8(N_("Ignore all translation errors")),
                                         QString::fromUtf8(N_("Handle all translation errors as program errors"))});
    boxLayout(group)->addWidget(ComboBoxTranslationErrors);
    darkMode = addRadioGroup(layout, "RadioGroupDarkMode", N_("Dark Mode"),
                             {{"RadioDarkModeOff", N_("Off")},
                              {"RadioDarkModeOn", N_("On")},
                              {"RadioDarkModeAutomatic", N_("Automatic (use the desktop's setting)")}});
    layout->addStretch(1);
}

void TFormConfiguration::buildTree()
{
    TreeView->clear();
    nodes.clear();
    for (const NodeSpec &spec : nodeSpecs) {
        auto *item = spec.parent < 0 ? new QTreeWidgetItem(TreeView) : new QTreeWidgetItem(nodes[spec.parent]);
        item->setData(0, nodeDataRole, spec.data);
        item->setData(0, nodeIconRole, spec.icon);
        if (spec.icon >= 0)
            item->setIcon(0, Pictures::menu(spec.icon));
        if (spec.data < 0) {
            // A disabled item would disable its pages too: the groups are only
            // unselectable and drawn in the disabled colour.
            item->setFlags(Qt::ItemIsEnabled);
            item->setForeground(0, palette().brush(QPalette::Disabled, QPalette::Text));
        }
        nodes.append(item);
    }
    TreeView->expandAll();
}

void TFormConfiguration::selectNode(int index)
{
    if (index >= 0 && index < nodes.size())
        TreeView->setCurrentItem(nodes[index]);
}

void TFormConfiguration::treeViewChange()
{
    QTreeWidgetItem *node = TreeView->currentItem();
    if (!node)
        return;
    const int card = node->data(0, nodeDataRole).toInt();
    if (card < 0 || card >= cards.size())
        return;
    setImageFromList(Icon, node->data(0, nodeIconRole).toInt());
    CardPanel->setCurrentIndex(card);
    LabelTitle->setText(node->text(0));
}

void TFormConfiguration::showEvent(QShowEvent *event)
{
    if (!event->spontaneous()) {
        for (QTreeWidgetItem *node : nodes) {
            const int data = node->data(0, nodeDataRole).toInt();
            if (data >= 0 && data < cards.size())
                node->setText(0, cards[data]->windowTitle());
            else if (data == -1)
                node->setText(0, _("Notification"));
            else if (data == -2)
                node->setText(0, _("Networking"));
        }
        // The page list keeps room for its longest (translated) entry.
        TreeView->resizeColumnToContents(0);
        TreeView->setMinimumWidth(TreeView->columnWidth(0) + 2 * TreeView->frameWidth() + 4);
        emit shown();
    }
    TBaseForm::showEvent(event);
}

void TFormConfiguration::setWaiting(bool value)
{
    waiting = value;
    setEnabled(!value);
    ActionOK->setEnabled(!value);
    ActionCancel->setEnabled(!value);
}

void TFormConfiguration::reject()
{
    if (!waiting)
        TBaseForm::reject();
}

void TFormConfiguration::closeEvent(QCloseEvent *event)
{
    if (waiting) {
        event->ignore();
        return;
    }
    TBaseForm::closeEvent(event);
}

void TFormConfiguration::showDialogClick()
{
    CheckBoxDialogAlwaysOnTop->setEnabled(ShowDialog->isChecked());
}

void TFormConfiguration::showBalloonTipsClick()
{
    balloonClick.box->setEnabled(ShowBalloonTips->isChecked());
}

void TFormConfiguration::checkBoxShowLinksClick()
{
    CheckBoxShowLinksWarning->setEnabled(CheckBoxShowLinks->isChecked());
}

void TFormConfiguration::updateAutoCheckClick()
{
    const bool on = UpdateAutoCheck->isChecked();
    LabelCheckEvery->setEnabled(on);
    NumberBoxUpdateDays->setEnabled(on);
    LabelDays->setEnabled(on);
}

void TFormConfiguration::spamAktiviertClick()
{
    const bool on = SpamAktiviert->isChecked();
    SpamListView->setEnabled(on);
    ActionSpamNew->setEnabled(on);
    ActionSpamEdit->setEnabled(on);
    ActionSpamDel->setEnabled(on);
    SpamBetreffErweitern->setEnabled(on);
    SpamKeineBenachrichtigung->setEnabled(on);
}

void TFormConfiguration::spamListViewClick()
{
    const bool selected = !SpamListView->selectedItems().isEmpty();
    QWidget *focus = focusWidget();
    if (!selected && (focus == ButtonSpamBearbeiten || focus == ButtonSpamLoeschen))
        SpamListView->setFocus();
    ActionSpamEdit->setEnabled(selected);
    ActionSpamDel->setEnabled(selected);
}

void TFormConfiguration::proxyBenutzenClick(QRadioButton *sender)
{
    for (QRadioButton *radio : {RadioButtonProxyNone, RadioButtonProxySystem, RadioButtonProxyHttp, RadioButtonProxySocks})
        radio->setChecked(radio == sender);
    for (QWidget *control : httpProxyControls)
        control->setEnabled(RadioButtonProxyHttp->isChecked());
    for (QWidget *control : socksProxyControls)
        control->setEnabled(RadioButtonProxySocks->isChecked());
    LabelSystemProxy->setEnabled(RadioButtonProxySystem->isChecked());
    ProxyUseForQuerying->setEnabled(RadioButtonProxyHttp->isChecked() || RadioButtonProxySystem->isChecked());
}

void TFormConfiguration::checkBoxAutostartClick()
{
    if (CheckBoxAutostartAllUsers->isChecked()) {
        CheckBoxAutostartCurrentUser->setEnabled(false);
        CheckBoxAutostartCurrentUser->setChecked(false);
    } else {
        CheckBoxAutostartCurrentUser->setEnabled(true);
    }
    if (CheckBoxAutostartCurrentUser->isChecked()) {
        CheckBoxAutostartAllUsers->setEnabled(false);
        CheckBoxAutostartAllUsers->setChecked(false);
    } else {
        CheckBoxAutostartAllUsers->setEnabled(true);
    }
}

void TFormConfiguration::cbFontNameChange(QComboBox *sender)
{
    QFont preview = LabelFontVorschau->font();
    if (sender == CBFontName) {
        preview.setFamily(CBFontName->currentText());
    } else {
        bool ok = false;
        const int size = CBFontSize->currentText().toInt(&ok);
        if (ok && size > 0)
            preview.setPointSize(size);
    }
    LabelFontVorschau->setFont(preview);
}
