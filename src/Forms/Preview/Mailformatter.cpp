#include "Mailformatter.h"

#include "Sections.h"
#include "Settings/SettingsDetail.h"

namespace Mailformatter {

namespace {

// The text after the opening character up to the closing one (or the end).
QString between(const QString &text, qsizetype open, QChar close)
{
    const qsizetype end = text.indexOf(close, open + 1);
    return end < 0 ? text.mid(open + 1) : text.mid(open + 1, end - open - 1);
}

// Splits at commas outside double quotes; a quote after a backslash stays inside.
QStringList splitAddresses(const QString &field)
{
    QStringList pieces;
    bool quoted = false;
    qsizetype start = 0;
    for (qsizetype i = 0; i < field.size(); ++i) {
        const QChar c = field.at(i);
        if (c == QLatin1Char('"')) {
            if (!quoted)
                quoted = true;
            else if (i == 0 || field.at(i - 1) != QLatin1Char('\\'))
                quoted = false;
        } else if (c == QLatin1Char(',') && !quoted) {
            pieces.append(field.mid(start, i - start));
            start = i + 1;
        }
    }
    if (start < field.size())
        pieces.append(field.mid(start));
    return pieces;
}

} // namespace

QString getEmailDesc(const QString &address)
{
    const qsizetype quote = address.indexOf(QLatin1Char('"'));
    if (quote >= 0 && address.indexOf(QLatin1Char('"'), quote + 1) > quote)
        return between(address, quote, QLatin1Char('"')).trimmed();
    const qsizetype angle = address.indexOf(QLatin1Char('<'));
    if (angle >= 0)
        return address.left(angle).trimmed();
    const qsizetype paren = address.indexOf(QLatin1Char('('));
    if (paren >= 0)
        return between(address, paren, QLatin1Char(')')).trimmed();
    return QString();
}

QString getEmailAddr(const QString &address)
{
    const qsizetype angle = address.indexOf(QLatin1Char('<'));
    if (angle < 0)
        return address.trimmed();
    return between(address, angle, QLatin1Char('>')).trimmed();
}

QString formatAddress(const QString &address, bool withName, bool withAddress)
{
    const QString name = withName ? getEmailDesc(address) : QString();
    if (!name.isEmpty() && !withAddress)
        return name;
    const QString addr = getEmailAddr(address);
    QString result;
    if (!name.isEmpty() && !addr.isEmpty())
        result = name + QStringLiteral(" (") + addr + QLatin1Char(')');
    else
        result = name + addr;
    return result.isEmpty() ? address : result;
}

QString formatAddressList(const QString &field, bool full)
{
    bool withName = true;
    bool withAddress = true;
    if (!full) {
        const SettingsDetail *detail = Sections::detail();
        const int format = detail ? detail->getEmailAddressFormat() : 0;
        withName = format != 1;
        withAddress = format == 1 || format == 2;
    }
    QString result;
    for (const QString &piece : splitAddresses(field)) {
        if (!result.isEmpty())
            result += QStringLiteral(", ");
        result += formatAddress(piece, withName, withAddress);
    }
    return result;
}

} // namespace Mailformatter
