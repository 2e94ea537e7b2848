#pragma once

#include "Forms/Base/TBaseForm.h"

class QAction;
class QListWidget;

// The tool-bar choice: one tick box per button.
class TFormToolbar : public TBaseForm
{
    Q_OBJECT

public:
    explicit TFormToolbar(QWidget *owner);

    QListWidget *getCheckListBox() const { return checkListBox; }
    // Makes the list (and so the window) tall enough for all its rows, up to
    // most of the screen, so that no button has to be scrolled to.
    void fitRows();

signals:
    void itemTicked(int itemIndex);
    void okPressed();
    void cancelPressed();

public slots:
    // The close box neither applies nor reverts: the window just goes.
    void reject() override;

private:
    QListWidget *checkListBox;
};
