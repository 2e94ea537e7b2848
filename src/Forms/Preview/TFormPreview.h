#pragma once

#include "Forms/Base/TBaseForm.h"
#include "Forms/Preview/PreviewFormValues.h"

#include <QHash>
#include <QList>

class MessageBrowser;
class OwnerDataListView;
class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QSplitter;
class QTabBar;
class QTimer;
class QUrl;
class QToolBar;
class QWidget;

// The preview window: the account selector and info line, the mail list, and
// below the splitter the tool bar, the part tabs and the message view. It
// shows what its controller loads and emits a signal for each command; what
// is view alone (selecting text, dividing the window, the delays of reading)
// it keeps.
class TFormPreview : public TBaseForm
{
    Q_OBJECT

public:
    // The hidden window's commands the menus offer are handed in.
    explicit TFormPreview(const QList<QAction *> &sharedActions);

    // Handed once to the parts that drive them (PreviewViews).
    PreviewViews views() const;

    // Everything but the message view's font and links (loadText).
    void load(const PreviewViewValues &values);
    // Font and link settings of the message view; true when any changed.
    bool loadText(const PreviewViewValues &values);
    // "Delete mail(s)", with dots while deleting asks first.
    void setDeleteAsks(bool asks);
    void setInfoPanelShown(bool shown);
    void setStatusText(const QString &text);
    void setCommandStates(const PreviewCommandStates &states);
    bool showsSourceText() const;
    // Lines of the shown message text, 0 when none is shown.
    int messageLines() const;
    int focusedRow() const;
    // The list part's height, and setting it (the message part keeps at
    // least its minimum).
    int listHeight() const;
    void setListHeight(int top);

    // The road of reading: the row is shown after a short delay, an unread one
    // marked read after a longer one, while the row stays focused.
    void startDisplayDelay(int row);
    void startReadDelay(int row);
    void stopReading();
    // The cached mails' texts are let go after a while without a change.
    void restartSwapOut();

signals:
    void shown();
    void hiding();
    void closeRequested();
    void toggleReadRequested();
    void toggleSpamRequested();
    void deleteRequested();
    void replyRequested();
    void newMailRequested();
    void saveRequested(bool sourceText);
    void copyWithoutSelection();
    void partChosen(int index);
    void sourceTextToggled();
    void retrieveFullRequested();
    void selectRequested(MailChoice choice);
    void mailProgramRequested();
    void infoPanelToggled();
    void toolbarCaptionsToggled();
    void toolbarLargeIconsToggled();
    void configureToolbarRequested();
    void queryDeletedRequested();
    void autoQueryToggled();
    void addressFormatChosen(int format);
    void linkClicked(const QUrl &url);
    // An entry of the account selector, and how many it has.
    void serverActivated(int index, int count);
    void commandsWanted();
    void columnsMoved();
    // The list's focused and selected row changed.
    void rowFocused(int row);
    void displayDue(int row);
    void readDue(int row);
    void swapOutDue();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void createActions();
    void createMenus();
    void createToolBar();
    void addSharedActions(const QList<QAction *> &shared);
    // The splitter keeps the message part inside the window.
    void limitSplitter();
    // The wheel scrolls the pane under the pointer, which takes the focus.
    void wheelOver(QWidget *pane);
    void bindHandlers();
    QAction *addAction(const char *name, const char *caption, const char *hint, const QKeySequence &shortcut,
                       int picture, void (TFormPreview::*signal)());
    QAction *action(const char *name) const;

    void currentRowChanged(int row);
    void displayTimerFired();
    void readTimerFired();
    void copyText();
    void selectAllText();
    void divideWindow();
    void saveMail();
    void viewToggled();
    void selectAll();
    void selectRead();
    void selectUnread();
    void selectSpam();
    void selectNew();
    void selectOld();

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
    QHash<QString, QAction *> actions;
};
