#pragma once

#include "Accounts/ImapSend.h"

#include <QByteArray>
#include <QHash>
#include <QList>

#include <functional>

// The header and first text of a check's new mails, fetched many at a time:
// one "UID FETCH <set> (BODY.PEEK[HEADER] BODY.PEEK[TEXT]<0.n>)" per batch,
// the next batch sent while the one before it is being read (RFC 3501 5.5),
// so the mails come as fast as the server sends them, not one round trip each.
//
// Every bound of a single mail's fetch holds per mail: of each header only
// HeaderCap::fetchKeep bytes are kept, of each text the octets asked for; a
// batch's reply is bounded by what as many single replies could hold. What is kept
// waiting is bounded too: a batch holds at most batchMails mails and about
// batchBytes of kept text (by the sizes the server listed), two batches are
// under way, only the mails asked for are kept, and a server that sends more
// than the listed sizes for mails kept waiting ends the check. Responses may
// come in any order and a mail's items in separate responses. Used by the
// account's worker only.
class ImapFetchStream
{
public:
    static constexpr int batchMails = 100;
    static constexpr qint64 batchBytes = qint64(4) << 20;
    // The messages' sizes a batch may add up to on the wire (as the server lists them).
    static constexpr qint64 batchWireBytes = qint64(128) << 20;
    static constexpr int batchesUnderWay = 2;
    // Lines a reply may hold per mail: its response and a little untagged news.
    static constexpr qint64 linesPerMail = 1000;

    struct Candidate
    {
        quint32 uid = 0;
        qint64 size = 0; // as the server lists it; 0 when unknown
    };
    // The next mail the check will ask for after those given before; false after the last.
    using NextCandidate = std::function<bool(Candidate &candidate)>;

    explicit ImapFetchStream(TIMAPSend &client);

    // Starts fetching at the first candidate `next` gives; what was under way
    // before is dropped. textOctets 0 fetches whole texts.
    void start(qint64 textOctets, NextCandidate next);
    // Forgets everything (the connection is gone or new).
    void reset();
    // True when uid is under way (take() can answer for it).
    bool holds(quint32 uid) const { return m_mails.contains(uid); }
    // Waits until the mail's header and text have come and hands them over;
    // false when the server refused the batch without sending them. Socket
    // errors and a broken bound raise, as the client does.
    bool take(quint32 uid, QByteArray &header, QByteArray &text);

private:
    struct Waiting
    {
        int batch = 0;     // the tag of the command it was asked for with
        qint64 weight = 0; // what the listed size lets it hold
        bool hasHeader = false;
        bool hasText = false;
        QByteArray header;
        QByteArray text;
    };
    struct Batch
    {
        bool done = false; // its completion has come
        bool ok = false;
        int waiting = 0; // its mails not yet taken
    };

    void sendBatches();
    void readResponse();
    void storeItems(const TIMAPSend::PipelinedResponse &response);
    qint64 keptOf(QStringView item) const;
    qint64 weightOf(const Candidate &candidate) const;
    // Raises ProtocolError when the mails waiting hold more than their sizes allow.
    void checkWaiting();

    TIMAPSend &m_client;
    NextCandidate m_next;
    bool m_haveCarried = false;
    Candidate m_carried; // given by m_next, not yet in a batch
    qint64 m_textOctets = 0;
    QHash<quint32, Waiting> m_mails;
    qint64 m_waitingWeight = 0;  // of the mails under way
    qint64 m_waitingBytes = 0;   // kept of them so far
    QHash<int, Batch> m_batches; // those with mails not yet taken
};
