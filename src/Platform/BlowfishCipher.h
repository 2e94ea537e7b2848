#pragma once

#include <QByteArray>

#include <array>
#include <memory>

// Blowfish in the chaining mode our stored values and cache files use.
//
// The vector is the encryption of a zero block under the key. Full blocks are
// chained CBC; a final partial block of n bytes is XORed with the first n bytes
// of the encrypted chaining value, which then becomes the chaining value (in both
// directions). The chaining value runs on from one call to the next until
// reset(). Not safe for concurrent use.
class BlowfishCipher
{
public:
    using Block = std::array<unsigned char, 8>;

    // Keys of 1 to 72 bytes; an empty key is refused.
    explicit BlowfishCipher(QByteArrayView key);
    ~BlowfishCipher();
    BlowfishCipher(const BlowfishCipher &) = delete;
    BlowfishCipher &operator=(const BlowfishCipher &) = delete;

    QByteArray encryptCBC(QByteArrayView plain);
    // The same into a buffer of plain.size() bytes, which may be plain's own:
    // no allocation per string.
    void encryptCBC(QByteArrayView plain, char *out);
    QByteArray decryptCBC(QByteArrayView cipher);
    // The same into a buffer of cipher.size() bytes: no allocation per string.
    void decryptCBC(QByteArrayView cipher, char *out);
    // Moves the chaining value past enciphered bytes without deciphering them:
    // the text after them deciphers as if they had been (one block operation at
    // most).
    void skipCBC(QByteArrayView cipher);
    // The chaining value back to the vector.
    void reset();

    // One block under the key, big-endian halves (the published algorithm).
    Block encryptBlock(const Block &in) const;
    Block decryptBlock(const Block &in) const;

private:
    void finishPartial(const char *in, char *out, qsizetype n);

    struct Schedule;
    std::unique_ptr<Schedule> schedule;
    Block vector{};
    Block chain{};
};
