// Mail cache files: any bytes read without harm, and a file that reads as
// sound holds what the writer makes of its content again.
#include "Mail/MailFile.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const auto content = MailFile::decode(QByteArrayView(data, qsizetype(size)));
    if (!content)
        return 0;
    const auto written = MailFile::encode(*content);
    if (!written)
        __builtin_trap(); // the writer refuses what the reader accepted
    const auto again = MailFile::decode(*written);
    if (!again || again->uid != content->uid || again->lines != content->lines || again->size != content->size
        || again->number != content->number || again->isNew != content->isNew
        || std::memcmp(&again->receivedDate, &content->receivedDate, sizeof(double)) != 0)
        __builtin_trap();
    return 0;
}
