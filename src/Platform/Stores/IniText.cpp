/*
 * Converts between the bytes of an ini file and an ordered list of sections. The encoding found by
 * parse is kept in the document, and serialize uses it again.
 */
#include "Platform/Stores/IniText.h"

IniDocument IniDocument::parse(QByteArrayView bytes)
{
    IniDocument document;
    const StoreFile::Text decoded = StoreFile::decode(bytes);
    document.encoding = decoded.encoding;

    Section *section = nullptr;
    qsizetype start = 0;
    const QString &text = decoded.text;
    // Reaching text.size() still yields a last, possibly empty line; start then moves past the
    // size and ends the loop.
    while (start <= text.size()) {
        qsizetype end = start;
        while (end < text.size() && text[end] != u'\r' && text[end] != u'\n')
            ++end;
        const QString line = QStringView(text).sliced(start, end - start).trimmed().toString();
        // CR LF counts as one break: in "a\r\nb" the first line ends at 1 and the next starts at
        // 3.
        start = end + (end + 1 < text.size() && text[end] == u'\r' && text[end + 1] == u'\n' ? 2 : 1);

        if (line.isEmpty() || line.startsWith(u';'))
            continue;
        if (line.startsWith(u'[') && line.endsWith(u']')) {
            // The pointer outlives later additions because NamedList keeps its items in a
            // std::list.
            section = &document.sections.obtain(line.sliced(1, line.size() - 2).trimmed());
            continue;
        }
        const qsizetype equals = line.indexOf(u'=');
        if (!section || equals < 0)
            continue;
        const QString key = line.first(equals).trimmed();
        // Only the key is trimmed again, so "k = v" stores " v" under "k".
        if (!key.isEmpty() && !section->find(key))
            section->obtain(key) = line.sliced(equals + 1);
    }
    return document;
}

QByteArray IniDocument::serialize() const
{
    QString text;
    for (const auto &[name, section] : sections) {
        text += u'[' + name + QStringLiteral("]\r\n");
        for (const auto &[key, value] : section)
            text += key + u'=' + value + QStringLiteral("\r\n");
        text += QStringLiteral("\r\n");
    }
    return StoreFile::encode(text, encoding);
}
