/*
 * Splits a command line into arguments and joins arguments back into a line. Both split functions
 * share one tokenizer, which walks the text once with a single index and treats '%' specially only
 * for Exec values. join() quotes whatever the tokenizer would otherwise break up or drop, using
 * the same separator and escape tests, so a change to either test affects both directions.
 */
#include "Platform/CommandLine.h"

namespace CommandLine {
namespace {

bool isSeparator(QChar c) { return c == u' ' || c == u'\t' || c == u'\n'; }

bool escapedInQuotes(QChar c) { return c == u'"' || c == u'`' || c == u'$' || c == u'\\'; }

std::optional<QStringList> tokenize(QStringView line, bool fieldCodes)
{
    QStringList arguments;
    qsizetype i = 0;
    const qsizetype n = line.size();
    while (true) {
        while (i < n && isSeparator(line[i]))
            ++i;
        if (i >= n)
            break;
        QString argument;
        bool literal = false; // holds something besides field codes (an empty quoted argument counts)
        bool onlyCodes = true;
        while (i < n && !isSeparator(line[i])) {
            const QChar c = line[i];
            if (c == u'"') {
                literal = true;
                ++i;
                bool closed = false;
                while (i < n) {
                    const QChar q = line[i];
                    if (q == u'"') {
                        closed = true;
                        ++i;
                        break;
                    }
                    // A backslash before any other character stays as text: within quotes \n keeps
                    // both characters, while \$ gives only the dollar sign. Outside quotes a
                    // backslash is always literal.
                    if (q == u'\\' && i + 1 < n && escapedInQuotes(line[i + 1])) {
                        argument += line[i + 1];
                        i += 2;
                        continue;
                    }
                    if (fieldCodes && q == u'%' && i + 1 < n) {
                        if (line[i + 1] == u'%')
                            argument += u'%';
                        i += 2;
                        continue;
                    }
                    argument += q;
                    ++i;
                }
                if (!closed)
                    return std::nullopt;
                // The closing quote does not end the argument, only a separator or the end of the
                // line does: a"b c"d is the single argument ab cd.
                continue;
            }
            // The code goes together with the character after it. A lone %u leaves onlyCodes set
            // and yields no argument, while --name=%u yields --name=. A '%' at the very end of the
            // line is kept as text.
            if (fieldCodes && c == u'%' && i + 1 < n) {
                if (line[i + 1] == u'%') {
                    argument += u'%';
                    onlyCodes = false;
                }
                i += 2;
                continue;
            }
            argument += c;
            onlyCodes = false;
            ++i;
        }
        if (literal || !onlyCodes)
            arguments.append(argument);
    }
    return arguments;
}

bool needsQuotes(const QString &argument)
{
    // Written bare, an empty argument would vanish on splitting; as a pair of quotes it survives,
    // because an opening quote sets literal.
    if (argument.isEmpty())
        return true;
    for (const QChar c : argument)
        if (isSeparator(c) || escapedInQuotes(c) || c == u'\'' || c == u'\r')
            return true;
    return false;
}

} // namespace

std::optional<QStringList> split(QStringView line) { return tokenize(line, false); }

std::optional<QStringList> splitExec(QStringView line) { return tokenize(line, true); }

QString join(const QStringList &arguments)
{
    QStringList parts;
    for (const QString &argument : arguments) {
        if (!needsQuotes(argument)) {
            parts.append(argument);
            continue;
        }
        QString quoted(u'"');
        for (const QChar c : argument) {
            if (escapedInQuotes(c))
                quoted += u'\\';
            quoted += c;
        }
        quoted += u'"';
        parts.append(quoted);
    }
    return parts.join(u' ');
}

} // namespace CommandLine
