#pragma once

#include "Forms/Base/TBaseForm.h"

#include <QList>

class HotKeyEdit;
class QAbstractButton;
class QAction;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QStackedWidget;
class QTreeWidget;
class QTreeWidgetItem;

// A group of radio buttons known by item index, which may have none selected.
class RadioGroup
{
public:
    QGroupBox *box = nullptr;
    QList<QRadioButton *> buttons;

    int itemIndex() const;
    // -1 (or an index out of range) leaves no button checked.
    void setItemIndex(int index);
};

// The settings window: a tree of pages beside the cards of the settings. Its
// controller fills and stores it; the form keeps only the enabling rules of
// its own controls.
class TFormConfiguration : public TBaseForm
{
    Q_OBJECT

public:
    static constexpr int CardCount = 13;
    static constexpr int EMailProgramNode = 5;

    explicit TFormConfiguration(QWidget *owner = nullptr);

    // Tree nodes in index order, each carrying its card index (or -1, -2 for
    // the two groups).
    QList<QTreeWidgetItem *> nodes;
    void selectNode(int index);

    // The enabling rules.
    void showDialogClick();
    void showBalloonTipsClick();
    void checkBoxShowLinksClick();
    void updateAutoCheckClick();
    void spamAktiviertClick();
    void spamListViewClick();
    void proxyBenutzenClick(QRadioButton *sender);
    void checkBoxAutostartClick();
    void cbFontNameChange(QComboBox *sender);

    QTreeWidget *TreeView = nullptr;
    QStackedWidget *CardPanel = nullptr;
    QLabel *Icon = nullptr;
    QLabel *LabelTitle = nullptr;
    QList<QWidget *> cards;

    QAction *ActionOK = nullptr;
    QAction *ActionCancel = nullptr;
    QAction *ActionSpamNew = nullptr;
    QAction *ActionSpamEdit = nullptr;
    QAction *ActionSpamDel = nullptr;
    QPushButton *ButtonOK = nullptr;
    QPushButton *ButtonAbbrechen = nullptr;

    // Card 0
    QCheckBox *ShowVelmorantWindowOnStartup = nullptr;
    RadioGroup doubleClick; // RadioIgnorieren, RadioServerabfrage, RadioDetails, RadioEMailProgramm
    // Card 1
    QComboBox *CBFontName = nullptr;
    QComboBox *CBFontSize = nullptr;
    QLabel *LabelFontVorschau = nullptr;
    QCheckBox *CheckBoxPreferHtmlContent = nullptr;
    QCheckBox *CheckBoxShowLinks = nullptr;
    QCheckBox *CheckBoxShowLinksWarning = nullptr;
    QSpinBox *NumberBoxLines = nullptr;
    QSpinBox *NumberBoxKb = nullptr;
    QCheckBox *CheckBoxAutoabfrageNachLoeschen = nullptr;
    QCheckBox *CheckBoxConfirmDeletion = nullptr;
    QCheckBox *CheckBoxReadNextMailAfterDelete = nullptr;
    // Card 2
    QCheckBox *ShowVelmorant = nullptr;
    QCheckBox *ShowDetails = nullptr;
    QCheckBox *FlashLED = nullptr;
    QCheckBox *DeactivateNotifyOnClose = nullptr;
    QCheckBox *CheckBoxSuppressNotifications = nullptr;
    QCheckBox *ShowDialog = nullptr;
    QPushButton *ButtonTestDialog = nullptr;
    QCheckBox *CheckBoxDialogAlwaysOnTop = nullptr;
    QCheckBox *ShowBalloonTips = nullptr;
    QPushButton *ButtonTestBalloonTips = nullptr;
    RadioGroup balloonClick; // RadioGroupBalloonClick
    // Card 3
    QLineEdit *PfadKlang = nullptr;
    QPushButton *ButtonChooseSound = nullptr;
    QCheckBox *PlayWav = nullptr;
    QPushButton *BitBtnPlaySound = nullptr;
    QCheckBox *PlaySpeaker = nullptr;
    QPushButton *BitBtnPlaySpeaker = nullptr;
    // Card 4
    QLineEdit *PfadProgramm = nullptr;
    QPushButton *ButtonChooseProgram = nullptr;
    QLineEdit *Optionen = nullptr;
    QCheckBox *AutostartEMailProgramm = nullptr;
    QCheckBox *CloseOnEMailStart = nullptr;
    QCheckBox *DeactivateNotifyOnEMailStart = nullptr;
    // Card 5
    QCheckBox *UpdateAutoCheck = nullptr;
    QLabel *LabelCheckEvery = nullptr;
    QSpinBox *NumberBoxUpdateDays = nullptr;
    QLabel *LabelDays = nullptr;
    QLabel *UpdateLabelLast = nullptr;
    // Card 6
    QRadioButton *RadioButtonProxyNone = nullptr;
    QRadioButton *RadioButtonProxySystem = nullptr;
    QRadioButton *RadioButtonProxyHttp = nullptr;
    QRadioButton *RadioButtonProxySocks = nullptr;
    QLabel *LabelSystemProxy = nullptr;
    QList<QWidget *> httpProxyControls;
    QList<QWidget *> socksProxyControls;
    QLineEdit *ProxyName = nullptr;
    QSpinBox *NumberBoxProxyPort = nullptr;
    QLineEdit *ProxyUsername = nullptr;
    QLineEdit *ProxyPassword = nullptr;
    QLineEdit *SocksName = nullptr;
    QSpinBox *NumberBoxSocksPort = nullptr;
    QLineEdit *SocksUsername = nullptr;
    QLineEdit *SocksPassword = nullptr;
    QCheckBox *ProxyUseForQuerying = nullptr;
    // Card 7
    QCheckBox *SpamAktiviert = nullptr;
    QTreeWidget *SpamListView = nullptr; // columns zone, result and (hidden) option
    QPushButton *ButtonSpamHinzufuegen = nullptr;
    QPushButton *ButtonSpamBearbeiten = nullptr;
    QPushButton *ButtonSpamLoeschen = nullptr;
    QCheckBox *SpamKeineBenachrichtigung = nullptr;
    QCheckBox *SpamBetreffErweitern = nullptr;
    // Card 8
    RadioGroup trayDoubleClick; // RadioTrayFenster ... RadioTrayAutomatische
    RadioGroup trayLeftClick;   // RadioLeftClickIgnorieren, RadioLeftClickFenster, RadioLeftClickDetails
    QCheckBox *CheckBoxNotificationIconsHighRes = nullptr;
    QCheckBox *CheckBoxTrayIconShowQuerySymbol = nullptr;
    // Shown when the notification area reports no double click.
    QLabel *LabelTrayDoubleClickMissing = nullptr;
    // Card 9
    QTreeWidget *ListViewLanguages = nullptr;
    QLabel *LinkLabelTranslations = nullptr;
    // Card 10, by hot-key index, and their labels
    QList<HotKeyEdit *> hotKeys;
    QList<QLabel *> hotKeyLabels;
    // Shown when no hot key can work on this desktop.
    QLabel *LabelHotKeysInactive = nullptr;
    // Card 11
    QCheckBox *CheckBoxAutostartAllUsers = nullptr;
    QCheckBox *CheckBoxAutostartCurrentUser = nullptr;
    // Card 12
    QSpinBox *NumberBoxStartDelay = nullptr;
    QComboBox *ComboBoxTranslationErrors = nullptr;
    RadioGroup darkMode; // RadioGroupDarkMode

    // Set while the controller fills the form: no rule asks the user then.
    bool loading = false;

    // While a program the window waits for runs, nothing in it reacts and
    // neither its close box nor Escape closes it.
    void setWaiting(bool value);
    bool isWaiting() const { return waiting; }

public slots:
    void reject() override;

signals:
    // The form was shown and its tree has its texts: time to fill it.
    void shown();
    void okRequested();
    void flashLedChecked();
    void spamNewRequested();
    void spamEditRequested();
    void spamDeleteRequested();
    void chooseProgramRequested();
    void chooseSoundRequested();
    void playSoundRequested();
    void playSpeakerRequested();
    void testDialogRequested();
    void testBalloonRequested();
    void translationsLinkActivated(const QString &link);

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    bool waiting = false;
    void buildTree();
    void buildCards();
    void treeViewChange();
    QWidget *addCard(const char *objectName, const char *caption);
};
