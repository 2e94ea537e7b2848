#pragma once

#include "Forms/Base/TBaseForm.h"
#include "Forms/Configuration/ConfigurationValues.h"

#include <QList>

#include <array>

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
// controller loads and stores the pages as plain values (ConfigurationValues.h)
// and answers the commands the form signals; the form keeps its controls and
// their enabling rules to itself. Every control carries its control name as
// its object name.
class TFormConfiguration : public TBaseForm
{
    Q_OBJECT

public:
    static constexpr int CardCount = 13;
    static constexpr int EMailProgramNode = 5;

    explicit TFormConfiguration(QWidget *owner = nullptr);

    // Tree nodes by index (parents before their children).
    void selectNode(int index);
    // The first page, the tree open.
    void showFirstPage();

    void load(const MainWindowValues &values);
    void store(MainWindowValues &values) const;
    void load(const PreviewValues &values);
    void store(PreviewValues &values) const;
    // Asks nothing while it loads.
    void load(const NotifyValues &values);
    void store(NotifyValues &values) const;
    void load(const SoundValues &values);
    void store(SoundValues &values) const;
    void load(const MailProgramValues &values);
    void store(MailProgramValues &values) const;
    void load(const UpdateValues &values);
    void store(UpdateValues &values) const;
    void load(const ProxyValues &values);
    void store(ProxyValues &values) const;
    // The first entry, if any, selected.
    void load(const SpamValues &values);
    void store(SpamValues &values) const;
    void load(const TrayValues &values);
    void store(TrayValues &values) const;
    void load(const LanguageValues &values);
    void store(LanguageValues &values) const;
    void load(const HotKeyValues &values);
    void store(HotKeyValues &values) const;
    void load(const AutostartValues &values);
    void store(AutostartValues &values) const;
    void load(const ExtrasValues &values);
    void store(ExtrasValues &values) const;

    // The system proxy beside its button.
    void setSystemProxy(const QString &text);

    // The block lists, edited one entry at a time: the first selected entry
    // (-1 for none), an entry by index, a new one before `at` (at the end for
    // -1) left selected, and one removed with the next (or first) selected.
    int selectedSpamEntry() const;
    SpamEntry spamEntry(int index) const;
    void insertSpamEntry(int at, const SpamEntry &entry);
    void replaceSpamEntry(int index, const SpamEntry &entry);
    void removeSpamEntry(int index);

    // A chosen sound file is played from then on.
    void soundFileChosen(const QString &file);
    // Another chosen program drops the old program's command line.
    void programChosen(const QString &file);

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
    void chooseProgramRequested(const QString &current);
    void chooseSoundRequested(const QString &current);
    void playSoundRequested(const QString &file);
    void playSpeakerRequested();
    void testDialogRequested();
    void testBalloonRequested();
    void translationsLinkActivated(const QString &link);

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    bool waiting = false;
    // Set while a page loads: no rule asks the user then.
    bool loading = false;

    void buildTree();
    void buildCards();
    void treeViewChange();
    QWidget *addCard(const char *objectName, const char *caption);

    // The enabling rules.
    void followShowDialog();
    void followBalloonTips();
    void followShowLinks();
    void followUpdateCheck();
    void followSpamEnabled();
    void followSpamSelection();
    void chooseProxy(QRadioButton *chosen);
    void followAutostart();
    void showFontPreview(QComboBox *changed);
    void fillFontList(const QString &selected);

    // Tree nodes in index order, each carrying its card index (or -1, -2 for
    // the two groups).
    QList<QTreeWidgetItem *> nodes;
    QTreeWidget *pageTree = nullptr;
    QStackedWidget *cardPanel = nullptr;
    QLabel *pageIcon = nullptr;
    QLabel *pageTitle = nullptr;
    QList<QWidget *> cards;

    QAction *okAction = nullptr;
    QAction *cancelAction = nullptr;
    QAction *spamNewAction = nullptr;
    QAction *spamEditAction = nullptr;
    QAction *spamDeleteAction = nullptr;
    QPushButton *okButton = nullptr;
    QPushButton *cancelButton = nullptr;

    // The main window
    QCheckBox *showOnStartup = nullptr;
    RadioGroup doubleClick;
    // The preview
    QComboBox *fontName = nullptr;
    QComboBox *fontSize = nullptr;
    QLabel *fontPreview = nullptr;
    QCheckBox *preferHtml = nullptr;
    QCheckBox *showLinks = nullptr;
    QCheckBox *warnOnLinkClick = nullptr;
    QSpinBox *messageLines = nullptr;
    QSpinBox *messageKb = nullptr;
    QCheckBox *queryAfterDelete = nullptr;
    QCheckBox *confirmDeletion = nullptr;
    QCheckBox *readNextAfterDelete = nullptr;
    // Notification
    QCheckBox *showMainWindow = nullptr;
    QCheckBox *showPreview = nullptr;
    QCheckBox *flashLed = nullptr;
    QCheckBox *deactivateNotifyOnClose = nullptr;
    QCheckBox *suppressNotifications = nullptr;
    QCheckBox *showDialog = nullptr;
    QPushButton *testDialogButton = nullptr;
    QCheckBox *dialogAlwaysOnTop = nullptr;
    QCheckBox *showBalloonTips = nullptr;
    QPushButton *testBalloonButton = nullptr;
    RadioGroup balloonClick;
    // Sound
    QLineEdit *soundFile = nullptr;
    QPushButton *chooseSoundButton = nullptr;
    QCheckBox *playSound = nullptr;
    QPushButton *playSoundButton = nullptr;
    QCheckBox *playSpeaker = nullptr;
    QPushButton *playSpeakerButton = nullptr;
    // The e-mail program
    QLineEdit *programPath = nullptr;
    QPushButton *chooseProgramButton = nullptr;
    QLineEdit *programParameters = nullptr;
    QCheckBox *startProgramOnNewMail = nullptr;
    QCheckBox *closeOnProgramStart = nullptr;
    QCheckBox *deactivateNotifyOnProgramStart = nullptr;
    // The update query
    QCheckBox *updateAutoCheck = nullptr;
    QLabel *checkEveryLabel = nullptr;
    QSpinBox *updateDays = nullptr;
    QLabel *daysLabel = nullptr;
    QLabel *lastUpdateCheck = nullptr;
    // The proxy, its buttons by type
    std::array<QRadioButton *, ProxyValues::TypeCount> proxyTypes{};
    QLabel *systemProxy = nullptr;
    QList<QWidget *> httpProxyControls;
    QList<QWidget *> socksProxyControls;
    QLineEdit *httpHost = nullptr;
    QSpinBox *httpPort = nullptr;
    QLineEdit *httpUsername = nullptr;
    QLineEdit *httpPassword = nullptr;
    QLineEdit *socksHost = nullptr;
    QSpinBox *socksPort = nullptr;
    QLineEdit *socksUsername = nullptr;
    QLineEdit *socksPassword = nullptr;
    QCheckBox *proxyForQuerying = nullptr;
    // The spam filter
    QCheckBox *spamEnabled = nullptr;
    QTreeWidget *spamList = nullptr; // columns zone, result and (hidden) option
    QPushButton *spamNewButton = nullptr;
    QPushButton *spamEditButton = nullptr;
    QPushButton *spamDeleteButton = nullptr;
    QCheckBox *spamNoNotification = nullptr;
    QCheckBox *spamChangeSubject = nullptr;
    // The tray icon
    RadioGroup trayDoubleClick;
    RadioGroup trayLeftClick;
    QCheckBox *highResolutionIcons = nullptr;
    QCheckBox *showQuerySymbol = nullptr;
    QLabel *trayDoubleClickMissing = nullptr;
    // The language
    QTreeWidget *languageList = nullptr;
    QLabel *translationsLink = nullptr;
    // The hot keys by index, and their labels
    QList<HotKeyEdit *> hotKeys;
    QList<QLabel *> hotKeyLabels;
    QLabel *hotKeysInactive = nullptr;
    // Autostart
    QCheckBox *autostartAllUsers = nullptr;
    QCheckBox *autostartCurrentUser = nullptr;
    // Extras
    QSpinBox *startDelay = nullptr;
    QComboBox *translationErrors = nullptr;
    RadioGroup darkMode;
};
