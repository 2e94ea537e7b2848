/*
 * Turns the headers of each MIME part into a record and answers questions about the parts by
 * index. Type, file name and picture kind are worked out once, when a part is added, so the
 * getters only read stored values. Only the first line of a part is stored; its end comes from the
 * record after it, so parts have to be added in message order. Getters look a record up and use it
 * under one read lock, and an index outside the list gives a default value.
 */
#include "Mail/Attachments.h"

#include "Platform/StringHelper.h"
#include "Platform/LockedField.h"
#include "Mail/TrimControls.h"
#include "Encoding/Encoding.h"

namespace {

// Cuts at whichever of the two characters comes first. Text with neither comes back whole, and
// text that begins with one gives an empty string.
QString beforeFirstOf(const QString &text, QChar a, QChar b)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) == a || text.at(i) == b)
            return text.left(i);
    }
    return text;
}

} // namespace

AttachmentType Attachments::add(int firstLine, const QString &contentType, const QString &disposition,
                                const QString &encoding, AttachmentType current)
{
    // The record is filled before the lock is taken, so parsing the headers does not hold up
    // readers of the list.
    AttachmentRecord record;
    record.firstLine = firstLine;
    record.contentType = ownCopy(contentType);
    record.disposition = ownCopy(disposition);
    record.encoding = ownCopy(encoding);
    record.type = ownCopy(parseMimeType(contentType));
    record.fileName = ownCopy(parseFileName(disposition, contentType));
    record.imageType = detectImageType(record.type, record.fileName);
    const ImageType imageType = record.imageType;
    {
        WriteLock guard(*this);
        m_records.append(record);
    }

    // Tested first, so that a picture found after a real attachment cannot lower the mail to
    // InlineImage.
    if (current == AttachmentType::Attachment)
        return AttachmentType::Attachment;
    if (imageType != ImageType::None)
        return AttachmentType::InlineImage;
    if (disposition.contains(QLatin1String("attachment")) || disposition.contains(QLatin1String("ATTACHMENT")))
        return AttachmentType::Attachment;
    return current;
}

void Attachments::clear()
{
    WriteLock guard(*this);
    m_records.clear();
}

void Attachments::assign(const Attachments &other)
{
    if (&other == this)
        return;
    // The records are gathered under the other list's read lock and moved in under this list's
    // write lock afterwards. The two locks are not held together, so two threads assigning a pair
    // of lists to each other cannot deadlock here.
    QList<AttachmentRecord> records;
    {
        ReadLock guard(other);
        records.reserve(other.m_records.size());
        for (AttachmentRecord record : other.m_records) {
            record.contentType = ownCopy(record.contentType);
            record.disposition = ownCopy(record.disposition);
            record.encoding = ownCopy(record.encoding);
            record.type = ownCopy(record.type);
            record.fileName = ownCopy(record.fileName);
            records.append(record);
        }
    }
    WriteLock guard(*this);
    m_records = std::move(records);
}

int Attachments::count() const
{
    ReadLock guard(*this);
    return static_cast<int>(m_records.size());
}

// The caller must hold the lock until it has finished with the pointer: it points into the list,
// and a clear or assign would leave it dangling.
const AttachmentRecord *Attachments::record(int i) const
{
    if (i < 0 || i >= m_records.size())
        return nullptr;
    return &m_records.at(i);
}

QString Attachments::text(int i, QString AttachmentRecord::*field) const
{
    ReadLock guard(*this);
    const AttachmentRecord *r = record(i);
    return r ? ownCopy(r->*field) : QString();
}

QString Attachments::getType(int i) const { return text(i, &AttachmentRecord::type); }
QString Attachments::getEncoding(int i) const { return text(i, &AttachmentRecord::encoding); }
QString Attachments::getFileName(int i) const { return text(i, &AttachmentRecord::fileName); }

int Attachments::getFirstLine(int i) const
{
    ReadLock guard(*this);
    const AttachmentRecord *r = record(i);
    return r ? r->firstLine : 1;
}

int Attachments::getLastLine(int i) const
{
    ReadLock guard(*this);
    if (i < 0 || i >= m_records.size() - 1)
        return -1;
    return m_records.at(i + 1).firstLine - 1;
}

ImageType Attachments::getImageType(int i) const
{
    ReadLock guard(*this);
    const AttachmentRecord *r = record(i);
    return r ? r->imageType : ImageType::None;
}

// "Text/HTML; charset=utf-8" becomes "text/html"; detectImageType relies on the lower case, as it
// compares types exactly.
QString Attachments::parseMimeType(const QString &contentType)
{
    return trimControls(beforeFirstOf(contentType, QLatin1Char(';'), QLatin1Char(' ')).toLower());
}

QString Attachments::parseFileName(const QString &disposition, const QString &contentType)
{
    // Each place a name may stand is read in its RFC 2231 form first, which
    // senders add beside a plain form for older readers.
    const std::pair<const QString &, QString> places[] = {{disposition, QStringLiteral("filename")},
                                                          {disposition, QStringLiteral("name")},
                                                          {contentType, QStringLiteral("name")}};
    // The order of the places is their priority, and an empty name moves the search on to the next
    // one. A name from the extended form is returned without decodeHeaderText, which only the
    // plain form goes through.
    for (const auto &[value, parameter] : places) {
        if (const std::optional<QString> extended = Encoding::extendedParameter(value, parameter)) {
            const QString name = trimControls(*extended);
            if (!name.isEmpty())
                return name;
        }
        const QString name = StringHelper::getParameter(value, parameter);
        if (!name.isEmpty())
            return Encoding::decodeHeaderText(trimControls(name));
    }
    return Encoding::decodeHeaderText(
        trimControls(beforeFirstOf(contentType, QLatin1Char(';'), QLatin1Char('\t')).toLower()));
}

// Either the type or the name is enough: application/octet-stream named "photo.jpg" counts as
// JPEG.
ImageType Attachments::detectImageType(const QString &type, const QString &fileName)
{
    if (type == QLatin1String("image/jpeg") || fileName.contains(QLatin1String(".jpg"))
        || fileName.contains(QLatin1String(".jpeg")))
        return ImageType::JPEG;
    if (type == QLatin1String("image/png") || fileName.contains(QLatin1String(".png")))
        return ImageType::PNG;
    if (type == QLatin1String("image/gif") || fileName.contains(QLatin1String(".gif")))
        return ImageType::GIF;
    return ImageType::None;
}
