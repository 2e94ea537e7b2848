#pragma once

#include "Forms/Base/TBaseForm.h"

#include <QList>

class BaseServer;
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
// account is the form's data; the controller fills and stores it, the form
// keeps the enabling rules and the colour choice.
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

    BaseServer *account() const { return static_cast<BaseServer *>(getData()); }
    void selectTab(Tab tab);
    void setTabShown(Tab tab, bool shown);

    // The one place that shows a colour (0x00BBGGRR); guarded against the
    // sliders' change reactions calling it back.
    void setColor(quint32 color);
    quint32 color() const { return selectedColor; }

    // The enabling rules and reactions.
    void aktivClick();
    void deaktivierenClick();
    void radioEMailClick();
    void radioKlangClick();
    void checkBoxStartTlsClick();
    void checkBoxTlsClick();
    void trackBarChange(int channel);
    void editColorChange();

    QTabWidget *PageControl = nullptr;
    QAction *ActionOK = nullptr;
    QAction *ActionCancel = nullptr;
    QPushButton *ButtonOK = nullptr;
    QPushButton *ButtonCancel = nullptr;

    QLineEdit *Bezeichnung = nullptr;
    QLineEdit *Adresse = nullptr;
    QLineEdit *Name = nullptr;
    QLineEdit *ButtonedEditPassword = nullptr;

    QRadioButton *RadioAutomaticQuery = nullptr;
    QRadioButton *RadioManualQuery = nullptr;
    QRadioButton *RadioDeactivateServer = nullptr;
    QLabel *LabelQueryInterval = nullptr;
    QSpinBox *NumberBoxQueryInterval = nullptr;
    QLabel *LabelQueryMinutes = nullptr;
    QGroupBox *GroupBoxOnError = nullptr;
    QRadioButton *Deaktivieren = nullptr;
    QRadioButton *ErneutVersuchen = nullptr;
    QLabel *LabelResumeAfter = nullptr;
    QSpinBox *NumberBoxResumeInterval = nullptr;
    QLabel *LabelResumeMinutes = nullptr;

    QRadioButton *RadioEMailDefault = nullptr;
    QRadioButton *RadioEMailBestimmtes = nullptr;
    QLineEdit *EMailPfad = nullptr;
    QLineEdit *EMailOptionen = nullptr;
    QPushButton *ButtonSearchEMailProgram = nullptr;

    QRadioButton *RadioKlangDefault = nullptr;
    QRadioButton *RadioKlangBestimmten = nullptr;
    QLineEdit *KlangPfad = nullptr;
    QPushButton *ButtonTestSound = nullptr;
    QPushButton *ButtonSearchSoundFile = nullptr;

    QList<QPushButton *> swatches;
    QSlider *TrackBarRed = nullptr;
    QSlider *TrackBarGreen = nullptr;
    QSlider *TrackBarBlue = nullptr;
    QLineEdit *EditRed = nullptr;
    QLineEdit *EditGreen = nullptr;
    QLineEdit *EditBlue = nullptr;
    QFrame *PanelSelectedColor = nullptr;

    QSpinBox *NumberBoxPort = nullptr;
    QLineEdit *EditServerType = nullptr;
    QCheckBox *CheckBoxTLS = nullptr;
    QCheckBox *CheckBoxStartTLS = nullptr;
    QCheckBox *CheckBoxEnforceTLS12 = nullptr;
    QCheckBox *CheckBoxEnforceTLS13 = nullptr;
    QCheckBox *CheckBoxAlwaysAccept = nullptr;
    QPlainTextEdit *MemoSSLVersion = nullptr;

    QComboBox *ComboBoxImapFolder = nullptr;
    QCheckBox *CheckBoxHideSeenMails = nullptr;
    QCheckBox *CheckBoxHideAgeDays = nullptr;
    QLabel *LabelHideAgeDays = nullptr;
    QSpinBox *NumberBoxHideAgeDays = nullptr;
    QCheckBox *CheckBoxImap4SynchronizeReadStatus = nullptr;

    QCheckBox *CheckBoxAPOP = nullptr;

    // Set while the controller fills the form: no question is asked then.
    bool loading = false;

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
    void checkImapHideAndSync();

    quint32 selectedColor = 0xFFFFFF;
    bool settingColor = false;
};
