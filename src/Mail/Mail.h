#pragma once

#include "Mail/Attachments.h"
#include "Mail/MailMarks.h"
#include "Mail/SpamCheckMail.h"

#include <QStringList>

#include <cstddef>
#include <optional>
#include <functional>

// Deletion state of a mail.
enum class MailState : qint32 { Normal = 0, MarkedForDeletion = 1, Deleted = 2 };

// One message of one account. Created only by MailList::createMail (and, as a
// scratch object, by the reload); owned by the account's MailList until it is
// removed, then freed through the GarbageCollector.
class Mail : public SpamCheckMail
{
public:
    explicit Mail(BasePropertyServer *server);

    // Every cached mail lives as long as its list keeps it: the objects are
    // kept apart from short-lived buffers (LastingBlocks).
    static void *operator new(std::size_t bytes);
    static void operator delete(void *mail, std::size_t bytes) noexcept;

    bool isNew() const;
    void setNew(bool value);
    bool isRead() const;
    void setRead(bool value);
    MailState getState() const;
    void setState(MailState state);
    bool isRetrieveQueued() const;
    void setRetrieveQueued(bool value);
    bool isSelected() const;
    void setSelected(bool value);
    AttachmentType getAttachmentType() const;
    void setAttachmentType(AttachmentType type);

    // The new, read and spam marks, taken together.
    MailMarks marks() const;
    // The marks the mail's cache file holds, as the cache last wrote or read
    // them; nullopt when the mail is not stored or they are not known.
    std::optional<MailMarks> marksInFile() const;
    // Marks the mail stored, its file holding these marks.
    void setStoredWith(const MailMarks &inFile);
    // A flag update has written these marks into the file.
    void setMarksInFile(const MailMarks &inFile);

    // The parts (the object itself, it locks itself), text read back first.
    Attachments &getAttachments();
    // The body lines of one part, or of the whole body for a negative part, as
    // they were at one moment. False, with the target empty, when the text
    // could not be read back.
    bool getPartLines(QStringList &target, int part);
    // Writes the raw source to a file, byte for byte, each line ended by CR LF.
    // False when the text could not be read back or the file not written.
    bool saveSource(const QString &path);
    // Writes one part to a file: Base64 attachments decoded, text parts as UTF-8,
    // other parts byte for byte. False as for saveSource.
    bool saveAttachment(const QString &path, int part);

    // Forgets the text before a whole-message fetch.
    void resetContent();
    // Drops the text and parts of a stored mail; a mail that is not stored keeps them.
    // The emptied parts stay: other threads may hold references to them.
    void swapOut();
    // The same, freeing the parts too (unless a spam log is kept): for the thread
    // that made the mail, before any other thread can know it (the cache load).
    void swapOutUnshared();

    // Through the installed mail cache; false when none is installed.
    bool save();
    bool saveFlags();
    bool deleteFile();

    bool ensureLoaded() override;

    // How the lines of writeLinesToFile become bytes.
    enum class LineBytes {
        ByteText, // one byte per unit, as fetched
        Utf8,     // decoded text
    };
    // Creates or replaces the file. A Base64 attachment (base64 and nonText) is
    // decoded across its lines; otherwise every line is written, followed by
    // CR LF unless base64 is set. Returns false when the file cannot be written.
    static bool writeLinesToFile(const QString &path, const QStringList &lines, bool base64, bool nonText,
                                 LineBytes form);

private:
    // ensureLoaded, then `take` under the mail's lock while the text is in
    // place: a swap-out on another thread cannot empty it between the
    // read-back and what `take` copies.
    bool readBack(const std::function<void(MailText &)> &take);
    // Moves the text of a freshly loaded scratch mail into this one.
    void takeTextFrom(Mail &loaded);
    void swapOut(bool freeParts);

    // One bit each, guarded by the mail's lock like every field: with the bytes
    // below the object fills 88 bytes, one heap chunk size less per cached mail.
    // The File bits are the marks in the cache file, valid with FileMarksKnown.
    enum Flag : quint8 {
        NewFlag = 1,
        ReadFlag = 2,
        RetrieveQueuedFlag = 4,
        SelectedFlag = 8,
        FileMarksKnown = 16,
        FileNewFlag = 32,
        FileReadFlag = 64,
        FileSpamFlag = 128,
    };
    void setFileBitsLocked(const MailMarks &inFile);
    bool flag(Flag which) const;
    void setFlag(Flag which, bool value);
    quint8 m_flags = NewFlag;
    // MailState and AttachmentType, kept in a byte each.
    qint8 m_state = qint8(MailState::Normal);
    qint8 m_attachmentType = qint8(AttachmentType::None);
    // Tells a finished reload whether it is still the one the flags belong to.
    quint32 m_loadGeneration = 0;
};
