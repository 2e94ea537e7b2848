/*
 * Decodes header values by walking from one "=?" to the next: each word is cut into charset,
 * letter and payload, the payload becomes bytes through Base64 or quoted-printable, and those are
 * converted in the word's charset and appended. The loop then goes on behind the word until none
 * is left or a malformed one ends it. The walk exists twice, over byte text and over raw bytes,
 * with the same steps, so a change to one belongs in the other too.
 */
#include "Encoding/Encoding.h"

#include "Platform/ByteText.h"
#include "Platform/Codecs.h"

namespace Encoding {
namespace {

// Position of the first '?' in [from, end), or -1.
qsizetype findQuestionMark(QStringView text, qsizetype from, qsizetype end)
{
    for (qsizetype i = from; i < end; ++i)
        if (text[i] == u'?')
            return i;
    return -1;
}

bool isBlank(QStringView text)
{
    for (const QChar unit : text)
        if (unit.unicode() > 0x20)
            return false;
    return true;
}

qsizetype findQuestionMark(QByteArrayView text, qsizetype from, qsizetype end)
{
    for (qsizetype i = from; i < end; ++i)
        if (text[i] == '?')
            return i;
    return -1;
}

bool isBlank(QByteArrayView text)
{
    // Where char is signed, bytes from 0x80 would compare as negative and count as blank without
    // the cast.
    for (const char byte : text)
        if (uchar(byte) > 0x20)
            return false;
    return true;
}

bool isEncodingLetter(char16_t letter) { return letter == u'B' || letter == u'b' || letter == u'Q' || letter == u'q'; }

} // namespace

QString decodeHeaderText(const QString &value)
{
    QString result;
    QStringView rest(value);
    for (;;) {
        const qsizetype start = rest.indexOf(u"=?");
        if (start < 0) {
            // Also reached with an empty rest after a closing word, which adds nothing.
            result += utf8ToUnicode(rest.toString());
            return result;
        }

        // "=?charset?letter?encoded?=": a '?' that ends the value does not count.
        const qsizetype last = rest.size() - 1;
        const qsizetype charsetEnd = findQuestionMark(rest, start + 2, last);
        const qsizetype letterEnd = charsetEnd < 0 ? -1 : findQuestionMark(rest, charsetEnd + 1, last);
        // With an empty letter field this reads the '?' that ends the charset, which fails the
        // test below.
        const char16_t letter = letterEnd < 0 ? 0 : rest[letterEnd - 1].unicode();
        if (!isEncodingLetter(letter)) {
            result += rest; // not an encoded word: the rest stays as written
            return result;
        }

        const QStringView charset = rest.mid(start + 2, charsetEnd - start - 2);
        const qsizetype encodedStart = letterEnd + 1;
        // Searching from the payload on matters: in "=?utf-8?Q?=41?=" the '?' after Q and the '='
        // of the escape would otherwise pass for the end.
        const qsizetype close = rest.indexOf(u"?=", encodedStart);
        const QStringView encoded = close < 0 ? rest.mid(encodedStart) : rest.mid(encodedStart, close - encodedStart);

        QString bytes;
        if (letter == u'B' || letter == u'b') {
            bytes = ByteText::widen(Codecs::decodeBase64(ByteText::narrow(encoded)));
        } else {
            bool unused = false;
            bytes = decodeQuotedPrintableLine(encoded.toString(), false, unused);
        }

        // Blank text before a word vanishes, so neighbouring words join; other
        // text before it is kept as it stands.
        const QStringView prefix = rest.first(start);
        // "A =?utf-8?Q?b?= =?utf-8?Q?c?= d" gives "A bc d": only the blank between the two words
        // is dropped.
        if (!isBlank(prefix))
            result += prefix;
        result += convertCharset(bytes, charset.toString());
        rest = close < 0 ? QStringView() : rest.mid(close + 2);
    }
}

QString decodeHeaderBytes(QByteArrayView value)
{
    // decodeHeaderText on the raw bytes: text outside encoded words is what
    // the widening would have made of it.
    QString result;
    QByteArrayView rest(value);
    for (;;) {
        const qsizetype start = rest.indexOf("=?");
        if (start < 0) {
            result += utf8BytesToUnicode(rest);
            return result;
        }

        const qsizetype last = rest.size() - 1;
        const qsizetype charsetEnd = findQuestionMark(rest, start + 2, last);
        const qsizetype letterEnd = charsetEnd < 0 ? -1 : findQuestionMark(rest, charsetEnd + 1, last);
        const char16_t letter = letterEnd < 0 ? 0 : uchar(rest[letterEnd - 1]);
        if (!isEncodingLetter(letter)) {
            // Widened, not read as UTF-8, to match the text version, which appends its rest
            // unchanged.
            result += ByteText::widen(rest);
            return result;
        }

        const QString charset = ByteText::widen(rest.sliced(start + 2, charsetEnd - start - 2));
        const qsizetype encodedStart = letterEnd + 1;
        const qsizetype close = rest.indexOf("?=", encodedStart);
        const QByteArrayView encoded =
            close < 0 ? rest.sliced(encodedStart) : rest.sliced(encodedStart, close - encodedStart);

        QByteArray bytes;
        if (letter == u'B' || letter == u'b') {
            bytes = Codecs::decodeBase64(encoded);
        } else {
            bool unused = false;
            // An escape stays a plain byte here: "=80" in iso-8859-1 ends as U+20AC, while the
            // text version keeps U+0080.
            bytes = decodeQuotedPrintableBytes(encoded, false, unused);
        }

        const QByteArrayView prefix = rest.first(start);
        if (!isBlank(prefix))
            result += ByteText::widen(prefix);
        result += convertCharsetBytes(bytes, charset);
        // An unclosed word has taken everything to the end, so the next pass finds no "=?" and
        // returns.
        rest = close < 0 ? QByteArrayView() : rest.sliced(close + 2);
    }
}

} // namespace Encoding
