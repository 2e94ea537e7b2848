// The check steps that work on single mails: fetching the new ones, queued
// deletions, whole messages, read flags.
#include "Accounts/BaseServer.h"

#include "Mail/Mail.h"
#include "Mail/Mailparser.h"
#include "Mail/SaveBatch.h"
#include "Accounts/ServerException.h"
#include "Accounts/ServerTexts.h"
#include "Accounts/EngineState.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <memory>
#include <vector>

using ServerTexts::_;

namespace {

QString withNumber(QString text, int number) { return text.replace(QStringLiteral("%s"), QString::number(number)); }

} // namespace

void BaseServer::fetchNewMails()
{
    setCheckStatus(_("Fetching Mail IDs"));
    MailList &mails = getMailList();
    mails.resetNumbers();
    QStringList uids;
    if (!getUidList(uids))
        throw ServerException(_("Cannot fetch mail IDs!"));
    if (isCheckAborted())
        return;

    // Mails created here and not yet in the list; freed unless appended.
    std::vector<std::unique_ptr<Mail>> fresh;
    fresh.reserve(uids.size());
    // The files are written beside the fetch (and those of known mails whose
    // save failed before); declared after `fresh`, the batch settles its mails
    // before any unlisted one is freed.
    SaveBatch saves;
    // A unique id listed twice is taken once: two mails would share one cache file.
    QSet<QString> listed;
    listed.reserve(uids.size());
    int position = 0;
    for (const QString &line : uids) {
        ++position; // a mail's number is its line's position, also past skipped lines
        const qsizetype blank = line.indexOf(QLatin1Char(' '));
        if (blank < 0)
            continue;
        const QString uid = line.mid(blank + 1);
        if (listed.contains(uid))
            continue;
        listed.insert(uid);
        if (Mail *mail = processUidLine(position, uid))
            fresh.emplace_back(mail);
    }
    {
        CycleLock guard(*this);
        m_completeUidList = m_running;
    }
    saves.handOver(); // the saves made again

    for (std::unique_ptr<Mail> &entry : fresh) {
        saves.settle(false);
        Mail *mail = entry.get();
        const qint64 size = getMailSize(mail->getNumber());
        mail->setSize(size == -1 ? 0 : size);
        if (isCheckAborted())
            break;
        mail->getSource().clear();
        if (!fetchMailState(mail))
            throw ServerException(_("Cannot retrieve mail flags!"));
        // A failing connection ends the check here: the mail is fetched again next time.
        if (!fetchMailTop(mail))
            throw ServerException(_("Cannot fetch mail!"));
        setCheckStatus(withNumber(_("Fetching mail %s"), mail->getNumber()));
        MailParser().parse(mail);
        // A stored mail's text comes back from its file when it is shown; it
        // is dropped as soon as the file is in place. The spam check reads the
        // header it holds now.
        if (!spamCheckSetting())
            saves.swapOutWhenStored(mail);
        mails.append(entry.release());
        EngineState::countQueriedMail();
        postSpamCheck(mail);
        if (isCheckAborted())
            break;
    }
}

Mail *BaseServer::processUidLine(int number, const QString &uid)
{
    resetWatchdog();
    setCheckStatus(withNumber(_("Fetching mail ID %s"), number));
    MailList &mails = getMailList();
    Mail *mail = mails.findByUid(uid);
    if (!mail) {
        Mail *created = mails.createMail();
        created->setUid(uid);
        created->setNumber(number);
        CycleLock guard(*this);
        if (workerCheckIsCurrentLocked())
            incrementNewCount();
        return created;
    }
    mail->setNumber(number);
    if (mail->isNew())
        mail->setNew(false);
    // The file is written only when it lacks what the mail holds: a save that
    // failed is made again, marks it does not hold yet are written.
    if (m_unsaved.remove(uid) && !mail->isStored())
        mail->save();
    else if (mail->isStored() && mail->marksInFile() != mail->marks())
        mail->saveFlags();
    return nullptr;
}

void BaseServer::deleteMarkedMails()
{
    MailList &mails = getMailList();
    Queue &queue = getDeleteQueue();
    std::vector<Mail *> deleted;
    while (queue.notEmpty()) {
        Mail *mail = mails.findByUid(queue.popFirst());
        if (!mail || mail->getState() != MailState::MarkedForDeletion)
            continue;
        setCheckStatus(withNumber(_("deleting mail %s"), mail->getNumber()));
        // A mail not on the server in this connection needs no command.
        if (mail->getNumber() != -1 && !deleteMail(mail))
            throw ServerException(_("Cannot delete mail!"));
        mail->setState(MailState::Deleted);
        deleted.push_back(mail);
        EngineState::countDeletedMail();
        if (isCheckAborted())
            return; // not expunged
    }
    if (deleted.empty())
        return;
    if (!expunge()) {
        for (Mail *mail : deleted)
            mail->setState(MailState::Normal);
        throw ServerException(_("Cannot expunge mail box!"));
    }
    mails.removeDeleted();

    setCheckStatus(_("Fetching status"));
    if (!openInbox())
        throw ServerException(_("Cannot select inbox!"));
    storeMailboxSize(getServerMailCount());
    setCheckStatus(mailCountText());
}

void BaseServer::retrieveFullMails()
{
    MailList &mails = getMailList();
    Queue &queue = getRetrieveQueue();
    while (queue.notEmpty()) {
        Mail *mail = mails.findByUid(queue.popFirst());
        if (!mail || mail->getNumber() == -1)
            continue; // stays marked as queued
        setCheckStatus(withNumber(_("retrieving full mail %s"), mail->getNumber()));
        mail->resetContent();
        if (!retrieveMail(mail))
            throw ServerException(_("Cannot retrieve full mail!"));
        mail->setRetrieveQueued(false);
        MailParser().parse(mail);
        mails.notifyChanged(mail);
        postSpamCheck(mail);
        if (isCheckAborted())
            return;
    }
}

void BaseServer::syncReadStatus()
{
    if (!getSyncReadStatus())
        return;
    QStringList flags;
    if (!getReadFlags(flags))
        throw ServerException(_("Cannot retrieve mail flags!"));
    // The seen mark of every id, from its first line: the id is the line less
    // its last two characters.
    QHash<QStringView, bool> seenById;
    seenById.reserve(flags.size());
    for (const QString &flag : flags) {
        const QStringView id = QStringView(flag).chopped(qMin<qsizetype>(2, flag.size()));
        if (!seenById.contains(id))
            seenById.insert(id, flag.endsWith(QLatin1Char('1')));
    }
    MailList &mails = getMailList();
    const int count = mails.count();
    for (int i = 0; i < count; ++i) {
        Mail *mail = mails.get(static_cast<unsigned>(i));
        if (!mail)
            continue;
        const bool read = mail->isRead();
        const QString uid = mail->getUid();
        const auto line = seenById.constFind(QStringView(uid));
        if (line != seenById.cend()) {
            const bool seen = *line;
            if (seen && !read) {
                mail->setRead(true);
                mail->saveFlags();
                mails.notifyChanged(mail);
            } else if (!seen && read) {
                setCheckStatus(withNumber(_("setting mail flag %s"), mail->getNumber()));
                if (!storeReadFlag(mail, true))
                    throw ServerException(_("Cannot synchronize mail flags!"));
            }
        }
        if (isCheckAborted())
            return;
    }
}
