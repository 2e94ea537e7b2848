/*
 * Sets up the preview's list controller and account selector over real accounts and mails, with
 * plain Qt widgets in place of the window. SetUp builds the widgets, then attaches the
 * controllers, which reach the widgets and the current account through the callbacks in parts.
 * Those callbacks also count or record what the controllers ask for, so a test reads the fixture's
 * fields afterwards. Marks written to the cache end up in RecordingCache, possibly from other
 * threads. TearDown waits for those threads before the cache is uninstalled.
 */
#pragma once

#include "Accounts/GarbageCollector.h"
#include "Mail/Mail.h"
#include "Mail/MailCache.h"
#include "Accounts/Pop3Server.h"
#include "Accounts/Servers.h"
#include "Forms/ListView/OwnerDataListView.h"
#include "Forms/Preview/PreviewParts.h"
#include "Forms/Preview/controller/ComboBoxController.h"
#include "Forms/Preview/controller/MailArray.h"
#include "Forms/Preview/controller/MailListController.h"
#include "Forms/Sections.h"
#include "Platform/MainThreadReceiver.h"
#include "Settings/GlobalSettings.h"
#include "Settings/SettingsDetail.h"
#include "Settings/UiHooks.h"
#include "support/FakeUi.h"
#include "support/XdgFixture.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QTest>
#include <QTextEdit>
#include <QThread>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <ostream>
#include <vector>

// gtest finds this overload through the argument's namespace, so a failed comparison of strings
// prints readable text in quotes.
inline void PrintTo(const QString &text, std::ostream *os) { *os << '"' << text.toStdString() << '"'; }

// The mail cache seen from the mail model: records which marks were written
// for which mail, and whether that happened on the main thread.
class RecordingCache : public MailCache
{
public:
    struct Write
    {
        QString uid;
        bool read = false;
        bool spam = false;
        bool onMainThread = false;
    };

    bool save(Mail &) override { return true; }
    bool updateFlags(Mail &mail) override
    {
        // Compared before the lock is taken, since it concerns the calling thread alone; the lock
        // covers just the shared vector.
        const bool main = QCoreApplication::instance()->thread() == QThread::currentThread();
        std::lock_guard guard(lock);
        writes.push_back({mail.getUid(), mail.isRead(), mail.isSpam(), main});
        return true;
    }
    bool deleteFile(Mail &) override { return true; }
    bool loadMail(Mail &) override { return false; }

    // Returns a copy made under the lock, so a test can walk through it while a store thread still
    // appends.
    std::vector<Write> written() const
    {
        std::lock_guard guard(lock);
        return writes;
    }

private:
    mutable std::mutex lock;
    std::vector<Write> writes;
};

// Tells when the collector has freed it.
class SentinelMail : public Mail
{
public:
    // The flag is shared, not borrowed: if the wait below times out, its local pointer goes away,
    // and the mail can still set the flag later.
    explicit SentinelMail(std::shared_ptr<std::atomic<bool>> freed) : Mail(nullptr), freed(std::move(freed)) {}
    ~SentinelMail() override { *freed = true; }

private:
    std::shared_ptr<std::atomic<bool>> freed;
};

// The preview's mail list and account selector over real accounts and mails,
// in a window of the test's own that stands in for the preview form.
class PreviewListFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Sort levels are static state of TMailArray. They are dropped before and after each test,
        // so that no test sorts by what another one loaded.
        TMailArray::unloadSortLevels();
        MailCache::install(&cache);
        form.resize(900, 600);
        auto *layout = new QVBoxLayout(&form);
        box = new QComboBox(&form);
        box->setObjectName(QStringLiteral("CBServer"));
        view = new OwnerDataListView(&form);
        view->setColumns({{QStringLiteral("From"), 150},
                          {QStringLiteral("To"), 150},
                          {QStringLiteral("Subject"), 200},
                          {QStringLiteral("Date created"), 120},
                          {QStringLiteral("Date received"), 120},
                          {QStringLiteral("Size"), 60, Qt::AlignRight}});
        view->setSelectionMode(QAbstractItemView::ExtendedSelection);
        edit = new QTextEdit(&form);
        layout->addWidget(box);
        layout->addWidget(view, 1);
        layout->addWidget(edit);
        list.attachView(view);
        combo.attachBox();
    }

    void TearDown() override
    {
        // The order matters: the form is hidden and its events run first, then the store threads
        // finish, and then the cache they write to is uninstalled.
        form.hide();
        settle();
        waitForStoreThreads();
        MailCache::install(nullptr);
        TMailArray::unloadSortLevels();
    }

    // The store threads hold the collector until they are done: a mail handed to
    // it is freed only once every one of them has left.
    bool waitForStoreThreads()
    {
        GarbageCollector *collector = global->getGarbageCollector();
        auto freed = std::make_shared<std::atomic<bool>>(false);
        collector->add(new SentinelMail(freed));
        // Pinning and releasing makes the test itself a user that leaves, which gives the
        // collector an occasion to free the sentinel even when no store thread is running.
        collector->lock(testUser);
        collector->unlock(testUser);
        return QTest::qWaitFor([&] { return freed->load(); }, 10000);
    }

    static void settle()
    {
        for (int i = 0; i < 3; ++i) {
            // Deferred deletions are sent explicitly because processEvents() alone may leave them
            // queued. Several rounds catch events that an earlier round posts.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCoreApplication::processEvents();
        }
    }

    void showForm()
    {
        form.show();
        // A failed assertion returns from this helper alone; the calling test goes on.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    }

    Pop3Server *addAccount(const QString &label, quint32 color = 0xFFFFFF)
    {
        auto *account = new Pop3Server(-1, {}, {});
        account->setDescription(label);
        account->setColor(color);
        global->getServers()->append(account);
        return account;
    }

    Mail *addMail(BasePropertyServer *account, const QString &uid, const QString &from = QString(),
                  const QString &subject = QString())
    {
        // The fields are filled in before the append, so whatever reacts to it sees a complete
        // mail. The list controller is not told: a test has to fill the list itself.
        Mail *mail = account->getMailList().createMail();
        mail->setUid(uid);
        mail->setFrom(from);
        mail->setSubject(subject);
        account->getMailList().append(mail);
        return mail;
    }

    QStringList uids() const
    {
        QStringList result;
        for (int row = 0; row < list.count(); ++row)
            result << list.getMail(row)->getUid();
        return result;
    }

    void selectRows(std::initializer_list<int> rows)
    {
        // Clearing also drops the current index. The rows then add up: {1, 3} leaves rows 1 and 3
        // selected, and an empty list leaves nothing selected.
        view->selectionModel()->clear();
        for (int row : rows)
            view->selectionModel()->select(view->model()->index(row, 0),
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }

    QList<int> viewSelectedRows() const
    {
        QList<int> rows;
        for (const QModelIndex &index : view->selectionModel()->selectedRows())
            rows << index.row();
        // The selection model promises no row order, so sorting lets a test compare with a fixed
        // list.
        std::sort(rows.begin(), rows.end());
        return rows;
    }

    static constexpr GarbageCollector::UserId testUser = 987654321;

    // Members are built in this order and destroyed in reverse: the settings need ui, detail is
    // fetched once the settings exist, and the controllers go before the parts and the form they
    // use.
    XdgFixture xdg;
    MainThreadReceiver receiver;
    RecordingCache cache;
    FakeUi ui;
    std::unique_ptr<GlobalSettings> global = std::make_unique<GlobalSettings>(ui, false);
    SettingsDetail *detail = Sections::detail();
    QWidget form;
    QComboBox *box = nullptr;
    OwnerDataListView *view = nullptr;
    QTextEdit *edit = nullptr;
    BasePropertyServer *current = nullptr;
    int selectServerCalls = 0;
    int toolbarUpdates = 0;
    // Set by a test to say which mail counts as shown. While it is null no mail does, because the
    // callback also rejects a null argument.
    const Mail *shownMail = nullptr;
    std::vector<const Mail *> resetMails;
    int previewCleared = 0;
    // The callbacks are matched by position. They read the members when called, so it does not
    // matter that the widgets are still null at this point.
    PreviewParts parts{
        [this]() -> QWidget * { return &form; },
        [this] { return view; },
        [this] { return box; },
        [this] { return edit; },
        [this] { return current; },
        [this](BasePropertyServer *account) {
            ++selectServerCalls;
            current = account;
        },
        [this](const Mail *mail) { return mail && mail == shownMail; },
        [this](const Mail *mail) { resetMails.push_back(mail); },
        [this] { ++previewCleared; },
        [this] { ++toolbarUpdates; },
    };
    ComboBoxController combo{parts};
    MailListController list{parts, &combo};
};
