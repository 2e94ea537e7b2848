#pragma once

#include "Platform/ByteText.h"

#include <QString>

#include <cstdio>
#include <initializer_list>
#include <ostream>
#include <string>

// Byte text and readable failure output for the charset tests.

// Byte text whose units are the given values (the quoted-printable form).
inline QString units(std::initializer_list<char16_t> values)
{
    QString text;
    for (const char16_t v : values)
        text.append(QChar(v));
    return text;
}

// Text from a UTF-16 literal.
inline QString u16(QStringView text) { return text.toString(); }

// Byte text as the protocol clients and Base64 give it (widened through windows-1252).
inline QString widened(QByteArrayView bytes) { return ByteText::widen(bytes); }

// ASCII as it stands, every other unit as \uXXXX.
inline std::string describe(const QString &text)
{
    std::string out;
    for (const QChar unit : text) {
        const char16_t u = unit.unicode();
        if (u >= 0x20 && u < 0x7F) {
            out += char(u);
        } else {
            char buffer[8];
            std::snprintf(buffer, sizeof buffer, "\\u%04X", unsigned(u));
            out += buffer;
        }
    }
    return out;
}

inline void PrintTo(const QString &text, std::ostream *os) { *os << '"' << describe(text) << '"'; }
