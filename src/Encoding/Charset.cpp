#include "Encoding/Encoding.h"

#include "Platform/ByteText.h"

namespace Encoding {
namespace {

// Charset names are ASCII; folding only A-Z keeps a locale (a Turkish dotted I,
// the Kelvin sign) from turning some other name into a supported one.
char16_t asciiLower(char16_t unit) { return (unit >= u'A' && unit <= u'Z') ? char16_t(unit + (u'a' - u'A')) : unit; }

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

bool isUtf8Name(QStringView charset) { return equalsNoCase(charset, u"utf-8") || equalsNoCase(charset, u"utf8"); }

// One dispatch for both forms of byte text; passThrough gives the text of a
// charset we do not convert.
template <typename Text, typename Converters>
QString dispatch(const Text &text, QStringView charset, const Converters &c)
{
    if (isUtf8Name(charset))
        return c.utf8(text);
    constexpr QStringView iso8859 = u"iso-8859-";
    constexpr QStringView windows = u"windows-";
    if (startsWithNoCase(charset, iso8859))
        return c.iso8859(text, suffixNumber(charset.mid(iso8859.size())));
    if (startsWithNoCase(charset, windows))
        return c.windows(text, suffixNumber(charset.mid(windows.size())));
    if (equalsNoCase(charset, u"iso-2022-jp"))
        return c.iso2022Jp(text);
    return c.passThrough(text);
}

struct TextConverters
{
    QString utf8(const QString &t) const { return utf8ToUnicode(t); }
    QString iso8859(const QString &t, int part) const { return iso8859ToUnicode(t, part); }
    QString windows(const QString &t, int page) const { return windowsCodePageToUnicode(t, page); }
    QString iso2022Jp(const QString &t) const { return iso2022JpToUnicode(t); }
    QString passThrough(const QString &t) const { return t; }
};

struct ByteConverters
{
    QString utf8(QByteArrayView b) const { return utf8BytesToUnicode(b); }
    QString iso8859(QByteArrayView b, int part) const { return iso8859BytesToUnicode(b, part); }
    QString windows(QByteArrayView b, int page) const { return windowsCodePageBytesToUnicode(b, page); }
    QString iso2022Jp(QByteArrayView b) const { return iso2022JpBytesToUnicode(b); }
    QString passThrough(QByteArrayView b) const { return ByteText::widen(b); }
};

} // namespace

bool isUtf8Charset(const QString &charset) { return isUtf8Name(charset); }

bool keepsAscii(QStringView charset) { return !equalsNoCase(charset, u"iso-2022-jp"); }

QString convertCharset(const QString &text, const QString &charset)
{
    return dispatch(text, charset, TextConverters());
}

QString convertCharsetBytes(QByteArrayView bytes, QStringView charset)
{
    return dispatch(bytes, charset, ByteConverters());
}

} // namespace Encoding
