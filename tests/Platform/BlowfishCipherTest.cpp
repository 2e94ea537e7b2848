/*
 * Checks the Blowfish block function against known vectors and then uses it to verify the chained
 * mode built on top. encryptCBC, decryptCBC and skipCBC carry a chaining value from one call to
 * the next, so a reader has to go through the values in the order they were written. reset()
 * returns to the start of the chain. Encrypted values keep their length, since a partial last
 * block is XORed rather than padded.
 */
#include "Platform/BlowfishCipher.h"

#include <QList>

#include <gtest/gtest.h>

namespace {

// Takes at most 16 hex digits, because the copy runs to the end of the input and a block holds 8
// bytes. Missing bytes stay zero.
BlowfishCipher::Block block(const char *hex)
{
    const QByteArray bytes = QByteArray::fromHex(hex);
    BlowfishCipher::Block out{};
    std::copy(bytes.begin(), bytes.end(), out.begin());
    return out;
}

QByteArray bytesOf(const BlowfishCipher::Block &b) { return QByteArray(reinterpret_cast<const char *>(b.data()), 8); }

} // namespace

// Published test vectors (Eric Young's set), including variable key lengths.
TEST(BlowfishCipher, PublishedVectors)
{
    struct Vector
    {
        const char *key;
        const char *plain;
        const char *cipher;
    };
    const Vector vectors[] = {
        {"0000000000000000", "0000000000000000", "4EF997456198DD78"},
        {"FFFFFFFFFFFFFFFF", "FFFFFFFFFFFFFFFF", "51866FD5B85ECB8A"},
        {"3000000000000000", "1000000000000001", "7D856F9A613063F2"},
        {"1111111111111111", "1111111111111111", "2466DD878B963C9D"},
        {"0123456789ABCDEF", "1111111111111111", "61F9C3802281B096"},
        {"FEDCBA9876543210", "0123456789ABCDEF", "0ACEAB0FC6A0A28D"},
        {"F0", "FEDCBA9876543210", "F9AD597C49DB005E"},
        {"F0E1D2C3B4", "FEDCBA9876543210", "B39E44481BDB1E6E"},
        {"F0E1D2C3B4A5968778695A4B3C2D1E0F", "FEDCBA9876543210", "93142887EE3BE15C"},
        {"F0E1D2C3B4A5968778695A4B3C2D1E0F00112233", "FEDCBA9876543210", "10851C0E3858DA9F"},
        {"F0E1D2C3B4A5968778695A4B3C2D1E0F0011223344556677", "FEDCBA9876543210", "05044B62FA52D080"},
    };
    for (const Vector &v : vectors) {
        const BlowfishCipher cipher(QByteArray::fromHex(v.key));
        // toHex() gives lower-case digits, hence the conversion before comparing with the table.
        EXPECT_EQ(bytesOf(cipher.encryptBlock(block(v.plain))).toHex().toUpper(), QByteArray(v.cipher)) << v.key;
        EXPECT_EQ(bytesOf(cipher.decryptBlock(block(v.cipher))).toHex().toUpper(), QByteArray(v.plain)) << v.key;
    }
}

// 72 bytes is the longest key accepted. At the other end, the vectors above include a key of a
// single byte.
TEST(BlowfishCipher, RefusesEmptyAndOverlongKeys)
{
    EXPECT_THROW(BlowfishCipher{QByteArray()}, std::invalid_argument);
    EXPECT_THROW(BlowfishCipher{QByteArray(73, 'k')}, std::invalid_argument);
    EXPECT_NO_THROW(BlowfishCipher{QByteArray(72, 'k')});
}

// The chaining written out block by block with the published block function.
TEST(BlowfishCipher, ChainsFromTheEncryptedZeroBlockAndXorsAPartialBlock)
{
    BlowfishCipher cipher("chaining test key");
    const QByteArray plain = "three whole blocks, and 9";
    const QByteArray encrypted = cipher.encryptCBC(plain);
    ASSERT_EQ(encrypted.size(), 25);

    // The chain starts from the encrypted zero block, not from zeros, so even the first block is
    // XORed with a value that depends on the key.
    BlowfishCipher::Block chain = cipher.encryptBlock({});
    for (int block = 0; block < 3; ++block) {
        BlowfishCipher::Block mixed{};
        for (int i = 0; i < 8; ++i)
            mixed[i] = static_cast<unsigned char>(plain[block * 8 + i]) ^ chain[i];
        chain = cipher.encryptBlock(mixed);
        EXPECT_EQ(encrypted.sliced(block * 8, 8), bytesOf(chain)) << block;
    }
    // 25 bytes are three blocks and one byte over. That byte is XORed with the first byte of the
    // encrypted chaining value.
    const BlowfishCipher::Block keystream = cipher.encryptBlock(chain);
    EXPECT_EQ(static_cast<unsigned char>(encrypted[24]), static_cast<unsigned char>('9') ^ keystream[0]);

    // The chain ran on to the encrypted chaining value: a 3-byte value next is
    // XORed with the encryption of that.
    const QByteArray next = cipher.encryptCBC("abc");
    const BlowfishCipher::Block after = cipher.encryptBlock(keystream);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(static_cast<unsigned char>(next[i]), static_cast<unsigned char>("abc"[i]) ^ after[i]) << i;
}

TEST(BlowfishCipher, DecryptsAChainInOrderAndOnlyTheFirstBlockDependsOnTheChain)
{
    BlowfishCipher writer("another key");
    // The lengths 0, 1, 8, 16, 17 and 1 cover an empty value, a partial block, whole blocks and a
    // mixture, each starting where the previous one left the chain.
    const QList<QByteArray> values{"", "a", "exactly8", "sixteen bytes!!!", "seventeen bytes!!", "x"};
    QList<QByteArray> encrypted;
    for (const QByteArray &value : values)
        encrypted.append(writer.encryptCBC(value));

    BlowfishCipher reader("another key");
    for (qsizetype i = 0; i < values.size(); ++i)
        EXPECT_EQ(reader.decryptCBC(encrypted[i]), values[i]) << i;

    // Read out of order (from a fresh chain), a 16-byte value keeps its second block.
    reader.reset();
    // A block is deciphered and then XORed with the encrypted block before it. For the second
    // block that is part of this value, but for the first it would be the end of the preceding
    // value, which the fresh chain doesn't have.
    const QByteArray wrong = reader.decryptCBC(encrypted[3]);
    EXPECT_NE(wrong.first(8), values[3].first(8));
    EXPECT_EQ(wrong.sliced(8), values[3].sliced(8));

    // reset() starts the same chain again.
    writer.reset();
    // This value was written second, but the one before it was empty and didn't move the chain, so
    // it was encrypted from the start as it is here.
    EXPECT_EQ(writer.encryptCBC(values[1]), encrypted[1]);
}

TEST(BlowfishCipher, ASkippedValueLeavesTheChainWhereDecipheringWouldHave)
{
    BlowfishCipher writer("another key");
    const QList<QByteArray> values{"", "abc", "exactly8", "sixteen bytes!!!", "seventeen bytes!!", "x", "tail value"};
    QList<QByteArray> encrypted;
    for (const QByteArray &value : values)
        encrypted.append(writer.encryptCBC(value));

    // Each value in turn is skipped (whole, or after its first block as a
    // reader that peeks at a line's start does); the rest read as written.
    for (qsizetype skipped = 0; skipped < values.size(); ++skipped) {
        // Each combination gets a new reader, so an error in the chain can't carry over into the
        // next round.
        for (const bool peekFirst : {false, true}) {
            BlowfishCipher reader("another key");
            for (qsizetype i = 0; i < values.size(); ++i) {
                if (i != skipped) {
                    EXPECT_EQ(reader.decryptCBC(encrypted[i]), values[i]) << skipped << ' ' << i;
                } else if (peekFirst && encrypted[i].size() >= 8) {
                    EXPECT_EQ(reader.decryptCBC(encrypted[i].first(8)), values[i].first(8));
                    // Skips what follows the first block: 9 bytes of the 17-byte value, and
                    // nothing at all of the 8-byte one. Values under 8 bytes are skipped whole
                    // below.
                    reader.skipCBC(QByteArrayView(encrypted[i]).sliced(8));
                } else {
                    reader.skipCBC(encrypted[i]);
                }
            }
        }
    }
}
