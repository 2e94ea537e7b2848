#include "Decoder.h"

#include <algorithm>

const QString Decoder::paragraphMark = QStringLiteral("\\par\n");

Decoder::Decoder(bool darkBackground)
{
    prologue = QStringLiteral("{\\rtf1\\ansi\\ansicpg1252{\\colortbl");
    if (darkBackground)
        prologue += QStringLiteral("\\red255\\green255\\blue255");
    prologue += u';';
    // On a dark background the darker greys (links, raw header lines) are
    // lifted to one that keeps text readable (contrast of at least 4.5:1).
    constexpr int darkestOnDark = 144;
    for (int n = 16; n <= 240; n += 16) {
        const QString value = QString::number(darkBackground ? std::max(n, darkestOnDark) : n);
        prologue += QStringLiteral("\\red") + value + QStringLiteral("\\green") + value + QStringLiteral("\\blue")
                    + value + u';';
    }
    // Full red and half green are too dark to read on a dark background: there
    // the same two colours are taken in their light tones.
    if (darkBackground) {
        prologue += QStringLiteral("\\red255\\green102\\blue102;\n");
        prologue += QStringLiteral("\\red102\\green204\\blue102;}\n");
    } else {
        prologue += QStringLiteral("\\red255\\green0\\blue0;\n");
        prologue += QStringLiteral("\\red0\\green128\\blue0;}\n");
    }
    prologue += QStringLiteral("\\cf0\\i0\\b0\\ulnone\\uc1 ");
    epilogue = QStringLiteral("}");
}

Decoder::~Decoder() = default;

void Decoder::appendHeader(const QString &rtf) { header += rtf; }

void Decoder::appendEscaped(QString &out, QChar c)
{
    static const char hexDigits[] = "0123456789ABCDEF";
    const char16_t unit = c.unicode();
    if (unit == u'\\' || unit == u'/' || unit == u'{' || unit == u'}') {
        out += u'\\';
        out += c;
    } else if (unit >= 128 && unit <= 255) {
        out += u'\\';
        out += u'\'';
        out += QLatin1Char(hexDigits[unit >> 4]);
        out += QLatin1Char(hexDigits[unit & 15]);
    } else if (unit > 255) {
        out += QLatin1String("\\u");
        out += QString::number(unit);
        out += u'?';
    } else {
        out += c;
    }
}

void Decoder::appendEscaped(QString &out, QStringView text)
{
    for (const QChar c : text)
        appendEscaped(out, c);
}

QString Decoder::escapeChar(QChar c)
{
    QString out;
    appendEscaped(out, c);
    return out;
}

QString Decoder::escape(QStringView text)
{
    QString out;
    out.reserve(text.size());
    appendEscaped(out, text);
    return out;
}
