#pragma once

#include <QByteArrayView>
#include <QString>

#include <cstdlib>

// Small helpers the fuzz targets share.
namespace FuzzInput {

// A broken promise ends the run, so that libFuzzer keeps the input.
inline void check(bool condition)
{
    if (!condition)
        std::abort();
}

// The bytes as little-endian 16-bit units (any unit, not only bytes); an odd last byte is dropped.
inline QString unitsFrom(QByteArrayView bytes)
{
    QString text(bytes.size() / 2, Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i)
        text[i] = QChar(char16_t(uchar(bytes[2 * i]) | uchar(bytes[2 * i + 1]) << 8));
    return text;
}

} // namespace FuzzInput
