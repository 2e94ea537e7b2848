#pragma once

#include "Forms/Base/TBaseForm.h"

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
class SharedActionLinks;

// The main window: logo band, account list, tool bar, status bar and menus.
// Its commands are wired by MainWindowController; the form only builds them.
class TFormVelmorant : public TBaseForm
{
    Q_OBJECT

public:
    TFormVelmorant(ListViewController *rows, const SharedActionLinks &sharedActions, QWidget *owner = nullptr);

    AccountListView *getListView() const { return listView; }
    QToolBar *getToolBar() const { return toolBar; }
    QStatusBar *getStatusBar() const { return statusBar; }
    QWidget *getPanelLogo() const { return panelLogo; }
    QLabel *getImageVelmorant() const { return imageVelmorant; }
    QLabel *getLogoText() const { return logoText; }
    QTimer *getTimerAnimation() const { return timerAnimation; }
    QTimer *getTimerNewServerWizard() const { return timerNewServerWizard; }
    // The form's command or one of the hidden window's it uses, by name.
    QAction *action(const QString &name) const;

    // Above the list (wrapping) or at its right (one button below the other).
    void placeToolbar(bool above);
    bool isToolbarAbove() const { return toolbarAbove; }

signals:
    void shown();
    void closeRequested();
    void logoDoubleClicked();
    void toolbarDoubleClicked();

public slots:
    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void createActions();
    // The hidden window's commands this window's menus and tool bar use.
    void addSharedActions();
    QAction *addAction(const char *name, const QString &caption, const QString &hint, const QKeySequence &key,
                       int image);
    void createMenus(QMenuBar *menuBar);
    void createToolbar();
    QMenu *listMenu();
    QMenu *toolbarMenu();

    const SharedActionLinks &sharedActions;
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
