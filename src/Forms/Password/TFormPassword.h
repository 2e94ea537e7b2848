#pragma once

#include "Forms/Base/TBaseForm.h"

class BaseServer;
class QCheckBox;
class QGroupBox;
class QLineEdit;

// The password prompt: the account's label and user name, a masked password
// field that can be revealed, and whether to remember the password.
class TFormPassword : public TBaseForm
{
    Q_OBJECT

public:
    explicit TFormPassword(QWidget *owner = nullptr);

    // Fills the form for one account (its data object from now on).
    void setServer(BaseServer *account);
    QString password() const;
    bool savePassword() const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    QGroupBox *groupBox = nullptr;
    QLineEdit *editName = nullptr;
    QLineEdit *editPassword = nullptr;
    QCheckBox *checkBoxSavePassword = nullptr;
};
