/*
 * Finds addresses in plain text and decides which targets may become links. find looks for a
 * prefix, follows the address to the first character that ends it, strips closing punctuation and
 * gives the rest to parse, which builds a QUrl and puts it to isAllowed. No state is kept between
 * calls.
 */
#include "LinkTargets.h"

namespace LinkTargets {

namespace {

constexpr QStringView prefixes[] = {u"http://", u"https://", u"mailto:"};

bool endsAddress(QChar c)
{
    const char16_t u = c.unicode();
    return u <= 32 || u == 127 || u == u'<' || u == u'>' || u == u'"' || c.isSpace() || (u >= 0x80 && u < 0xA0);
}

// Punctuation that ends a sentence or a quotation rather than the address.
bool isTrailingPunctuation(QChar c)
{
    switch (c.unicode()) {
    case u'.':
    case u',':
    case u';':
    case u':':
    case u'!':
    case u'?':
    case u'\'':
    case u']':
    case u'}': return true;
    default:
        // Quotation marks of every language: guillemets, curly quotes.
        return c.category() == QChar::Punctuation_InitialQuote || c.category() == QChar::Punctuation_FinalQuote;
    }
}

qsizetype prefixAt(QStringView text, qsizetype at)
{
    if (at > 0 && text[at - 1].isLetterOrNumber())
        return 0;
    for (const QStringView prefix : prefixes)
        if (text.mid(at, prefix.size()).compare(prefix, Qt::CaseInsensitive) == 0)
            return prefix.size();
    return 0;
}

} // namespace

bool isAllowed(const QUrl &url)
{
    if (!url.isValid())
        return false;
    // QUrl gives the scheme in lower case, so exact comparison is enough.
    const QString scheme = url.scheme();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        return !url.host().isEmpty();
    if (scheme == QLatin1String("mailto"))
        return !url.path().isEmpty();
    return false;
}

QUrl parse(QStringView text)
{
    if (text.isEmpty() || text.size() > maxLength)
        return {};
    for (const QChar c : text)
        if (endsAddress(c))
            return {};
    // Strict mode turns a malformed address into an invalid QUrl instead of correcting it.
    const QUrl url(text.toString(), QUrl::StrictMode);
    return isAllowed(url) ? url : QUrl();
}

QList<Found> find(QStringView text)
{
    QList<Found> found;
    qsizetype i = 0;
    while (i < text.size()) {
        const char16_t u = text[i].unicode();
        // The first letter is tested before the prefixes are compared, which spares that work for
        // other characters.
        const qsizetype prefix = (u == u'h' || u == u'H' || u == u'm' || u == u'M') ? prefixAt(text, i) : 0;
        if (prefix == 0) {
            ++i;
            continue;
        }
        // A closing parenthesis belongs to the address only when it closes one
        // opened inside it; any other ends the address, whatever follows it.
        qsizetype end = i + prefix;
        qsizetype open = 0;
        while (end < text.size() && !endsAddress(text[end])) {
            if (text[end] == u'(') {
                ++open;
            } else if (text[end] == u')') {
                if (open == 0)
                    break;
                --open;
            }
            ++end;
        }
        // An overlong stretch is passed over whole; no shortened part of it becomes a link.
        if (end - i > maxLength) {
            i = end;
            continue;
        }
        qsizetype last = end;
        while (last > i + prefix && isTrailingPunctuation(text[last - 1]))
            --last;
        if (last > i + prefix) {
            const QUrl url = parse(text.mid(i, last - i));
            if (url.isValid())
                found.append({i, last - i, url});
        }
        // The search goes on behind the stretch even when it was refused, which keeps the results
        // apart and the work linear.
        i = end;
    }
    return found;
}

} // namespace LinkTargets
