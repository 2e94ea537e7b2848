#pragma once

#include "Mail/PackedTexts.h"
#include "Platform/SimpleRWSync.h"

#include <QString>
#include <QStringView>

#include <atomic>

class BasePropertyServer;

// The header facts of one message: they stay in memory for the mail's whole life,
// so every cached mail pays for them: the texts share one compact block.
// Dates are OLE Automation dates in local time (days since 1899-12-30), 0.0 = not set.
// Every accessor holds the mail's lock.
class BaseMail : public TSimpleRWSync
{
public:
    explicit BaseMail(BasePropertyServer *server);
    ~BaseMail() override;
    BaseMail(const BaseMail &) = delete;
    BaseMail &operator=(const BaseMail &) = delete;

    // The id that queued mail events carry instead of the address; never reused.
    // From the first ask on, fromEventId finds the mail by it.
    quint64 getEventId() const;
    // The mail of an event id, or null when it was freed. Main thread.
    static BaseMail *fromEventId(quint64 id);

    BasePropertyServer *getServer() const;

    // The message's number on the server in the current check; -1 = not seen.
    int getNumber() const;
    void setNumber(int number);
    QString getUid() const;
    void setUid(const QString &uid);
    // Whether the unique id is exactly this one (letter case counts).
    bool hasUid(QStringView uid) const;
    QString getCC() const;
    void setCC(const QString &cc);
    QString getReplyTo() const;
    void setReplyTo(const QString &replyTo);
    QString getFrom() const;
    void setFrom(const QString &from);
    QString getTo() const;
    void setTo(const QString &to);
    QString getSubject() const;
    void setSubject(const QString &subject);
    double getDate() const;
    void setDate(double date);
    double getReceivedDate() const;
    void setReceivedDate(double date);
    qint64 getSize() const;
    void setSize(qint64 size);

private:
    enum Text { Uid, CC, ReplyTo, From, To, Subject, TextCount };
    QString text(Text which) const;
    void setText(Text which, const QString &value);

    BasePropertyServer *const m_server;     // not owned
    mutable std::atomic<quint64> m_eventId; // the top bit: published
    double m_date = 0.0;
    double m_receivedDate = 0.0;
    qint64 m_size = 0;
    PackedTexts<TextCount> m_texts;
    int m_number = -1;
};
