#pragma once

#include "Forms/Base/TBaseForm.h"
#include "Forms/MainWindow/MainWindowValues.h"

#include <QList>

class AccountListView;
class ListViewController;
class QAction;
class QGridLayout;
class QLabel;
class QMenu;
class QMenuBar;
class QStatusBar;
class QTimer;
class QToolBar;

// The main window: logo band, account list, tool bar, status bar and menus.
// It shows the layout and command states its controller loads and reports
// each command with commandRequested; the account list is driven by the
// controller's rows (ListViewController).
class TFormVelmorant : public TBaseForm
{
    Q_OBJECT

public:
    // The hidden window's commands the menus and tool bar use are handed in.
    TFormVelmorant(ListViewController *rows, const QList<QAction *> &sharedActions, QWidget *owner = nullptr);

    // Handed to the parts that drive them (MainWindowViews).
    MainWindowViews views() const;

    void load(const MainWindowLayout &layout);
    // A portable edition offers no export, import or new portable edition.
    void setPortable(bool portable);
    void setLogoShown(bool shown);
    void setToolbarShown(bool shown);
    // Above the list (wrapping) or at its right (one button below the other).
    void placeToolbar(bool above);
    bool isToolbarAbove() const { return toolbarAbove; }
    void setCommandStates(const MainWindowCommandStates &states);
    void setShowErrorEnabled(bool enabled);
    void setModeChecked(QueryMode mode);
    void setUpdateCheckEnabled(bool enabled);
    void setStatusText(const QString &text);
    // The new-account wizard is offered a moment after the window first shows.
    void startWizardDelay();
    void stopWizardDelay();

signals:
    void shown();
    void closeRequested();
    void logoDoubleClicked();
    void toolbarDoubleClicked();
    void commandRequested(MainCommand command);
    // The chosen account may have changed.
    void selectionTouched();
    void rowDoubleClicked();
    void columnsMoved();
    void animationTick();
    void wizardDue();

public slots:
    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void createActions();
    // The hidden window's commands this window's menus and tool bar use.
    void addSharedActions(const QList<QAction *> &shared);
    QAction *addAction(const char *name, const QString &caption, const QString &hint, const QKeySequence &key,
                       int image);
    void bindCommands();
    // The form's command or one of the hidden window's it uses, by name.
    QAction *action(const QString &name) const;
    void createMenus(QMenuBar *menuBar);
    void createToolbar();
    QMenu *listMenu();
    QMenu *toolbarMenu();

    QWidget *panelLogo;
    QLabel *imageVelmorant;
    QLabel *logoText;
    AccountListView *listView;
    QToolBar *toolBar;
    QStatusBar *statusBar;
    QGridLayout *clientLayout;
    QTimer *timerAnimation;
    QTimer *timerNewServerWizard;
    bool toolbarAbove = true;
};
