#pragma once

#include "Forms/Base/TBaseForm.h"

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

    // Fills the form for one account: its label and user name, no password.
    void showAccount(const QString &label, const QString &userName);
    QString password() const;
    bool savePassword() const;

signals:
    // OK: the password is there to be taken.
    void passwordEntered();

protected:
    void showEvent(QShowEvent *event) override;

private:
    QGroupBox *groupBox = nullptr;
    QLineEdit *editName = nullptr;
    QLineEdit *editPassword = nullptr;
    QCheckBox *checkBoxSavePassword = nullptr;
};
