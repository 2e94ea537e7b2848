// The portable settings file as read from disk: any bytes parse, and what is
// written back reads back to the same file.
#include "Platform/Stores/IniText.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const IniDocument first = IniDocument::parse(QByteArrayView(data, static_cast<qsizetype>(size)));
    const QByteArray written = first.serialize();
    const QByteArray rewritten = IniDocument::parse(written).serialize();
    if (written != rewritten)
        __builtin_trap();
    return 0;
}
