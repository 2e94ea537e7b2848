/*
 * Turns the text of one character reference into a code point by scanning two constant tables.
 * resolve sends a text that starts with "#" through readNumber and then isKnownCodePoint, and any
 * other text to byName. Both ways accept the same set of characters, so a number outside the
 * tables fails just as an unknown name does. Nothing is stored between calls, so they may come in
 * any order.
 */
#include "CharacterReferences.h"

#include <QString>

#include <array>

namespace CharacterReferences {

namespace {

struct Entry
{
    const char16_t *name;
    int codePoint;
};

// The Latin-1 names, from 160 (nbsp) to 255 (yuml) in code-point order.
constexpr std::array<const char16_t *, 96> latin1Names = {
    u"nbsp",   u"iexcl",  u"cent",   u"pound",  u"curren", u"yen",    u"brvbar", u"sect",   u"uml",    u"copy",
    u"ordf",   u"laquo",  u"not",    u"shy",    u"reg",    u"macr",   u"deg",    u"plusmn", u"sup2",   u"sup3",
    u"acute",  u"micro",  u"para",   u"middot", u"cedil",  u"sup1",   u"ordm",   u"raquo",  u"frac14", u"frac12",
    u"frac34", u"iquest", u"Agrave", u"Aacute", u"Acirc",  u"Atilde", u"Auml",   u"Aring",  u"AElig",  u"Ccedil",
    u"Egrave", u"Eacute", u"Ecirc",  u"Euml",   u"Igrave", u"Iacute", u"Icirc",  u"Iuml",   u"ETH",    u"Ntilde",
    u"Ograve", u"Oacute", u"Ocirc",  u"Otilde", u"Ouml",   u"times",  u"Oslash", u"Ugrave", u"Uacute", u"Ucirc",
    u"Uuml",   u"Yacute", u"THORN",  u"szlig",  u"agrave", u"aacute", u"acirc",  u"atilde", u"auml",   u"aring",
    u"aelig",  u"ccedil", u"egrave", u"eacute", u"ecirc",  u"euml",   u"igrave", u"iacute", u"icirc",  u"iuml",
    u"eth",    u"ntilde", u"ograve", u"oacute", u"ocirc",  u"otilde", u"ouml",   u"divide", u"oslash", u"ugrave",
    u"uacute", u"ucirc",  u"uuml",   u"yacute", u"thorn",  u"yuml",
};

// These code points all lie outside 160 to 255, so no character stands in both tables.
constexpr std::array<Entry, 24> otherEntries = {{
    {u"quot", 34},     {u"amp", 38},      {u"lt", 60},       {u"gt", 62},       {u"minus", 8722},  {u"bull", 8226},
    {u"hellip", 8230}, {u"image", 8465},  {u"real", 8476},   {u"trade", 8482},  {u"euro", 8364},   {u"ndash", 8211},
    {u"mdash", 8212},  {u"lsquo", 8216},  {u"rsquo", 8217},  {u"sbquo", 8218},  {u"ldquo", 8220},  {u"rdquo", 8221},
    {u"bdquo", 8222},  {u"dagger", 8224}, {u"Dagger", 8225}, {u"permil", 8240}, {u"lsaquo", 8249}, {u"rsaquo", 8250},
}};

// A whole number as the gathered text spells it; 0 for anything unreadable.
int readNumber(QStringView digits)
{
    bool ok = false;
    int value = 0;
    if (!digits.isEmpty() && (digits[0] == u'x' || digits[0] == u'X' || digits[0] == u'$')) {
        const QStringView hex = digits.mid(1);
        // Only hexadecimal digits: toUInt would also take a "0x" prefix.
        for (const QChar c : hex)
            if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F')))
                return 0;
        // Digits beyond 32 bits leave ok false and give 0. From 80000000 upwards the cast turns
        // negative, which isKnownCodePoint refuses.
        value = int(hex.toUInt(&ok, 16));
    } else {
        // toInt alone would also take a sign or surrounding spaces. An empty text passes this
        // loop, but toInt then fails and the result is 0.
        for (const QChar c : digits)
            if (c < u'0' || c > u'9')
                return 0;
        value = digits.toInt(&ok, 10);
    }
    return ok ? value : 0;
}

} // namespace

int byName(QStringView name)
{
    for (const Entry &entry : otherEntries)
        if (name == QStringView(entry.name))
            return entry.codePoint;
    // The position gives the code point, so the order of the names must not change: "copy" at
    // index 9 yields 169.
    for (std::size_t i = 0; i < latin1Names.size(); ++i)
        if (name == QStringView(latin1Names[i]))
            return int(160 + i);
    return -1;
}

bool isKnownCodePoint(int codePoint)
{
    if (codePoint >= 160 && codePoint <= 255)
        return true;
    for (const Entry &entry : otherEntries)
        if (entry.codePoint == codePoint)
            return true;
    return false;
}

int resolve(QStringView reference)
{
    if (reference.isEmpty())
        return -1;
    if (reference[0] == u'#') {
        // An unreadable number arrives as 0, which is in neither table and so ends as -1. "#xA9"
        // gives 169, while "#65" is readable but not listed and gives -1.
        const int codePoint = readNumber(reference.mid(1));
        return isKnownCodePoint(codePoint) ? codePoint : -1;
    }
    return byName(reference);
}

} // namespace CharacterReferences
