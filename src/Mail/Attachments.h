#pragma once

#include "Platform/SimpleRWSync.h"

#include <QList>
#include <QString>

// Paper-clip kind of a mail.
enum class AttachmentType : qint32 { None = 0, InlineImage = 1, Attachment = 2 };

// A part the preview can show as a picture.
enum class ImageType : qint32 { None = 0, JPEG = 1, GIF = 2, PNG = 3 };

// One MIME part of a message.
struct AttachmentRecord
{
    int firstLine = 0;   // index in the mail's body lines where the part starts
    QString contentType; // Content-Type value, parameters included
    QString disposition; // Content-Disposition value
    QString encoding;    // Content-Transfer-Encoding in force for the part
    QString type;        // MIME type, lower case
    QString fileName;    // name to show and to save under
    ImageType imageType = ImageType::None;
};

// The parts of one message in message order, filled by the parser. A part's lines
// run from its first line to the first line of the next part minus one; the last
// part runs to the end of the body. Every operation holds the object's own lock.
class Attachments : public TSimpleRWSync
{
public:
    // Appends one part and returns the mail's new attachment type, given its
    // present one: Attachment is never lowered, a picture raises None to
    // InlineImage, an "attachment" disposition raises it to Attachment.
    AttachmentType add(int firstLine, const QString &contentType, const QString &disposition, const QString &encoding,
                       AttachmentType current);
    void clear();
    // Replaces all records by those of the other list.
    void assign(const Attachments &other);

    int count() const;
    QString getType(int i) const;     // "" outside the list
    QString getEncoding(int i) const; // "" outside the list
    QString getFileName(int i) const; // "" outside the list
    int getFirstLine(int i) const;    // 1 outside the list
    // The line before the next part's first line; -1 (the end of the body) for
    // the last part and outside the list.
    int getLastLine(int i) const;
    ImageType getImageType(int i) const; // None outside the list

    static QString parseMimeType(const QString &contentType);
    // The name to show and save under: filename or name of the disposition, else
    // name of the type (each in its RFC 2231 form first, RFC 2047 words decoded),
    // else the type itself.
    static QString parseFileName(const QString &disposition, const QString &contentType);
    static ImageType detectImageType(const QString &type, const QString &fileName);

private:
    const AttachmentRecord *record(int i) const;
    // A text field of record i, "" outside the list.
    QString text(int i, QString AttachmentRecord::*field) const;

    QList<AttachmentRecord> m_records;
};
