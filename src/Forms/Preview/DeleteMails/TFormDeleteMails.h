#pragma once

#include "Forms/Base/TBaseForm.h"

class OwnerDataListView;
class QAction;
class QLabel;

// The confirmation of a deletion on the server: the question, the list of the
// mails concerned (which the user may hide) and Yes / No.
class TFormDeleteMails : public TBaseForm
{
    Q_OBJECT

public:
    explicit TFormDeleteMails(QWidget *owner);

    // Shows or hides the list; the form grows or shrinks by the list's height.
    // Stores the choice as "DeleteShowDetails".
    void setDetailsVisible(bool show);

    // The list the controller's rows fill (through its model).
    OwnerDataListView *getListView() const { return listView; }
    void setQuestion(const QString &text);
    // The rows to list, drawn afresh.
    void setRowCount(int count);
    QAction *action(const QString &name) const;

signals:
    void formShown();
    void detailsPressed();
    void yesPressed();
    void noPressed();
    void columnsMoved();

public slots:
    // Escape and the close box answer No.
    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    // The full height and the list's height, taken once the layout has run.
    void takeHeights();

    OwnerDataListView *listView;
    QLabel *label;
    QAction *actionDetails;
    int fullHeight = 0;
    int listHeight = 0;
};
