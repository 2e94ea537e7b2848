#pragma once

#include "Settings/UiHooks.h"

#include <QStringList>

#include <functional>

// The user interface of a window test: each call goes to the function the test
// set, and one left empty answers as NoUi does (nothing shown, cancelled).
class FakeUi : public NoUi
{
public:
    std::function<int(const QString &text, unsigned flags, int image)> onMessage;
    std::function<void(const QString &program, const QStringList &arguments, const QString &errorText)> onStart;
    std::function<void(const QString &text)> onCaption;

    int showMessage(const QString &text, unsigned flags, int image) override
    {
        return onMessage ? onMessage(text, flags, image) : NoUi::showMessage(text, flags, image);
    }
    void startProgram(const QString &program, const QStringList &arguments, const QString &errorText) override
    {
        if (onStart)
            onStart(program, arguments, errorText);
    }
    void setMainWindowCaption(const QString &text) override
    {
        if (onCaption)
            onCaption(text);
    }
};
