#include "Encoding/Encoding.h"

namespace Encoding {
namespace {

// Charset names are ASCII; folding only A-Z keeps a locale (a Turkish dotted I,
// the Kelvin sign) from turning some other name into a supported one.
char16_t asciiLower(char16_t unit)
{
    return (unit >= u'A' && unit <= u'Z') ? char16_t(unit + (u'a' - u'A')) : unit;
}

bool startsWithNoCase(QStringView name, QStringView lowerPrefix)
{
    if (name.size() < lowerPrefix.size())
        return false;
    for (qsizetype i = 0; i < lowerPrefix.size(); ++i)
        if (asciiLower(name[i].unicode()) != lowerPrefix[i].unicode())
            return false;
    return true;
}

bool equalsNoCase(QStringView name, QStringView lowerName)
{
    return name.size() == lowerName.size() && startsWithNoCase(name, lowerName);
}

// The number after a charset prefix: decimal digits only (leading zeros are
// fine), otherwise 0, which selects nothing. Large values saturate.
int suffixNumber(QStringView digits)
{
    if (digits.isEmpty())
        return 0;
    int value = 0;
    for (const QChar unit : digits) {
        const char16_t c = unit.unicode();
        if (c < u'0' || c > u'9')
            return 0;
        value = qMin(value * 10 + (c - u'0'), 1000000);
    }
    return value;
}

} // namespace

bool isUtf8Charset(const QString &charset)
{
    return equalsNoCase(charset, u"utf-8") || equalsNoCase(charset, u"utf8");
}

QString convertCharset(const QString &text, const QString &charset)
{
    if (isUtf8Charset(charset))
        return utf8ToUnicode(text);
    constexpr QStringView iso8859 = u"iso-8859-";
    constexpr QStringView windows = u"windows-";
    if (startsWithNoCase(charset, iso8859))
        return iso8859ToUnicode(text, suffixNumber(QStringView(charset).mid(iso8859.size())));
    if (startsWithNoCase(charset, windows))
        return windowsCodePageToUnicode(text,
                                        suffixNumber(QStringView(charset).mid(windows.size())));
    if (equalsNoCase(charset, u"iso-2022-jp"))
        return iso2022JpToUnicode(text);
    return text;
}

} // namespace Encoding
