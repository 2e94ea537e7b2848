/*
 * Packs several short texts into one heap block and reads them back by offset. Only the end of
 * each text is stored; its start follows from the end before it, or from the header size for the
 * first. A change never edits the block in place: set unpacks the other texts, lays everything out
 * anew and swaps the block in. The block does not record how many texts it holds, so every call on
 * it must pass the same count.
 */
#include "Mail/PackedTexts.h"

#include <QByteArray>
#include <QLatin1StringView>
#include <QVarLengthArray>

#include <cstring>

namespace {

bool fitsLatin1(QStringView text)
{
    for (const QChar c : text) {
        if (c.unicode() > 0xFF)
            return false;
    }
    return true;
}

} // namespace

bool PackedTextBlock::isWide(int i) const { return (std::uint8_t(m_block[0]) >> i) & 1u; }

std::uint32_t PackedTextBlock::end(int i) const
{
    const std::size_t width = offsetBytes();
    const char *at = m_block.get() + width * std::size_t(i + 1);
    if (width == 2) {
        std::uint16_t value = 0;
        std::memcpy(&value, at, sizeof value);
        return value;
    }
    std::uint32_t value = 0;
    std::memcpy(&value, at, sizeof value);
    return value;
}

// With three texts "abc", "€" and "d", the header takes 8 bytes and the ends are 11, 14 and 15.
// Text 1 is wide, so its start is 11 rounded up to 12, and text 2 starts at 14.
std::uint32_t PackedTextBlock::start(int count, int i) const
{
    // A UTF-16 text may follow a padding byte after the previous one's end.
    const std::uint32_t previous = i == 0 ? std::uint32_t(headerSize(count, offsetBytes())) : end(i - 1);
    return isWide(i) ? (previous + 1) & ~1u : previous;
}

QString PackedTextBlock::get(int count, int i) const
{
    if (!m_block || i < 0 || i >= count)
        return QString();
    const std::uint32_t from = start(count, i);
    const std::uint32_t to = end(i);
    const char *data = m_block.get() + from;
    if (!isWide(i))
        return QString::fromLatin1(data, qsizetype(to - from));
    QString text(qsizetype((to - from) / 2), Qt::Uninitialized);
    std::memcpy(text.data(), data, to - from);
    return text;
}

bool PackedTextBlock::equals(int count, int i, QStringView text) const
{
    // Without a block every text counts as empty, and so does an index out of range.
    if (!m_block || i < 0 || i >= count)
        return text.isEmpty();
    const std::uint32_t from = start(count, i);
    const std::uint32_t to = end(i);
    const char *data = m_block.get() + from;
    if (!isWide(i))
        return QLatin1StringView(data, qsizetype(to - from)) == text;
    if (qsizetype((to - from) / 2) != text.size())
        return false;
    return std::memcmp(data, text.utf16(), to - from) == 0;
}

void PackedTextBlock::set(int count, int index, QStringView text)
{
    if (index < 0 || index >= count)
        return;
    // The texts as they will be: the new one in place of the old.
    QVarLengthArray<QString, capacity> texts;
    bool allEmpty = true;
    for (int i = 0; i < count; ++i) {
        texts.append(i == index ? text.toString() : get(count, i));
        allEmpty = allEmpty && texts.last().isEmpty();
    }
    if (allEmpty) {
        m_block.reset();
        return;
    }

    std::uint8_t wide = 0;
    QVarLengthArray<std::uint32_t, capacity> ends;
    std::size_t width = 2;
    // The size after each text is also its end offset, so the last end is the largest and decides
    // whether 16 bits suffice. If not, a second pass recomputes all ends, since the wider header
    // moves every text.
    std::size_t size = 0;
    // Short offsets unless the block would not fit them.
    for (;; width = 4) {
        wide = 0;
        ends.clear();
        size = headerSize(count, width);
        for (int i = 0; i < count; ++i) {
            if (fitsLatin1(texts[i])) {
                size += std::size_t(texts[i].size());
            } else {
                wide |= std::uint8_t(1u << i);
                size = ((size + 1) & ~std::size_t(1)) + 2 * std::size_t(texts[i].size());
            }
            ends.append(std::uint32_t(size));
        }
        if (width == 4 || size <= 0xFFFF)
            break;
    }

    std::unique_ptr<char[]> block(new char[size]);
    block[0] = char(wide);
    block[1] = char(width);
    if (width == 4)
        block[2] = block[3] = 0;
    for (int i = 0; i < count; ++i) {
        char *at = block.get() + width * std::size_t(i + 1);
        if (width == 2) {
            const std::uint16_t value = std::uint16_t(ends[i]);
            std::memcpy(at, &value, sizeof value);
        } else {
            std::memcpy(at, &ends[i], sizeof ends[i]);
        }
    }
    std::size_t at = headerSize(count, width);
    for (int i = 0; i < count; ++i) {
        const QString &t = texts[i];
        if ((wide >> i) & 1u) {
            // This padding must match the rounding in the size loop above and in start(), or the
            // texts would be read from the wrong place.
            if (at & 1u)
                block[at++] = 0;
            std::memcpy(block.get() + at, t.utf16(), 2 * std::size_t(t.size()));
            at += 2 * std::size_t(t.size());
        } else {
            char *out = block.get() + at;
            for (const QChar c : t)
                *out++ = char(c.unicode());
            at += std::size_t(t.size());
        }
    }
    // The old block is replaced only now, after the other texts were read from it.
    m_block = std::move(block);
}
