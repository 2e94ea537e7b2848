#include "Forms/EditServer/TFormEdit.h"

#include "Data/Server/BaseServer.h"
#include "Encoding/Encoding.h"
#include "Forms/ColorRef.h"
#include "Forms/Pictures/Pictures.h"
#include "Platform/Texts/Gettext.h"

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

using Gettext::N_;

namespace {

template<typename Widget>
Widget *named(Widget *widget, const char *name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

QString text(const char *english)
{
    return QString::fromUtf8(english);
}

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

QBoxLayout *boxLayout(QGroupBox *group)
{
    return static_cast<QBoxLayout *>(group->layout());
}

QSpinBox *numberBox(const char *name, int minimum, int maximum)
{
    auto *box = named(new QSpinBox, name);
    box->setRange(minimum, maximum);
    return box;
}

QString hexByte(int value)
{
    return QStringLiteral("%1").arg(value, 2, 16, QLatin1Char('0')).toUpper();
}

// A hex edit's channel: trimmed, padded to two characters, each digit's value
// (0 for a character that is none).
int channelOf(const QLineEdit *edit)
{
    QString digits = edit->text().trimmed();
    while (digits.size() < 2)
        digits.prepend(u'0');
    return 16 * Encoding::hexDigitValue(digits[0].unicode()) + Encoding::hexDigitValue(digits[1].unicode());
}

} // namespace

TFormEdit::TFormEdit(QWidget *owner)
    : TBaseForm(owner)
{
    setObjectName(QStringLiteral("FormEdit"));
    resize(560, 480);
    auto *layout = new QVBoxLayout(this);
    PageControl = named(new QTabWidget, "PageControl");
    // Every page's tab stays in sight, in German too: the window widens instead.
    PageControl->setUsesScrollButtons(false);
    layout->addWidget(PageControl, 1);
    buildCommon();
    buildQuery();
    buildProgram();
    buildSound();
    buildColor();
    buildProtocol();
    buildImap();
    buildPop3();

    ActionOK = named(new QAction(text(N_("&OK")), this), "ActionOK");
    ActionCancel = named(new QAction(text(N_("&Cancel")), this), "ActionCancel");
    ActionCancel->setShortcut(Qt::Key_Escape);
    addAction(ActionCancel);
    connect(ActionOK, &QAction::triggered, this, &TFormEdit::okRequested);
    connect(ActionCancel, &QAction::triggered, this, [this] { hide(); });
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    ButtonOK = named(new QPushButton(text(N_("&OK"))), "ButtonOK");
    ButtonOK->setDefault(true);
    ButtonCancel = named(new QPushButton(text(N_("&Cancel"))), "ButtonCancel");
    buttons->addWidget(ButtonOK);
    buttons->addWidget(ButtonCancel);
    layout->addLayout(buttons);
    connect(ButtonOK, &QPushButton::clicked, ActionOK, &QAction::trigger);
    connect(ButtonCancel, &QPushButton::clicked, ActionCancel, &QAction::trigger);
}

QWidget *TFormEdit::addTab(const char *name, const char *caption)
{
    auto *page = named(new QWidget, name);
    new QVBoxLayout(page);
    PageControl->addTab(page, text(caption));
    return page;
}

void TFormEdit::buildCommon()
{
    auto *layout = static_cast<QBoxLayout *>(addTab("TabCommon", N_("Common"))->layout());
    QGroupBox *group = addGroup(layout, N_("Label"),
                                N_("The label appears first in the server list and can be arbitrarily set by you. For "
                                   "example, you can enter your e-mail address here."));
    Bezeichnung = named(new QLineEdit, "Bezeichnung");
    boxLayout(group)->addWidget(Bezeichnung);
    group = addGroup(layout, N_("Incoming Mail Server"),
                     N_("Enter the server name that is used for retrieving e-mails."));
    boxLayout(group)->addWidget(new QLabel(text(N_("Example: imap.example.com"))));
    Adresse = named(new QLineEdit, "Adresse");
    boxLayout(group)->addWidget(Adresse);
    group = addGroup(layout, N_("User Settings"),
                     N_("With this data you log on to the server to retrieve your e-mails. You can leave the password "
                        "blank if you want to enter it each time Velmorant starts, preventing it to be stored on the "
                        "hard disk."));
    auto *grid = new QGridLayout;
    Name = named(new QLineEdit, "Name");
    ButtonedEditPassword = named(new QLineEdit, "ButtonedEditPassword");
    ButtonedEditPassword->setEchoMode(QLineEdit::Password);
    addRevealButton(ButtonedEditPassword, QStringLiteral("ButtonedEditPasswordRightButton"));
    auto *nameLabel = new QLabel(text(N_("&Name")));
    nameLabel->setBuddy(Name);
    auto *passwordLabel = new QLabel(text(N_("&Password")));
    passwordLabel->setBuddy(ButtonedEditPassword);
    grid->addWidget(nameLabel, 0, 0);
    grid->addWidget(Name, 0, 1);
    grid->addWidget(passwordLabel, 1, 0);
    grid->addWidget(ButtonedEditPassword, 1, 1);
    boxLayout(group)->addLayout(grid);
    layout->addStretch(1);
}

void TFormEdit::buildQuery()
{
    auto *layout = static_cast<QBoxLayout *>(addTab("TabQuery", N_("Query"))->layout());
    QGroupBox *group = addGroup(layout, N_("Query Mode"),
                                N_("Here you specify whether to check automatically and periodically the server for "
                                   "new e-mails."));
    RadioAutomaticQuery = named(new QRadioButton(text(N_("Automatic Query"))), "RadioAutomaticQuery");
    RadioManualQuery = named(new QRadioButton(text(N_("Manual Query"))), "RadioManualQuery");
    RadioDeactivateServer = named(new QRadioButton(text(N_("Deactivate Server"))), "RadioDeactivateServer");
    for (QRadioButton *radio : {RadioAutomaticQuery, RadioManualQuery, RadioDeactivateServer}) {
        boxLayout(group)->addWidget(radio);
        connect(radio, &QRadioButton::toggled, this, [this](bool on) {
            if (on)
                aktivClick();
        });
    }
    auto *row = new QHBoxLayout;
    LabelQueryInterval = named(new QLabel(text(N_("Query Interval"))), "LabelQueryInterval");
    NumberBoxQueryInterval = numberBox("NumberBoxQueryInterval", 1, 99999);
    LabelQueryMinutes = named(new QLabel(text(N_("Minutes"))), "LabelQueryMinutes");
    row->addWidget(LabelQueryInterval);
    row->addWidget(NumberBoxQueryInterval);
    row->addWidget(LabelQueryMinutes);
    row->addStretch(1);
    boxLayout(group)->addLayout(row);

    GroupBoxOnError = addGroup(layout, N_("On Error"));
    GroupBoxOnError->setObjectName(QStringLiteral("GroupBoxOnError"));
    Deaktivieren = named(new QRadioButton(text(N_("Deactivate Automatic Query"))), "Deaktivieren");
    ErneutVersuchen = named(new QRadioButton(text(N_("Retry again"))), "ErneutVersuchen");
    boxLayout(GroupBoxOnError)->addWidget(Deaktivieren);
    row = new QHBoxLayout;
    LabelResumeAfter = named(new QLabel(text(N_("After"))), "LabelResumeAfter");
    NumberBoxResumeInterval = numberBox("NumberBoxResumeInterval", 1, 99999);
    LabelResumeMinutes = named(new QLabel(text(N_("Minutes"))), "LabelResumeMinutes");
    row->addWidget(ErneutVersuchen);
    row->addWidget(LabelResumeAfter);
    row->addWidget(NumberBoxResumeInterval);
    row->addWidget(LabelResumeMinutes);
    row->addStretch(1);
    boxLayout(GroupBoxOnError)->addLayout(row);
    for (QRadioButton *radio : {Deaktivieren, ErneutVersuchen})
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
    RadioEMailDefault =
        named(new QRadioButton(text(N_("use e-mail program from &basic configuration"))), "RadioEMailDefault");
    RadioEMailBestimmtes =
        named(new QRadioButton(text(N_("use the &following e-mail program"))), "RadioEMailBestimmtes");
    boxLayout(group)->addWidget(RadioEMailDefault);
    boxLayout(group)->addWidget(RadioEMailBestimmtes);
    auto *row = new QHBoxLayout;
    EMailPfad = named(new QLineEdit, "EMailPfad");
    ButtonSearchEMailProgram = named(new QPushButton(text(N_("Search..."))), "ButtonSearchEMailProgram");
    row->addWidget(EMailPfad, 1);
    row->addWidget(ButtonSearchEMailProgram);
    boxLayout(group)->addLayout(row);
    boxLayout(group)->addWidget(new QLabel(text(N_("Command line"))));
    EMailOptionen = named(new QLineEdit, "EMailOptionen");
    boxLayout(group)->addWidget(EMailOptionen);
    for (QRadioButton *radio : {RadioEMailDefault, RadioEMailBestimmtes})
        connect(radio, &QRadioButton::toggled, this, [this](bool on) {
            if (on)
                radioEMailClick();
        });
    connect(ButtonSearchEMailProgram, &QPushButton::clicked, this, &TFormEdit::searchEMailProgramRequested);
    layout->addStretch(1);
}

void TFormEdit::buildSound()
{
    auto *layout = static_cast<QBoxLayout *>(addTab("TabSound", N_("Sound"))->layout());
    QGroupBox *group = addGroup(layout, N_("Sound"));
    RadioKlangDefault =
        named(new QRadioButton(text(N_("use sound from the basic configuration"))), "RadioKlangDefault");
    RadioKlangBestimmten = named(new QRadioButton(text(N_("Use Following Sound File:"))), "RadioKlangBestimmten");
    boxLayout(group)->addWidget(RadioKlangDefault);
    boxLayout(group)->addWidget(RadioKlangBestimmten);
    auto *row = new QHBoxLayout;
    KlangPfad = named(new QLineEdit, "KlangPfad");
    ButtonTestSound = named(new QPushButton(text(N_("Play"))), "ButtonTestSound");
    ButtonSearchSoundFile = named(new QPushButton(text(N_("Search..."))), "ButtonSearchSoundFile");
    row->addWidget(KlangPfad, 1);
    row->addWidget(ButtonTestSound);
    row->addWidget(ButtonSearchSoundFile);
    boxLayout(group)->addLayout(row);
    for (QRadioButton *radio : {RadioKlangDefault, RadioKlangBestimmten})
        connect(radio, &QRadioButton::toggled, this, [this](bool on) {
            if (on)
                radioKlangClick();
        });
    connect(ButtonTestSound, &QPushButton::clicked, this, &TFormEdit::testSoundRequested);
    connect(ButtonSearchSoundFile, &QPushButton::clicked, this, &TFormEdit::searchSoundFileRequested);
    layout->addStretch(1);
}

void TFormEdit::buildColor()
{
    auto *layout = static_cast<QBoxLayout *>(addTab("TabColor", N_("Color"))->layout());
    QGroupBox *group = addGroup(layout, N_("Background color for this server in mail and server list"));
    auto *swatchRow = new QHBoxLayout;
    for (int i = 0; i < 16; ++i) {
        auto *swatch = new QPushButton;
        swatch->setObjectName(QStringLiteral("Shape%1").arg(i + 1));
        swatch->setFixedSize(22, 22);
        swatch->setFlat(true);
        swatch->setAutoFillBackground(true);
        QPalette palette = swatch->palette();
        palette.setColor(QPalette::Button, ColorRef::toColor(swatchColors[i]));
        swatch->setPalette(palette);
        swatch->installEventFilter(this);
        swatchRow->addWidget(swatch);
        swatches.append(swatch);
    }
    swatchRow->addStretch(1);
    boxLayout(group)->addLayout(swatchRow);
    auto *grid = new QGridLayout;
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
        edit->installEventFilter(this);
        grid->addWidget(caption, line, 0);
        grid->addWidget(slider, line, 1);
        grid->addWidget(edit, line, 2);
        connect(slider, &QSlider::valueChanged, this, [this, line] { trackBarChange(line); });
        connect(edit, &QLineEdit::editingFinished, this, [this] { editColorChange(); });
    };
    addChannel(0, "R", TrackBarRed, EditRed, "TrackBarRed", "EditRed");
    addChannel(1, "G", TrackBarGreen, EditGreen, "TrackBarGreen", "EditGreen");
    addChannel(2, "B", TrackBarBlue, EditBlue, "TrackBarBlue", "EditBlue");
    boxLayout(group)->addLayout(grid);
    boxLayout(group)->addWidget(new QLabel(text(N_("Selected Color"))));
    PanelSelectedColor = named(new QFrame, "PanelSelectedColor");
    PanelSelectedColor->setFrameShape(QFrame::Box);
    PanelSelectedColor->setMinimumHeight(40);
    PanelSelectedColor->setAutoFillBackground(true);
    boxLayout(group)->addWidget(PanelSelectedColor);
    layout->addStretch(1);
}

void TFormEdit::buildProtocol()
{
    auto *layout = static_cast<QBoxLayout *>(addTab("TabProtocol", N_("Protocol Options"))->layout());
    QGroupBox *group = addGroup(layout, N_("Port"));
    NumberBoxPort = numberBox("NumberBoxPort", 0, 65535);
    boxLayout(group)->addWidget(NumberBoxPort);
    group = addGroup(layout, N_("Server Type"),
                     N_("The server type and its protocol cannot be changed here. You need to add a new server when "
                        "you want to switch from POP3 to IMAP4 and vice versa."));
    EditServerType = named(new QLineEdit, "EditServerType");
    EditServerType->setReadOnly(true);
    EditServerType->setEnabled(false);
    boxLayout(group)->addWidget(EditServerType);
    group = addGroup(layout, N_("SSL Options"));
    CheckBoxTLS = named(new QCheckBox(text(N_("Use &TLS"))), "CheckBoxTLS");
    CheckBoxStartTLS = named(new QCheckBox, "CheckBoxStartTLS");
    CheckBoxEnforceTLS12 = named(new QCheckBox(text(N_("Enforce TLS V1.&2"))), "CheckBoxEnforceTLS12");
    CheckBoxEnforceTLS13 = named(new QCheckBox(text(N_("Enforce TLS V1.&3"))), "CheckBoxEnforceTLS13");
    CheckBoxAlwaysAccept = named(new QCheckBox(text(N_("Always &accept SSL certificate"))), "CheckBoxAlwaysAccept");
    for (QCheckBox *box : {CheckBoxTLS, CheckBoxStartTLS, CheckBoxEnforceTLS12, CheckBoxEnforceTLS13, CheckBoxAlwaysAccept})
        boxLayout(group)->addWidget(box);
    MemoSSLVersion = named(new QPlainTextEdit, "MemoSSLVersion");
    MemoSSLVersion->setReadOnly(true);
    boxLayout(group)->addWidget(MemoSSLVersion);
    for (QCheckBox *box : {CheckBoxTLS, CheckBoxEnforceTLS12, CheckBoxEnforceTLS13})
        connect(box, &QCheckBox::toggled, this, [this] { checkBoxTlsClick(); });
    connect(CheckBoxStartTLS, &QCheckBox::toggled, this, [this] { checkBoxStartTlsClick(); });
}

void TFormEdit::buildImap()
{
    auto *layout = static_cast<QBoxLayout *>(addTab("TabImap", N_("IMAP4 Options"))->layout());
    QGroupBox *group = addGroup(layout, N_("IMAP4 Folder"),
                                N_("You need to query this server in order to see a list of available folders here."));
    ComboBoxImapFolder = named(new QComboBox, "ComboBoxImapFolder");
    ComboBoxImapFolder->setEditable(true);
    boxLayout(group)->addWidget(ComboBoxImapFolder);
    CheckBoxHideSeenMails =
        named(new QCheckBox(text(N_("Hide e-mails already marked as seen"))), "CheckBoxHideSeenMails");
    boxLayout(group)->addWidget(CheckBoxHideSeenMails);
    auto *row = new QHBoxLayout;
    CheckBoxHideAgeDays = named(new QCheckBox, "CheckBoxHideAgeDays");
    LabelHideAgeDays = named(new QLabel(text(N_("Hide e-mails older than"))), "LabelHideAgeDays");
    LabelHideAgeDays->installEventFilter(this);
    NumberBoxHideAgeDays = numberBox("NumberBoxHideAgeDays", 1, 999);
    NumberBoxHideAgeDays->setSingleStep(1);
    row->addWidget(CheckBoxHideAgeDays);
    row->addWidget(LabelHideAgeDays);
    row->addWidget(NumberBoxHideAgeDays);
    row->addWidget(new QLabel(text(N_("days"))));
    row->addStretch(1);
    boxLayout(group)->addLayout(row);
    connect(CheckBoxHideAgeDays, &QCheckBox::toggled, this, [this] { aktivClick(); });
    group = addGroup(layout, N_("Query Options"),
                     N_("This synchronizes the mail read status in both ways, meaning that e-mails marked as read in "
                        "Velmorant will be marked as read on the server and vice versa. Marking a mail as unread is not "
                        "synchronized."));
    CheckBoxImap4SynchronizeReadStatus =
        named(new QCheckBox(text(N_("Synchronize mail read status"))), "CheckBoxImap4SynchronizeReadStatus");
    boxLayout(group)->addWidget(CheckBoxImap4SynchronizeReadStatus);
    for (QCheckBox *box : {CheckBoxHideSeenMails, CheckBoxImap4SynchronizeReadStatus})
        connect(box, &QCheckBox::toggled, this, [this] { checkImapHideAndSync(); });
    layout->addStretch(1);
}

void TFormEdit::buildPop3()
{
    auto *layout = static_cast<QBoxLayout *>(addTab("TabPop3", N_("POP3 Options"))->layout());
    QGroupBox *group = addGroup(layout, N_("POP3 Options"));
    CheckBoxAPOP = named(new QCheckBox(text(N_("Use &APOP"))), "CheckBoxAPOP");
    boxLayout(group)->addWidget(CheckBoxAPOP);
    layout->addStretch(1);
}

void TFormEdit::selectTab(Tab tab)
{
    PageControl->setCurrentIndex(tab);
}

void TFormEdit::setTabShown(Tab tab, bool shown)
{
    PageControl->setTabVisible(tab, shown);
}

void TFormEdit::setColor(quint32 value)
{
    if (settingColor)
        return;
    settingColor = true;
    selectedColor = value & 0xFFFFFF;
    const QColor color = ColorRef::toColor(selectedColor);
    QPalette palette = PanelSelectedColor->palette();
    palette.setColor(QPalette::Window, color);
    PanelSelectedColor->setPalette(palette);
    EditBlue->setText(hexByte(color.blue()));
    EditGreen->setText(hexByte(color.green()));
    EditRed->setText(hexByte(color.red()));
    TrackBarBlue->setValue(color.blue());
    TrackBarGreen->setValue(color.green());
    TrackBarRed->setValue(color.red());
    settingColor = false;
}

void TFormEdit::trackBarChange(int channel)
{
    const QSlider *sliders[] = {TrackBarRed, TrackBarGreen, TrackBarBlue};
    const int shift = 8 * channel;
    const quint32 replaced = (selectedColor & ~(0xFFu << shift)) | (quint32(sliders[channel]->value() & 0xFF) << shift);
    setColor(replaced);
}

void TFormEdit::editColorChange()
{
    const int red = channelOf(EditRed);
    const int green = channelOf(EditGreen);
    const int blue = channelOf(EditBlue);
    setColor(quint32(red) | quint32(green) << 8 | quint32(blue) << 16);
}

void TFormEdit::aktivClick()
{
    const bool automatic = RadioAutomaticQuery->isChecked();
    LabelQueryInterval->setEnabled(automatic);
    NumberBoxQueryInterval->setEnabled(automatic);
    LabelQueryMinutes->setEnabled(automatic);
    GroupBoxOnError->setVisible(automatic);
    NumberBoxHideAgeDays->setEnabled(CheckBoxHideAgeDays->isChecked());
}

void TFormEdit::deaktivierenClick()
{
    const BaseServer *server = account();
    if (!server)
        return;
    const bool retry = ErneutVersuchen->isChecked();
    LabelResumeAfter->setEnabled(retry);
    NumberBoxResumeInterval->setEnabled(retry);
    LabelResumeMinutes->setEnabled(retry);
    const qint32 stored = server->getResumeInterval();
    NumberBoxResumeInterval->setValue(retry && stored >= 1 ? stored : defaultResumeMinutes);
}

void TFormEdit::radioEMailClick()
{
    const bool own = RadioEMailBestimmtes->isChecked();
    const BaseServer *server = account();
    if (own && !server)
        return;
    EMailPfad->setEnabled(own);
    EMailOptionen->setEnabled(own);
    ButtonSearchEMailProgram->setEnabled(own);
    EMailPfad->setText(own ? server->getProgramName() : QString());
    EMailOptionen->setText(own ? server->getProgramParameter() : QString());
}

void TFormEdit::radioKlangClick()
{
    const bool own = RadioKlangBestimmten->isChecked();
    const BaseServer *server = account();
    if (own && !server)
        return;
    KlangPfad->setEnabled(own);
    ButtonTestSound->setEnabled(own);
    ButtonSearchSoundFile->setEnabled(own);
    KlangPfad->setText(own ? server->getSoundName() : QString());
}

void TFormEdit::checkBoxStartTlsClick()
{
    const bool tls = CheckBoxTLS->isChecked() || CheckBoxStartTLS->isChecked();
    CheckBoxAlwaysAccept->setEnabled(tls);
    CheckBoxEnforceTLS12->setEnabled(tls);
    CheckBoxEnforceTLS13->setEnabled(tls);
}

void TFormEdit::checkBoxTlsClick()
{
    const int port = NumberBoxPort->value();
    const bool tls = CheckBoxTLS->isChecked();
    if (port == 110 && tls)
        NumberBoxPort->setValue(995);
    else if (port == 143 && tls)
        NumberBoxPort->setValue(993);
    else if (port == 995 && !tls)
        NumberBoxPort->setValue(110);
    else if (port == 993 && !tls)
        NumberBoxPort->setValue(143);
    checkBoxStartTlsClick();
}

void TFormEdit::checkImapHideAndSync()
{
    if (!loading && CheckBoxHideSeenMails->isChecked() && CheckBoxImap4SynchronizeReadStatus->isChecked())
        emit readStatusWarningNeeded();
}

bool TFormEdit::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonPress) {
        const auto *press = static_cast<QMouseEvent *>(event);
        const int swatch = swatches.indexOf(qobject_cast<QPushButton *>(watched));
        if (swatch >= 0) {
            if (press->button() == Qt::LeftButton)
                setColor(swatchColors[swatch]);
            return true;
        }
        if (watched == LabelHideAgeDays && press->button() == Qt::LeftButton) {
            CheckBoxHideAgeDays->toggle();
            aktivClick();
            return true;
        }
    }
    if (event->type() == QEvent::MouseButtonDblClick && (watched == EditRed || watched == EditGreen || watched == EditBlue))
        editColorChange();
    return TBaseForm::eventFilter(watched, event);
}
