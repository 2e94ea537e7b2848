#include "Mail/MailFileHeader.h"

#include "Mail/MailFile.h"
#include "Platform/BlowfishCipher.h"
#include "Platform/ByteText.h"
#include "Platform/Codecs.h"

#include <QtEndian>

#include <cstring>
#include <vector>

namespace MailFileHeader {
namespace {

constexpr qsizetype checkedHeadSize = 8; // size and number; the flags follow unchecked
constexpr qsizetype dateOffset = MailFile::flagsOffset + MailFile::flagsSize;
constexpr qsizetype uidOffset = dateOffset + 8;
constexpr qsizetype blockBytes = 8;

BlowfishCipher &threadCipher()
{
    thread_local BlowfishCipher cipher(MailFile::cipherKey());
    return cipher;
}

qint32 wordAt(QByteArrayView bytes, qsizetype at) { return qFromLittleEndian<qint32>(bytes.data() + at); }

// Where one string's enciphered units lie in the file.
struct StringSpan
{
    qsizetype offset = 0;
    qint32 units = 0; // 0 for an empty (or negative-count) string
};

// The strings of a sound file, the id first; nullopt where the whole read
// refuses the file.
std::optional<std::vector<StringSpan>> walk(QByteArrayView bytes)
{
    qsizetype position = uidOffset;
    auto readWord = [&](qint32 &out) {
        if (bytes.size() - position < 4)
            return false;
        out = wordAt(bytes, position);
        position += 4;
        return true;
    };
    auto readString = [&](StringSpan &span) {
        qint32 units = 0;
        if (!readWord(units) || units > MailFile::maxStringUnits)
            return false;
        span = {position, units > 0 ? units : 0};
        if (bytes.size() - position < qsizetype(span.units) * 2)
            return false;
        position += qsizetype(span.units) * 2;
        return true;
    };

    std::vector<StringSpan> spans(1);
    qint32 count = 0;
    if (bytes.size() < uidOffset || !readString(spans[0]) || !readWord(count))
        return std::nullopt;
    // Each string takes four bytes at least: a hostile count reserves no more.
    spans.reserve(1 + std::size_t(std::min<qsizetype>(qMax(count, 0), (bytes.size() - position) / 4)));
    for (qint32 i = 0; i < count; ++i) {
        StringSpan span;
        if (!readString(span))
            return std::nullopt;
        spans.push_back(span);
    }
    const qsizetype end = position;
    qint32 stored = 0;
    if (!readWord(stored))
        return std::nullopt;
    quint32 crc = Codecs::updateCrc32(0xFFFFFFFFu, bytes.first(checkedHeadSize));
    crc = Codecs::updateCrc32(crc, bytes.sliced(dateOffset, end - dateOffset));
    if (quint32(stored) != ~crc)
        return std::nullopt;
    return spans;
}

// The stored units are the message's bytes widened as windows-1252: narrowed
// straight back, as the whole read narrows them.
QByteArray toBytes(const char *plain, qint32 units)
{
    thread_local QString text;
    text.resize(units);
    qFromLittleEndian<quint16>(plain, units, text.data());
    return ByteText::narrow(text);
}

bool startsWithTwoDashes(const char *plain, qint32 units)
{
    return units >= 2 && plain[0] == '-' && plain[1] == 0 && plain[2] == '-' && plain[3] == 0;
}

// Whether a boundary may be declared in these lines; compared as the parser's
// parameter search compares. A folded field joins its lines with a control
// character or a blank between, so a name never spans two lines. No byte but
// ASCII letters folds to a letter of "boundary", so ASCII case folding finds
// what the text search found.
bool mayDeclareBoundary(const QList<QByteArray> &lines)
{
    for (const QByteArray &line : lines)
        if (QLatin1StringView(line).contains(QLatin1StringView("boundary"), Qt::CaseInsensitive))
            return true;
    return false;
}

} // namespace

std::optional<Outline> decode(QByteArrayView bytes)
{
    const auto spans = walk(bytes);
    if (!spans)
        return std::nullopt;

    Outline outline;
    outline.size = wordAt(bytes, 0);
    outline.number = wordAt(bytes, 4);
    outline.isNew = wordAt(bytes, 8) != 0;
    outline.read = wordAt(bytes, 12) != 0;
    outline.spam = wordAt(bytes, 16) != 0;
    quint64 dateBits = qFromLittleEndian<quint64>(bytes.data() + dateOffset);
    std::memcpy(&outline.receivedDate, &dateBits, sizeof dateBits);

    BlowfishCipher &cipher = threadCipher();
    cipher.reset();
    thread_local QByteArray plain;
    if (plain.size() < 2 * MailFile::maxStringUnits)
        plain.resize(2 * MailFile::maxStringUnits);
    auto decipher = [&](const StringSpan &span) {
        cipher.decryptCBC(bytes.sliced(span.offset, qsizetype(span.units) * 2), plain.data());
        return toBytes(plain.constData(), span.units);
    };
    const StringSpan &uid = (*spans)[0];
    cipher.decryptCBC(bytes.sliced(uid.offset, qsizetype(uid.units) * 2), plain.data());
    outline.uid.resize(uid.units);
    qFromLittleEndian<quint16>(plain.constData(), uid.units, outline.uid.data());

    std::size_t next = 1;
    // The top-level header block.
    for (; next < spans->size(); ++next) {
        const StringSpan &span = (*spans)[next];
        outline.lines.append(span.units > 0 ? decipher(span) : QByteArray());
        if (span.units == 0) {
            ++next;
            break;
        }
    }
    // A body without a declared boundary holds no further header lines.
    if (!mayDeclareBoundary(outline.lines))
        return outline;

    bool inPartHeader = false;
    for (; next < spans->size(); ++next) {
        const StringSpan &span = (*spans)[next];
        if (span.units == 0) {
            if (inPartHeader)
                outline.lines.append(QByteArray());
            inPartHeader = false;
            continue;
        }
        if (inPartHeader) {
            outline.lines.append(decipher(span));
            continue;
        }
        const QByteArrayView enciphered = bytes.sliced(span.offset, qsizetype(span.units) * 2);
        const qsizetype peeked = std::min(enciphered.size(), blockBytes);
        cipher.decryptCBC(enciphered.first(peeked), plain.data());
        if (!startsWithTwoDashes(plain.constData(), span.units)) {
            cipher.skipCBC(enciphered.sliced(peeked));
            continue;
        }
        cipher.decryptCBC(enciphered.sliced(peeked), plain.data() + peeked);
        outline.lines.append(toBytes(plain.constData(), span.units));
        inPartHeader = true;
    }
    return outline;
}

} // namespace MailFileHeader
