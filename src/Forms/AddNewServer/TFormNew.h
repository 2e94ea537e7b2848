#pragma once

#include "Forms/Base/TBaseForm.h"

class QAction;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QStackedWidget;
class QWidget;

// The new-account wizard's window: a header with the step's title and counter,
// the four steps as cards, and the button row. It holds no logic; its
// controller connects the actions and reacts to them.
class TFormNew : public TBaseForm
{
public:
    explicit TFormNew(QWidget *owner);

    QLabel *AssistentText1 = nullptr; // step title
    QLabel *AssistentText2 = nullptr; // "Step n of 4"
    QLabel *ImageHeader = nullptr;
    QStackedWidget *CardPanel = nullptr;

    // Step 0
    QWidget *Card1EMail = nullptr;
    QLineEdit *EMailAddress = nullptr;
    QLabel *ISPDBLabel = nullptr;
    QProgressBar *ISPDBProgress = nullptr;

    // Step 1
    QWidget *Card2ServerData = nullptr;
    QLineEdit *HostName = nullptr;
    QComboBox *ComboBoxType = nullptr; // 0 POP3, 1 IMAP4
    QSpinBox *NumberBoxPort = nullptr;
    QCheckBox *CheckBoxSSL = nullptr;
    QCheckBox *CheckBoxSTARTTLS = nullptr;
    QCheckBox *CheckBoxAcceptAllCertificates = nullptr;

    // Step 2
    QWidget *Card3Account = nullptr;
    QLineEdit *UserName = nullptr;
    QLineEdit *Password = nullptr;
    QAction *PasswordRightButton = nullptr;
    QLabel *LabelIncomingServer = nullptr; // where the login will go
    QGroupBox *GroupIspDb = nullptr;
    QComboBox *ComboBoxIspDbType = nullptr;
    QLabel *LabelTestServer = nullptr;
    QProgressBar *TestProgress = nullptr;

    // Step 3
    QWidget *Card4QueryOptions = nullptr;
    QLabel *LabelServerConnectionResult = nullptr;
    QLabel *LabelServerLoginResult = nullptr;
    QLabel *LabelServerHint = nullptr;
    QRadioButton *AutomaticQueryEnabled = nullptr;
    QRadioButton *AutomaticQueryDisabled = nullptr;
    QLabel *LabelQueryInterval = nullptr;
    QSpinBox *NumberBoxQueryInterval = nullptr;
    QLabel *LabelMinutes = nullptr;

    QAction *ActionHelp = nullptr;
    QAction *ActionPrevious = nullptr;
    QAction *ActionNext = nullptr;
    QAction *ActionCancel = nullptr;
    QAction *ActionDetails = nullptr;

    int activeStep() const;

private:
    QWidget *buildHeader();
    QWidget *buildEMailCard();
    QWidget *buildServerCard();
    QWidget *buildAccountCard();
    QWidget *buildQueryCard();
    QWidget *buildButtonRow();
    QPushButton *actionButton(QAction *action, const char *buttonName);
};
