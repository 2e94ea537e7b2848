#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QWindow>

class BaseController;
class QWidget;
class TFormMessageDialog;

// Runs a message dialog modally and returns its modal result. The program
// uses exec(); tests install one that answers (or presses keys) instead.
class MessagePresenter
{
public:
    virtual ~MessagePresenter() = default;
    virtual int present(TFormMessageDialog &dialog) = 0;
};

// Every question and error report of the program: the system message-box
// flags (MessageCodes), a menu picture and the text, shown over the program's
// active window. Main thread only.
class MessageController
{
public:
    // Returns the code of the button pressed (MessageCodes::Result...), 0 when
    // none applies. Without an owner controller the active window's is taken;
    // with no window of the program visible, the dialog is centred on the screen
    // and shows the picture of the icon flags when it has none of its own.
    static int show(const QString &text, unsigned flags, int imageIndex, BaseController *ownerController = nullptr,
                    QWidget *ownerComponent = nullptr);

    // nullptr restores the real modal dialog.
    static void setPresenter(MessagePresenter *presenter);

    // The system code for a dialog's modal result.
    static int resultCode(int modalResult);

    // Windows kept on top lose that while a dialog is open; the list restores them.
    static QList<QPointer<QWindow>> dropStayOnTop();
    static void restoreStayOnTop(const QList<QPointer<QWindow>> &windows);
};
