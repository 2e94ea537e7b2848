#pragma once

#include "Forms/Base/TBaseForm.h"

class QAction;
class QPlainTextEdit;

// The query-log lines with the commands to clear and copy them. Left through
// OK or Escape only: the title bar has no close box.
class TFormQueryLog : public TBaseForm
{
    Q_OBJECT

public:
    explicit TFormQueryLog(QWidget *owner);

    QPlainTextEdit *getMemo() const { return memo; }
    void setLines(const QStringList &lines);
    void setClearVisible(bool visible);

signals:
    // Clear Error Log: the controller clears the account's log and closes the window.
    void clearRequested();

private:
    void copyToClipboard();

    QPlainTextEdit *memo;
    QAction *actionClear;
};
