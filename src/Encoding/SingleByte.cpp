#include "Encoding/CodePageTables.h"
#include "Encoding/Encoding.h"
#include "Encoding/WidenedBytes.h"
#include "Platform/ByteText.h"

#include <array>

namespace Encoding {
namespace {

// Each table spread over all 256 units (the low half mapping to itself), so
// that the loop below needs no branch between ASCII and high bytes.
struct FullTable
{
    int number = 0;
    char16_t map[256] = {};
};

template <std::size_t N>
std::array<FullTable, N> spread(const Tables::SingleByteTable (&tables)[N])
{
    std::array<FullTable, N> full;
    for (std::size_t t = 0; t < N; ++t) {
        full[t].number = tables[t].number;
        for (int unit = 0; unit < 0x80; ++unit)
            full[t].map[unit] = char16_t(unit);
        for (int unit = 0x80; unit < 0x100; ++unit)
            full[t].map[unit] = tables[t].high[unit - 0x80];
    }
    return full;
}

template <std::size_t N>
const FullTable *findTable(const std::array<FullTable, N> &tables, int number)
{
    for (const FullTable &table : tables)
        if (table.number == number)
            return &table;
    return nullptr;
}

// One unit out per unit in: units up to 0xFF through the table (an undefined
// byte holds its own value there); a unit above 0xFF is handed to
// aboveByte, which returns a byte to look up or the unit to keep.
template <typename AboveByte>
QString translate(const QString &text, const FullTable &table, AboveByte aboveByte)
{
    const qsizetype size = text.size();
    QString result(size, Qt::Uninitialized);
    const char16_t *in = reinterpret_cast<const char16_t *>(text.constData());
    char16_t *out = reinterpret_cast<char16_t *>(result.data());
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t unit = in[i];
        if (unit < 0x100) [[likely]] {
            out[i] = table.map[unit];
        } else {
            const char16_t byte = aboveByte(unit);
            out[i] = byte < 0x100 ? table.map[byte] : byte;
        }
    }
    return result;
}

// One unit out per byte in, straight through the table.
QString translateBytes(QByteArrayView bytes, const char16_t (&map)[256])
{
    const qsizetype size = bytes.size();
    QString result(size, Qt::Uninitialized);
    const auto *in = reinterpret_cast<const uchar *>(bytes.data());
    char16_t *out = reinterpret_cast<char16_t *>(result.data());
    for (qsizetype i = 0; i < size; ++i)
        out[i] = map[in[i]];
    return result;
}

// The ISO-8859 tables as raw bytes meet them: a byte 0x80..0x9F that windows-1252
// defines gives its windows-1252 character, as the widened form of the same
// byte passes the table (see iso8859ToUnicode).
template <std::size_t N>
std::array<FullTable, N> withWindowsControls(std::array<FullTable, N> tables)
{
    for (FullTable &table : tables)
        for (int byte = 0x80; byte < 0xA0; ++byte) {
            const char16_t widened = ByteText::widenByte(uchar(byte)).unicode();
            if (widened >= 0x100)
                table.map[byte] = widened;
        }
    return tables;
}

const FullTable &iso8859PartOneForBytes()
{
    static const FullTable table = [] {
        FullTable t;
        t.number = 1;
        for (int byte = 0; byte < 0x100; ++byte)
            t.map[byte] = ByteText::widenByte(uchar(byte)).unicode();
        return t;
    }();
    return table;
}

} // namespace

QString iso8859ToUnicode(const QString &text, int part)
{
    if (part == 1)
        return text; // part 1 maps every byte to itself
    static const auto tables = spread(Tables::iso8859);
    const FullTable *table = findTable(tables, part);
    if (!table)
        return text;
    // A windows-1252 character above 0xFF passes as it is: ISO-8859 holds
    // control codes at 0x80..0x9F, and mislabelled windows-1252 text so stays
    // readable.
    return translate(text, *table, [](char16_t unit) { return unit; });
}

QString windowsCodePageToUnicode(const QString &text, int codePage)
{
    static const auto tables = spread(Tables::windows);
    const FullTable *table = findTable(tables, codePage);
    if (!table)
        return text;
    // Bytes 0x80..0x9F that arrived widened through windows-1252 are taken
    // back to their byte first: 0x8C of windows-1250 is Ś, not Œ.
    return translate(text, *table, Detail::wideUnitToByte);
}

QString iso8859BytesToUnicode(QByteArrayView bytes, int part)
{
    if (part == 1)
        return translateBytes(bytes, iso8859PartOneForBytes().map);
    static const auto tables = withWindowsControls(spread(Tables::iso8859));
    const FullTable *table = findTable(tables, part);
    return table ? translateBytes(bytes, table->map) : ByteText::widen(bytes);
}

QString windowsCodePageBytesToUnicode(QByteArrayView bytes, int codePage)
{
    static const auto tables = spread(Tables::windows);
    const FullTable *table = findTable(tables, codePage);
    return table ? translateBytes(bytes, table->map) : ByteText::widen(bytes);
}

} // namespace Encoding
