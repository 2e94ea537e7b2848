#include "support/RawLines.h"
#include "../../Data/MailModelTestSupport.h"
#include "Accounts/GarbageCollector.h"
#include "Platform/MainThreadCall.h"
#include "Mail/Mailparser.h"
#include "Forms/Preview/controller/PreviewRender.h"
#include "Platform/Threadhelper.h"
#include "Platform/MainThreadReceiver.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>

// The display thread's reading side: rendering a mail while a check swaps it
// out and removes it. The pin in the collector keeps it alive until the
// result has reached the main thread; it is freed there, after the render.
TEST(PreviewRenderConcurrency, AMailRemovedAndSwappedOutWhileItRendersStaysAliveUntilTheResultLands)
{
    MainThreadReceiver receiver;
    FakeMailCache cache;
    FreeLog log;
    GarbageCollector collector;
    TrackedServer account(log);
    account.getMailList().setEventHandler([&collector](Mail *mail, MailEvent event) {
        if (event == MailEvent::MailRemoved)
            collector.add(mail);
        return true;
    });
    const QStringList source{QStringLiteral("From: Ann <ann@example.invalid>"), QStringLiteral("Subject: Race"),
                             QString(), QStringLiteral("line one"), QStringLiteral("line two")};

    constexpr int rounds = 20;
    std::atomic<int> rendered{0};
    std::atomic<int> landed{0};
    for (int round = 0; round < rounds; ++round) {
        const QString uid = QStringLiteral("m%1").arg(round);
        Mail *mail = new TrackedMail(&account, log, uid);
        mail->getSource().assign(rawLines(source));
        MailParser().parse(mail);
        FakeMailCache::File file; // what a reload reads back
        mail->getSource().copyTo(file.source);
        mail->getHeader().copyTo(file.header);
        mail->getBody().copyTo(file.body);
        cache.putFile(uid, file);
        account.getMailList().append(mail);

        collector.lock(GarbageCollector::previewUser);
        ThreadHelper::AnonymousThread::create(
            [mail, &collector, &rendered, &landed] {
                const QString rtf = PreviewRender::partRtf(*mail, 0, false, PreviewRender::Views{});
                if (rtf.contains(QStringLiteral("line two")))
                    ++rendered;
                MainThreadCall::run([&collector, &landed] {
                    ++landed;
                    collector.unlock(GarbageCollector::previewUser);
                });
            },
            QStringLiteral("showMail"))
            ->start();
        // Meanwhile the check drops the text and then the mail itself.
        mail->swapOut();
        mail->setState(MailState::Deleted);
        account.getMailList().removeDeleted();
    }
    waitFor([&] { return landed.load() == rounds && log.mails.load() == rounds; });
    EXPECT_EQ(landed.load(), rounds);
    EXPECT_EQ(log.mails.load(), rounds);
    EXPECT_EQ(rendered.load(), rounds) << "a swapped-out mail is read back for its render";
    EXPECT_FALSE(log.offMainThread.load());
}
