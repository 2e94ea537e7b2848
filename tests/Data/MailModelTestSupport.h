#pragma once

#include "Mail/Mail.h"
#include "Mail/MailCache.h"
#include "Accounts/BasePropertyServer.h"
#include "support/WaitFor.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHash>
#include <QStringList>
#include <QThread>

#include <atomic>
#include <functional>
#include <mutex>
#include <thread>

#include <ostream>

// Readable failure messages for Qt strings.
inline void PrintTo(const QString &text, std::ostream *os) { *os << '"' << text.toStdString() << '"'; }

// Counts destructions and remembers whether any ran off the main thread.
struct FreeLog
{
    std::atomic<int> mails{0};
    std::atomic<int> servers{0};
    std::atomic<bool> offMainThread{false};
    std::mutex orderMutex;
    QStringList order; // "mail:<uid>" / "server:<id>" in freeing order

    void record(const QString &what)
    {
        if (QCoreApplication::instance()->thread() != QThread::currentThread())
            offMainThread = true;
        std::lock_guard guard(orderMutex);
        order.append(what);
    }
};

class TrackedMail : public Mail
{
public:
    TrackedMail(BasePropertyServer *server, FreeLog &log, const QString &uid = {}) : Mail(server), m_log(log)
    {
        setUid(uid);
    }
    ~TrackedMail() override
    {
        m_log.record(QStringLiteral("mail:") + getUid());
        ++m_log.mails;
    }

private:
    FreeLog &m_log;
};

class TrackedServer : public BasePropertyServer
{
public:
    explicit TrackedServer(FreeLog &log) : BasePropertyServer(-1), m_log(log) {}
    ~TrackedServer() override
    {
        m_log.record(QStringLiteral("server:") + QString::number(getUniqueId()));
        ++m_log.servers;
    }

private:
    FreeLog &m_log;
};

// A mail cache in memory. A stored file holds text plus a number and marks
// that differ from what the mails carry, so a test sees what a reload takes over.
class FakeMailCache : public MailCache
{
public:
    struct File
    {
        QList<QByteArray> source;
        QList<QByteArray> header;
        QStringList body;
        int partStart = -1; // one part starting at this body line, none when < 0
    };
    static constexpr int numberInFile = 99;

    FakeMailCache() { MailCache::install(this); }
    ~FakeMailCache() override { MailCache::install(nullptr); }

    void putFile(const QString &uid, const File &file)
    {
        std::lock_guard guard(m_mutex);
        m_files.insert(uid, file);
    }
    void removeFile(const QString &uid)
    {
        std::lock_guard guard(m_mutex);
        m_files.remove(uid);
    }

    bool save(Mail &mail) override
    {
        ++saves;
        File file;
        mail.getSource().copyTo(file.source);
        putFile(mail.getUid(), file);
        mail.setStored(true);
        return true;
    }
    bool updateFlags(Mail &) override
    {
        ++flagUpdates;
        return true;
    }
    bool deleteFile(Mail &mail) override
    {
        removeFile(mail.getUid());
        return true;
    }
    bool loadMail(Mail &mail) override
    {
        ++loads;
        if (onLoad)
            onLoad();
        File file;
        {
            std::lock_guard guard(m_mutex);
            const auto found = m_files.constFind(mail.getUid());
            mail.setStored(true);
            if (found == m_files.constEnd())
                return false; // like a file that cannot be opened: no text
            file = *found;
        }
        // Loading sets every field the file holds, then parses.
        mail.setNumber(numberInFile);
        mail.setNew(false);
        mail.setRead(true);
        mail.setSpam(true);
        mail.getSource().assign(file.source);
        mail.getHeader().assign(file.header);
        mail.getBody().assign(file.body);
        if (file.partStart >= 0)
            mail.setAttachmentType(
                mail.getAttachments().add(file.partStart, QStringLiteral("image/png"), {}, {}, AttachmentType::None));
        return true;
    }

    std::atomic<int> saves{0};
    std::atomic<int> flagUpdates{0};
    std::atomic<int> loads{0};
    std::function<void()> onLoad; // set before threads start

private:
    std::mutex m_mutex;
    QHash<QString, File> m_files;
};
