/*
 * Stands in for the application core in dispatcher tests, turning each call into a short text in
 * one shared list so that a test can compare what arrived and in which order.
 */
#pragma once

#include "Forms/ApplicationCore.h"

#include <QString>
#include <QStringList>

// An application core that writes down what the dispatcher hands it.
class RecordingCore : public ApplicationCore
{
public:
    void quit(bool terminate) override { calls.append(terminate ? "quit(terminate)" : "quit"); }
    void endSession() override { calls.append("endSession"); }
    void saveSettings() override { calls.append("saveSettings"); }
    void showMainWindow() override { calls.append("showMainWindow"); }
    void onHotKey(int action) override { calls.append(QStringLiteral("hotKey %1").arg(action)); }
    void onServerEvent(BasePropertyServer *account, ServerEvent event) override
    {
        // The event is logged as its number, so expected texts need the enum's value, not its
        // name.
        calls.append(QStringLiteral("server %1").arg(quintptr(event)));
        lastAccount = account;
    }
    void onMailEvent(Mail *mail, MailEvent event) override
    {
        calls.append(QStringLiteral("mail %1").arg(quintptr(event)));
        // After MailRemoved this pointer is only good for comparing, since the mail is deleted
        // just below.
        lastMail = mail;
        if (event == MailEvent::MailRemoved)
            delete mail; // the core owns a removed mail
    }

    QStringList calls;
    BasePropertyServer *lastAccount = nullptr;
    Mail *lastMail = nullptr;
};
