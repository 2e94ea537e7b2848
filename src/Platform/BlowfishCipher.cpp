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
    const qsizetype full = plain.size() / 8 * 8;
    for (qsizetype pos = 0; pos < full; pos += 8) {
        Block block;
        for (int i = 0; i < 8; ++i)
            block[i] = static_cast<unsigned char>(plain[pos + i]) ^ chain[i];
        chain = encryptBlock(block);
        std::memcpy(out + pos, chain.data(), 8);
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
    for (qsizetype pos = 0; pos < full; pos += 8) {
        Block block;
        std::memcpy(block.data(), in + pos, 8);
        Block plain;
        BF_ecb_encrypt(block.data(), plain.data(), &schedule->key, BF_DECRYPT);
        for (int i = 0; i < 8; ++i)
            out[pos + i] = static_cast<char>(plain[i] ^ chain[i]);
        chain = block;
    }
    if (full < cipher.size())
        finishPartial(cipher.data() + full, out + full, cipher.size() - full);
}
