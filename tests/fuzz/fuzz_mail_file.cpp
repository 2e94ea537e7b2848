// Mail cache files: any bytes read without harm, and a file that reads as
// sound holds what the writer makes of its content again.
#include "Data/MailFile.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

std::optional<MailFile::Content> readFile(QByteArrayView bytes)
{
    MailFile::Reader reader(bytes);
    MailFile::Content c;
    const auto size = reader.readInt32();
    const auto number = reader.readInt32();
    const auto isNew = reader.readInt32();
    const auto read = reader.readInt32();
    const auto spam = reader.readInt32();
    const auto date = reader.readDouble();
    const auto uid = reader.readString();
    const auto count = reader.readInt32();
    if (!size || !number || !isNew || !read || !spam || !date || !uid || !count)
        return std::nullopt;
    c = {*size, *number, *isNew != 0, *read != 0, *spam != 0, *date, *uid, {}};
    for (qint32 i = 0; i < *count; ++i) {
        const auto line = reader.readString();
        if (!line)
            return std::nullopt;
        c.lines.append(*line);
    }
    if (!reader.readCheckValue())
        return std::nullopt;
    return c;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const auto content = readFile(QByteArrayView(data, qsizetype(size)));
    if (!content)
        return 0;
    const auto written = MailFile::encode(*content);
    if (!written)
        __builtin_trap(); // the writer refuses what the reader accepted
    const auto again = readFile(*written);
    if (!again || again->uid != content->uid || again->lines != content->lines || again->size != content->size
        || again->number != content->number || again->isNew != content->isNew
        || std::memcmp(&again->receivedDate, &content->receivedDate, sizeof(double)) != 0)
        __builtin_trap();
    return 0;
}
