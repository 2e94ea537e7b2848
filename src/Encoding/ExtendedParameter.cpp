#include "Encoding/Encoding.h"

#include "Platform/ByteText.h"

#include <map>

namespace Encoding {
namespace {

// Higher section numbers are taken for noise: no sender cuts a value this fine.
constexpr int maxSection = 999;

struct Section
{
    bool encoded = false; // "name*N*": charset'language'%XX text
    QString value;        // byte text, quotes and escapes removed
};

bool isBlank(QChar c) { return c.unicode() <= 0x20; }

bool isHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }

QStringView trimmed(QStringView text)
{
    while (!text.isEmpty() && isBlank(text.front()))
        text = text.sliced(1);
    while (!text.isEmpty() && isBlank(text.back()))
        text.chop(1);
    return text;
}

// The value of one parameter from position at: a quoted string (its escapes
// taken literally) or a token up to the next ';'. at ends after the value.
QString readValue(QStringView text, qsizetype &at)
{
    while (at < text.size() && isBlank(text[at]))
        ++at;
    QString value;
    if (at < text.size() && text[at] == u'"') {
        for (++at; at < text.size() && text[at] != u'"'; ++at) {
            if (text[at] == u'\\' && at + 1 < text.size())
                ++at;
            value += text[at];
        }
        if (at < text.size())
            ++at;
        return value;
    }
    const qsizetype start = at;
    while (at < text.size() && text[at] != u';')
        ++at;
    return trimmed(text.sliced(start, at - start)).toString();
}

// The section number and the '*' after it of an attribute "name*…"; false for
// another attribute. "name*" alone is section -1.
bool sectionOf(QStringView attribute, QStringView name, int &number, bool &encoded)
{
    if (attribute.size() <= name.size() || attribute.first(name.size()).compare(name, Qt::CaseInsensitive) != 0
        || attribute[name.size()] != u'*')
        return false;
    QStringView rest = attribute.sliced(name.size() + 1);
    if (rest.isEmpty()) {
        number = -1;
        encoded = true;
        return true;
    }
    encoded = rest.back() == u'*';
    if (encoded)
        rest.chop(1);
    if (rest.isEmpty() || rest.size() > 3 || (rest.size() > 1 && rest.front() == u'0'))
        return false;
    number = 0;
    for (const QChar c : rest) {
        if (c < u'0' || c > u'9')
            return false;
        number = number * 10 + (c.unicode() - u'0');
    }
    return number <= maxSection;
}

// "%XX" gives its byte; every other unit is the byte it was widened from.
void appendPercentDecoded(QByteArray &bytes, QStringView text)
{
    const QByteArray raw = ByteText::narrow(text);
    for (qsizetype i = 0; i < raw.size(); ++i) {
        if (raw[i] == '%' && i + 2 < raw.size() && isHexDigit(raw[i + 1]) && isHexDigit(raw[i + 2])) {
            bytes.append(char(hexDigitValue(uchar(raw[i + 1])) * 16 + hexDigitValue(uchar(raw[i + 2]))));
            i += 2;
        } else {
            bytes.append(raw[i]);
        }
    }
}

} // namespace

std::optional<QString> extendedParameter(QStringView headerValue, QStringView name)
{
    std::map<int, Section> sections; // -1: the value given whole as "name*"
    qsizetype at = 0;
    // Each parameter follows a ';' (a quoted value may hold one, readValue
    // steps over it); the '=' is looked for up to the next ';' only, which
    // keeps a value full of separators linear.
    for (;;) {
        const qsizetype semicolon = headerValue.indexOf(u';', at);
        if (semicolon < 0)
            break;
        at = semicolon + 1;
        qsizetype end = headerValue.indexOf(u';', at);
        if (end < 0)
            end = headerValue.size();
        const qsizetype equals = headerValue.sliced(at, end - at).indexOf(u'=');
        if (equals < 0)
            continue;
        const QStringView attribute = trimmed(headerValue.sliced(at, equals));
        at += equals + 1;
        Section section;
        section.value = readValue(headerValue, at);
        int number = 0;
        if (sectionOf(attribute, name, number, section.encoded))
            sections.emplace(number, std::move(section)); // the first of a number counts
    }

    std::map<int, Section> whole;
    if (const auto single = sections.find(-1); single != sections.end())
        whole.emplace(0, std::move(single->second));
    const std::map<int, Section> &used = whole.empty() ? sections : whole;
    const auto first = used.find(0);
    if (first == used.end())
        return std::nullopt;

    // RFC 2231: the charset and language lead the first section when it is
    // encoded; the sections run on up to the first missing number.
    QString charset;
    QByteArray bytes;
    bool anyEncoded = false;
    for (int number = 0;; ++number) {
        const auto section = used.find(number);
        if (section == used.end())
            break;
        QStringView value = section->second.value;
        if (section->second.encoded) {
            if (number == 0) {
                const qsizetype charsetEnd = value.indexOf(u'\'');
                const qsizetype languageEnd = charsetEnd < 0 ? -1 : value.indexOf(u'\'', charsetEnd + 1);
                if (languageEnd >= 0) {
                    charset = value.first(charsetEnd).toString();
                    value = value.sliced(languageEnd + 1);
                }
            }
            appendPercentDecoded(bytes, value);
            anyEncoded = true;
        } else {
            bytes += ByteText::narrow(value);
        }
    }
    // Sections written plainly are byte text like any other parameter, and may
    // hold RFC 2047 words; a value without a charset is read as UTF-8.
    if (!anyEncoded)
        return decodeHeaderText(ByteText::widen(bytes));
    return charset.isEmpty() ? utf8BytesToUnicode(bytes) : convertCharsetBytes(bytes, charset);
}

} // namespace Encoding
