#include "Accounts/ImapFetchStream.h"

#include "Accounts/HeaderCap.h"
#include "Accounts/ProtocolError.h"
#include "Accounts/ImapTokens.h"
#include "Platform/ByteText.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace {

constexpr qint64 unlimited = std::numeric_limits<qint64>::max();

bool startsWithItem(QStringView item, QStringView name) { return item.startsWith(name, Qt::CaseInsensitive); }

// "1:3,7,9:10" for the ids in the order given.
QByteArray uidSet(const QList<quint32> &uids)
{
    QByteArray set;
    for (qsizetype i = 0; i < uids.size();) {
        qsizetype last = i;
        while (last + 1 < uids.size() && uids.at(last + 1) == uids.at(last) + 1)
            ++last;
        if (!set.isEmpty())
            set += ',';
        set += QByteArray::number(uids.at(i));
        if (last > i)
            set += ':' + QByteArray::number(uids.at(last));
        i = last + 1;
    }
    return set;
}

} // namespace

ImapFetchStream::ImapFetchStream(TIMAPSend &client) : m_client(client) {}

void ImapFetchStream::reset()
{
    m_next = nullptr;
    m_haveCarried = false;
    m_mails.clear();
    m_batches.clear();
    m_waitingWeight = 0;
    m_waitingBytes = 0;
}

void ImapFetchStream::start(qint64 textOctets, NextCandidate next)
{
    reset();
    m_textOctets = textOctets;
    m_next = std::move(next);
    sendBatches();
}

qint64 ImapFetchStream::keptOf(QStringView item) const
{
    if (startsWithItem(item, u"BODY[HEADER]"))
        return HeaderCap::fetchKeep;
    if (startsWithItem(item, u"BODY[TEXT]"))
        return m_textOctets > 0 ? m_textOctets : unlimited;
    return 0; // nothing asked for
}

qint64 ImapFetchStream::weightOf(const Candidate &candidate) const
{
    const qint64 most = m_textOctets > 0 ? HeaderCap::fetchKeep + m_textOctets : unlimited;
    return candidate.size > 0 ? std::min(candidate.size, most) : std::min(most, batchBytes);
}

void ImapFetchStream::sendBatches()
{
    // A batch whose mails have all been taken is done with (and forgotten),
    // whether its completion has been read or not: a server may complete the
    // commands late.
    while (m_next && m_batches.size() < batchesUnderWay) {
        QList<quint32> uids;
        QList<qint64> weights;
        qint64 kept = 0;
        qint64 wire = 0;
        for (;;) {
            if (!m_haveCarried && !(m_haveCarried = m_next(m_carried)))
                break;
            const qint64 weight = weightOf(m_carried);
            const qint64 size = std::max<qint64>(m_carried.size, 0);
            if (!uids.isEmpty()
                && (uids.size() >= batchMails || kept + weight > batchBytes || wire + size > batchWireBytes))
                break;
            if (!m_mails.contains(m_carried.uid) && !uids.contains(m_carried.uid)) {
                uids << m_carried.uid;
                weights << weight;
            }
            kept += weight;
            wire += size;
            m_haveCarried = false;
        }
        if (uids.isEmpty()) {
            m_next = nullptr; // every candidate is under way
            return;
        }
        const QByteArray text =
            m_textOctets > 0 ? "BODY.PEEK[TEXT]<0." + QByteArray::number(m_textOctets) + '>' : "BODY.PEEK[TEXT]";
        // Each mail's share of the reply is bounded as a single mail's reply was.
        const qint64 count = uids.size();
        const int tag = m_client.sendPipelined("UID FETCH " + uidSet(uids) + " (BODY.PEEK[HEADER] " + text + ')',
                                               {linesPerMail * count, TSynaClient::defaultReplyLimits.bytes * count});
        if (tag == 0)
            return; // the socket failed: take() finds the mails' batch done without them
        m_batches.insert(tag, Batch{false, false, int(uids.size())});
        for (qsizetype i = 0; i < uids.size(); ++i) {
            Waiting waiting;
            waiting.batch = tag;
            waiting.weight = weights.at(i);
            m_mails.insert(uids.at(i), waiting);
            m_waitingWeight += weights.at(i);
        }
    }
}

bool ImapFetchStream::take(quint32 uid, QByteArray &header, QByteArray &text)
{
    header.clear();
    text.clear();
    // The next batch goes out before the mail is waited for: a failure to send
    // it never takes a mail already fetched with it.
    sendBatches();
    for (;;) {
        const auto mail = m_mails.constFind(uid);
        if (mail == m_mails.cend())
            return false;
        const Batch batch = m_batches.value(mail->batch, Batch{true, false, 0});
        const bool complete = mail->hasHeader && mail->hasText;
        if (complete || batch.done) {
            // A batch that was answered OK without the mail's data gives it empty,
            // as a single mail's fetch did.
            const bool ok = complete || batch.ok;
            Waiting taken = m_mails.take(uid);
            m_waitingWeight -= taken.weight;
            m_waitingBytes -= taken.header.size() + taken.text.size();
            if (const auto from = m_batches.find(taken.batch); from != m_batches.end() && --from->waiting == 0)
                m_batches.erase(from); // its completion, when it comes, is of no further use
            header = std::move(taken.header);
            text = std::move(taken.text);
            return ok;
        }
        readResponse();
    }
}

void ImapFetchStream::readResponse()
{
    TIMAPSend::PipelinedResponse response;
    const bool read = m_client.readPipelined(response, [this](QStringView item) { return keptOf(item); });
    if (!read) {
        // Nothing more can come: every batch under way ends without its mails.
        for (Batch &batch : m_batches)
            batch.done = true;
        return;
    }
    if (response.completedTag != 0) {
        if (const auto batch = m_batches.find(response.completedTag); batch != m_batches.end()) {
            batch->done = true;
            batch->ok = response.word == u"OK";
        }
        return;
    }
    storeItems(response);
}

void ImapFetchStream::storeItems(const TIMAPSend::PipelinedResponse &response)
{
    const QList<ImapToken> tokens = ImapTokens::read(response.parts);
    if (tokens.size() < 3 || !tokens.at(1).isAtom(u"FETCH") || !tokens.at(2).isList()) {
        return;
    }
    const QList<ImapToken> &items = tokens.at(2).items;
    const ImapToken *uidToken = ImapTokens::pairValue(items, u"UID");
    quint64 uid = 0;
    if (!uidToken || !uidToken->toNumber(std::numeric_limits<quint32>::max(), uid))
        return;
    const auto mail = m_mails.find(quint32(uid));
    if (mail == m_mails.end())
        return; // not asked for, or taken already: nothing is kept of it
    const auto bytesOf = [&](const ImapToken &value, qint64 keep) {
        if (value.kind == ImapToken::Kind::Literal) {
            const qsizetype index = value.text.toLongLong();
            return index >= 0 && index < response.literals.size() ? response.literals.at(index) : QByteArray();
        }
        // A quoted string (NIL is no text)
        if (value.kind != ImapToken::Kind::Quoted)
            return QByteArray();
        return ByteText::narrow(QStringView(value.text).first(qsizetype(std::min<qint64>(value.text.size(), keep))));
    };
    m_waitingBytes -= mail->header.size() + mail->text.size();
    for (qsizetype i = 0; i + 1 < items.size(); i += 2) {
        const ImapToken &name = items.at(i);
        if (name.kind != ImapToken::Kind::Atom)
            continue;
        if (startsWithItem(name.text, u"BODY[HEADER]")) {
            mail->header = bytesOf(items.at(i + 1), keptOf(name.text));
            mail->hasHeader = true;
        } else if (startsWithItem(name.text, u"BODY[TEXT]")) {
            mail->text = bytesOf(items.at(i + 1), keptOf(name.text));
            mail->hasText = true;
        }
    }
    m_waitingBytes += mail->header.size() + mail->text.size();
    checkWaiting();
}

void ImapFetchStream::checkWaiting()
{
    // One mail may always hold what a single fetch keeps: the one being read
    // when the server sends in order.
    const qint64 single = HeaderCap::fetchKeep + (m_textOctets > 0 ? m_textOctets : batchBytes);
    if (m_waitingBytes <= m_waitingWeight + single)
        return;
    m_client.sock().close();
    throw ProtocolError(QStringLiteral("The server sent %1 bytes for mails it listed with %2 bytes.")
                            .arg(m_waitingBytes)
                            .arg(m_waitingWeight));
}
