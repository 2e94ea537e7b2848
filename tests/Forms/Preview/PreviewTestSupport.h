#pragma once

#include "support/RawLines.h"
#include "../../Data/MailModelTestSupport.h"
#include "Accounts/GarbageCollector.h"
#include "Mail/Mailparser.h"
#include "Forms/Preview/MessageBrowser.h"
#include "Forms/Preview/controller/PreviewController.h"
#include "Platform/MainThreadReceiver.h"
#include "support/WaitFor.h"

#include <QAction>
#include <QLabel>
#include <QTabBar>

#include <gtest/gtest.h>

#include <condition_variable>

inline bool waitIdle(GarbageCollector &collector, BasePropertyServer &account, FreeLog &log);

// One account with parsed mails, the preview's widgets and a collector: the
// mail display as the window drives it, without the window.
class PreviewFixture : public ::testing::Test
{
protected:
    PreviewFixture()
    {
        account.getMailList().setEventHandler([this](Mail *mail, MailEvent event) {
            if (event == MailEvent::MailRemoved)
                collector.add(mail);
            return true;
        });
        for (QAction *action : {&header, &htmlSource, &sourceText, &spamLog})
            action->setCheckable(true);
        preview.setGarbageCollector(&collector);
        preview.setWidgets({&tabs, &text, &image, &error, &header, &htmlSource, &sourceText, &spamLog});
    }

    // Threads still running, or their results still queued, hold the collector:
    // they end before the fixture's members do.
    ~PreviewFixture() override
    {
        waitIdle(collector, account, log);
        QCoreApplication::sendPostedEvents();
    }

    // A mail parsed from its source lines, listed in the account.
    Mail *addMail(const QStringList &source, const QString &uid = {})
    {
        Mail *mail = new TrackedMail(&account, log, uid);
        mail->getSource().assign(rawLines(source));
        MailParser().parse(mail);
        account.getMailList().append(mail);
        return mail;
    }

    void waitShown(Mail *mail)
    {
        waitFor([&] { return preview.isCurrentMail(mail); });
        ASSERT_TRUE(preview.isCurrentMail(mail));
    }

    // Blocks the cache's reloads until open() is called.
    struct Gate
    {
        std::mutex mutex;
        std::condition_variable changed;
        bool opened = false;
        int waiting = 0;
        void pass()
        {
            std::unique_lock lock(mutex);
            ++waiting;
            changed.notify_all();
            changed.wait(lock, [this] { return opened; });
        }
        void open()
        {
            std::lock_guard lock(mutex);
            opened = true;
            changed.notify_all();
        }
        bool hasWaiter()
        {
            std::lock_guard lock(mutex);
            return waiting > 0;
        }
    };

    MainThreadReceiver receiver;
    FakeMailCache cache;
    FreeLog log;
    GarbageCollector collector;
    BasePropertyServer account{7};
    QTabBar tabs;
    MessageBrowser text;
    QLabel image;
    QLabel error;
    QAction header, htmlSource, sourceText, spamLog;
    PreviewController preview;
};

inline QStringList plainMail(const QString &subject, const QString &body)
{
    return {QStringLiteral("From: Ann Example <ann@example.invalid>"),
            QStringLiteral("To: bob@example.invalid"),
            QStringLiteral("Subject: ") + subject,
            QStringLiteral("Date: Tue, 15 Dec 2026 10:00:00 +0000"),
            QString(),
            body};
}

// Waits until no preview thread holds the collector: a mail handed over now
// is freed only then.
inline bool waitIdle(GarbageCollector &collector, BasePropertyServer &account, FreeLog &log)
{
    static int serial = 0;
    const QString uid = QStringLiteral("idle-%1").arg(++serial);
    // Handed over under a pin of its own: freed when the last user has left.
    constexpr GarbageCollector::UserId waiter = 0x7fff'0000;
    collector.lock(waiter);
    collector.add(new TrackedMail(&account, log, uid));
    collector.unlock(waiter);
    const QString freed = QStringLiteral("mail:") + uid;
    auto done = [&] {
        std::lock_guard guard(log.orderMutex);
        return log.order.contains(freed);
    };
    waitFor(done);
    return done();
}

// Only a header, as a fetch of the first lines may leave it: no part at all.
inline QStringList headerOnlyMail(const QString &subject)
{
    return {QStringLiteral("From: Ann Example <ann@example.invalid>"), QStringLiteral("Subject: ") + subject,
            QStringLiteral("Date: Tue, 15 Dec 2026 10:00:00 +0000")};
}
