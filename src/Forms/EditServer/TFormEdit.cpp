/*
 * Builds the account editor's tabs in code, fills them from an AccountEditorValues and reads one
 * back out of them. load() first keeps a copy in stored, because the radio reactions restore
 * fields from it. The build methods connect toggles to small reactions that enable fields, restore
 * stored text or adjust the port; load() also calls some of them directly, since Qt emits toggled
 * only when a state changes. Swatches, sliders and hex fields all change the colour through
 * setColor(). No account is written here: OK is only signalled and Cancel hides the form.
 */
#include "Forms/EditServer/TFormEdit.h"

#include "Accounts/BasePropertyServer.h"
#include "Encoding/Encoding.h"
#include "Forms/ColorRef.h"
#include "Forms/Pictures/Pictures.h"
#include "Platform/Texts/Gettext.h"
#include "Platform/Texts/TextFormat.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

using Gettext::_;
using Gettext::N_;

namespace {

// Returns the same pointer with its own type, so a widget can be created, named and assigned to
// its member in one expression.
template <typename Widget>
Widget *named(Widget *widget, const char *name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// Gives the English source string as it stands. By gettext convention N_ around a literal only
// marks it for translation, while _() looks the translation up at once.
QString text(const char *english) { return QString::fromUtf8(english); }

// Creates a group box with a vertical layout, which boxLayout() relies on, and appends it to the
// page. Without info the group starts empty; otherwise a wrapped explanation comes first, above
// whatever the caller adds.
QGroupBox *addGroup(QBoxLayout *layout, const char *title, const char *info = nullptr)
{
    auto *group = new QGroupBox(text(title));
    auto *inner = new QVBoxLayout(group);
    if (info) {
        auto *label = new QLabel(text(info));
        label->setWordWrap(true);
        inner->addWidget(label);
    }
    layout->addWidget(group);
    return group;
}

// The cast is unchecked, so pass only groups made by addGroup(), whose layout is known to be a
// QVBoxLayout.
QBoxLayout *boxLayout(QGroupBox *group) { return static_cast<QBoxLayout *>(group->layout()); }

// The range also limits loaded values: QSpinBox clamps what setValue() receives, so an
// out-of-range number shows as the nearest limit and values() then returns that limit.
QSpinBox *numberBox(const char *name, int minimum, int maximum)
{
    auto *box = named(new QSpinBox, name);
    box->setRange(minimum, maximum);
    return box;
}

// Pads to two digits for the colour fields: 10 gives "0A" and 255 gives "FF". A value above 255
// would need more than the two characters those fields accept.
QString hexByte(int value) { return QStringLiteral("%1").arg(value, 2, 16, QLatin1Char('0')).toUpper(); }

// A hex edit's channel: trimmed, padded to two characters, each digit's value
// (0 for a character that is none).
int channelOf(const QLineEdit *edit)
{
    QString digits = edit->text().trimmed();
    while (digits.size() < 2)
        digits.prepend(u'0');
    // The padding guarantees that both positions exist. "A" becomes "0A" and gives 16 * 0 + 10 =
    // 10; an empty field becomes "00" and gives 0.
    return 16 * Encoding::hexDigitValue(digits[0].unicode()) + Encoding::hexDigitValue(digits[1].unicode());
}

} // namespace

// Widgets are created without a parent and get one when their layout is installed, which also
// gives Qt their ownership. Nothing is checked while building, so the reactions first run after
// all tabs exist; that matters because aktivClick(), connected on the query tab, also reads boxes
// of the IMAP tab.
TFormEdit::TFormEdit(QWidget *owner) : TBaseForm(owner)
{
    setObjectName(QStringLiteral("FormEdit"));
    resize(560, 480);
    auto *layout = new QVBoxLayout(this);
    pageControl = named(new QTabWidget, "PageControl");
    // Every page's tab stays in sight, in German too: the window widens instead.
    pageControl->setUsesScrollButtons(false);
    layout->addWidget(pageControl, 1);
    // Each call appends one tab, and selectTab() and setTabShown() use the Tab enum as the tab
    // index. The order of these calls must therefore match the order of the enum.
    buildCommon();
    buildQuery();
    buildProgram();
    buildSound();
    buildColor();
    buildProtocol();
    buildImap();
    buildPop3();

    actionOk = named(new QAction(text(N_("&OK")), this), "ActionOK");
    actionCancel = named(new QAction(text(N_("&Cancel")), this), "ActionCancel");
    actionCancel->setShortcut(Qt::Key_Escape);
    // A shortcut works only for an action that belongs to a widget, so Escape needs this step. The
    // OK action has no shortcut and is reached through its button.
    addAction(actionCancel);
    // OK neither hides the form nor stores anything; whoever receives the signal decides whether
    // the form may close.
    connect(actionOk, &QAction::triggered, this, &TFormEdit::okRequested);
    // Cancelling leaves the edited contents in the widgets. They are replaced by the next load(),
    // not reset here.
    connect(actionCancel, &QAction::triggered, this, [this] { hide(); });
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttonOk = named(new QPushButton(text(N_("&OK"))), "ButtonOK");
    buttonOk->setDefault(true);
    buttonCancel = named(new QPushButton(text(N_("&Cancel"))), "ButtonCancel");
    buttons->addWidget(buttonOk);
    buttons->addWidget(buttonCancel);
    layout->addLayout(buttons);
    connect(buttonOk, &QPushButton::clicked, actionOk, &QAction::trigger);
    connect(buttonCancel, &QPushButton::clicked, actionCancel, &QAction::trigger);
}

// The new layout installs itself on the page, which is how the build methods can fetch it with
// layout() and cast it to QBoxLayout.
QWidget *TFormEdit::addTab(const char *name, const char *caption)
{
    auto *page = named(new QWidget, name);
    new QVBoxLayout(page);
    pageControl->addTab(page, text(caption));
    return page;
}

void TFormEdit::buildCommon()
{
    auto *layout = static_cast<QBoxLayout *>(addTab("TabCommon", N_("Common"))->layout());
    QGroupBox *group = addGroup(layout, N_("Label"),
                                N_("The label appears first in the server list and can be arbitrarily set by you. For "
                                   "example, you can enter your e-mail address here."));
    description = named(new QLineEdit, "Bezeichnung");
    boxLayout(group)->addWidget(description);
    group =
        addGroup(layout, N_("Incoming Mail Server"), N_("Enter the server name that is used for retrieving e-mails."));
    boxLayout(group)->addWidget(new QLabel(text(N_("Example: imap.example.com"))));
    host = named(new QLineEdit, "Adresse");
    boxLayout(group)->addWidget(host);
    group = addGroup(layout, N_("User Settings"),
                     N_("With this data you log on to the server to retrieve your e-mails. You can leave the password "
                        "blank if you want to enter it each time Velmorant starts, preventing it to be stored on the "
                        "hard disk."));
    auto *grid = new QGridLayout;
    userName = named(new QLineEdit, "Name");
    password = named(new QLineEdit, "ButtonedEditPassword");
    password->setEchoMode(QLineEdit::Password);
    addRevealButton(password, QStringLiteral("ButtonedEditPasswordRightButton"));
    auto *nameLabel = new QLabel(text(N_("&Name")));
    nameLabel->setBuddy(userName);
    auto *passwordLabel = new QLabel(text(N_("&Password")));
    passwordLabel->setBuddy(password);
    grid->addWidget(nameLabel, 0, 0);
    grid->addWidget(userName, 0, 1);
    grid->addWidget(passwordLabel, 1, 0);
    grid->addWidget(password, 1, 1);
    boxLayout(group)->addLayout(grid);
    layout->addStretch(1);
}

void TFormEdit::buildQuery()
{
    auto *layout = static_cast<QBoxLayout *>(addTab("TabQuery", N_("Query"))->layout());
    QGroupBox *group = addGroup(layout, N_("Query Mode"),
                                N_("Here you specify whether to check automatically and periodically the server for "
                                   "new e-mails."));
    automaticQuery = named(new QRadioButton(text(N_("Automatic Query"))), "RadioAutomaticQuery");
    manualQuery = named(new QRadioButton(text(N_("Manual Query"))), "RadioManualQuery");
    deactivatedQuery = named(new QRadioButton(text(N_("Deactivate Server"))), "RadioDeactivateServer");
    for (QRadioButton *radio : {automaticQuery, manualQuery, deactivatedQuery}) {
        boxLayout(group)->addWidget(radio);
        // Switching radios makes both emit toggled, one with false and one with true. Acting on
        // true alone runs the reaction once per switch, after the other radio has gone off.
        connect(radio, &QRadioButton::toggled, this, [this](bool on) {
            if (on)
                aktivClick();
        });
    }
    auto *row = new QHBoxLayout;
    queryIntervalLabel = named(new QLabel(text(N_("Query Interval"))), "LabelQueryInterval");
    queryInterval = numberBox("NumberBoxQueryInterval", 1, 99999);
    queryMinutesLabel = named(new QLabel(text(N_("Minutes"))), "LabelQueryMinutes");
    row->addWidget(queryIntervalLabel);
    row->addWidget(queryInterval);
    row->addWidget(queryMinutesLabel);
    row->addStretch(1);
    boxLayout(group)->addLayout(row);

    onErrorGroup = addGroup(layout, N_("On Error"));
    onErrorGroup->setObjectName(QStringLiteral("GroupBoxOnError"));
    deactivateOnError = named(new QRadioButton(text(N_("Deactivate Automatic Query"))), "Deaktivieren");
    retryOnError = named(new QRadioButton(text(N_("Retry again"))), "ErneutVersuchen");
    boxLayout(onErrorGroup)->addWidget(deactivateOnError);
    row = new QHBoxLayout;
    resumeAfterLabel = named(new QLabel(text(N_("After"))), "LabelResumeAfter");
    // The minimum of 1 keeps -1 out of the field, since values() uses -1 to say that no retry is
    // wanted.
    resumeInterval = numberBox("NumberBoxResumeInterval", 1, 99999);
    resumeMinutesLabel = named(new QLabel(text(N_("Minutes"))), "LabelResumeMinutes");
    row->addWidget(retryOnError);
    row->addWidget(resumeAfterLabel);
    row->addWidget(resumeInterval);
    row->addWidget(resumeMinutesLabel);
    row->addStretch(1);
    // Adding the row makes the group box the parent of the retry radio too. Radios exclude each
    // other only among the same parent, so this is what pairs it with deactivateOnError.
    boxLayout(onErrorGroup)->addLayout(row);
    for (QRadioButton *radio : {deactivateOnError, retryOnError})
        connect(radio, &QRadioButton::toggled, this, [this](bool on) {
            if (on)
                deaktivierenClick();
        });
    layout->addStretch(1);
}

void TFormEdit::buildProgram()
{
    auto *layout = static_cast<QBoxLayout *>(addTab("TabEMailProgram", N_("E-Mail Program"))->layout());
    QGroupBox *group = addGroup(layout, N_("E-Mail Program"),
                                N_("Instead of a program path you can specify a URL to the home page of your e-mail "
                                   "provider if you are not using a locally installed e-mail program."));
    defaultProgram =
        named(new QRadioButton(text(N_("use e-mail program from &basic configuration"))), "RadioEMailDefault");
    ownProgram = named(new QRadioButton(text(N_("use the &following e-mail program"))), "RadioEMailBestimmtes");
    boxLayout(group)->addWidget(defaultProgram);
    boxLayout(group)->addWidget(ownProgram);
    auto *row = new QHBoxLayout;
    programPath = named(new QLineEdit, "EMailPfad");
    searchProgram = named(new QPushButton(text(N_("Search..."))), "ButtonSearchEMailProgram");
    row->addWidget(programPath, 1);
    row->addWidget(searchProgram);
    boxLayout(group)->addLayout(row);
    boxLayout(group)->addWidget(new QLabel(text(N_("Command line"))));
    programParameter = named(new QLineEdit, "EMailOptionen");
    boxLayout(group)->addWidget(programParameter);
    // The reaction overwrites path and command line, so it must not run for the radio going off as
    // well.
    for (QRadioButton *radio : {defaultProgram, ownProgram})
        connect(radio, &QRadioButton::toggled, this, [this](bool on) {
            if (on)
                radioEMailClick();
        });
    connect(searchProgram, &QPushButton::clicked, this, &TFormEdit::searchEMailProgramRequested);
    layout->addStretch(1);
}

void TFormEdit::buildSound()
{
    auto *layout = static_cast<QBoxLayout *>(addTab("TabSound", N_("Sound"))->layout());
    QGroupBox *group = addGroup(layout, N_("Sound"));
    defaultSound = named(new QRadioButton(text(N_("use sound from the basic configuration"))), "RadioKlangDefault");
    ownSound = named(new QRadioButton(text(N_("Use Following Sound File:"))), "RadioKlangBestimmten");
    boxLayout(group)->addWidget(defaultSound);
    boxLayout(group)->addWidget(ownSound);
    auto *row = new QHBoxLayout;
    soundPath = named(new QLineEdit, "KlangPfad");
    testSound = named(new QPushButton(text(N_("Play"))), "ButtonTestSound");
    searchSound = named(new QPushButton(text(N_("Search..."))), "ButtonSearchSoundFile");
    row->addWidget(soundPath, 1);
    row->addWidget(testSound);
    row->addWidget(searchSound);
    boxLayout(group)->addLayout(row);
    for (QRadioButton *radio : {defaultSound, ownSound})
        connect(radio, &QRadioButton::toggled, this, [this](bool on) {
            if (on)
                radioKlangClick();
        });
    connect(testSound, &QPushButton::clicked, this, &TFormEdit::testSoundRequested);
    connect(searchSound, &QPushButton::clicked, this, &TFormEdit::searchSoundFileRequested);
    layout->addStretch(1);
}

void TFormEdit::buildColor()
{
    auto *layout = static_cast<QBoxLayout *>(addTab("TabColor", N_("Color"))->layout());
    QGroupBox *group = addGroup(layout, N_("Background color for this server in mail and server list"));
    auto *swatchRow = new QHBoxLayout;
    for (int i = 0; i < 16; ++i) {
        auto *swatch = new QPushButton;
        // The names run from Shape1 to Shape16, while the list and swatchColors count from 0.
        swatch->setObjectName(QStringLiteral("Shape%1").arg(i + 1));
        swatch->setFixedSize(22, 22);
        swatch->setFlat(true);
        // A flat button normally paints no background; filling it automatically makes the
        // palette's Button colour visible.
        swatch->setAutoFillBackground(true);
        QPalette palette = swatch->palette();
        palette.setColor(QPalette::Button, ColorRef::toColor(swatchColors[i]));
        swatch->setPalette(palette);
        // Presses are handled in eventFilter(), not through clicked. It finds the colour by the
        // button's position in swatches, so the list must keep the order of swatchColors.
        swatch->installEventFilter(this);
        swatchRow->addWidget(swatch);
        swatches.append(swatch);
    }
    swatchRow->addStretch(1);
    boxLayout(group)->addLayout(swatchRow);
    auto *grid = new QGridLayout;
    // Builds one row of caption, slider and hex field. The pointers are taken by reference so that
    // the members themselves are set. The line number serves both as grid row and as the channel
    // given to trackBarChange(), so 0, 1 and 2 must stay red, green and blue.
    const auto addChannel = [&](int line, const char *label, QSlider *&slider, QLineEdit *&edit, const char *sliderName,
                                const char *editName) {
        auto *caption = new QLabel(QString::fromLatin1(label));
        QFont bold = caption->font();
        bold.setBold(true);
        caption->setFont(bold);
        slider = named(new QSlider(Qt::Horizontal), sliderName);
        slider->setRange(0, 255);
        slider->setPageStep(16);
        slider->setTickInterval(16);
        slider->setTickPosition(QSlider::TicksBelow);
        edit = named(new QLineEdit, editName);
        edit->setMaxLength(2);
        edit->setFixedWidth(40);
        // Lets eventFilter() see double clicks in the hex field, which apply its text without
        // waiting for the focus to leave.
        edit->installEventFilter(this);
        grid->addWidget(caption, line, 0);
        grid->addWidget(slider, line, 1);
        grid->addWidget(edit, line, 2);
        connect(slider, &QSlider::valueChanged, this, [this, line] { trackBarChange(line); });
        // editingFinished comes on Return or when the focus leaves, so a half-typed value does not
        // move the colour. It is also not emitted by setText(), so setColor() can rewrite the
        // fields freely.
        connect(edit, &QLineEdit::editingFinished, this, [this] { editColorChange(); });
    };
    addChannel(0, "R", redSlider, redEdit, "TrackBarRed", "EditRed");
    addChannel(1, "G", greenSlider, greenEdit, "TrackBarGreen", "EditGreen");
    addChannel(2, "B", blueSlider, blueEdit, "TrackBarBlue", "EditBlue");
    boxLayout(group)->addLayout(grid);
    boxLayout(group)->addWidget(new QLabel(text(N_("Selected Color"))));
    selectedColorPanel = named(new QFrame, "PanelSelectedColor");
    selectedColorPanel->setFrameShape(QFrame::Box);
    selectedColorPanel->setMinimumHeight(40);
    selectedColorPanel->setAutoFillBackground(true);
    boxLayout(group)->addWidget(selectedColorPanel);
    layout->addStretch(1);
}

void TFormEdit::buildProtocol()
{
    auto *layout = static_cast<QBoxLayout *>(addTab("TabProtocol", N_("Protocol Options"))->layout());
    QGroupBox *group = addGroup(layout, N_("Port"));
    port = numberBox("NumberBoxPort", 0, 65535);
    boxLayout(group)->addWidget(port);
    group = addGroup(layout, N_("Server Type"),
                     N_("The server type and its protocol cannot be changed here. You need to add a new server when "
                        "you want to switch from POP3 to IMAP4 and vice versa."));
    serverType = named(new QLineEdit, "EditServerType");
    serverType->setReadOnly(true);
    serverType->setEnabled(false);
    boxLayout(group)->addWidget(serverType);
    group = addGroup(layout, N_("SSL Options"));
    implicitTls = named(new QCheckBox(text(N_("Use &TLS"))), "CheckBoxTLS");
    // Has no caption yet because the wording depends on the protocol; loadProtocol() sets it.
    startTls = named(new QCheckBox, "CheckBoxStartTLS");
    enforceTls12 = named(new QCheckBox(text(N_("Enforce TLS V1.&2"))), "CheckBoxEnforceTLS12");
    enforceTls13 = named(new QCheckBox(text(N_("Enforce TLS V1.&3"))), "CheckBoxEnforceTLS13");
    alwaysAccept = named(new QCheckBox(text(N_("Always &accept SSL certificate"))), "CheckBoxAlwaysAccept");
    for (QCheckBox *box : {implicitTls, startTls, enforceTls12, enforceTls13, alwaysAccept})
        boxLayout(group)->addWidget(box);
    tlsInfo = named(new QPlainTextEdit, "MemoSSLVersion");
    tlsInfo->setReadOnly(true);
    boxLayout(group)->addWidget(tlsInfo);
    // The enforce boxes share the TLS reaction, so toggling one of them also compares the port
    // with the TLS choice again.
    for (QCheckBox *box : {implicitTls, enforceTls12, enforceTls13})
        connect(box, &QCheckBox::toggled, this, [this] { checkBoxTlsClick(); });
    connect(startTls, &QCheckBox::toggled, this, [this] { checkBoxStartTlsClick(); });
}

void TFormEdit::buildImap()
{
    auto *layout = static_cast<QBoxLayout *>(addTab("TabImap", N_("IMAP4 Options"))->layout());
    QGroupBox *group = addGroup(layout, N_("IMAP4 Folder"),
                                N_("You need to query this server in order to see a list of available folders here."));
    imapFolder = named(new QComboBox, "ComboBoxImapFolder");
    // Editable, so a folder can be entered even while the list is empty, and a stored folder
    // missing from the list can still be shown.
    imapFolder->setEditable(true);
    boxLayout(group)->addWidget(imapFolder);
    hideSeen = named(new QCheckBox(text(N_("Hide e-mails already marked as seen"))), "CheckBoxHideSeenMails");
    boxLayout(group)->addWidget(hideSeen);
    auto *row = new QHBoxLayout;
    hideOld = named(new QCheckBox, "CheckBoxHideAgeDays");
    hideOldLabel = named(new QLabel(text(N_("Hide e-mails older than"))), "LabelHideAgeDays");
    // The caption is a separate label, not the box's own text, so clicks on it have to be passed
    // to the box by eventFilter().
    hideOldLabel->installEventFilter(this);
    // Starts at 1 because an age of 0 means that hiding is off, which the check box expresses.
    hideAgeDays = numberBox("NumberBoxHideAgeDays", 1, 999);
    hideAgeDays->setSingleStep(1);
    row->addWidget(hideOld);
    row->addWidget(hideOldLabel);
    row->addWidget(hideAgeDays);
    row->addWidget(new QLabel(text(N_("days"))));
    row->addStretch(1);
    boxLayout(group)->addLayout(row);
    connect(hideOld, &QCheckBox::toggled, this, [this] { aktivClick(); });
    group =
        addGroup(layout, N_("Query Options"),
                 N_("This synchronizes the mail read status in both ways, meaning that e-mails marked as read in "
                    "Velmorant will be marked as read on the server and vice versa. Marking a mail as unread is not "
                    "synchronized."));
    syncReadStatus =
        named(new QCheckBox(text(N_("Synchronize mail read status"))), "CheckBoxImap4SynchronizeReadStatus");
    boxLayout(group)->addWidget(syncReadStatus);
    // Either box can complete the pair, so both are watched; the check itself requires both to be
    // on.
    for (QCheckBox *box : {hideSeen, syncReadStatus})
        connect(box, &QCheckBox::toggled, this, [this] { checkImapHideAndSync(); });
    layout->addStretch(1);
}

void TFormEdit::buildPop3()
{
    auto *layout = static_cast<QBoxLayout *>(addTab("TabPop3", N_("POP3 Options"))->layout());
    QGroupBox *group = addGroup(layout, N_("POP3 Options"));
    apop = named(new QCheckBox(text(N_("Use &APOP"))), "CheckBoxAPOP");
    boxLayout(group)->addWidget(apop);
    layout->addStretch(1);
}

void TFormEdit::selectTab(Tab tab) { pageControl->setCurrentIndex(tab); }

// Hiding a tab keeps the indexes of the others, so the Tab values stay valid. Removing it would
// shift those behind it.
void TFormEdit::setTabShown(Tab tab, bool shown) { pageControl->setTabVisible(tab, shown); }

// stored and protocol must be set before the parts are loaded: the radio reactions read the first,
// loadPop3() and loadImap() the second. The loading flag spans all of it, so that checking both
// IMAP boxes in turn does not raise the read status warning.
void TFormEdit::load(const AccountEditorValues &values)
{
    loading = true;
    stored = values;
    protocol = values.protocol;
    setWindowTitle(TextFormat::format(_("Change settings for '%s'"), {values.common.description}));
    loadCommon(values.common);
    loadQuery(values.query);
    loadProgram(values.program);
    loadSound(values.soundName);
    setColor(values.color);
    loadPop3(values.pop3);
    loadImap(values.imap);
    loadProtocol(values.options, values.protocol);
    // Called directly because boxes that keep their state emit nothing. On a new form, an account
    // with both TLS boxes off would otherwise leave the certificate and version boxes enabled.
    checkBoxStartTlsClick();
    aktivClick();
    selectTab(CommonTab);
    loading = false;
}

void TFormEdit::loadCommon(const AccountEditorValues::Common &common)
{
    description->setText(common.description);
    host->setText(common.host);
    userName->setText(common.userName);
    password->setText(common.password);
}

void TFormEdit::loadQuery(const AccountEditorValues::Query &query)
{
    switch (query.mode) {
    case QueryMode::Manual: manualQuery->setChecked(true); break;
    case QueryMode::Automatic: automaticQuery->setChecked(true); break;
    case QueryMode::Deactivated: deactivatedQuery->setChecked(true); break;
    }
    queryInterval->setValue(query.interval);
    // -1 stands for deactivating the query on error; other values are minutes until the retry. A
    // stored 45 selects the retry radio and shows 45. A stored 0 also selects it, but the reaction
    // below then shows 30, as it accepts only values from 1 up.
    if (query.resumeInterval == -1) {
        deactivateOnError->setChecked(true);
        resumeInterval->setValue(defaultResumeMinutes);
    } else {
        retryOnError->setChecked(true);
        resumeInterval->setValue(query.resumeInterval);
    }
    deaktivierenClick();
}

void TFormEdit::loadProgram(const AccountEditorValues::Program &program)
{
    (program.name.isEmpty() ? defaultProgram : ownProgram)->setChecked(true);
    // An empty name means the program from the basic configuration. The reaction fills or clears
    // both fields, and must run even if the radio was already in the right state, since stored may
    // have changed.
    radioEMailClick();
}

void TFormEdit::loadSound(const QString &soundName)
{
    (soundName.isEmpty() ? defaultSound : ownSound)->setChecked(true);
    // Puts the newly stored sound name into the field even when the radio did not change and so
    // emitted nothing.
    radioKlangClick();
}

// The port first: setting the TLS box runs its reaction, so the port just
// loaded follows the TLS choice.
void TFormEdit::loadProtocol(const AccountEditorValues::ProtocolOptions &options, AccountEditorValues::Protocol kind)
{
    port->setValue(options.port);
    if (kind == AccountEditorValues::Protocol::Pop3)
        serverType->setText(QStringLiteral("POP3"));
    else if (kind == AccountEditorValues::Protocol::Imap)
        serverType->setText(QStringLiteral("IMAP4"));
    // If the box goes from off to on with port 110 loaded, checkBoxTlsClick() changes the port to
    // 995.
    implicitTls->setChecked(options.implicitTls);
    // IMAP and POP3 name the same upgrade command differently, hence the two captions.
    startTls->setText(kind == AccountEditorValues::Protocol::Imap ? _("Use &STARTTLS") : _("Use &STLS"));
    startTls->setChecked(options.startTls);
    enforceTls12->setChecked(options.tls12);
    enforceTls13->setChecked(options.tls13);
    alwaysAccept->setChecked(options.acceptAnyCertificate);
    tlsInfo->setPlainText(options.tlsInfo);
}

void TFormEdit::loadImap(const AccountEditorValues::Imap &imap)
{
    const bool shown = protocol == AccountEditorValues::Protocol::Imap;
    setTabShown(ImapTab, shown);
    // For other protocols the hidden controls keep their earlier contents.
    if (!shown)
        return;
    imapFolder->clear();
    imapFolder->addItems(imap.folders);
    // Must follow addItems(), because filling an empty combo box selects its first entry and would
    // replace the text.
    imapFolder->setCurrentText(imap.folder);
    hideSeen->setChecked(imap.hideSeen);
    // A stored 0 unchecks the box while the number field, limited to 1 and above, shows 1;
    // values() turns that back into 0. A stored 14 checks the box and comes back as 14.
    hideOld->setChecked(imap.hideAgeDays > 0);
    hideAgeDays->setValue(imap.hideAgeDays);
    syncReadStatus->setChecked(imap.syncReadStatus);
}

void TFormEdit::loadPop3(const AccountEditorValues::Pop3 &pop3)
{
    const bool shown = protocol == AccountEditorValues::Protocol::Pop3;
    setTabShown(Pop3Tab, shown);
    if (shown)
        apop->setChecked(pop3.apop);
}

// Reads the widgets, including those on hidden tabs, so the imap and pop3 parts matter only for
// the matching protocol. Choices made by radio or check box are turned back into the special
// values load() understands, such as -1 for no retry and 0 for no age limit.
AccountEditorValues TFormEdit::values() const
{
    AccountEditorValues values;
    values.protocol = protocol;
    values.common = {description->text(), host->text(), userName->text(), password->text()};
    values.query.mode = automaticQuery->isChecked() ? QueryMode::Automatic
                        : manualQuery->isChecked()  ? QueryMode::Manual
                                                    : QueryMode::Deactivated;
    values.query.interval = queryInterval->value();
    values.query.resumeInterval = deactivateOnError->isChecked() ? -1 : resumeInterval->value();
    // With the default program chosen both fields have been cleared, so the empty name itself
    // records that choice. The sound name works the same way.
    values.program = {programPath->text(), programParameter->text()};
    values.soundName = soundPath->text();
    values.color = selectedColor;
    values.options = {port->value(),
                      implicitTls->isChecked(),
                      startTls->isChecked(),
                      enforceTls12->isChecked(),
                      enforceTls13->isChecked(),
                      alwaysAccept->isChecked(),
                      tlsInfo->toPlainText()};
    for (int i = 0; i < imapFolder->count(); ++i)
        values.imap.folders.append(imapFolder->itemText(i));
    values.imap.folder = imapFolder->currentText();
    values.imap.hideSeen = hideSeen->isChecked();
    values.imap.hideAgeDays = hideOld->isChecked() ? hideAgeDays->value() : 0;
    values.imap.syncReadStatus = syncReadStatus->isChecked();
    values.pop3.apop = apop->isChecked();
    return values;
}

// Changes the fields but not stored, so switching to the default program and back shows the loaded
// path again, not the chosen one.
void TFormEdit::setProgramFile(const QString &path)
{
    programPath->setText(path);
    programParameter->clear();
}

void TFormEdit::setSoundFile(const QString &path) { soundPath->setText(path); }

void TFormEdit::setColor(quint32 value)
{
    // Moving a slider below emits valueChanged, which leads through trackBarChange() back here;
    // the nested call ends at this point.
    if (settingColor)
        return;
    settingColor = true;
    // Drops the top byte, so color() and values() give three channels only. For 0x00FFFF the
    // fields show red FF, green FF and blue 00, as red is the lowest byte.
    selectedColor = value & 0xFFFFFF;
    const QColor color = ColorRef::toColor(selectedColor);
    QPalette palette = selectedColorPanel->palette();
    palette.setColor(QPalette::Window, color);
    selectedColorPanel->setPalette(palette);
    blueEdit->setText(hexByte(color.blue()));
    greenEdit->setText(hexByte(color.green()));
    redEdit->setText(hexByte(color.red()));
    blueSlider->setValue(color.blue());
    greenSlider->setValue(color.green());
    redSlider->setValue(color.red());
    settingColor = false;
}

// Replaces one byte of the colour and keeps the other two. With 0x00FFFF selected and the blue
// slider, channel 2, moved to 0x80, the shift is 16 and the result is 0x80FFFF.
void TFormEdit::trackBarChange(int channel)
{
    const QSlider *sliders[] = {redSlider, greenSlider, blueSlider};
    const int shift = 8 * channel;
    const quint32 replaced = (selectedColor & ~(0xFFu << shift)) | (quint32(sliders[channel]->value() & 0xFF) << shift);
    setColor(replaced);
}

void TFormEdit::editColorChange()
{
    const int red = channelOf(redEdit);
    const int green = channelOf(greenEdit);
    const int blue = channelOf(blueEdit);
    // Red goes into the lowest byte: FF, 80 and 00 in the red, green and blue fields give
    // 0x0080FF. setColor() then rewrites the fields, so a single digit such as "A" turns into
    // "0A".
    setColor(quint32(red) | quint32(green) << 8 | quint32(blue) << 16);
}

// Serves the three query radios and the age box alike, so it refreshes both areas whichever was
// clicked. The error choices apply to automatic queries and are hidden, not merely disabled, for
// the others.
void TFormEdit::aktivClick()
{
    const bool automatic = automaticQuery->isChecked();
    queryIntervalLabel->setEnabled(automatic);
    queryInterval->setEnabled(automatic);
    queryMinutesLabel->setEnabled(automatic);
    onErrorGroup->setVisible(automatic);
    hideAgeDays->setEnabled(hideOld->isChecked());
}

void TFormEdit::deaktivierenClick()
{
    if (!stored)
        return;
    const bool retry = retryOnError->isChecked();
    resumeAfterLabel->setEnabled(retry);
    resumeInterval->setEnabled(retry);
    resumeMinutesLabel->setEnabled(retry);
    const int resume = stored->query.resumeInterval;
    // With 45 stored, choosing deactivation shows a disabled 30 and choosing retry again brings
    // back 45. Minutes typed in between are lost.
    resumeInterval->setValue(retry && resume >= 1 ? resume : defaultResumeMinutes);
}

void TFormEdit::radioEMailClick()
{
    const bool own = ownProgram->isChecked();
    // The account's own program is read from stored, which is empty before the first load(). The
    // default choice needs no stored value and may go on.
    if (own && !stored)
        return;
    programPath->setEnabled(own);
    programParameter->setEnabled(own);
    searchProgram->setEnabled(own);
    programPath->setText(own ? stored->program.name : QString());
    programParameter->setText(own ? stored->program.parameter : QString());
}

void TFormEdit::radioKlangClick()
{
    const bool own = ownSound->isChecked();
    if (own && !stored)
        return;
    soundPath->setEnabled(own);
    testSound->setEnabled(own);
    searchSound->setEnabled(own);
    soundPath->setText(own ? stored->soundName : QString());
}

// Certificate and version choices matter with either kind of TLS. They are only disabled without
// it, keeping their check marks, which values() still reports.
void TFormEdit::checkBoxStartTlsClick()
{
    const bool tls = implicitTls->isChecked() || startTls->isChecked();
    alwaysAccept->setEnabled(tls);
    enforceTls12->setEnabled(tls);
    enforceTls13->setEnabled(tls);
}

// Swaps the usual ports of POP3 (110 and 995) and IMAP (143 and 993) to match the TLS box. It goes
// by the number, not the protocol, and leaves others alone: 8143 stays 8143.
void TFormEdit::checkBoxTlsClick()
{
    const int current = port->value();
    const bool tls = implicitTls->isChecked();
    if (current == 110 && tls)
        port->setValue(995);
    else if (current == 143 && tls)
        port->setValue(993);
    else if (current == 995 && !tls)
        port->setValue(110);
    else if (current == 993 && !tls)
        port->setValue(143);
    checkBoxStartTlsClick();
}

void TFormEdit::checkImapHideAndSync()
{
    if (!loading && hideSeen->isChecked() && syncReadStatus->isChecked())
        emit readStatusWarningNeeded();
}

bool TFormEdit::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonPress) {
        const auto *press = static_cast<QMouseEvent *>(event);
        // The cast gives null for a watched object that is no button. The list holds no null, so
        // the index is then -1.
        const int swatch = swatches.indexOf(qobject_cast<QPushButton *>(watched));
        if (swatch >= 0) {
            if (press->button() == Qt::LeftButton)
                setColor(swatchColors[swatch]);
            // Presses with other buttons are swallowed too, so the swatch never acts as a push
            // button.
            return true;
        }
        if (watched == hideOldLabel && press->button() == Qt::LeftButton) {
            hideOld->toggle();
            aktivClick();
            return true;
        }
    }
    // Applies the field's text but lets the event pass on, so the double click still selects text
    // in the field as usual.
    if (event->type() == QEvent::MouseButtonDblClick
        && (watched == redEdit || watched == greenEdit || watched == blueEdit))
        editColorChange();
    return TBaseForm::eventFilter(watched, event);
}
