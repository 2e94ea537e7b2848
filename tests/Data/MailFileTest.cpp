/*
 * Checks the mail file format and the file names made from mail ids. One file laid out by hand and
 * one matching content object serve as the reference: encoding the content must give the file's
 * bytes, and decoding the file must give the content. The hand-made file uses its own cipher chain
 * on the bare block function, so a chaining mistake shared by encoder and decoder can't cancel
 * itself out. Further tests change one thing in these references and look at whether decoding
 * still returns a value. The name tests need neither and call only fromUid.
 */
#include "Mail/MailFile.h"
#include "Mail/MailFileName.h"
#include "Platform/BlowfishCipher.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QtEndian>

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>

namespace {

// Blowfish chaining written out block by block from the file layout's rules,
// on the bare block function: whole blocks CBC, a final part block XORed with
// the encryption of the chaining value, which then stays the chaining value.
class HandChain
{
public:
    // The chain starts from the encryption of an all-zero block, not from zeros. cipher must stay
    // declared before v, because v's initialiser already uses it.
    HandChain() : cipher(MailFile::cipherKey()), v(cipher.encryptBlock({})) {}

    // The chaining value carries over from one call to the next, so strings must be encrypted in
    // file order with one HandChain. The 6 bytes of "1:2" go through the part-block branch alone;
    // the 24 bytes of the subject line are three whole blocks.
    QByteArray encrypt(const QByteArray &plain)
    {
        QByteArray out;
        qsizetype pos = 0;
        for (; pos + 8 <= plain.size(); pos += 8) {
            BlowfishCipher::Block x;
            for (int i = 0; i < 8; ++i)
                x[i] = uchar(plain[pos + i]) ^ v[i];
            v = cipher.encryptBlock(x);
            out.append(reinterpret_cast<const char *>(v.data()), 8);
        }
        if (pos < plain.size()) {
            // No padding is added, so the output is as long as the input: 4 bytes in, 4 bytes out.
            v = cipher.encryptBlock(v);
            for (qsizetype i = 0; pos + i < plain.size(); ++i)
                out.append(char(uchar(plain[pos + i]) ^ v[i]));
        }
        return out;
    }

private:
    BlowfishCipher cipher;
    BlowfishCipher::Block v;
};

QByteArray word(quint32 value)
{
    QByteArray bytes(4, 0);
    // The byte order is fixed whatever the host uses: 7 becomes 07 00 00 00.
    qToLittleEndian(value, bytes.data());
    return bytes;
}

QByteArray utf16le(const QString &s)
{
    QByteArray out;
    // Low byte first, so U+00E9 becomes E9 00.
    for (QChar c : s) {
        out.append(char(c.unicode() & 0xFF));
        out.append(char(c.unicode() >> 8));
    }
    return out;
}

// For the file below, checked is 70 of the 86 bytes: the 12 flag bytes and the closing 4-byte
// check value are left out.
struct Fixture
{
    QByteArray bytes;
    QByteArray checked; // the bytes the check value covers, in file order
};

// A file laid out by hand: size 0x12345678, number 7, new, not read, spam,
// received 45000.5, the id "1:2" and three lines, one of them empty.
Fixture handWrittenFile()
{
    HandChain chain;
    double date = 45000.5;
    quint64 dateBits;
    // Copies the bit pattern of the double; a plain conversion to an integer would store 45000 and
    // lose the half.
    std::memcpy(&dateBits, &date, 8);
    QByteArray dateBytes(8, 0);
    qToLittleEndian(dateBits, dateBytes.data());

    Fixture f;
    const QByteArray head = word(0x12345678) + word(7);
    const QByteArray flags = word(1) + word(0) + word(1);
    QByteArray rest = dateBytes;
    for (const QString &s : {QStringLiteral("1:2")})
        rest += word(quint32(s.size())) + chain.encrypt(utf16le(s));
    rest += word(3);
    for (const QString &s : {QStringLiteral("Subject: Hi\u00E9"), QString(), QStringLiteral("ab")})
        rest += word(quint32(s.size())) + (s.isEmpty() ? QByteArray() : chain.encrypt(utf16le(s)));
    // The flag words stay out of the check value, which is what lets them be rewritten alone. The
    // strings enter it in their encrypted form.
    f.checked = head + rest;
    const quint32 crc =
        quint32(crc32(0, reinterpret_cast<const Bytef *>(f.checked.constData()), uInt(f.checked.size())));
    f.bytes = head + flags + rest + word(crc);
    return f;
}

MailFile::Content handWrittenContent()
{
    MailFile::Content c;
    c.size = 0x12345678;
    c.number = 7;
    c.isNew = true;
    // read is not set here; its default has to be false to match the zero in the second flag word.
    c.spam = true;
    c.receivedDate = 45000.5;
    c.uid = QStringLiteral("1:2");
    // The single byte E9 stands where the file has the unit 00E9: a line's bytes are widened one
    // to one, without decoding any character set.
    c.lines = {QByteArray("Subject: Hi\xE9"), QByteArray(), QByteArray("ab")};
    return c;
}

std::optional<MailFile::Content> readBack(QByteArrayView bytes) { return MailFile::decode(bytes); }

// Uses EXPECT, not ASSERT, so that one run shows each field that differs.
void expectSameContent(const MailFile::Content &a, const MailFile::Content &b)
{
    EXPECT_EQ(a.size, b.size);
    EXPECT_EQ(a.number, b.number);
    EXPECT_EQ(a.isNew, b.isNew);
    EXPECT_EQ(a.read, b.read);
    EXPECT_EQ(a.spam, b.spam);
    EXPECT_EQ(a.receivedDate, b.receivedDate);
    EXPECT_EQ(a.uid, b.uid);
    EXPECT_EQ(a.lines, b.lines);
}

} // namespace

TEST(MailFile, WritesTheLayoutByteForByte)
{
    const auto written = MailFile::encode(handWrittenContent());
    ASSERT_TRUE(written);
    // Compared as hex so that a mismatch prints readably.
    EXPECT_EQ(written->toHex(), handWrittenFile().bytes.toHex());
}

TEST(MailFile, ReadsAHandWrittenFile)
{
    const auto content = readBack(handWrittenFile().bytes);
    ASSERT_TRUE(content);
    expectSameContent(*content, handWrittenContent());
}

TEST(MailFile, SizeKeepsItsLow32Bits)
{
    // The file has 32 bits for the size and they are read back signed. 2^32 + 5 loses its high
    // part and gives 5, 2^31 sets the sign bit and gives -2^31, and -1 survives as FFFFFFFF.
    for (const auto &[written, readAs] :
         {std::pair<qint64, qint64>{(qint64(1) << 32) + 5, 5}, {qint64(1) << 31, -(qint64(1) << 31)}, {-1, -1}}) {
        MailFile::Content c = handWrittenContent();
        c.size = written;
        const auto back = readBack(*MailFile::encode(c));
        ASSERT_TRUE(back);
        EXPECT_EQ(back->size, readAs) << written;
    }
}

TEST(MailFile, EveryCutShortFileIsDamaged)
{
    // Cuts at each length from 0 to one byte short of the whole, so the end falls inside each
    // field in turn, including the check value itself.
    const QByteArray bytes = handWrittenFile().bytes;
    for (qsizetype length = 0; length < bytes.size(); ++length)
        EXPECT_FALSE(readBack(bytes.first(length))) << length;
}

TEST(MailFile, ACheckedByteChangedFailsTheCheckAFlagByteDoesNot)
{
    const QByteArray bytes = handWrittenFile().bytes;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        QByteArray changed = bytes;
        // Flips the lowest bit of one byte at a time. Only the 12 bytes from flagsOffset on may
        // change unnoticed; a flipped length word or a flipped check value must be refused too.
        changed[i] = char(changed[i] ^ 0x01);
        const bool flagWord = i >= MailFile::flagsOffset && i < MailFile::flagsOffset + MailFile::flagsSize;
        EXPECT_EQ(readBack(changed).has_value(), flagWord) << "byte " << i;
    }
}

TEST(MailFile, FlagWordsRewrittenInPlaceKeepTheCheck)
{
    QByteArray bytes = handWrittenFile().bytes;
    // The replacement has the same length as what it replaces, so nothing after it moves. The
    // arguments are new, read and spam in that order, as the hex string below shows: 1, 0, 1.
    bytes.replace(MailFile::flagsOffset, MailFile::flagsSize, MailFile::flagWords(false, true, false));
    const auto back = readBack(bytes);
    ASSERT_TRUE(back);
    EXPECT_FALSE(back->isNew);
    EXPECT_TRUE(back->read);
    EXPECT_FALSE(back->spam);
    EXPECT_EQ(MailFile::flagWords(true, false, true).toHex(), QByteArray("010000000000000001000000"));
}

TEST(MailFile, WriterAndReaderShareTheStringBound)
{
    MailFile::Content c = handWrittenContent();
    // A line takes one unit per byte, so this one sits exactly at the bound. The line after it
    // shows that the reader goes on at the right place.
    c.lines = {QByteArray(MailFile::maxStringUnits, 'x'), QByteArray("after")};
    const auto longest = MailFile::encode(c);
    ASSERT_TRUE(longest) << "a line at the bound is written";
    const auto back = readBack(*longest);
    ASSERT_TRUE(back) << "and read back";
    EXPECT_EQ(back->lines, c.lines);

    c.lines.first() += 'x';
    EXPECT_FALSE(MailFile::encode(c)) << "a line past the bound is not written";
    c.lines = QList<QByteArray>();
    c.uid = QString(MailFile::maxStringUnits + 1, u'u');
    EXPECT_FALSE(MailFile::encode(c));

    // A file from elsewhere with a longer string is damaged. The test writes
    // one by hand: the writer will not.
    c.uid = QStringLiteral("u");
    QByteArray bytes = *MailFile::encode(c);
    // The id's length word follows size (4), number (4), flags (12) and date (8): 4 + 4 + 12 + 8 =
    // 28.
    const qsizetype uidOffset = 28;
    bytes.replace(uidOffset, 4, word(MailFile::maxStringUnits + 1));
    // Two bytes for each claimed unit, so the claimed string is there in full and the file is not
    // merely too short.
    bytes.append(QByteArray((MailFile::maxStringUnits + 1) * 2, 'z'));
    EXPECT_FALSE(readBack(bytes));
}

TEST(MailFile, ANegativeLengthIsAnEmptyStringWithoutData)
{
    // An empty id and no lines, then the id's length word made negative.
    MailFile::Content c = handWrittenContent();
    c.uid.clear();
    c.lines.clear();
    QByteArray bytes = *MailFile::encode(c);
    const qsizetype uidOffset = 28;
    // Stored as FFFFFFFB, which the reader has to take as signed. Read as unsigned it would be a
    // huge length.
    bytes.replace(uidOffset, 4, word(quint32(-5)));
    // Rebuilds the checked bytes: the first 8, then from offset 20 up to the check value. Here the
    // file has 40 bytes, so 8 + 16 = 24 are covered. Without a fresh check value the file would be
    // refused before the length could matter.
    const QByteArray checked = bytes.first(8) + bytes.sliced(20, bytes.size() - 24);
    bytes.replace(bytes.size() - 4, 4,
                  word(quint32(crc32(0, reinterpret_cast<const Bytef *>(checked.constData()), uInt(checked.size())))));
    const auto back = readBack(bytes);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->uid, QString());
    EXPECT_EQ(back->lines, QList<QByteArray>());
}

TEST(MailFile, BytesAfterTheCheckValueAreIgnored)
{
    const auto back = readBack(handWrittenFile().bytes + "trailing");
    ASSERT_TRUE(back);
    expectSameContent(*back, handWrittenContent());
}

// Files written when source lines were held widened to 16-bit units (see
// tests/data/cache/README.md): each line reads back as the bytes of its
// message, and the file is written again byte for byte.
TEST(MailFile, CacheFilesOfEarlierVersionsReadAsBytesAndWriteBackByteForByte)
{
    // Compares only the first 20 bytes of the key. With another key the stored files can't be
    // decrypted, so the test is skipped and not failed.
    if (MailFile::cipherKey() != QByteArrayView("Kestrovan-Velmorant-2-Blowfish-Key-0001").first(20))
        GTEST_SKIP() << "the files are enciphered with the default key";
    const QDir folder(QStringLiteral(VELMORANT_CACHE_FIXTURES));
    const QStringList names = folder.entryList({QStringLiteral("*.cache")}, QDir::Files, QDir::Name);
    // Guards against a wrong or half-filled folder, where the loop would pass without testing
    // much.
    ASSERT_EQ(names.size(), 19);
    for (const QString &name : names) {
        SCOPED_TRACE(name.toStdString());
        QFile file(folder.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray stored = file.readAll();
        const auto content = MailFile::decode(stored);
        ASSERT_TRUE(content);

        QByteArray message;
        // This file has no mail beside it, so its message is built here: the 254 byte values other
        // than CR and LF on one line, then each on a line of its own, two empty lines and an
        // unfinished last line.
        if (name == u"all-bytes.cache") {
            for (int b = 0; b < 256; ++b)
                if (b != '\r' && b != '\n')
                    message += char(b);
            message += '\n';
            for (int b = 0; b < 256; ++b)
                if (b != '\r' && b != '\n')
                    message += QByteArray(1, char(b)) + '\n';
            message += "\n\nlast line without a break";
        } else {
            QFile eml(QStringLiteral(VELMORANT_MAIL_CORPUS "/")
                      + QString(name).replace(QStringLiteral(".cache"), QStringLiteral(".eml")));
            ASSERT_TRUE(eml.open(QIODevice::ReadOnly));
            // CRLF has to be replaced first; the other way round each CRLF would turn into two
            // line breaks.
            message = eml.readAll().replace("\r\n", "\n").replace('\r', '\n');
        }
        // A closing line break ends the last line and starts no new one. Without the chop,
        // "a\nb\n" would split into three entries, the last one empty.
        if (message.endsWith('\n'))
            message.chop(1);
        EXPECT_EQ(content->lines, message.split('\n'));

        const auto written = MailFile::encode(*content);
        ASSERT_TRUE(written);
        EXPECT_EQ(written->toHex(), stored.toHex());
    }
}

TEST(MailFileName, KeepsTheOldEscapes)
{
    // The semicolon introduces an escape and so is doubled itself. In "1;02" the escape is ";0"
    // for the colon, and the 2 is the id's own.
    const std::pair<const char16_t *, const char16_t *> cases[] = {
        {u"1:2", u"1;02"},
        {u"a;b", u"a;;b"},
        {u";", u";;"},
        {u"\\?*\"", u";1;2;3;4"},
        {u"AbC-123_x.y~!", u"AbC-123_x.y~!"},
        {u"", u""},
    };
    for (const auto &[uid, name] : cases)
        EXPECT_EQ(MailFileName::fromUid(QString::fromUtf16(uid)), QString::fromUtf16(name));
}

TEST(MailFileName, HostileIdsBecomePlainDistinctNames)
{
    // The ids ";x002E" and "." are a pair: the second becomes ";x002E", so the first must double
    // its semicolon or both would share a name.
    const QString hostile[] = {
        QStringLiteral("../x"),
        QStringLiteral("/abs"),
        QStringLiteral("a/b"),
        QStringLiteral("."),
        QStringLiteral(".."),
        QStringLiteral(".hidden"),
        QString(QChar(0)) + QStringLiteral("nul"),
        QStringLiteral("nul") + QChar(0),
        QStringLiteral("tab\tline\nend"),
        QStringLiteral("\u20AC\u00FF") + QChar(0xD800),
        QStringLiteral(";x002E"),
        QStringLiteral(";x002Ex"),
        QString(MailFileName::maxLength, u'a'),
    };
    QSet<QString> names;
    for (const QString &uid : hostile) {
        const QString name = MailFileName::fromUid(uid);
        ASSERT_FALSE(name.isEmpty()) << uid.toStdString();
        EXPECT_FALSE(name.contains(u'/')) << name.toStdString();
        EXPECT_FALSE(name.startsWith(u'.')) << name.toStdString();
        EXPECT_LE(name.size(), MailFileName::maxLength);
        for (QChar c : name)
            EXPECT_TRUE(c.unicode() >= 0x20 && c.unicode() < 0x7F) << name.toStdString();
        names.insert(name);
    }
    EXPECT_EQ(names.size(), qsizetype(std::size(hostile))) << "two ids share a name";
    // Only a leading dot is escaped, as four hex digits after ";x"; the second dot stays.
    EXPECT_EQ(MailFileName::fromUid(QStringLiteral("..")), QStringLiteral(";x002E."));
    EXPECT_EQ(MailFileName::fromUid(QStringLiteral("a/b")), QStringLiteral("a;x002Fb"));
}

TEST(MailFileName, TooLongIdsGetNoFile)
{
    EXPECT_EQ(MailFileName::fromUid(QString(MailFileName::maxLength, u'a')).size(), MailFileName::maxLength);
    EXPECT_EQ(MailFileName::fromUid(QString(MailFileName::maxLength + 1, u'a')), QString());
    // The escaped name counts, not the id.
    EXPECT_EQ(MailFileName::fromUid(QString(MailFileName::maxLength / 2 + 1, u':')), QString());
    // A slash grows to six characters, so this name would need 600000. The result is empty, as it
    // is for an empty id.
    EXPECT_EQ(MailFileName::fromUid(QString(100000, u'/')), QString());
}
