#pragma once

#include "Forms/Base/TBaseForm.h"

#include <QList>
#include <QString>

class QAction;
class QListWidget;

// One button of the tool bar as the choice lists it.
struct ToolbarChoice
{
    QString caption;
    // The button's place in the tool bar.
    int button = 0;
    bool visible = true;
};

// The tool-bar choice: one tick box per button.
class TFormToolbar : public TBaseForm
{
    Q_OBJECT

public:
    explicit TFormToolbar(QWidget *owner);

    // One tick box per button; the list (and so the window) grows tall enough
    // for all its rows, up to most of the screen.
    void load(const QList<ToolbarChoice> &choices);

signals:
    // The user ticked or unticked a button's box.
    void buttonTicked(int button, bool visible);
    void okPressed();
    void cancelPressed();

public slots:
    // The close box neither applies nor reverts: the window just goes.
    void reject() override;

private:
    void fitRows();

    QListWidget *checkListBox;
    bool loading = false;
};
