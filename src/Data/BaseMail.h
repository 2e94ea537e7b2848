#pragma once

#include "Platform/SimpleRWSync.h"

#include <QString>

class BasePropertyServer;

// The header facts of one message: they stay in memory for the mail's whole life.
// Dates are OLE Automation dates in local time (days since 1899-12-30), 0.0 = not set.
class BaseMail : public TSimpleRWSync
{
public:
    explicit BaseMail(BasePropertyServer *server);
    ~BaseMail() override;
    BaseMail(const BaseMail &) = delete;
    BaseMail &operator=(const BaseMail &) = delete;

    // The id that queued mail events carry instead of the address; never reused.
    quint64 getEventId() const { return m_eventId; }
    // The mail of an event id, or null when it was freed. Main thread.
    static BaseMail *fromEventId(quint64 id);

    BasePropertyServer *getServer() const;

    // The message's number on the server in the current check; -1 = not seen.
    int getNumber() const;
    void setNumber(int number);
    QString getUid() const;
    void setUid(const QString &uid);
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
    BasePropertyServer *const m_server; // not owned
    const quint64 m_eventId;
    int m_number = -1;
    QString m_uid;
    QString m_cc;
    QString m_replyTo;
    QString m_from;
    QString m_to;
    double m_date = 0.0;
    double m_receivedDate = 0.0;
    qint64 m_size = 0;
    QString m_subject;
};
