#pragma once

#include <QDialog>

class BaseController;
class QComboBox;
class QLineEdit;
class QPushButton;
struct SpamEntry;

// The entry dialog of one DNS block list: its zone, the expected result and
// the check option. OK closes it only with a zone and a valid result.
class TFormConfigurationSpamEdit : public QDialog
{
    Q_OBJECT

public:
    TFormConfigurationSpamEdit(QWidget *owner, BaseController *ownerController);

    // An option that is no check option's number preselects the default.
    void load(const SpamEntry &entry);
    void store(SpamEntry &entry) const;

    // Why the texts cannot be taken, or "" when they can.
    static QString validationError(const QString &domain, const QString &result);

    void accept() override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    BaseController *ownerController;
    QLineEdit *zone = nullptr;
    QLineEdit *result = nullptr;
    QComboBox *option = nullptr;
    QPushButton *okButton = nullptr;
    QPushButton *cancelButton = nullptr;
};
