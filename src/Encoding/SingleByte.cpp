#include "Encoding/CodePageTables.h"
#include "Encoding/Encoding.h"

#include <iterator>

namespace Encoding {
namespace {

template<std::size_t N>
const Tables::SingleByteTable *findTable(const Tables::SingleByteTable (&tables)[N], int number)
{
    for (const Tables::SingleByteTable &table : tables)
        if (table.number == number)
            return &table;
    return nullptr;
}

// One unit out per unit in; units 0x80..0xFF through the table (undefined
// bytes hold their own value there), every other unit unchanged.
template<typename ToByte>
QString translate(const QString &text, const Tables::SingleByteTable &table, ToByte toByte)
{
    const qsizetype size = text.size();
    QString result(size, Qt::Uninitialized);
    const char16_t *in = reinterpret_cast<const char16_t *>(text.constData());
    char16_t *out = reinterpret_cast<char16_t *>(result.data());
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t unit = toByte(in[i]);
        out[i] = (unit >= 0x80 && unit <= 0xFF) ? table.high[unit - 0x80] : unit;
    }
    return result;
}

} // namespace

QString iso8859ToUnicode(const QString &text, int part)
{
    if (part == 1)
        return text; // part 1 maps every byte to itself
    const Tables::SingleByteTable *table = findTable(Tables::iso8859, part);
    if (!table)
        return text;
    // A windows-1252 character above 0xFF passes as it is: ISO-8859 holds
    // control codes at 0x80..0x9F, and mislabelled windows-1252 text so stays
    // readable.
    return translate(text, *table, [](char16_t unit) { return unit; });
}

QString windowsCodePageToUnicode(const QString &text, int codePage)
{
    const Tables::SingleByteTable *table = findTable(Tables::windows, codePage);
    if (!table)
        return text;
    // Bytes 0x80..0x9F that arrived widened through windows-1252 are taken
    // back to their byte first: 0x8C of windows-1250 is Ś, not Œ.
    return translate(text, *table, [](char16_t unit) {
        return unit < 0x100 ? unit : cp1252ToByte(unit);
    });
}

} // namespace Encoding
