// Hostile header text through the mail model's own parsing: line splitting,
// line ranges, part records and relay addresses.
#include "Mail/Mail.h"
#include "Platform/ByteText.h"

#include <cstddef>
#include <cstdint>

// Takes two line numbers from the first two bytes and header text from the rest, then drives one
// Mail object through its header and part methods; beyond crashes, the property tested is that
// copyRange yields no more lines than the header holds.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 2)
        return 0;
    // The signed cast lets bounds go negative: byte 0xFF becomes -1, so reversed and out-of-range
    // pairs occur too.
    const int first = static_cast<std::int8_t>(data[0]);
    const int last = static_cast<std::int8_t>(data[1]);
    const QByteArray text(reinterpret_cast<const char *>(data + 2), static_cast<qsizetype>(size - 2));

    Mail mail(nullptr);
    ByteLines &header = mail.getHeader();
    header.setText(text);
    QList<QByteArray> range;
    header.copyRange(range, first, last);
    if (range.size() > header.count())
        __builtin_trap();

    AttachmentType type = AttachmentType::None;
    Attachments &parts = mail.getAttachments();
    for (int i = 0; i + 1 < header.count(); i += 2) {
        type = parts.add(i, ByteText::widen(header.get(i)), ByteText::widen(header.get(i + 1)), QString(), type);
        (void)parts.getFileName(parts.count() - 1);
    }
    (void)parts.getLastLine(first);
    QStringList relays;
    mail.getRelayAddresses(relays);
    QStringList partLines;
    mail.getPartLines(partLines, first);
    return 0;
}
