// Hostile mails in the preview window, driven through its real widgets: a
// sender that spoofs an address in its display name, and texts the view could
// only lay out in minutes.
#include "../NamedChild.h"
#include "support/FakeLinks.h"
#include "support/RawLines.h"
#include "../../Data/MailModelTestSupport.h"
#include "../../support/XdgFixture.h"
#include "Mail/Mailparser.h"
#include "Accounts/Servers.h"
#include "Forms/ListView/OwnerDataListView.h"
#include "Forms/Preview/MessageBrowser.h"
#include "Forms/Preview/PreviewWindowController.h"
#include "LinkedPreviewWindow.h"
#include "Forms/Preview/TFormPreview.h"
#include "Forms/Preview/controller/MailArray.h"
#include "Forms/Preview/controller/PreviewController.h"
#include "Forms/Sections.h"
#include "Platform/MainThreadReceiver.h"
#include "PreviewTestSupport.h"
#include "Settings/GlobalSettings.h"
#include "Settings/SettingsDetail.h"
#include "Settings/UiHooks.h"
#include "support/FakeUi.h"
#include "support/WaitFor.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

class HostileMailWindow : public ::testing::Test
{
protected:
    ~HostileMailWindow() override
    {
        window.hide();
        BasePropertyServer idleOwner{99};
        waitIdle(*settings.getGarbageCollector(), idleOwner, log);
        QCoreApplication::sendPostedEvents();
    }

    Mail *addMail(const QString &uid, const QStringList &source)
    {
        Mail *mail = new TrackedMail(account, log, uid);
        mail->getSource().assign(rawLines(source));
        MailParser().parse(mail);
        account->getMailList().append(mail);
        return mail;
    }

    TFormPreview *open()
    {
        window.showForServer(account);
        TFormPreview *form = window.getPreviewForm();
        if (form) {
            form->resize(700, 600);
            QApplication::setActiveWindow(form);
        }
        QCoreApplication::processEvents();
        return form;
    }

    // A click on the mail's row, as the user picks it.
    void clickRow(TFormPreview *form, Mail *mail)
    {
        OwnerDataListView *list = child<OwnerDataListView>(form, "MailListView");
        waitFor([&] { return window.mailList().indexOf(mail) >= 0; });
        const int row = window.mailList().indexOf(mail);
        ASSERT_GE(row, 0);
        const QRect cell = list->visualRect(list->model()->index(row, ColumnSubject));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, cell.center());
    }

    XdgFixture xdg;
    MainThreadReceiver receiver;
    FakeMailCache cache;
    FreeLog log;
    FakeUi ui;
    GlobalSettings settings{ui, false};
    BasePropertyServer *account = [this] {
        auto *created = new BasePropertyServer(1);
        settings.getServers()->append(created);
        return created;
    }();
    LinkedPreviewWindow window;
};

// The longest time the main thread went without handling its timer, from the
// start until the last check.
class Heartbeat
{
public:
    Heartbeat()
    {
        clock.start();
        timer.setInterval(20);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            const qint64 now = clock.elapsed();
            longest = std::max(longest, now - last);
            last = now;
        });
        timer.start();
    }
    qint64 longestGap() const { return std::max(longest, clock.elapsed() - last); }

private:
    QElapsedTimer clock;
    QTimer timer;
    qint64 last = 0;
    qint64 longest = 0;
};

} // namespace

// A display name that holds an address is shown as the name it is; the list,
// the header block and the reply use the address in the angle brackets.
TEST_F(HostileMailWindow, ASpoofedSenderShowsAndGetsTheAddressTheFieldCarries)
{
    Sections::detail()->setEmailAddressFormat(1);
    Mail *mail = addMail(QStringLiteral("spoof"),
                         {QStringLiteral("From: \"Bank <support@bank.example>\" <evil@example.test>"),
                          QStringLiteral("Reply-To: \"Boss <boss@corp.example>\" <replies@example.test>"),
                          QStringLiteral("To: me@example.test"), QStringLiteral("Subject: Your account"), QString(),
                          QStringLiteral("Please confirm.")});
    TFormPreview *form = open();
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowActive(form));
    OwnerDataListView *list = child<OwnerDataListView>(form, "MailListView");
    waitFor([&] { return list->itemCount() == 1; });
    ASSERT_EQ(list->itemCount(), 1);
    EXPECT_EQ(list->model()->index(0, ColumnFrom).data().toString(), QStringLiteral("evil@example.test"));

    clickRow(form, mail);
    waitFor([&] { return window.preview().isCurrentMail(mail); });
    ASSERT_TRUE(window.preview().isCurrentMail(mail));
    const QString shown = child<MessageBrowser>(form, "RichEdit")->toPlainText();
    EXPECT_TRUE(shown.contains(QStringLiteral("From: Bank <support@bank.example> (evil@example.test)")))
        << shown.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("Reply To: Boss <boss@corp.example> (replies@example.test)")))
        << shown.toStdString();

    QStringList started;
    ui.onStart = [&](const QString &program, const QStringList &arguments, const QString &) {
        started = QStringList{program} + arguments;
    };
    QTest::keyClick(form, Qt::Key_R, Qt::ControlModifier);
    ASSERT_EQ(started.size(), 2);
    const QUrl url(started.at(1), QUrl::StrictMode);
    ASSERT_TRUE(url.isValid()) << started.at(1).toStdString();
    EXPECT_EQ(url.path(QUrl::FullyDecoded), QStringLiteral("replies@example.test"));
}

// Runs of a megabyte and more that offer the view no place to break a line:
// the window keeps answering while it shows them and when the user goes to
// their end. The limit is generous for a sanitizer build on a busy machine (a
// release build answers within half a second at a load of 35 on eight cores,
// the sanitizer build took up to 7.6 s); the view took minutes for each of
// these before.
TEST_F(HostileMailWindow, TheWindowAnswersWhileItShowsRunsWithoutABreak)
{
    struct Case
    {
        const char *name;
        QString type;
        QString body;
    };
    const qsizetype size = 2 * 1024 * 1024;
    const Case cases[] = {
        {"one unbroken word", QStringLiteral("text/plain"), QString(size, u'x')},
        {"one huge address", QStringLiteral("text/plain"),
         QStringLiteral("see http://a.example/") + QString(size, u'a') + QStringLiteral(" now")},
        {"a line of entities", QStringLiteral("text/html"),
         QStringLiteral("<p>") + QStringLiteral("&lt;&gt;").repeated(size / 2) + QStringLiteral("</p>")},
    };
    QList<Mail *> mails;
    for (const Case &c : cases)
        mails << addMail(QString::fromLatin1(c.name), {QStringLiteral("From: a@example.test"),
                                                       QStringLiteral("Subject: ") + QString::fromLatin1(c.name),
                                                       QStringLiteral("Content-Type: ") + c.type, QString(), c.body});
    TFormPreview *form = open();
    ASSERT_NE(form, nullptr);
    MessageBrowser *text = child<MessageBrowser>(form, "RichEdit");
    for (qsizetype i = 0; i < mails.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        Mail *mail = mails[i];
        Heartbeat heartbeat;
        clickRow(form, mail);
        waitFor([&] { return window.preview().isCurrentMail(mail); }, 120000);
        ASSERT_TRUE(window.preview().isCurrentMail(mail));
        EXPECT_GT(text->document()->characterCount(), size);
        text->setFocus();
        QTest::keyClick(text, Qt::Key_End, Qt::ControlModifier);
        text->grab();
        QCoreApplication::processEvents();
        EXPECT_LT(heartbeat.longestGap(), 30000);
    }
}

// A mail of 10,000 parts: the window answers while it lands (a tab bar lays
// itself out again for every tab added, which took 47 s for 10,000 tabs in a
// release build), the tab bar holds one page of parts, and the entries at the
// page's ends reach every other part.
TEST_F(HostileMailWindow, AMailOfTenThousandPartsLandsAtOnceAndEveryPartIsReachable)
{
    const int parts = 10000;
    QStringList source{QStringLiteral("From: a@example.test"), QStringLiteral("Subject: parts"),
                       QStringLiteral("MIME-Version: 1.0"),
                       QStringLiteral("Content-Type: multipart/mixed; boundary=\"b\""), QString()};
    for (int i = 0; i < parts; ++i)
        source << QStringLiteral("--b") << QStringLiteral("Content-Type: text/plain; name=\"p%1.txt\"").arg(i)
               << QString() << QStringLiteral("part number %1").arg(i);
    source << QStringLiteral("--b--");
    Mail *mail = addMail(QStringLiteral("parts"), source);
    Attachments &attachments = mail->getAttachments();
    ASSERT_EQ(attachments.count(), parts);

    TFormPreview *form = open();
    ASSERT_NE(form, nullptr);
    auto *tabs = child<QTabBar>(form, "TabControl");
    MessageBrowser *text = child<MessageBrowser>(form, "RichEdit");
    PreviewController &display = window.preview();
    Heartbeat heartbeat;
    clickRow(form, mail);
    waitFor([&] { return display.isCurrentMail(mail); }, 300000);
    ASSERT_TRUE(display.isCurrentMail(mail));
    QCoreApplication::processEvents();
    // Far below the minutes it took before, generous for a sanitizer build on a busy machine.
    EXPECT_LT(heartbeat.longestGap(), 5000);

    const int perPage = PreviewController::PartsPerPage;
    ASSERT_EQ(tabs->count(), perPage + 1);
    EXPECT_EQ(tabs->tabText(0), attachments.getFileName(0));
    EXPECT_EQ(tabs->tabText(perPage), QStringLiteral("Parts 101 to 200 »"));
    EXPECT_EQ(display.currentPart(), 0);

    // Page by page to the end, as the user picks each page's last entry.
    for (int page = 1; page < parts / perPage; ++page) {
        tabs->setCurrentIndex(tabs->count() - 1);
        QCoreApplication::processEvents();
        ASSERT_EQ(display.currentPart(), page * perPage);
        EXPECT_EQ(tabs->tabText(tabs->currentIndex()), attachments.getFileName(page * perPage));
    }
    EXPECT_EQ(tabs->count(), perPage + 1);
    EXPECT_EQ(tabs->tabText(0), QStringLiteral("« Parts 9801 to 9900"));
    tabs->setCurrentIndex(tabs->count() - 1);
    EXPECT_EQ(display.currentPart(), parts - 1);
    EXPECT_SOON(text->toPlainText().contains(QStringLiteral("part number 9999")), 30000);

    // Back one page: its last part.
    tabs->setCurrentIndex(0);
    EXPECT_EQ(display.currentPart(), 9899);
    EXPECT_EQ(tabs->count(), perPage + 2);
    EXPECT_EQ(tabs->tabText(tabs->currentIndex()), attachments.getFileName(9899));
    EXPECT_SOON(text->toPlainText().contains(QStringLiteral("part number 9899")), 30000);
    EXPECT_LT(heartbeat.longestGap(), 5000);
}
