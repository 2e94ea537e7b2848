#include "Mail/MailFile.h"

#include "Platform/BlowfishCipher.h"
#include "Platform/ByteText.h"
#include "Platform/Codecs.h"

#include <QtEndian>

#include <cstring>
#include <limits>

// The key comes from the build (a CMake cache variable), as for stored values.
#ifndef VELMORANT_CIPHER_KEY
#error "VELMORANT_CIPHER_KEY must be defined by the build"
#endif

namespace MailFile {
namespace {

constexpr qsizetype keyBytes = 20;
constexpr qsizetype checkedHeadSize = 8; // size and number; the flags follow unchecked
constexpr qsizetype dateOffset = flagsOffset + flagsSize;

// Keying Blowfish costs hundreds of block encryptions, far more than a small
// file; each thread keys its cipher once and starts a new chain per file.
BlowfishCipher &threadCipher()
{
    thread_local BlowfishCipher cipher(cipherKey());
    return cipher;
}

void appendWord(QByteArray &out, quint32 value)
{
    char bytes[4];
    qToLittleEndian(value, bytes);
    out.append(bytes, 4);
}

void appendString(QByteArray &out, BlowfishCipher &cipher, const QString &text)
{
    const qsizetype units = text.size();
    appendWord(out, quint32(units));
    if (units == 0)
        return;
    QByteArray plain(units * 2, Qt::Uninitialized);
    qToLittleEndian<quint16>(text.utf16(), units, plain.data());
    out += cipher.encryptCBC(plain);
}

// CRC-32 of the checked bytes of a file whose layout ends before `end`.
quint32 checkValue(QByteArrayView file, qsizetype end)
{
    quint32 crc = Codecs::updateCrc32(0xFFFFFFFFu, file.first(checkedHeadSize));
    crc = Codecs::updateCrc32(crc, file.sliced(dateOffset, end - dateOffset));
    return ~crc;
}

// Reads the fields of a file in layout order; a read fails when the bytes run
// out or a string is too long, and every read after a failed one fails too.
class Reader
{
public:
    explicit Reader(QByteArrayView bytes);

    std::optional<qint32> readInt32();
    std::optional<double> readDouble();
    std::optional<QString> readString();
    // Reads the check value and compares it with the CRC-32 of the checked
    // bytes read so far.
    bool readCheckValue();

private:
    bool take(qsizetype count, QByteArrayView &out);

    QByteArrayView bytes;
    qsizetype position = 0;
    bool failed = false;
};

Reader::Reader(QByteArrayView bytes) : bytes(bytes) { threadCipher().reset(); }

bool Reader::take(qsizetype count, QByteArrayView &out)
{
    if (failed || count > bytes.size() - position) {
        failed = true;
        return false;
    }
    out = bytes.sliced(position, count);
    position += count;
    return true;
}

std::optional<qint32> Reader::readInt32()
{
    QByteArrayView word;
    if (!take(4, word))
        return std::nullopt;
    return qFromLittleEndian<qint32>(word.data());
}

std::optional<double> Reader::readDouble()
{
    QByteArrayView word;
    if (!take(8, word))
        return std::nullopt;
    const quint64 bits = qFromLittleEndian<quint64>(word.data());
    double value = 0.0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

std::optional<QString> Reader::readString()
{
    const auto units = readInt32();
    if (!units || *units > maxStringUnits) {
        failed = true;
        return std::nullopt;
    }
    if (*units <= 0)
        return QString();
    QByteArrayView data;
    if (!take(qsizetype(*units) * 2, data))
        return std::nullopt;
    // One scratch buffer per thread, grown to the longest string met.
    thread_local QByteArray plain;
    if (plain.size() < data.size())
        plain.resize(data.size());
    threadCipher().decryptCBC(data, plain.data());
    QString text(*units, Qt::Uninitialized);
    qFromLittleEndian<quint16>(plain.constData(), *units, text.data());
    return text;
}

bool Reader::readCheckValue()
{
    const qsizetype end = position;
    const auto stored = readInt32();
    return stored && end >= dateOffset && quint32(*stored) == checkValue(bytes, end);
}

} // namespace

QByteArrayView cipherKey()
{
    const QByteArrayView key(VELMORANT_CIPHER_KEY);
    return key.first(std::min(key.size(), keyBytes));
}

QByteArray flagWords(bool isNew, bool read, bool spam)
{
    QByteArray out;
    out.reserve(flagsSize);
    appendWord(out, isNew ? 1 : 0);
    appendWord(out, read ? 1 : 0);
    appendWord(out, spam ? 1 : 0);
    return out;
}

std::optional<QByteArray> encode(const Content &content)
{
    qsizetype total = dateOffset + 8 + 4 + content.uid.size() * 2 + 4 + 4;
    if (content.uid.size() > maxStringUnits || content.lines.size() > std::numeric_limits<qint32>::max())
        return std::nullopt;
    for (const QByteArray &line : content.lines) {
        if (line.size() > maxStringUnits)
            return std::nullopt;
        total += 4 + line.size() * 2;
    }

    QByteArray out;
    out.reserve(total);
    appendWord(out, quint32(quint64(content.size)));
    appendWord(out, quint32(content.number));
    out += flagWords(content.isNew, content.read, content.spam);
    quint64 date = 0;
    std::memcpy(&date, &content.receivedDate, sizeof date);
    char dateBytes[8];
    qToLittleEndian(date, dateBytes);
    out.append(dateBytes, 8);

    BlowfishCipher &cipher = threadCipher();
    cipher.reset();
    appendString(out, cipher, content.uid);
    appendWord(out, quint32(content.lines.size()));
    for (const QByteArray &line : content.lines)
        appendString(out, cipher, ByteText::widen(line));
    appendWord(out, checkValue(out, out.size()));
    return out;
}

std::optional<Content> decode(QByteArrayView bytes)
{
    Reader reader(bytes);
    Content content;
    const auto size = reader.readInt32();
    const auto number = reader.readInt32();
    const auto isNew = reader.readInt32();
    const auto read = reader.readInt32();
    const auto spam = reader.readInt32();
    const auto received = reader.readDouble();
    auto uid = reader.readString();
    const auto count = reader.readInt32();
    if (!count) // a failed read fails every later one: count holds only when all did
        return std::nullopt;
    content.size = *size;
    content.number = *number;
    content.isNew = *isNew != 0;
    content.read = *read != 0;
    content.spam = *spam != 0;
    content.receivedDate = *received;
    content.uid = std::move(*uid);
    // A hostile count cannot reserve more than the bytes could hold.
    content.lines.reserve(std::min<qsizetype>(*count, bytes.size() / 4));
    for (qint32 i = 0; i < *count; ++i) {
        auto line = reader.readString();
        if (!line)
            return std::nullopt;
        content.lines.append(ByteText::narrow(*line));
    }
    if (!reader.readCheckValue())
        return std::nullopt;
    return content;
}

} // namespace MailFile
