#pragma once

#include "Forms/Base/TBaseForm.h"
#include "Forms/EditServer/AccountEditorValues.h"

#include <QList>

#include <optional>

class QAction;
class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSlider;
class QSpinBox;
class QTabWidget;

// The account editor's form: every property of one account on its tabs. The
// controller loads the account's values and takes them back; the form keeps
// the enabling rules and the colour choice, and asks for its commands by signal.
class TFormEdit : public TBaseForm
{
    Q_OBJECT

public:
    enum Tab { CommonTab, QueryTab, EMailProgramTab, SoundTab, ColorTab, ProtocolTab, ImapTab, Pop3Tab };
    static constexpr quint32 swatchColors[16] = {0xFFFFFF, 0xF0F0F0, 0xE0E0E0, 0xC0C0C0, 0x00FFFF, 0xD0FFFF,
                                                 0xC0C0FF, 0x9090FF, 0x60FF60, 0xC0FFC0, 0xFFE0E0, 0xFFC0C0,
                                                 0xC0C000, 0xF0F040, 0xFF20FF, 0xFFC0FF};

    static constexpr int defaultResumeMinutes = 30;

    explicit TFormEdit(QWidget *owner = nullptr);

    // Shows the account's values (no question is asked meanwhile); a radio
    // switched back to the account's own choice shows its stored value again.
    void load(const AccountEditorValues &values);
    // What the tabs hold now, in the account's terms.
    AccountEditorValues values() const;
    // A file chosen for the account's own program (its command line starts
    // empty) or sound.
    void setProgramFile(const QString &path);
    void setSoundFile(const QString &path);

    void selectTab(Tab tab);

    // The one place that shows a colour (0x00BBGGRR); guarded against the
    // sliders' change reactions calling it back.
    void setColor(quint32 color);
    quint32 color() const { return selectedColor; }

signals:
    void okRequested();
    void searchEMailProgramRequested();
    void searchSoundFileRequested();
    void testSoundRequested();
    // Hide seen and synchronise read status were both switched on.
    void readStatusWarningNeeded();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildCommon();
    void buildQuery();
    void buildProgram();
    void buildSound();
    void buildColor();
    void buildProtocol();
    void buildImap();
    void buildPop3();
    QWidget *addTab(const char *name, const char *caption);
    void setTabShown(Tab tab, bool shown);

    void loadCommon(const AccountEditorValues::Common &common);
    void loadQuery(const AccountEditorValues::Query &query);
    void loadProgram(const AccountEditorValues::Program &program);
    void loadSound(const QString &soundName);
    void loadProtocol(const AccountEditorValues::ProtocolOptions &options, AccountEditorValues::Protocol protocol);
    void loadImap(const AccountEditorValues::Imap &imap);
    void loadPop3(const AccountEditorValues::Pop3 &pop3);

    // The enabling rules and reactions.
    void aktivClick();
    void deaktivierenClick();
    void radioEMailClick();
    void radioKlangClick();
    void checkBoxStartTlsClick();
    void checkBoxTlsClick();
    void trackBarChange(int channel);
    void editColorChange();
    void checkImapHideAndSync();

    QTabWidget *pageControl = nullptr;
    QAction *actionOk = nullptr;
    QAction *actionCancel = nullptr;
    QPushButton *buttonOk = nullptr;
    QPushButton *buttonCancel = nullptr;

    QLineEdit *description = nullptr;
    QLineEdit *host = nullptr;
    QLineEdit *userName = nullptr;
    QLineEdit *password = nullptr;

    QRadioButton *automaticQuery = nullptr;
    QRadioButton *manualQuery = nullptr;
    QRadioButton *deactivatedQuery = nullptr;
    QLabel *queryIntervalLabel = nullptr;
    QSpinBox *queryInterval = nullptr;
    QLabel *queryMinutesLabel = nullptr;
    QGroupBox *onErrorGroup = nullptr;
    QRadioButton *deactivateOnError = nullptr;
    QRadioButton *retryOnError = nullptr;
    QLabel *resumeAfterLabel = nullptr;
    QSpinBox *resumeInterval = nullptr;
    QLabel *resumeMinutesLabel = nullptr;

    QRadioButton *defaultProgram = nullptr;
    QRadioButton *ownProgram = nullptr;
    QLineEdit *programPath = nullptr;
    QLineEdit *programParameter = nullptr;
    QPushButton *searchProgram = nullptr;

    QRadioButton *defaultSound = nullptr;
    QRadioButton *ownSound = nullptr;
    QLineEdit *soundPath = nullptr;
    QPushButton *testSound = nullptr;
    QPushButton *searchSound = nullptr;

    QList<QPushButton *> swatches;
    QSlider *redSlider = nullptr;
    QSlider *greenSlider = nullptr;
    QSlider *blueSlider = nullptr;
    QLineEdit *redEdit = nullptr;
    QLineEdit *greenEdit = nullptr;
    QLineEdit *blueEdit = nullptr;
    QFrame *selectedColorPanel = nullptr;

    QSpinBox *port = nullptr;
    QLineEdit *serverType = nullptr;
    QCheckBox *implicitTls = nullptr;
    QCheckBox *startTls = nullptr;
    QCheckBox *enforceTls12 = nullptr;
    QCheckBox *enforceTls13 = nullptr;
    QCheckBox *alwaysAccept = nullptr;
    QPlainTextEdit *tlsInfo = nullptr;

    QComboBox *imapFolder = nullptr;
    QCheckBox *hideSeen = nullptr;
    QCheckBox *hideOld = nullptr;
    QLabel *hideOldLabel = nullptr;
    QSpinBox *hideAgeDays = nullptr;
    QCheckBox *syncReadStatus = nullptr;

    QCheckBox *apop = nullptr;

    // The account's values as loaded: what a radio switched back to the
    // account's own choice shows; none before the first load.
    std::optional<AccountEditorValues> stored;
    AccountEditorValues::Protocol protocol = AccountEditorValues::Protocol::Other;
    // Set while loading: no question is asked then.
    bool loading = false;
    quint32 selectedColor = 0xFFFFFF;
    bool settingColor = false;
};
