#pragma once

#include <QString>

class MessageBrowser;
class OwnerDataListView;
class QAction;
class QComboBox;
class QLabel;
class QTabBar;
class QToolBar;

// What the preview window shows of the settings; the controller loads it on
// each show and when the settings change.
struct PreviewViewValues
{
    bool showInfoPanel = true;
    // 0 name only, 1 address only, 2 both.
    int addressFormat = 0;
    // "Delete mail(s)..." when deleting asks first.
    bool confirmDeletion = true;
    // The message view's font; empty or 0 keeps the current one.
    QString fontName;
    int fontSize = 0;
    bool clickableLinks = true;
};

// Which of the window's commands are available, and the one checked toggle
// the controller keeps.
struct PreviewCommandStates
{
    bool viewSourceText = false;
    bool viewHtmlSource = false;
    bool viewHeader = false;
    bool viewSpamLog = false;
    // Read and spam marks, delete, retrieve full mail: one or more mails chosen.
    bool mailCommands = false;
    bool reply = false;
    bool save = false;
    bool queryWithDeleteMarks = false;
    bool autoQueryOnDelete = true;
};

// The views the preview's parts drive directly, handed over once when the form
// is made: the mail list through its model, the account selector through its
// drawing, the message view through the renderer, the tool bar through the
// tool-bar commands and dialog.
struct PreviewViews
{
    OwnerDataListView *mailList;
    QComboBox *serverBox;
    QTabBar *tabs;
    MessageBrowser *text;
    QLabel *image;
    QLabel *error;
    QAction *viewHeader;
    QAction *viewHtmlSource;
    QAction *viewSourceText;
    QAction *viewSpamLog;
    QToolBar *toolbar;
    QAction *toolbarCaptions;
    QAction *toolbarLargeIcons;
};

// The choices of the "Select" commands.
enum class MailChoice { All, Read, Unread, Spam, New, Old };
