#pragma once

#include "Settings/UiHooks.h"

#include <QList>
#include <QStringList>

#include <mutex>

// Fills the message-box, program-start and caption hooks for one test and
// records what they were given; the message box answers from a script.
class UiHooksRecorder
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

    UiHooksRecorder()
    {
        UiHooks::showMessage = [this](const QString &text, unsigned flags, int image) {
            std::lock_guard guard(lock);
            messages.append({text, flags, image});
            return answers.isEmpty() ? MessageCodes::ResultOk : answers.takeFirst();
        };
        UiHooks::startProgram = [this](const QString &program, const QStringList &arguments, const QString &error) {
            std::lock_guard guard(lock);
            starts.append({program, arguments, error});
        };
        UiHooks::setMainWindowCaption = [this](const QString &text) {
            std::lock_guard guard(lock);
            captions.append(text);
        };
    }
    ~UiHooksRecorder()
    {
        UiHooks::showMessage = nullptr;
        UiHooks::startProgram = nullptr;
        UiHooks::setMainWindowCaption = nullptr;
    }

    std::mutex lock;
    QList<int> answers; // the buttons pressed, in turn; OK when none is left
    QList<Message> messages;
    QList<Start> starts;
    QStringList captions;
};
