#pragma once

#include <QDialog>

class BaseController;
class QComboBox;
class QLineEdit;
class QPushButton;

// The entry dialog of one DNS block list: its zone, the expected result and
// the check option. OK closes it only with a zone and a valid result.
class TFormConfigurationSpamEdit : public QDialog
{
    Q_OBJECT

public:
    TFormConfigurationSpamEdit(QWidget *owner, BaseController *ownerController);

    QLineEdit *EditDomain = nullptr;
    QLineEdit *EditResult = nullptr;
    QComboBox *ComboBoxOption = nullptr;
    QPushButton *ButtonOK = nullptr;
    QPushButton *ButtonCancel = nullptr;

    // Why the texts cannot be taken, or "" when they can.
    static QString validationError(const QString &domain, const QString &result);

    void accept() override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    BaseController *ownerController;
};
