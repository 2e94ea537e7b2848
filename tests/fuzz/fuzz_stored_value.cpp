// Enciphered setting values: any stored text deciphers without harm, and any
// value enciphers and deciphers back to itself.
#include "Settings/Crypt.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArrayView bytes(data, static_cast<qsizetype>(size));
    Crypt reader;
    reader.decrypt(bytes);
    Crypt writer;
    const QByteArray text = writer.encrypt(bytes);
    reader.reset();
    if (reader.decrypt(text) != bytes)
        __builtin_trap();
    return 0;
}
