/*
 * Turns the raw text of sender and recipient fields into display text. formatAddressList decides
 * which parts to show, splits the field and passes each piece to formatAddress, which parses it
 * and joins name and address.
 */
#include "Mailformatter.h"

#include "Mail/MailAddress.h"
#include "Sections.h"
#include "Settings/SettingsDetail.h"

namespace Mailformatter {

QString getEmailDesc(const QString &address) { return MailAddress::parse(address).name; }

QString getEmailAddr(const QString &address) { return MailAddress::parse(address).address; }

QString formatAddress(const QString &address, bool withName, bool withAddress)
{
    const MailAddress::Mailbox mailbox = MailAddress::parse(address);
    const QString name = withName ? mailbox.name : QString();
    // A mailbox without a name falls through to its address even when withAddress is false, so
    // name-only mode still shows something for it.
    if (!name.isEmpty() && !withAddress)
        return name;
    const QString &addr = mailbox.address;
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
        // Without a settings section the format counts as 0, which shows names only.
        const int format = detail ? detail->getEmailAddressFormat() : 0;
        withName = format != 1;
        withAddress = format == 1 || format == 2;
    }
    QString result;
    for (const QStringView piece : MailAddress::split(field)) {
        if (!result.isEmpty())
            result += QStringLiteral(", ");
        result += formatAddress(piece.toString(), withName, withAddress);
    }
    return result;
}

} // namespace Mailformatter
