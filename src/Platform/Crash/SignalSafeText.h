#pragma once

#include <QtGlobal>

#include <cstddef>
#include <ctime>

// A fixed buffer that text is appended to without allocating or locking, for
// the reports written from a signal handler. What does not fit is dropped.
class SignalSafeText
{
public:
    void append(const char *text);
    void appendDecimal(long long value);
    // 16 hex digits on a 64-bit system, with a "0x" prefix.
    void appendAddress(quintptr address);
    // "yyyy-mm-dd hh:mm:ss UTC".
    void appendUtcTime(std::time_t seconds);

    const char *data() const { return m_buffer; }
    std::size_t size() const { return m_size; }

private:
    void appendCharacter(char character);
    void appendPadded(long long value, int width);

    char m_buffer[16384];
    std::size_t m_size = 0;
};
