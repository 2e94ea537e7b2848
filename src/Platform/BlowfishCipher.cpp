// Blowfish is deprecated in OpenSSL 3 but its low-level block function works
// without the legacy provider; this is the one file that calls it.
#define OPENSSL_API_COMPAT 10101
#include "Platform/BlowfishCipher.h"

#include <openssl/blowfish.h>

#include <cstring>
#include <stdexcept>

struct BlowfishCipher::Schedule
{
    BF_KEY key;
};

namespace {

using Word = BF_LONG;

// The block function works on two big-endian words.
Word wordAt(const unsigned char *bytes)
{
    return Word(bytes[0]) << 24 | Word(bytes[1]) << 16 | Word(bytes[2]) << 8 | Word(bytes[3]);
}

void putWord(char *bytes, Word word)
{
    bytes[0] = char(word >> 24);
    bytes[1] = char(word >> 16);
    bytes[2] = char(word >> 8);
    bytes[3] = char(word);
}

} // namespace

BlowfishCipher::BlowfishCipher(QByteArrayView key) : schedule(std::make_unique<Schedule>())
{
    if (key.isEmpty() || key.size() > 72)
        throw std::invalid_argument("Blowfish key must be 1 to 72 bytes");
    BF_set_key(&schedule->key, static_cast<int>(key.size()), reinterpret_cast<const unsigned char *>(key.data()));
    vector = encryptBlock(Block{});
    chain = vector;
}

BlowfishCipher::~BlowfishCipher() = default;

BlowfishCipher::Block BlowfishCipher::encryptBlock(const Block &in) const
{
    Block out;
    BF_ecb_encrypt(in.data(), out.data(), &schedule->key, BF_ENCRYPT);
    return out;
}

BlowfishCipher::Block BlowfishCipher::decryptBlock(const Block &in) const
{
    Block out;
    BF_ecb_encrypt(in.data(), out.data(), &schedule->key, BF_DECRYPT);
    return out;
}

void BlowfishCipher::reset() { chain = vector; }

void BlowfishCipher::finishPartial(const char *in, char *out, qsizetype n)
{
    chain = encryptBlock(chain);
    for (qsizetype i = 0; i < n; ++i)
        out[i] = static_cast<char>(static_cast<unsigned char>(in[i]) ^ chain[i]);
}

void BlowfishCipher::skipCBC(QByteArrayView cipher)
{
    // CBC chains on the last full cipher block; a partial block only moves the
    // chain on by one encryption.
    const qsizetype full = cipher.size() / 8 * 8;
    if (full > 0)
        std::memcpy(chain.data(), cipher.data() + full - 8, 8);
    if (full < cipher.size())
        chain = encryptBlock(chain);
}

QByteArray BlowfishCipher::encryptCBC(QByteArrayView plain)
{
    QByteArray result(plain.size(), Qt::Uninitialized);
    encryptCBC(plain, result.data());
    return result;
}

void BlowfishCipher::encryptCBC(QByteArrayView plain, char *out)
{
    // Each block is read whole before its place is written: out may be plain.
    // The chain stays in the block function's big-endian words meanwhile.
    const auto *in = reinterpret_cast<const unsigned char *>(plain.data());
    const qsizetype full = plain.size() / 8 * 8;
    if (full > 0) {
        BF_LONG words[2] = {wordAt(chain.data()), wordAt(chain.data() + 4)};
        for (qsizetype pos = 0; pos < full; pos += 8) {
            words[0] ^= wordAt(in + pos);
            words[1] ^= wordAt(in + pos + 4);
            BF_encrypt(words, &schedule->key);
            putWord(out + pos, words[0]);
            putWord(out + pos + 4, words[1]);
        }
        std::memcpy(chain.data(), out + full - 8, 8);
    }
    if (full < plain.size())
        finishPartial(plain.data() + full, out + full, plain.size() - full);
}

QByteArray BlowfishCipher::decryptCBC(QByteArrayView cipher)
{
    QByteArray result(cipher.size(), Qt::Uninitialized);
    decryptCBC(cipher, result.data());
    return result;
}

void BlowfishCipher::decryptCBC(QByteArrayView cipher, char *out)
{
    const auto *in = reinterpret_cast<const unsigned char *>(cipher.data());
    const qsizetype full = cipher.size() / 8 * 8;
    if (full > 0) {
        BF_LONG previous[2] = {wordAt(chain.data()), wordAt(chain.data() + 4)};
        for (qsizetype pos = 0; pos < full; pos += 8) {
            // Read before out, which may be cipher's own bytes, is written.
            const BF_LONG block[2] = {wordAt(in + pos), wordAt(in + pos + 4)};
            BF_LONG words[2] = {block[0], block[1]};
            BF_decrypt(words, &schedule->key);
            putWord(out + pos, words[0] ^ previous[0]);
            putWord(out + pos + 4, words[1] ^ previous[1]);
            previous[0] = block[0];
            previous[1] = block[1];
        }
        putWord(reinterpret_cast<char *>(chain.data()), previous[0]);
        putWord(reinterpret_cast<char *>(chain.data()) + 4, previous[1]);
    }
    if (full < cipher.size())
        finishPartial(cipher.data() + full, out + full, cipher.size() - full);
}
