#pragma once

#include "Mail/Mail.h"
#include "Accounts/ImapServer.h"
#include "Accounts/Servers.h"
#include "Forms/Notify/NotifyController.h"
#include "Forms/Notify/TFormNotify.h"
#include "Forms/NewMailRecorders.h"
#include "support/FakeLinks.h"
#include "Forms/Desktop/KeyboardLed.h"
#include "Settings/GlobalSettings.h"
#include "support/FakeLinks.h"

#include <QAction>
#include <QApplication>
#include <QTreeWidget>

#include <gtest/gtest.h>

class ScriptedLed final : public KeyboardLed
{
public:
    bool setScrollLockLed(bool on) override
    {
        requests.push_back(on);
        return answer;
    }
    bool answer = true;
    std::vector<bool> requests;
};

// Settings without a store, a controller on recording devices, and accounts in
// the account list (freed with the settings).
class NotifyFixture : public ::testing::Test
{
protected:
    NotifyFixture()
    {
        auto output = std::make_unique<RecordingMelodyOutput>();
        auto keyboard = std::make_unique<ScriptedLed>();
        melody = output.get();
        led = keyboard.get();
        controller = std::make_unique<NotifyController>(std::move(output), std::move(keyboard));
        controller->link({core, preview});
    }

    ~NotifyFixture() override { controller.reset(); }

    // An account in the account list with that description, mail count and new mails of its last check.
    ImapServer *addAccount(const QString &description, int mails = 0, int newMails = 0)
    {
        auto *account = new ImapServer(0, nullptr, nullptr);
        account->setDescription(description);
        setMails(account, mails, newMails);
        settings.getServers()->append(account);
        return account;
    }

    static Mail *appendMail(ImapServer *account, const QString &from, const QString &subject, bool isNew)
    {
        Mail *mail = account->getMailList().createMail();
        mail->setFrom(from);
        mail->setSubject(subject);
        account->getMailList().append(mail);
        mail->setNew(isNew); // append marks it new
        return mail;
    }

    // Brings the list to that many mails and sets the new mails of the last check.
    static void setMails(ImapServer *account, int mails, int newMails)
    {
        while (account->getMailList().count() < mails)
            appendMail(account, QStringLiteral("a@example.org"), QStringLiteral("s"), false);
        account->setNewCount(newMails);
    }

    // Takes the account out of the account list and frees it, as deleting it does.
    void deleteAccount(ImapServer *account)
    {
        Servers *servers = settings.getServers();
        servers->remove(servers->indexOf(account));
        delete account;
    }

    TFormNotify *form() const { return controller->getNotifyForm(); }

    // A hidden form is released once the events run.
    static void releaseHiddenForms() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    QAction *action(const char *name) const
    {
        return form() ? form()->findChild<QAction *>(QLatin1String(name)) : nullptr;
    }

    // The rows: label, mails, new mails.
    std::vector<QStringList> rows() const
    {
        std::vector<QStringList> result;
        if (!form())
            return result;
        QTreeWidget *list = form()->getListView();
        for (int i = 0; i < list->topLevelItemCount(); ++i) {
            QTreeWidgetItem *row = list->topLevelItem(i);
            result.push_back({row->text(0), row->text(1), row->text(2)});
        }
        return result;
    }

    void selectRow(int index) const
    {
        form()->getListView()->setCurrentItem(form()->getListView()->topLevelItem(index));
    }

    GlobalSettings settings{false};
    RecordingMelodyOutput *melody = nullptr;
    ScriptedLed *led = nullptr;
    FakeCore core;
    FakePreview preview;
    std::unique_ptr<NotifyController> controller;
    // The controller as the other windows reach it.
    NotifyLinks &links() { return *controller; }
};
