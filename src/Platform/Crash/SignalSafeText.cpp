/*
 * Builds report text in a fixed member buffer without allocating, locking or calling library
 * formatting, so it can run in a signal handler. Every append ends in appendCharacter, the one
 * place that checks the remaining room. No terminating zero is written, so data() must be read
 * together with size().
 */
#include "Platform/Crash/SignalSafeText.h"

void SignalSafeText::appendCharacter(char character)
{
    if (m_size < sizeof m_buffer)
        m_buffer[m_size++] = character;
}

void SignalSafeText::append(const char *text)
{
    while (text && *text)
        appendCharacter(*text++);
}

// The width counts digits and not the sign: -5 with width 2 gives "-05".
void SignalSafeText::appendPadded(long long value, int width)
{
    char digits[24];
    int count = 0;
    // Negating as unsigned also works for the smallest long long, whose magnitude no long long can
    // hold.
    unsigned long long rest =
        value < 0 ? 0ULL - static_cast<unsigned long long>(value) : static_cast<unsigned long long>(value);
    do {
        digits[count++] = char('0' + rest % 10);
        rest /= 10;
    } while (rest != 0);
    if (value < 0)
        appendCharacter('-');
    for (int i = count; i < width; ++i)
        appendCharacter('0');
    while (count > 0)
        appendCharacter(digits[--count]);
}

void SignalSafeText::appendDecimal(long long value) { appendPadded(value, 1); }

void SignalSafeText::appendAddress(quintptr address)
{
    append("0x");
    for (int shift = int(sizeof(quintptr) * 8) - 4; shift >= 0; shift -= 4)
        appendCharacter("0123456789ABCDEF"[(address >> shift) & 0xF]);
}

void SignalSafeText::appendUtcTime(std::time_t seconds)
{
    // Civil date from the day number (proleptic Gregorian calendar); gmtime is
    // not safe in a signal handler.
    const long long days = seconds >= 0 ? seconds / 86400 : (seconds - 86399) / 86400;
    // The day was rounded down, so this stays within 0 to 86399 before 1970 too: second -1 is day
    // -1, 23:59:59.
    const long long secondOfDay = seconds - days * 86400;
    // Years start on 1 March here, which puts the leap day last. Day 0 gives era 4, year 369,
    // month index 10: January of 369 + 1600 + 1 = 1970.
    const long long shifted = days + 719468;
    const long long era = (shifted >= 0 ? shifted : shifted - 146096) / 146097;
    const long long dayOfEra = shifted - era * 146097;
    const long long yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const long long dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const long long monthIndex = (5 * dayOfYear + 2) / 153;
    const long long day = dayOfYear - (153 * monthIndex + 2) / 5 + 1;
    const long long month = monthIndex < 10 ? monthIndex + 3 : monthIndex - 9;
    const long long year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
    appendPadded(year, 4);
    appendCharacter('-');
    appendPadded(month, 2);
    appendCharacter('-');
    appendPadded(day, 2);
    appendCharacter(' ');
    appendPadded(secondOfDay / 3600, 2);
    appendCharacter(':');
    appendPadded(secondOfDay / 60 % 60, 2);
    appendCharacter(':');
    appendPadded(secondOfDay % 60, 2);
    append(" UTC");
}
