/*
 * Builds the settings window in code: a tree of pages on the left, a stack of cards on the right,
 * OK and Cancel below. The constructor makes the actions, then the cards, then the tree, whose
 * items carry card indexes; choosing an item shows its card. When the program shows the window,
 * showEvent writes the captions into the tree and emits shown, the moment for loading values.
 * Buttons raise signals or trigger actions, and several check boxes call a follow function when
 * toggled. setWaiting locks the window against input and closing.
 */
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

// One row of the page tree. The parent is an index into the same table, and buildTree looks it up
// among the items already made, so a parent has to stand before its children.
struct NodeSpec
{
    int parent; // index of the parent node, -1 for a top node
    int data;   // card index, or -1 / -2 for the groups
    int icon;   // menu picture, -1 for none
};

// Rows 2 and 6 are the groups, without a card; rows 3 to 5 hang below the first with cards 2 to 4,
// rows 7 and 8 below the second with cards 5 and 6. Row and card numbers therefore differ from row
// 2 on: card 7 is row 9.
constexpr NodeSpec nodeSpecs[] = {
    {-1, 0, 9}, {-1, 1, 4},  {-1, -1, -1}, {2, 2, 11},  {2, 3, 45},   {2, 4, 7},    {-1, -2, -1}, {6, 5, 26},
    {6, 6, 48}, {-1, 7, 21}, {-1, 8, 8},   {-1, 9, 49}, {-1, 10, 47}, {-1, 11, 29}, {-1, 12, 0},
};

// Both values are kept on column 0 of a tree item. The icon number has a role of its own because
// treeViewChange needs the number again for the title row, and it cannot be read back from the
// picture.
constexpr int nodeDataRole = Qt::UserRole;
constexpr int nodeIconRole = Qt::UserRole + 1;

// Sets the object name and hands back the same pointer with its own type, so it can wrap a new
// expression. It serves actions as well as widgets.
template <typename Widget>
Widget *named(Widget *widget, const char *name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// The box is created without a parent; the layout gives it one as soon as the layout itself
// belongs to a widget, and that widget then owns it. The other helpers here rely on the same rule.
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

// The cast is unchecked: it holds for groups made by addGroup, which installs a QVBoxLayout. A
// group with another kind of layout, or none, must not be passed.
QBoxLayout *boxLayout(QGroupBox *group) { return static_cast<QBoxLayout *>(group->layout()); }

QLabel *addText(QBoxLayout *layout, const char *text)
{
    auto *label = new QLabel(QString::fromUtf8(text));
    label->setWordWrap(true);
    layout->addWidget(label);
    return label;
}

// QSpinBox moves a value outside its range to the nearest limit, so a stored number beyond the
// range is shown, and read back later, as that limit.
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
    // The name handed over for the button is built from the edit's own: "ProxyPassword" gives
    // "ProxyPasswordRightButton".
    TBaseForm::addRevealButton(edit, QString::fromLatin1(name) + QStringLiteral("RightButton"));
    return edit;
}

// The order of the items fixes the indexes that itemIndex and setItemIndex work with, so inserting
// or moving an item changes what an index means to the callers. The button group belongs to the
// box and is not returned; setItemIndex finds it again through the first button.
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

// Gives -1 while no button is checked, which is how a new group starts until setItemIndex or a
// click picks one.
int RadioGroup::itemIndex() const
{
    for (int i = 0; i < buttons.size(); ++i)
        if (buttons[i]->isChecked())
            return i;
    return -1;
}

// Checks the button at the index and clears the others. An index outside the list, such as -1,
// leaves the whole group unchecked.
void RadioGroup::setItemIndex(int index)
{
    if (buttons.isEmpty())
        return;
    // An exclusive group refuses to uncheck its current button, so with button 1 checked an index
    // of -1 would change nothing. The rule is lifted for the loop and restored after it.
    QButtonGroup *exclusive = buttons.first()->group();
    if (exclusive)
        exclusive->setExclusive(false);
    for (int i = 0; i < buttons.size(); ++i)
        buttons[i]->setChecked(i == index);
    if (exclusive)
        exclusive->setExclusive(true);
}

// N_ only marks a text for the catalogues, so the captions set while building are in the source
// language; _ does the lookup at run time, as showEvent uses it for the two groups.
TFormConfiguration::TFormConfiguration(QWidget *owner) : TBaseForm(owner)
{
    setObjectName(QStringLiteral("FormConfiguration"));
    setWindowTitle(QString::fromUtf8(N_("Basic Configuration")));
    resize(760, 560);

    auto *outer = new QVBoxLayout(this);
    auto *splitter = named(new QSplitter(Qt::Horizontal), "SplitterDialog");
    outer->addWidget(splitter, 1);

    pageTree = named(new QTreeWidget, "TreeView");
    pageTree->setHeaderHidden(true);
    pageTree->setRootIsDecorated(false);
    // Together with expandAll this keeps both groups open: the user cannot fold one and lose sight
    // of its pages.
    pageTree->setItemsExpandable(false);
    pageTree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    splitter->addWidget(pageTree);

    auto *panel = named(new QWidget, "PanelDialog");
    auto *panelLayout = new QVBoxLayout(panel);
    auto *title = named(new QWidget, "PanelTitle");
    auto *titleLayout = new QHBoxLayout(title);
    pageIcon = named(new QLabel, "Icon");
    pageIcon->setFixedSize(32, 32);
    pageTitle = named(new QLabel, "LabelTitle");
    QFont bold = pageTitle->font();
    bold.setBold(true);
    bold.setPointSizeF(font().pointSizeF() + 1);
    pageTitle->setFont(bold);
    titleLayout->addWidget(pageIcon);
    titleLayout->addWidget(pageTitle, 1);
    panelLayout->addWidget(title);
    cardPanel = named(new QStackedWidget, "CardPanel");
    panelLayout->addWidget(cardPanel, 1);
    splitter->addWidget(panel);
    // Index 1 is the card side. It takes the extra width when the window grows, while the tree,
    // left at factor 0, keeps its own.
    splitter->setStretchFactor(1, 1);

    // The actions have to exist before buildCards runs, because that function ties the three spam
    // actions to their buttons and to the list.
    okAction = named(new QAction(QString::fromUtf8(N_("&OK")), this), "ActionOK");
    cancelAction = named(new QAction(QString::fromUtf8(N_("&Cancel")), this), "ActionCancel");
    cancelAction->setShortcut(Qt::Key_Escape);
    spamNewAction = named(new QAction(QString::fromUtf8(N_("&New Entry...")), this), "ActionSpamNew");
    spamNewAction->setShortcut(Qt::Key_Insert);
    spamEditAction = named(new QAction(QString::fromUtf8(N_("Edit entry...")), this), "ActionSpamEdit");
    spamDeleteAction = named(new QAction(QString::fromUtf8(N_("Delete entry")), this), "ActionSpamDel");
    spamDeleteAction->setShortcut(Qt::Key_Delete);
    connect(okAction, &QAction::triggered, this, &TFormConfiguration::okRequested);
    // Cancel stores nothing and only hides the window. What the user typed stays in the fields
    // until values are loaded again.
    connect(cancelAction, &QAction::triggered, this, [this] { hide(); });
    connect(spamNewAction, &QAction::triggered, this, &TFormConfiguration::spamNewRequested);
    connect(spamEditAction, &QAction::triggered, this, &TFormConfiguration::spamEditRequested);
    connect(spamDeleteAction, &QAction::triggered, this, &TFormConfiguration::spamDeleteRequested);

    auto *buttons = named(new QWidget, "PanelButtons");
    auto *buttonLayout = new QHBoxLayout(buttons);
    buttonLayout->addStretch(1);
    okButton = button("ButtonOK", N_("&OK"));
    okButton->setDefault(true);
    cancelButton = button("ButtonAbbrechen", N_("&Cancel"));
    // The buttons work through the actions, so an action that setWaiting has disabled also stops
    // its button from having an effect.
    connect(okButton, &QPushButton::clicked, okAction, &QAction::trigger);
    connect(cancelButton, &QPushButton::clicked, cancelAction, &QAction::trigger);
    buttonLayout->addWidget(okButton);
    buttonLayout->addWidget(cancelButton);
    outer->addWidget(buttons);

    buildCards();
    buildTree();
    // Connected after buildTree, so that filling the tree cannot switch cards. From here on each
    // change of the current item goes through treeViewChange.
    connect(pageTree, &QTreeWidget::currentItemChanged, this, [this] { treeViewChange(); });
}

// A card's number is the order in which it was added, and it is the same in cards and in
// cardPanel. nodeSpecs refers to that number, so a new card belongs at the end; put anywhere else,
// it shifts the numbers of those behind it and the table has to follow.
QWidget *TFormConfiguration::addCard(const char *objectName, const char *caption)
{
    auto *card = named(new QWidget, objectName);
    // The caption is the card's title; the tree and the title row show it.
    card->setWindowTitle(QString::fromUtf8(caption));
    new QVBoxLayout(card);
    cardPanel->addWidget(card);
    cards.append(card);
    return card;
}

// Creates the cards in the order of the numbers that nodeSpecs uses. The variables card, layout,
// group, row and inner are reused from section to section, so a widget lands in whichever was
// assigned last; when moving a block, take its assignments along.
void TFormConfiguration::buildCards()
{
    // 0: the main window
    QWidget *card = addCard("Card00MainWindow", N_("Velmorant Window"));
    auto *layout = static_cast<QBoxLayout *>(card->layout());
    showOnStartup =
        addCheck(layout, "ShowVelmorantWindowOnStartup", N_("Open Velmorant window when program is started"));
    doubleClick = addRadioGroup(layout, "GBDoppelklickListe", N_("Double click in server list"),
                                {{"RadioIgnorieren", N_("&ignore")},
                                 {"RadioServerabfrage", N_("&starts / stops server query")},
                                 {"RadioDetails", N_("Show mail preview window")},
                                 {"RadioEMailProgramm", N_("starts &E-mail program")}});
    // A new radio group has nothing checked; this gives itemIndex a valid answer before any
    // setting is loaded.
    doubleClick.setItemIndex(0);
    layout->addStretch(1);

    // 1: the preview
    card = addCard("Card01Preview", N_("E-Mail Preview"));
    layout = static_cast<QBoxLayout *>(card->layout());
    QGroupBox *group = addGroup(layout, N_("Preview"));
    auto *fontRow = new QHBoxLayout;
    fontName = named(new QComboBox, "CBFontName");
    fontSize = named(new QComboBox, "CBFontSize");
    // Editable, so that a size missing from the list can be typed. The text may then be anything,
    // not just one of these numbers.
    fontSize->setEditable(true);
    fontSize->addItems({"4", "6", "8", "10", "12", "14", "16"});
    fontRow->addWidget(fontName, 1);
    fontRow->addWidget(new QLabel(QString::fromUtf8(N_("Size:"))));
    fontRow->addWidget(fontSize);
    boxLayout(group)->addLayout(fontRow);
    fontPreview = named(new QLabel(QString::fromUtf8(N_("The quick brown fox jumps over the lazy dog 1234567890"))),
                        "LabelFontVorschau");
    boxLayout(group)->addWidget(fontPreview);
    // Connected once both boxes and the sample label exist and the sizes are filled in, so
    // building the page does not call showFontPreview. The box that changed is passed along, which
    // lets the function tell a new font from a new size.
    connect(fontName, &QComboBox::currentTextChanged, this, [this] { showFontPreview(fontName); });
    connect(fontSize, &QComboBox::currentTextChanged, this, [this] { showFontPreview(fontSize); });
    preferHtml = addCheck(layout, "CheckBoxPreferHtmlContent",
                          N_("Show the HTML part if mails have both plain and HTML content"));
    showLinks = addCheck(layout, "CheckBoxShowLinks", N_("Show clickable links"));
    warnOnLinkClick = addCheck(layout, "CheckBoxShowLinksWarning", N_("Show warning when clicked"));
    connect(showLinks, &QCheckBox::toggled, this, [this] { followShowLinks(); });
    group = addGroup(layout, N_("Preview Size"));
    auto *grid = new QGridLayout;
    messageLines = numberBox("NumberBoxLines", 100, 9999999);
    messageKb = numberBox("NumberBoxKb", 1, 999999);
    grid->addWidget(new QLabel(QString::fromUtf8(N_("Lines per mail for POP3"))), 0, 0);
    grid->addWidget(messageLines, 0, 1);
    grid->addWidget(new QLabel(QString::fromUtf8(N_("Characters in KB per mail for IMAP4"))), 1, 0);
    grid->addWidget(messageKb, 1, 1);
    boxLayout(group)->addLayout(grid);
    group = addGroup(layout, N_("Mail list"));
    queryAfterDelete =
        addCheck(boxLayout(group), "CheckBoxAutoabfrageNachLoeschen",
                 N_("&Deleting mails immediately starts a new query to delete the mails from the server"));
    confirmDeletion =
        addCheck(boxLayout(group), "CheckBoxConfirmDeletion", N_("Ask confirmation before deleting mails"));
    readNextAfterDelete =
        addCheck(boxLayout(group), "CheckBoxReadNextMailAfterDelete", N_("Open next e-mail after deleting mails"));
    layout->addStretch(1);

    // 2: notification
    card = addCard("Card02Notification", N_("Notification"));
    layout = static_cast<QBoxLayout *>(card->layout());
    group = addGroup(layout, N_("Notification"), "GBNotify");
    QBoxLayout *inner = boxLayout(group);
    showMainWindow = addCheck(inner, "ShowVelmorant", N_("&Show Velmorant window"));
    showPreview = addCheck(inner, "ShowDetails", N_("Show mail preview window"));
    flashLed = addCheck(inner, "FlashLED", N_("Flash Scroll-Lock-LED"));
    deactivateNotifyOnClose = addCheck(inner, "DeactivateNotifyOnClose",
                                       N_("Closing the mail window switches off LED and animation in the system tray"));
    suppressNotifications = addCheck(inner, "CheckBoxSuppressNotifications",
                                     N_("Suppress visual notifications when full screen application is active"));
    auto *row = new QHBoxLayout;
    showDialog =
        named(new QCheckBox(QString::fromUtf8(N_("Show &message box \"There are new messages\""))), "ShowDialog");
    testDialogButton = button("ButtonTestDialog", N_("Test"));
    row->addWidget(showDialog, 1);
    row->addWidget(testDialogButton);
    inner->addLayout(row);
    dialogAlwaysOnTop = addCheck(inner, "CheckBoxDialogAlwaysOnTop", N_("Show message box above all other windows"));
    row = new QHBoxLayout;
    showBalloonTips = named(new QCheckBox(QString::fromUtf8(N_("Show \"Balloon Tips\""))), "ShowBalloonTips");
    testBalloonButton = button("ButtonTestBalloonTips", N_("Test"));
    row->addWidget(showBalloonTips, 1);
    row->addWidget(testBalloonButton);
    inner->addLayout(row);
    balloonClick = addRadioGroup(layout, "RadioGroupBalloonClick", N_("Left Click on Balloon Tip"),
                                 {{"RadioBalloonClickPreview", N_("open E-Mail Preview window")},
                                  {"RadioBalloonClickWindow", N_("open Velmorant Window")},
                                  {"RadioBalloonClickProgram", N_("start E-Mail Program")},
                                  {"RadioBalloonClickIgnore", N_("ignore")}});
    connect(showDialog, &QCheckBox::toggled, this, [this] { followShowDialog(); });
    connect(showBalloonTips, &QCheckBox::toggled, this, [this] { followBalloonTips(); });
    // Reports a tick made by the user: clearing the box, setting it while loading is true and a
    // change in a window that is not active all stay silent. Without the loading test, a stored
    // tick could raise the signal each time the values are loaded.
    connect(flashLed, &QCheckBox::toggled, this, [this](bool checked) {
        if (checked && !loading && isActiveWindow())
            emit flashLedChecked();
    });
    connect(testDialogButton, &QPushButton::clicked, this, &TFormConfiguration::testDialogRequested);
    connect(testBalloonButton, &QPushButton::clicked, this, &TFormConfiguration::testBalloonRequested);
    layout->addStretch(1);

    // 3: sound
    card = addCard("Card03Sound", N_("Sound"));
    layout = static_cast<QBoxLayout *>(card->layout());
    group = addGroup(layout, N_("Sound"), "GBWavPath");
    row = new QHBoxLayout;
    soundFile = named(new QLineEdit, "PfadKlang");
    chooseSoundButton = button("ButtonChooseSound", N_("Search..."));
    row->addWidget(soundFile, 1);
    row->addWidget(chooseSoundButton);
    boxLayout(group)->addLayout(row);
    row = new QHBoxLayout;
    playSound = named(new QCheckBox(QString::fromUtf8(N_("Play sound (wav file)"))), "PlayWav");
    playSoundButton = button("BitBtnPlaySound", N_("Play"));
    row->addWidget(playSound, 1);
    row->addWidget(playSoundButton);
    boxLayout(group)->addLayout(row);
    group = addGroup(layout, N_("Notification"), "GBSoundNotify");
    row = new QHBoxLayout;
    playSpeaker = named(new QCheckBox(QString::fromUtf8(N_("Play sound through internal speakers"))), "PlaySpeaker");
    playSpeakerButton = button("BitBtnPlaySpeaker", N_("Play"));
    row->addWidget(playSpeaker, 1);
    row->addWidget(playSpeakerButton);
    boxLayout(group)->addLayout(row);
    // The text is read at the moment of the click, so the signals carry the path as it now stands
    // in the field, even when it has not been stored yet.
    connect(chooseSoundButton, &QPushButton::clicked, this, [this] { emit chooseSoundRequested(soundFile->text()); });
    connect(playSoundButton, &QPushButton::clicked, this, [this] { emit playSoundRequested(soundFile->text()); });
    connect(playSpeakerButton, &QPushButton::clicked, this, &TFormConfiguration::playSpeakerRequested);
    layout->addStretch(1);

    // 4: the e-mail program
    card = addCard("Card04EMailProgram", N_("E-Mail Program"));
    layout = static_cast<QBoxLayout *>(card->layout());
    group = addGroup(layout, N_("E-Mail Program"), "GBEMailPrg");
    addText(boxLayout(group), N_("Instead of a program path you can specify a URL to the home page of your e-mail "
                                 "provider if you are not using a locally installed e-mail program."));
    row = new QHBoxLayout;
    programPath = named(new QLineEdit, "PfadProgramm");
    chooseProgramButton = button("ButtonChooseProgram", N_("Search..."));
    row->addWidget(programPath, 1);
    row->addWidget(chooseProgramButton);
    boxLayout(group)->addLayout(row);
    boxLayout(group)->addWidget(new QLabel(QString::fromUtf8(N_("Command line"))));
    programParameters = named(new QLineEdit, "Optionen");
    boxLayout(group)->addWidget(programParameters);
    group = addGroup(layout, N_("Notification"));
    startProgramOnNewMail =
        addCheck(boxLayout(group), "AutostartEMailProgramm", N_("start &E-mail program automatically"));
    group = addGroup(layout, N_("More Options"));
    closeOnProgramStart = addCheck(boxLayout(group), "CloseOnEMailStart",
                                   N_("manual start of the e-mail program closes the Velmorant window automatically"));
    deactivateNotifyOnProgramStart =
        addCheck(boxLayout(group), "DeactivateNotifyOnEMailStart",
                 N_("manual start of the e-mail program disables LED and animation in the system tray"));
    connect(chooseProgramButton, &QPushButton::clicked, this,
            [this] { emit chooseProgramRequested(programPath->text()); });
    layout->addStretch(1);

    // 5: the update query
    card = addCard("Card05UpdateQuery", N_("Update Query"));
    layout = static_cast<QBoxLayout *>(card->layout());
    group = addGroup(layout, N_("Automatic Update Query"));
    updateAutoCheck = addCheck(boxLayout(group), "UpdateAutoCheck", N_("activate"));
    row = new QHBoxLayout;
    checkEveryLabel = named(new QLabel(QString::fromUtf8(N_("check every"))), "LabelCheckEvery");
    updateDays = numberBox("NumberBoxUpdateDays", 1, 999);
    daysLabel = named(new QLabel(QString::fromUtf8(N_("days"))), "LabelDays");
    row->addWidget(checkEveryLabel);
    row->addWidget(updateDays);
    row->addWidget(daysLabel);
    row->addStretch(1);
    boxLayout(group)->addLayout(row);
    row = new QHBoxLayout;
    row->addWidget(new QLabel(QString::fromUtf8(N_("Last check:"))));
    lastUpdateCheck = named(new QLabel, "UpdateLabelLast");
    row->addWidget(lastUpdateCheck, 1);
    boxLayout(group)->addLayout(row);
    connect(updateAutoCheck, &QCheckBox::toggled, this, [this] { followUpdateCheck(); });
    layout->addStretch(1);

    // 6: the proxy
    card = addCard("Card06Proxy", N_("Proxy"));
    layout = static_cast<QBoxLayout *>(card->layout());
    group = addGroup(layout, N_("Proxy"));
    inner = boxLayout(group);
    // The array is indexed by ProxyValues, and each slot has to be filled before the loops below
    // run over it, since they use the pointers without a test.
    proxyTypes[ProxyValues::None] = named(new QRadioButton(QString::fromUtf8(N_("No proxy"))), "RadioButtonProxyNone");
    proxyTypes[ProxyValues::System] =
        named(new QRadioButton(QString::fromUtf8(N_("use system proxy"))), "RadioButtonProxySystem");
    proxyTypes[ProxyValues::Http] =
        named(new QRadioButton(QString::fromUtf8(N_("use following HTTP proxy"))), "RadioButtonProxyHttp");
    proxyTypes[ProxyValues::Socks] =
        named(new QRadioButton(QString::fromUtf8(N_("use following SOCKS proxy"))), "RadioButtonProxySocks");
    systemProxy = named(new QLabel, "LabelSystemProxy");
    systemProxy->setEnabled(false);
    // The four buttons are set by chooseProxy alone.
    for (QRadioButton *radio : proxyTypes)
        radio->setAutoExclusive(false);
    // The buttons share one parent, within which Qt lets just one auto-exclusive radio button be
    // checked. With that switched off, nothing but code unchecks the others.
    inner->addWidget(proxyTypes[ProxyValues::None]);
    row = new QHBoxLayout;
    row->addWidget(proxyTypes[ProxyValues::System]);
    row->addWidget(systemProxy, 1);
    inner->addLayout(row);
    // Adds one radio button with its grid of fields and hands the new widgets out through the
    // reference parameters. It takes inner by reference, so it must be called while inner is still
    // the proxy group's layout. The labels are named after the prefix: "Socks" gives
    // "LabelSocksName" for the host.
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
        // The full range of a port number; 0 is accepted as well and can stand in the field as a
        // value.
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
        // The labels are listed along with their fields, so whatever is done to the list, such as
        // disabling it, reaches all eight widgets of this proxy.
        controls = {hostLabel, host, portLabel, port, userLabel, user, passwordLabel, password};
    };
    addProxyFields(proxyTypes[ProxyValues::Http], httpProxyControls, httpHost, httpPort, httpUsername, httpPassword,
                   "ProxyName", "NumberBoxProxyPort", "ProxyUsername", "ProxyPassword", "Proxy", N_("Proxy port"));
    // Catalogue lookups go by exact spelling, so "Proxy port" and "Proxy Port" are two entries.
    // Making them alike here calls for the same change in the catalogues.
    addProxyFields(proxyTypes[ProxyValues::Socks], socksProxyControls, socksHost, socksPort, socksUsername,
                   socksPassword, "SocksName", "NumberBoxSocksPort", "SocksUsername", "SocksPassword", "Socks",
                   N_("Proxy Port"));
    // clicked comes from the user and not from setChecked, so chooseProxy can set the buttons
    // without being called again. With auto-exclusion off, a click on the checked button has
    // already unchecked it when chooseProxy runs.
    for (QRadioButton *radio : proxyTypes)
        connect(radio, &QRadioButton::clicked, this, [this, radio] { chooseProxy(radio); });
    proxyForQuerying = addCheck(layout, "ProxyUseForQuerying", N_("Use HTTP proxy for querying servers"));
    layout->addStretch(1);

    // 7: the spam filter
    card = addCard("Card07SpamFilter", N_("Spam filter"));
    layout = static_cast<QBoxLayout *>(card->layout());
    spamEnabled = addCheck(layout, "SpamAktiviert", N_("use &DNS-based filter lists"));
    group = addGroup(layout, N_("lists to be queried"));
    spamList = named(new QTreeWidget, "SpamListView");
    spamList->setColumnCount(3);
    spamList->setHeaderLabels({QString::fromUtf8(N_("Domain")), QString::fromUtf8(N_("Result")), QString()});
    // The third column exists for the items but is never meant for the eye, hence its empty
    // header. Code that reads or fills the rows still has to count it.
    spamList->setColumnHidden(2, true);
    spamList->setRootIsDecorated(false);
    spamList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    spamList->header()->setSectionsClickable(false);
    row = new QHBoxLayout;
    row->addWidget(spamList, 1);
    auto *spamButtons = new QVBoxLayout;
    spamNewButton = button("ButtonSpamHinzufuegen", N_("&New Entry..."));
    spamEditButton = button("ButtonSpamBearbeiten", N_("Edit entry..."));
    spamDeleteButton = button("ButtonSpamLoeschen", N_("Delete entry"));
    spamButtons->addWidget(spamNewButton);
    spamButtons->addWidget(spamEditButton);
    spamButtons->addWidget(spamDeleteButton);
    spamButtons->addStretch(1);
    row->addLayout(spamButtons);
    boxLayout(group)->addLayout(row);
    // A click triggers the action, and the action's state drives the button. enabledChanged
    // reports changes only, so both have to start in the same state, as they do here, where each
    // is enabled; an action disabled before this call would leave its button enabled.
    const auto followAction = [](QPushButton *b, QAction *action) {
        connect(b, &QPushButton::clicked, action, &QAction::trigger);
        connect(action, &QAction::enabledChanged, b, &QPushButton::setEnabled);
    };
    followAction(spamNewButton, spamNewAction);
    followAction(spamEditButton, spamEditAction);
    followAction(spamDeleteButton, spamDeleteAction);
    spamList->addActions({spamNewAction, spamEditAction, spamDeleteAction});
    // With this context the keys work only while the list itself has the focus. Under the default,
    // window-wide context, Delete and Insert pressed in a text field of another control could
    // reach the spam entries instead.
    for (QAction *action : {spamNewAction, spamEditAction, spamDeleteAction})
        action->setShortcutContext(Qt::WidgetShortcut);
    group = addGroup(layout, N_("Action in case of positive result"));
    spamNoNotification = addCheck(boxLayout(group), "SpamKeineBenachrichtigung",
                                  N_("Suppress notification when all new mails are detected as spam"));
    spamChangeSubject = addCheck(boxLayout(group), "SpamBetreffErweitern", N_("extend subject with *** &SPAM ***"));
    // Ticking the box does not make the list emit itemSelectionChanged, so the selection is
    // followed here by hand. It comes second, so that it starts from the state followSpamEnabled
    // has left.
    connect(spamEnabled, &QCheckBox::toggled, this, [this] {
        followSpamEnabled();
        followSpamSelection();
    });
    connect(spamList, &QTreeWidget::itemSelectionChanged, this, [this] { followSpamSelection(); });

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
    // The notice sits in the group's box but not in its buttons, so the indexes of the choices
    // stay as they are. It starts hidden and says nothing until it is made visible.
    trayDoubleClickMissing =
        addText(boxLayout(trayDoubleClick.box),
                N_("The notification area of this desktop reports no double click: use the menu or the left click."));
    trayDoubleClickMissing->setObjectName(QStringLiteral("LabelTrayDoubleClickMissing"));
    trayDoubleClickMissing->setVisible(false);
    trayLeftClick = addRadioGroup(layout, "GBLinksklickSymbol", N_("Left click"),
                                  {{"RadioLeftClickIgnorieren", N_("&ignore")},
                                   {"RadioLeftClickFenster", N_("Show / Hide Velmorant window")},
                                   {"RadioLeftClickDetails", N_("Show mail preview window")}});
    trayLeftClick.setItemIndex(0);
    group = addGroup(layout, N_("Icon"));
    highResolutionIcons =
        addCheck(boxLayout(group), "CheckBoxNotificationIconsHighRes", N_("Use high resolution icons"));
    showQuerySymbol = addCheck(boxLayout(group), "CheckBoxTrayIconShowQuerySymbol",
                               N_("Show question mark symbol while querying servers"));
    layout->addStretch(1);

    // 9: the language
    card = addCard("Card09Language", N_("Language"));
    layout = static_cast<QBoxLayout *>(card->layout());
    languageList = named(new QTreeWidget, "ListViewLanguages");
    languageList->setHeaderLabels({QString::fromUtf8(N_("Code")), QString::fromUtf8(N_("Language"))});
    languageList->setRootIsDecorated(false);
    languageList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    layout->addWidget(languageList, 1);
    row = new QHBoxLayout;
    row->addWidget(new QLabel(QString::fromUtf8(N_("Find more translations here:"))));
    translationsLink = named(new QLabel, "LinkLabelTranslations");
    translationsLink->setToolTip(QString::fromUtf8(N_("Opens Velmorant 2 translations homepage with web browser")));
    translationsLink->setTextFormat(Qt::RichText);
    translationsLink->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    // Qt would otherwise open the link by itself and not emit linkActivated. This way the click
    // leaves the form as a signal, and its receiver decides how to open the address. The label has
    // no text yet; it needs rich text with an anchor before there is anything to click.
    translationsLink->setOpenExternalLinks(false);
    connect(translationsLink, &QLabel::linkActivated, this, &TFormConfiguration::translationsLinkActivated);
    row->addWidget(translationsLink, 1);
    layout->addLayout(row);

    // 10: the hot keys
    card = addCard("Card10HotKeys", N_("Hot Keys"));
    layout = static_cast<QBoxLayout *>(card->layout());
    grid = new QGridLayout;
    // The order of this table becomes the order of hotKeys and hotKeyLabels, so code that uses
    // those lists by index depends on it: index 0 opens the e-mail program, index 3 queries all
    // servers. Add a new key at the end to leave the others in place.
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
        // The label is named after its edit: "HotKeyQueryAll" gives "LabelHotKeyQueryAll".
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
    hotKeysInactive = addText(layout, N_("System-wide hot keys need an X11 session; this desktop offers none, so "
                                         "the hot keys are kept but do nothing."));
    hotKeysInactive->setObjectName(QStringLiteral("LabelHotKeysInactive"));
    // Hidden at first, like the double-click notice on the tray page; the edits above it work the
    // same whether it shows or not.
    hotKeysInactive->setVisible(false);
    layout->addStretch(1);

    // 11: autostart
    card = addCard("Card11Autostart", N_("Autostart"));
    layout = static_cast<QBoxLayout *>(card->layout());
    group = addGroup(layout, N_("All Users"));
    autostartAllUsers = addCheck(boxLayout(group), "CheckBoxAutostartAllUsers", N_("Start automatically"));
    addText(boxLayout(group), N_("This changes the autostart for all users and needs administrator rights for being "
                                 "changed. Velmorant will request these rights if needed."));
    group = addGroup(layout, N_("Current User"));
    autostartCurrentUser = addCheck(boxLayout(group), "CheckBoxAutostartCurrentUser", N_("Start automatically"));
    addText(boxLayout(group), N_("This option is only available if there is no autostart configured for all users. "
                                 "It modifies the autostart for the current user only."));
    // Both boxes call one function, because whether the second may be used depends on the first,
    // as the texts on this page explain.
    connect(autostartAllUsers, &QCheckBox::toggled, this, [this] { followAutostart(); });
    connect(autostartCurrentUser, &QCheckBox::toggled, this, [this] { followAutostart(); });
    layout->addStretch(1);

    // 12: extras
    card = addCard("Card12Extras", N_("Extras"));
    layout = static_cast<QBoxLayout *>(card->layout());
    group = addGroup(layout, N_("Start delay"));
    addText(boxLayout(group), N_("The start delay can resolve various problems which may occur directly after booting "
                                 "and the automatic start of Velmorant, e.g. if the internet connection is not yet "
                                 "established."));
    row = new QHBoxLayout;
    // Counted in seconds: 0 is the lowest value, and the limit of 99999 comes to a little under 28
    // hours.
    startDelay = numberBox("NumberBoxStartDelay", 0, 99999);
    row->addWidget(startDelay);
    row->addWidget(new QLabel(QString::fromUtf8(N_("Seconds"))));
    row->addStretch(1);
    boxLayout(group)->addLayout(row);
    group = addGroup(layout, N_("Automatic Error Handling"));
    boxLayout(group)->addWidget(new QLabel(QString::fromUtf8(N_("Translation Errors (Gettext)"))));
    translationErrors = named(new QComboBox, "ComboBoxTranslationErrors");
    // The position is what tells the entries apart once they are translated: 0 shows errors, 1
    // ignores them, 2 treats them as program errors. Keep this order when changing a text.
    translationErrors->addItems({QString::fromUtf8(N_("Show translation errors")),
                                 QString::fromUtf8(N_("Ignore all translation errors")),
                                 QString::fromUtf8(N_("Handle all translation errors as program errors"))});
    boxLayout(group)->addWidget(translationErrors);
    // Index 0 is off, 1 on, 2 automatic. Unlike the double-click groups, this one gets no first
    // choice here, so itemIndex gives -1 until one is set.
    darkMode = addRadioGroup(layout, "RadioGroupDarkMode", N_("Dark Mode"),
                             {{"RadioDarkModeOff", N_("Off")},
                              {"RadioDarkModeOn", N_("On")},
                              {"RadioDarkModeAutomatic", N_("Automatic (use the desktop's setting)")}});
    layout->addStretch(1);
}

// Makes the items in table order, so that nodes[i] is row i of nodeSpecs; the parent lookup and
// selectNode both count on that. The items get no text here: showEvent writes it, and so a new
// language appears at the next showing.
void TFormConfiguration::buildTree()
{
    // Clearing the tree deletes its items, so the list of pointers to them has to be emptied along
    // with it.
    pageTree->clear();
    nodes.clear();
    for (const NodeSpec &spec : nodeSpecs) {
        auto *item = spec.parent < 0 ? new QTreeWidgetItem(pageTree) : new QTreeWidgetItem(nodes[spec.parent]);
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
    // Expanding reaches just the items that exist already, so it comes after the loop.
    pageTree->expandAll();
}

// The index counts tree rows, groups included, and not cards: the proxy page is card 6 but row 8.
// An index out of range does nothing. A change of row leads to treeViewChange, which shows the
// card.
void TFormConfiguration::selectNode(int index)
{
    if (index >= 0 && index < nodes.size())
        pageTree->setCurrentItem(nodes[index]);
}

void TFormConfiguration::showFirstPage()
{
    // Set directly as well, because selecting row 0 when it is already the current one sends no
    // signal, and treeViewChange would not run.
    cardPanel->setCurrentIndex(0);
    pageTree->expandAll();
    selectNode(0);
}

// Brings the card, the icon and the title in line with the current row. Icon and title change only
// after the card number has passed its test, so the three stay together.
void TFormConfiguration::treeViewChange()
{
    QTreeWidgetItem *node = pageTree->currentItem();
    // The tree may have no current item, for instance after it was cleared.
    if (!node)
        return;
    const int card = node->data(0, nodeDataRole).toInt();
    // The groups carry -1 and -2; should one become current, the page shown before stays in view.
    if (card < 0 || card >= cards.size())
        return;
    setImageFromList(pageIcon, node->data(0, nodeIconRole).toInt());
    cardPanel->setCurrentIndex(card);
    // This copies the text as it is now and does not follow later changes. showEvent writes the
    // row texts before it emits shown, so a page selected in answer to that signal gets its full
    // title.
    pageTitle->setText(node->text(0));
}

void TFormConfiguration::showEvent(QShowEvent *event)
{
    // Spontaneous events come from the window system, for example when a minimized window is
    // restored. Emitting shown for those would let a reload overwrite what the user has typed so
    // far.
    if (!event->spontaneous()) {
        for (QTreeWidgetItem *node : nodes) {
            // A page takes its text from the card's window title, while the groups have no card to
            // ask and are translated here. The rows are written at each showing, since the
            // language may have changed since the last one.
            const int data = node->data(0, nodeDataRole).toInt();
            if (data >= 0 && data < cards.size())
                node->setText(0, cards[data]->windowTitle());
            else if (data == -1)
                node->setText(0, _("Notification"));
            else if (data == -2)
                node->setText(0, _("Networking"));
        }
        // The page list keeps room for its longest (translated) entry.
        pageTree->resizeColumnToContents(0);
        // The frame counts twice, for the left and the right border, and 4 pixels are spare: a
        // column of 180 with a frame of 1 gives 186.
        pageTree->setMinimumWidth(pageTree->columnWidth(0) + 2 * pageTree->frameWidth() + 4);
        // Emitted before the base class handles the event, so a directly connected receiver can
        // fill the fields first.
        emit shown();
    }
    TBaseForm::showEvent(event);
}

// Locks or unlocks the whole window. The actions are switched separately because disabling the
// window does not disable them, and they could still be triggered. The flag is for reject and
// closeEvent. Calls are not counted: after two calls with true, a single false unlocks.
void TFormConfiguration::setWaiting(bool value)
{
    waiting = value;
    setEnabled(!value);
    okAction->setEnabled(!value);
    cancelAction->setEnabled(!value);
}

// Does nothing while waiting, so the dialog cannot be dismissed while the code that called
// setWaiting still expects it; otherwise the base class handles it as usual.
void TFormConfiguration::reject()
{
    if (!waiting)
        TBaseForm::reject();
}

void TFormConfiguration::closeEvent(QCloseEvent *event)
{
    // A window manager can ask even a disabled window to close, so the flag is tested here too.
    // The event has to be ignored explicitly, because a close event arrives accepted and merely
    // returning would let the window close.
    if (waiting) {
        event->ignore();
        return;
    }
    TBaseForm::closeEvent(event);
}
