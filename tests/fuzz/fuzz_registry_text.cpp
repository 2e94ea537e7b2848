// REGEDIT4 text (the hive, and later imported files): any bytes parse, and a
// hive written out reads back to the same hive.
#include "Platform/Stores/RegistryText.h"

#include <cstddef>
#include <cstdint>

namespace {

RegistryText::Hive hiveOf(QByteArrayView bytes)
{
    RegistryText::Hive hive;
    for (const RegistryText::Operation &operation : RegistryText::parse(bytes).operations)
        RegistryText::apply(hive, operation);
    return hive;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray written = RegistryText::serialize(hiveOf(QByteArrayView(data, static_cast<qsizetype>(size))));
    if (RegistryText::serialize(hiveOf(written)) != written)
        __builtin_trap();
    return 0;
}
