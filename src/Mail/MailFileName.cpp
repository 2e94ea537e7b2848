#include "Mail/MailFileName.h"

namespace MailFileName {
namespace {

// The escapes a file name on the other platform needed; kept so that names
// stay the same wherever they can.
char shortEscape(char16_t c)
{
    switch (c) {
    case u':': return '0';
    case u'\\': return '1';
    case u'?': return '2';
    case u'*': return '3';
    case u'"': return '4';
    case u';': return ';';
    default: return 0;
    }
}

bool needsHexEscape(char16_t c, bool first) { return c < 0x20 || c > 0x7E || c == u'/' || (first && c == u'.'); }

} // namespace

QString fromUid(const QString &uid)
{
    QString name;
    name.reserve(uid.size());
    for (qsizetype i = 0; i < uid.size() && name.size() <= maxLength; ++i) {
        const char16_t c = uid[i].unicode();
        if (const char escape = shortEscape(c)) {
            name += u';';
            name += QLatin1Char(escape);
        } else if (needsHexEscape(c, i == 0)) {
            name += u";x";
            name += QString::number(c, 16).toUpper().rightJustified(4, u'0');
        } else {
            name += QChar(c);
        }
    }
    return name.size() > maxLength ? QString() : name;
}

} // namespace MailFileName
