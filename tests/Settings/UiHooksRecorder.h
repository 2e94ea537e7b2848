#pragma once

#include "Settings/UiHooks.h"

#include <QList>
#include <QStringList>

#include <mutex>

// The user interface of one test: records the message boxes, program starts
// and captions it is given; the message box answers from a script.
class UiHooksRecorder : public NoUi
{
public:
    struct Message
    {
        QString text;
        unsigned flags;
        int image;
    };
    struct Start
    {
        QString program;
        QStringList arguments;
        QString errorText;
    };

    int showMessage(const QString &text, unsigned flags, int image) override
    {
        std::lock_guard guard(lock);
        messages.append({text, flags, image});
        return answers.isEmpty() ? MessageCodes::ResultOk : answers.takeFirst();
    }
    void startProgram(const QString &program, const QStringList &arguments, const QString &error) override
    {
        std::lock_guard guard(lock);
        starts.append({program, arguments, error});
    }
    void setMainWindowCaption(const QString &text) override
    {
        std::lock_guard guard(lock);
        captions.append(text);
    }

    std::mutex lock;
    QList<int> answers; // the buttons pressed, in turn; OK when none is left
    QList<Message> messages;
    QList<Start> starts;
    QStringList captions;
};
