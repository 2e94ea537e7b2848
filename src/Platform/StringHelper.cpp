#include "Platform/StringHelper.h"

#include <QLocale>

#include <cmath>

namespace StringHelper {

QString getParameter(const QString &text, const QString &name)
{
    // Case-insensitive search keeps positions intact (lower-casing may not).
    const qsizetype nameAt = text.indexOf(name, 0, Qt::CaseInsensitive);
    if (nameAt < 0 || name.isEmpty())
        return {};
    const qsizetype equalsAt = text.indexOf(QLatin1Char('='), nameAt);
    if (equalsAt < 0 || equalsAt == text.size() - 1)
        return {};

    qsizetype start = equalsAt + 1;
    auto skipped = [](QChar c) {
        return c == QLatin1Char('\t') || c == QLatin1Char(' ') || c == QLatin1Char('"') || c == QLatin1Char('\'');
    };
    while (start < text.size() - 1 && skipped(text.at(start)))
        ++start;

    const QChar before = text.at(start - 1);
    qsizetype end = text.size();
    if (before == QLatin1Char('"') || before == QLatin1Char('\'')) {
        const qsizetype closing = text.indexOf(before, start);
        if (closing >= 0)
            end = closing;
    } else {
        for (qsizetype i = start; i < text.size(); ++i) {
            const QChar c = text.at(i);
            if (c == QLatin1Char('\t') || c == QLatin1Char(' ') || c == QLatin1Char('"') || c == QLatin1Char(';')) {
                end = i;
                break;
            }
        }
    }
    return text.mid(start, end - start);
}

namespace {

// Fixed-point text with two decimals after rounding to five significant digits;
// a value with more than five integer digits is written in exponent form.
QString formatFixed(double value)
{
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    if (value >= 100000.0)
        return locale.toString(value, 'E', 4);
    if (value > 0) {
        const int digitsBeforePoint = static_cast<int>(std::floor(std::log10(value))) + 1;
        const double scale = std::pow(10.0, 5 - digitsBeforePoint);
        value = std::round(value * scale) / scale;
    }
    return locale.toString(value, 'f', 2);
}

} // namespace

QString formatSize(quint64 bytes)
{
    static constexpr quint64 kibi = 1024;
    static constexpr quint64 mebi = kibi * 1024;
    static constexpr quint64 gibi = mebi * 1024;
    const double n = static_cast<double>(bytes);
    if (bytes < kibi)
        return formatFixed(n) + QStringLiteral(" B");
    if (bytes < mebi)
        return formatFixed(n / kibi) + QStringLiteral(" KiB");
    if (bytes < gibi)
        return formatFixed(n / mebi) + QStringLiteral(" MiB");
    return formatFixed(n / gibi) + QStringLiteral(" GiB");
}

} // namespace StringHelper
