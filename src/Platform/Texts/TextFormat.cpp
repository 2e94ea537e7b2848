/*
 * Copies the text from left to right and puts rendered arguments in place of the placeholders.
 * format looks for the next percent sign, readSpec parses what follows it into a Spec, and render
 * makes the replacement from that Spec and one Arg. When readSpec refuses a sequence, only its
 * percent sign is copied and the scan goes on right after it.
 */
#include "Platform/Texts/TextFormat.h"

#include <vector>

namespace TextFormat {

namespace {

// In index, width and precision -1 means "not given", since 0 can be written explicitly.
struct Spec
{
    qsizetype end = 0; // index after the type letter
    int index = -1;    // explicit "n:" index
    bool left = false;
    int width = -1;
    int precision = -1;
    char16_t type = 0;
};

// Reads a number; -1 when there is none.
int number(const QString &text, qsizetype &pos)
{
    int value = -1;
    // isDigit also accepts digits of other scripts; the limit of 128 keeps those out, as
    // subtracting '0' works only for ASCII.
    while (pos < text.size() && text[pos].isDigit() && text[pos].unicode() < 128) {
        value = (value < 0 ? 0 : value) * 10 + (text[pos].unicode() - '0');
        if (value > 4096)
            value = 4096; // a width beyond any line: cap instead of overflowing
        ++pos;
    }
    return value;
}

bool readSpec(const QString &text, qsizetype start, Spec &spec)
{
    qsizetype pos = start + 1;
    // The first number is an index only if a colon follows: "%1:5d" has index 1 and width 5, "%5d"
    // just width 5.
    int first = number(text, pos);
    if (first >= 0 && pos < text.size() && text[pos] == u':') {
        spec.index = first;
        ++pos;
        first = -1;
    }
    if (first < 0 && pos < text.size() && text[pos] == u'-') {
        spec.left = true;
        ++pos;
    }
    spec.width = first >= 0 ? first : number(text, pos);
    if (pos < text.size() && text[pos] == u'.') {
        ++pos;
        spec.precision = number(text, pos);
    }
    if (pos >= text.size())
        return false;
    const char16_t type = QChar::toLower(text[pos].unicode());
    if (type != u's' && type != u'd' && type != u'u' && type != u'x')
        return false;
    spec.type = type;
    spec.end = pos + 1;
    return true;
}

QString render(const Spec &spec, const Arg &arg)
{
    QString value;
    if (const qint64 *n = std::get_if<qint64>(&arg.value)) {
        // Hexadecimal shows the 64-bit pattern without a sign, so -1 becomes sixteen F's.
        if (spec.type == u'x')
            value = QString::number(quint64(*n), 16).toUpper();
        else
            value = QString::number(qAbs(*n));
        // Zeros go in before the sign, so precision counts digits only: -5 with "%.3d" becomes
        // "-005".
        if (spec.type != u's' && spec.precision > value.size())
            value = QString(spec.precision - value.size(), u'0') + value;
        if (*n < 0 && spec.type != u'x')
            value.prepend(u'-');
    } else {
        value = std::get<QString>(arg.value);
        if (spec.type == u's' && spec.precision >= 0)
            value.truncate(spec.precision);
    }
    // Width is applied last and includes the sign; a longer value is never cut by it.
    if (spec.width > value.size()) {
        const QString pad(spec.width - value.size(), u' ');
        value = spec.left ? value + pad : pad + value;
    }
    return value;
}

} // namespace

QString format(const QString &text, std::initializer_list<Arg> args)
{
    const std::vector<const Arg *> values = [&] {
        std::vector<const Arg *> list;
        for (const Arg &arg : args)
            list.push_back(&arg);
        return list;
    }();
    QString result;
    result.reserve(text.size() + 16);
    size_t next = 0;
    qsizetype pos = 0;
    while (pos < text.size()) {
        const qsizetype percent = text.indexOf(u'%', pos);
        if (percent < 0) {
            result += QStringView(text).mid(pos);
            break;
        }
        result += QStringView(text).mid(pos, percent - pos);
        if (percent + 1 < text.size() && text[percent + 1] == u'%') {
            result += u'%';
            pos = percent + 2;
            continue;
        }
        Spec spec;
        if (!readSpec(text, percent, spec)) {
            result += u'%';
            pos = percent + 1;
            continue;
        }
        const size_t which = spec.index >= 0 ? size_t(spec.index) : next;
        if (which < values.size())
            result += render(spec, *values[which]);
        else
            result += QStringView(text).mid(percent, spec.end - percent);
        // An explicit index also moves the running position: after "%1:s" a plain "%s" takes
        // argument 2.
        next = which + 1;
        pos = spec.end;
    }
    return result;
}

} // namespace TextFormat
