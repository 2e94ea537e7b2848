#pragma once

#include "Forms/Base/TBaseForm.h"

#include <QHash>

class MessageBrowser;
class OwnerDataListView;
class PreviewWindowController;
class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QSplitter;
class QTabBar;
class QTimer;
class QToolBar;
class QWidget;

// The preview window: the account selector and info line, the mail list, and
// below the splitter the tool bar, the part tabs and the message view. Its
// handlers only hand over to the controllers.
class TFormPreview : public TBaseForm
{
    Q_OBJECT

public:
    explicit TFormPreview(PreviewWindowController *controller);

    // The command of that name ("ActionViewHeader" ...), null for none.
    QAction *action(const QString &name) const { return actions.value(name); }
    OwnerDataListView *mailListView() const { return listView; }
    QComboBox *serverBox() const { return comboServer; }
    MessageBrowser *richEdit() const { return browser; }
    QLabel *image() const { return picture; }
    QLabel *errorPanel() const { return panelError; }
    QTabBar *tabControl() const { return tabs; }
    QLabel *infoLabel() const { return labelInfo; }
    QWidget *infoPanel() const { return panelInfo; }

    // Font and link settings of the message view; renders the shown mail again
    // when any of them changed.
    void applyTextSettings();
    // "Delete mail(s)", with dots while deleting asks first.
    void updateDeleteCaption();

    // The tool bar's first row; the settings reach its second row through it.
    QToolBar *toolbar() const { return toolBar; }
    QToolBar *toolbarSecondRow() const { return toolBarRow2; }
    QSplitter *splitterControl() const { return splitter; }
    QWidget *listPanel() const { return panelTop; }

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void createActions();
    void createMenus();
    void createToolBar();
    void addSharedActions();
    void restoreColumns();
    // The splitter keeps the message part inside the window.
    void limitSplitter();
    // The wheel scrolls the pane under the pointer, which takes the focus.
    void wheelOver(QWidget *pane);
    void bindHandlers();
    QAction *addAction(const char *name, const char *caption, const char *hint, const QKeySequence &shortcut,
                       int picture, void (TFormPreview::*handler)());

    // Timers and list changes of the road of reading.
    void currentRowChanged(int row);
    void displayTimerFired();
    void readTimerFired();
    void swapOutTimerFired();
    int focusedRow() const;

    void closeWindow();
    void toggleRead();
    void toggleSpam();
    void deleteMails();
    void reply();
    void newMail();
    void saveMail();
    void copyText();
    void selectAllText();
    void viewToggled();
    void viewSourceToggled();
    void retrieveFull();
    void selectAll();
    void selectRead();
    void selectUnread();
    void selectSpam();
    void selectNew();
    void selectOld();
    void startMailProgram();
    void toggleInfoPanel();
    void toggleToolbarCaptions();
    void toggleToolbarLargeIcons();
    void configureToolbar();
    void divideWindow();
    void queryDeleted();
    void toggleAutoQuery();
    void addressFormat(int format);

    PreviewWindowController *const controller;
    QWidget *panelMain;
    QWidget *panelTop;
    QComboBox *comboServer;
    QWidget *panelInfo;
    QLabel *labelInfo;
    OwnerDataListView *listView;
    QSplitter *splitter;
    QToolBar *toolBar;
    QToolBar *toolBarRow2;
    QTabBar *tabs;
    MessageBrowser *browser;
    QLabel *picture;
    QLabel *panelError;
    QTimer *timerDisplay;
    QTimer *timerMailRead;
    QTimer *timerSwapOut;
    int displayTag = -1;
    int readTag = -1;
    bool restoringColumns = false;
    QHash<QString, QAction *> actions;
};
