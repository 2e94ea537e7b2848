#include "Mail/Mail.h"

#include "Platform/LockedField.h"
#include "Mail/MailCache.h"
#include "Platform/ByteText.h"
#include "Platform/Codecs.h"
#include "Platform/LastingBlocks.h"

#include <QSaveFile>
#include <QScopeGuard>

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace {

// Where readers wait for another thread's read-back. One place for all mails:
// read-backs are few and take milliseconds, and a cached mail has no room for
// a place of its own. Its mutex is never held together with a mail's lock.
class ReadBacks
{
public:
    quint64 finished()
    {
        std::lock_guard guard(m_mutex);
        return m_finished;
    }
    void announceFinished()
    {
        {
            std::lock_guard guard(m_mutex);
            ++m_finished;
        }
        m_changed.notify_all();
    }
    // Returns when a read-back has finished since `seen` was taken, or after a
    // while: the caller looks at its mail again either way.
    void waitPast(quint64 seen)
    {
        std::unique_lock guard(m_mutex);
        m_changed.wait_for(guard, std::chrono::milliseconds(100), [&] { return m_finished != seen; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    quint64 m_finished = 0;
};

ReadBacks &readBacks()
{
    static ReadBacks all;
    return all;
}

} // namespace

Mail::Mail(BasePropertyServer *server) : SpamCheckMail(server) {}

static_assert(alignof(Mail) <= LastingBlocks::alignment);

void *Mail::operator new(std::size_t bytes) { return LastingBlocks::allocate(bytes); }

void Mail::operator delete(void *mail, std::size_t bytes) noexcept { LastingBlocks::release(mail, bytes); }

bool Mail::flag(Flag which) const
{
    ReadLock guard(*this);
    return (m_flags & which) != 0;
}

void Mail::setFlag(Flag which, bool value)
{
    WriteLock guard(*this);
    m_flags = value ? quint8(m_flags | which) : quint8(m_flags & ~which);
}

bool Mail::isNew() const { return flag(NewFlag); }
void Mail::setNew(bool value) { setFlag(NewFlag, value); }
bool Mail::isRead() const { return flag(ReadFlag); }
void Mail::setRead(bool value) { setFlag(ReadFlag, value); }
MailState Mail::getState() const { return MailState(readLocked(*this, m_state)); }
void Mail::setState(MailState state) { writeLocked(*this, m_state, qint8(state)); }
bool Mail::isRetrieveQueued() const { return flag(RetrieveQueuedFlag); }
void Mail::setRetrieveQueued(bool value) { setFlag(RetrieveQueuedFlag, value); }
bool Mail::isSelected() const { return flag(SelectedFlag); }
void Mail::setSelected(bool value) { setFlag(SelectedFlag, value); }
AttachmentType Mail::getAttachmentType() const { return AttachmentType(readLocked(*this, m_attachmentType)); }
void Mail::setAttachmentType(AttachmentType type) { writeLocked(*this, m_attachmentType, qint8(type)); }

MailMarks Mail::marks() const
{
    ReadLock guard(*this);
    return {(m_flags & NewFlag) != 0, (m_flags & ReadFlag) != 0, isSpam()};
}

std::optional<MailMarks> Mail::marksInFile() const
{
    ReadLock guard(*this);
    if (!m_stored || (m_flags & FileMarksKnown) == 0)
        return std::nullopt;
    return MailMarks{(m_flags & FileNewFlag) != 0, (m_flags & FileReadFlag) != 0, (m_flags & FileSpamFlag) != 0};
}

void Mail::setFileBitsLocked(const MailMarks &inFile)
{
    m_flags = quint8(m_flags & ~(FileNewFlag | FileReadFlag | FileSpamFlag));
    m_flags = quint8(m_flags | FileMarksKnown | (inFile.isNew ? FileNewFlag : 0) | (inFile.read ? FileReadFlag : 0)
                     | (inFile.spam ? FileSpamFlag : 0));
}

void Mail::setStoredWith(const MailMarks &inFile)
{
    WriteLock guard(*this);
    m_stored = true;
    setFileBitsLocked(inFile);
}

void Mail::setMarksInFile(const MailMarks &inFile)
{
    WriteLock guard(*this);
    setFileBitsLocked(inFile);
}

Attachments &Mail::getAttachments()
{
    ensureLoaded();
    return text().attachments;
}

bool Mail::getPartLines(QStringList &target, int part)
{
    Lines lines;
    int first = -1;
    int last = -1;
    const bool read = readBack([&](MailText &text) {
        lines.assign(text.body.pack());
        if (part >= 0) {
            first = text.attachments.getFirstLine(part);
            last = text.attachments.getLastLine(part);
        }
    });
    if (!read) {
        target.clear();
        return false;
    }
    lines.copyRange(target, first, last);
    return true;
}

bool Mail::saveSource(const QString &path)
{
    ByteLines source;
    if (!readBack([&source](MailText &text) { source.assign(text.source.pack()); }))
        return false;
    QList<QByteArray> lines;
    source.copyTo(lines);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    for (const QByteArray &line : lines) {
        if (file.write(line) != line.size() || file.write("\r\n", 2) != 2) {
            file.cancelWriting();
            return false;
        }
    }
    return file.commit();
}

bool Mail::saveAttachment(const QString &path, int part)
{
    Lines body;
    int first = 0;
    int last = -1;
    QString encoding;
    QString type;
    const bool read = readBack([&](MailText &text) {
        body.assign(text.body.pack());
        first = text.attachments.getFirstLine(part);
        last = text.attachments.getLastLine(part);
        encoding = text.attachments.getEncoding(part);
        type = text.attachments.getType(part);
    });
    if (!read)
        return false;
    QStringList lines;
    body.copyRange(lines, first, last);
    const bool base64 = encoding.compare(QLatin1String("base64"), Qt::CaseInsensitive) == 0;
    const bool nonText = !type.contains(QLatin1String("text"));
    // Text parts hold decoded characters; other parts hold their bytes.
    return writeLinesToFile(path, lines, base64, nonText, nonText ? LineBytes::ByteText : LineBytes::Utf8);
}

void Mail::resetContent()
{
    bool wasReloading = false;
    {
        // No read-back first: the text goes, and one still running must not
        // bring it back (the generation below).
        WriteLock guard(*this);
        if (m_text) {
            m_text->spamCheckLog.clear();
            m_text->source.clear();
            m_text->header.clear();
            m_text->body.clear();
        }
        m_stored = false;
        m_flags = quint8(m_flags & ~FileMarksKnown);
        wasReloading = m_reloading;
        m_reloading = false;
        m_swappedOut = false;
        ++m_loadGeneration; // a reload still running must not bring the old text back
    }
    if (wasReloading)
        readBacks().announceFinished(); // its waiters find the text in place now
}

void Mail::swapOut() { swapOut(false); }

void Mail::swapOutUnshared() { swapOut(true); }

void Mail::swapOut(bool freeParts)
{
    WriteLock guard(*this);
    if (m_swappedOut || !m_stored)
        return;
    if (m_text && freeParts && !m_listed && m_text->spamCheckLog.isEmpty()) {
        m_text.reset();
    } else if (m_text) {
        m_text->attachments.clear();
        m_text->source.clear();
        m_text->header.clear();
        m_text->body.clear();
    }
    m_swappedOut = true;
}

bool Mail::save()
{
    MailCache *cache = MailCache::installed();
    return cache && cache->save(*this);
}

bool Mail::saveFlags()
{
    MailCache *cache = MailCache::installed();
    return cache && cache->updateFlags(*this);
}

bool Mail::deleteFile()
{
    MailCache *cache = MailCache::installed();
    return cache && cache->deleteFile(*this);
}

bool Mail::ensureLoaded() { return readBack({}); }

bool Mail::readBack(const std::function<void(MailText &)> &take)
{
    for (;;) {
        const quint64 seen = readBacks().finished();
        quint32 generation = 0;
        bool mine = false;
        {
            WriteLock guard(*this);
            if (!m_swappedOut) {
                if (take)
                    take(text());
                return true;
            }
            if (!m_reloading) {
                m_reloading = true;
                mine = true;
                generation = ++m_loadGeneration;
            }
        }
        if (!mine) {
            // Another thread reads the text back: wait for it, then look again.
            readBacks().waitPast(seen);
            continue;
        }

        // However this read-back ends (a failure, an exception), its waiters are
        // woken and the mail is left swapped out unless the text came back.
        const auto finish = qScopeGuard([this, generation] {
            {
                WriteLock guard(*this);
                if (m_reloading && generation == m_loadGeneration)
                    m_reloading = false;
            }
            readBacks().announceFinished();
        });
        // The file also holds the message number and the marks as they were when it
        // was written. They are stale by now (a stale number would let a queued
        // deletion hit another message), so the file is read into a scratch mail and
        // only the text is taken over.
        Mail loaded(getServer());
        loaded.setUid(getUid());
        MailCache *cache = MailCache::installed();
        const bool read = cache && cache->loadMail(loaded);

        WriteLock guard(*this);
        if (!m_reloading || generation != m_loadGeneration)
            continue; // the content was reset meanwhile: what it holds now counts
        if (!read)
            return false;
        takeTextFrom(loaded);
        m_reloading = false;
        m_swappedOut = false;
        if (take)
            take(text());
        return true;
    }
}

void Mail::takeTextFrom(Mail &loaded)
{
    if (!loaded.m_text)
        return;
    if (!m_text) {
        // Nobody can hold a reference into a block that did not exist yet.
        m_text = std::move(loaded.m_text);
        return;
    }
    MailText &from = *loaded.m_text;
    // The packed lines move over as they are; the header keeps sharing the source's bytes.
    m_text->source.assign(from.source.pack());
    m_text->header.assign(from.header.pack());
    m_text->body.assign(from.body.pack());
    m_text->attachments.assign(from.attachments);
}

bool Mail::writeLinesToFile(const QString &path, const QStringList &lines, bool base64, bool nonText, LineBytes form)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);

    auto write = [&file](const QByteArray &bytes) { return file.write(bytes) == bytes.size(); };
    bool ok = true;
    if (base64 && nonText) {
        // A group of four that a line leaves open is completed by the next one.
        Codecs::Base64Decoder decoder;
        for (const QString &line : lines) {
            const QByteArray bytes = decoder.decode(ByteText::narrow(line));
            if (!bytes.isEmpty() && !write(bytes)) {
                ok = false;
                break;
            }
        }
        const QByteArray tail = decoder.finish();
        if (ok && !tail.isEmpty() && !write(tail))
            ok = false;
    } else {
        for (const QString &line : lines) {
            const QByteArray bytes = form == LineBytes::ByteText ? ByteText::narrow(line) : line.toUtf8();
            if (!write(bytes) || (!base64 && !write(QByteArrayLiteral("\r\n")))) {
                ok = false;
                break;
            }
        }
    }
    if (!ok) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}
