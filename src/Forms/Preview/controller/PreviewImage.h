#pragma once

#include "Mail/Attachments.h"

#include <QByteArray>
#include <QImage>

class Mail;

// Pictures from a message's own parts, decoded off the main thread. A picture
// whose decoded size would pass the limit is refused before any pixel memory is
// taken, so a crafted header cannot make the program allocate gigabytes.
namespace PreviewImage {

constexpr qint64 maxPixelBytes = 128LL * 1024 * 1024;

// Null for another kind, damaged data or a picture over the limit.
QImage createImage(ImageType kind, const QByteArray &bytes);
// The picture of a Base64 part; null for any other transfer encoding.
QImage getImage(Mail &mail, int part);

} // namespace PreviewImage
