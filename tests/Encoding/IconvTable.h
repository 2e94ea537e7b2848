#pragma once

#include <iconv.h>

#include <QString>

#include <optional>
#include <string>

// glibc iconv as the reference for the charset tables: one input converted on
// its own, with the converter's state reset before and flushed after.
class IconvReference
{
public:
    explicit IconvReference(const std::string &charset) : cd_(iconv_open("UTF-16LE", charset.c_str())) {}
    ~IconvReference()
    {
        if (valid())
            iconv_close(cd_);
    }
    IconvReference(const IconvReference &) = delete;
    IconvReference &operator=(const IconvReference &) = delete;

    bool valid() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

    // The text, or nullopt when iconv rejects the bytes.
    std::optional<QString> convert(QByteArrayView bytes)
    {
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        char16_t buffer[16];
        char *in = const_cast<char *>(bytes.data());
        size_t inLeft = size_t(bytes.size());
        char *out = reinterpret_cast<char *>(buffer);
        size_t outLeft = sizeof buffer;
        if (iconv(cd_, &in, &inLeft, &out, &outLeft) == size_t(-1) || inLeft != 0)
            return std::nullopt;
        // Converters that compose combining marks hold a character back.
        if (iconv(cd_, nullptr, nullptr, &out, &outLeft) == size_t(-1))
            return std::nullopt;
        const auto written = qsizetype((sizeof buffer - outLeft) / sizeof(char16_t));
        return QString::fromUtf16(buffer, written);
    }

private:
    iconv_t cd_;
};
