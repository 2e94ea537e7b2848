#include "Mail/Mail.h"

#include "Platform/LockedField.h"
#include "Mail/MailCache.h"
#include "Platform/ByteText.h"
#include "Platform/Codecs.h"
#include "Platform/LastingBlocks.h"

#include <QSaveFile>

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

void Mail::getPartLines(QStringList &target, int part)
{
    // A swap-out on another thread between the read-back and the copy empties
    // the lines: read back and copy again then (a check swaps a mail out once).
    for (int attempt = 0; attempt < 3; ++attempt) {
        ensureLoaded();
        MailText &parts = text();
        int first = -1;
        int last = -1;
        if (part >= 0) {
            first = parts.attachments.getFirstLine(part);
            last = parts.attachments.getLastLine(part);
        }
        parts.body.copyRange(target, first, last);
        ReadLock guard(*this);
        if (!m_swappedOut)
            return;
    }
}

bool Mail::saveSource(const QString &path)
{
    QList<QByteArray> lines;
    getSource().copyTo(lines);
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
    ensureLoaded();
    MailText &parts = text();
    QStringList lines;
    parts.body.copyRange(lines, parts.attachments.getFirstLine(part), parts.attachments.getLastLine(part));
    const bool base64 = parts.attachments.getEncoding(part).compare(QLatin1String("base64"), Qt::CaseInsensitive) == 0;
    const bool nonText = !parts.attachments.getType(part).contains(QLatin1String("text"));
    // Text parts hold decoded characters; other parts hold their bytes.
    return writeLinesToFile(path, lines, base64, nonText, nonText ? LineBytes::ByteText : LineBytes::Utf8);
}

void Mail::resetContent()
{
    getSpamCheckLog().clear();
    getSource().clear();
    getHeader().clear();
    getBody().clear();
    WriteLock guard(*this);
    m_stored = false;
    m_flags = quint8(m_flags & ~FileMarksKnown);
    m_reloading = false;
    m_swappedOut = false;
    ++m_loadGeneration; // a reload still running must not bring the old text back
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

void Mail::ensureLoaded()
{
    quint32 generation = 0;
    {
        WriteLock guard(*this);
        if (m_reloading || !m_swappedOut)
            return;
        m_reloading = true;
        generation = ++m_loadGeneration;
    }

    // The file also holds the message number and the marks as they were when it
    // was written. They are stale by now (a stale number would let a queued
    // deletion hit another message), so the file is read into a scratch mail and
    // only the text is taken over.
    Mail loaded(getServer());
    loaded.setUid(getUid());
    if (MailCache *cache = MailCache::installed())
        cache->loadMail(loaded);

    WriteLock guard(*this);
    if (!m_reloading || generation != m_loadGeneration)
        return; // the content was reset meanwhile
    takeTextFrom(loaded);
    m_reloading = false;
    m_swappedOut = false;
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
