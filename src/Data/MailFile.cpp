/*
 * Turns a mail's cache content into file bytes and reads such bytes back field by field. The order
 * is size, number, flags, received date, uid, line count, lines and check value, with numbers in
 * little-endian form. A string is its length in the clear followed by encrypted UTF-16, and one
 * cipher chain runs through all strings of a file, so they must be read in the order they were
 * written. That chain lives in the thread's cipher, so a thread must finish one file before it
 * starts another.
 */
#include "Data/MailFile.h"

#include "Platform/BlowfishCipher.h"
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
    // The reader takes back exactly units * 2 bytes, so the encrypted text must be as long as the
    // plain one: 3 characters fill 4 + 6 bytes.
    QByteArray plain(units * 2, Qt::Uninitialized);
    qToLittleEndian<quint16>(text.utf16(), units, plain.data());
    out += cipher.encryptCBC(plain);
}

// CRC-32 of the checked bytes of a file whose layout ends before `end`.
quint32 checkValue(QByteArrayView file, qsizetype end)
{
    // The flag words are left out, so they can be overwritten in place without computing the check
    // value again. The caller ensures that end is not before dateOffset.
    quint32 crc = Codecs::updateCrc32(0xFFFFFFFFu, file.first(checkedHeadSize));
    crc = Codecs::updateCrc32(crc, file.sliced(dateOffset, end - dateOffset));
    return ~crc;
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
    // Date, uid length, uid, line count and check value; each line adds its own length word. A uid
    // of 3 and one line of 5 characters give dateOffset + 40.
    qsizetype total = dateOffset + 8 + 4 + content.uid.size() * 2 + 4 + 4;
    if (content.uid.size() > maxStringUnits || content.lines.size() > std::numeric_limits<qint32>::max())
        return std::nullopt;
    for (const QString &line : content.lines) {
        if (line.size() > maxStringUnits)
            return std::nullopt;
        total += 4 + line.size() * 2;
    }

    QByteArray out;
    out.reserve(total);
    appendWord(out, quint32(quint64(content.size)));
    appendWord(out, quint32(content.number));
    out += flagWords(content.isNew, content.read, content.spam);
    // The double's bits go through an integer so that the byte order can be fixed.
    quint64 date = 0;
    std::memcpy(&date, &content.receivedDate, sizeof date);
    char dateBytes[8];
    qToLittleEndian(date, dateBytes);
    out.append(dateBytes, 8);

    BlowfishCipher &cipher = threadCipher();
    // Without a fresh chain the bytes would depend on what this thread coded before.
    cipher.reset();
    appendString(out, cipher, content.uid);
    appendWord(out, quint32(content.lines.size()));
    for (const QString &line : content.lines)
        appendString(out, cipher, line);
    appendWord(out, checkValue(out, out.size()));
    return out;
}

Reader::Reader(QByteArrayView bytes) : bytes(bytes)
{
    threadCipher().reset();
}

bool Reader::take(qsizetype count, QByteArrayView &out)
{
    // Compares with what is left instead of adding to position, so a huge count cannot overflow; a
    // failed take moves nothing.
    if (count > bytes.size() - position)
        return false;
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
    if (!units || *units > maxStringUnits)
        return std::nullopt;
    // An empty string has no encrypted bytes and leaves the chain alone, just as appendString
    // wrote it.
    if (*units <= 0)
        return QString();
    QByteArrayView data;
    if (!take(qsizetype(*units) * 2, data))
        return std::nullopt;
    const QByteArray plain = threadCipher().decryptCBC(data);
    QString text(*units, Qt::Uninitialized);
    qFromLittleEndian<quint16>(plain.constData(), *units, text.data());
    return text;
}

bool Reader::readCheckValue()
{
    // The check value covers all bytes up to its own place, so this must be called right after the
    // last line is read.
    const qsizetype end = position;
    const auto stored = readInt32();
    return stored && end >= dateOffset && quint32(*stored) == checkValue(bytes, end);
}

} // namespace MailFile
