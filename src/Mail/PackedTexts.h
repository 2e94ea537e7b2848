#pragma once

#include <QString>
#include <QStringView>

#include <cstdint>
#include <memory>

// A fixed number of short texts kept in one heap block, each as Latin-1 bytes
// when every character fits, else as UTF-16 units: a cached mail's header
// fields cost one allocation and about one byte a character. No lock of its
// own: the owner guards it.
class PackedTextBlock
{
public:
    static constexpr int capacity = 8;

    // Text i ("" when never set), as a string of its own.
    QString get(int count, int i) const;
    // Rebuilds the block with text i replaced; frees it when every text is empty.
    void set(int count, int i, QStringView text);
    // Whether text i is exactly this text, without copying it out.
    bool equals(int count, int i, QStringView text) const;

private:
    // The block: a flags byte (bit i: text i is UTF-16), the width of the
    // offsets in bytes (2 while the block is shorter than 64 KiB, else 4, and
    // then two bytes unused), the end offset of every text, then the texts, the
    // UTF-16 ones at even offsets.
    static std::size_t headerSize(int count, std::size_t offsetBytes) { return offsetBytes * std::size_t(count + 1); }
    std::size_t offsetBytes() const { return std::uint8_t(m_block[1]); }
    bool isWide(int i) const;
    std::uint32_t end(int i) const;
    std::uint32_t start(int count, int i) const;

    std::unique_ptr<char[]> m_block;
};

// Count texts in one block; the object is one pointer.
template <int Count>
class PackedTexts
{
    static_assert(Count > 0 && Count <= PackedTextBlock::capacity);

public:
    QString get(int i) const { return m_block.get(Count, i); }
    void set(int i, QStringView text) { m_block.set(Count, i, text); }
    bool equals(int i, QStringView text) const { return m_block.equals(Count, i, text); }

private:
    PackedTextBlock m_block;
};
