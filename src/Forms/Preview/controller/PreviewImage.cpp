/*
 * Turns an image part of a mail into a QImage: getImage lets only Base64 parts through and decodes
 * their lines, and createImage reads the bytes as the one format the part's kind names. Each
 * refusal and each failure gives a null image.
 */
#include "PreviewImage.h"

#include "Mail/Mail.h"
#include "PreviewRender.h"

#include <QBuffer>
#include <QImageReader>

namespace PreviewImage {

QImage createImage(ImageType kind, const QByteArray &bytes)
{
    QByteArray format;
    switch (kind) {
    case ImageType::JPEG: format = "jpeg"; break;
    case ImageType::GIF: format = "gif"; break;
    case ImageType::PNG: format = "png"; break;
    case ImageType::None: return {};
    }
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    reader.setDecideFormatFromContent(false);
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty())
        return {};
    // At 4 bytes a pixel, 8192 x 4096 gives exactly 134217728 and still passes; one more row is
    // refused.
    if (qint64(size.width()) * size.height() * 4 > maxPixelBytes)
        return {};
    QImage image;
    if (!reader.read(&image))
        return {};
    return image;
}

QImage getImage(Mail &mail, int part)
{
    Attachments &parts = mail.getAttachments();
    if (parts.getEncoding(part).compare(QLatin1String("base64"), Qt::CaseInsensitive) != 0)
        return {};
    return createImage(parts.getImageType(part), PreviewRender::decodeBase64Part(mail, part));
}

} // namespace PreviewImage
