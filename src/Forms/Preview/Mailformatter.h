#pragma once

#include <QString>

// Sender and recipient fields in the short form the user chose for the preview:
// the display name, the bare address, or the name with the address in brackets.
namespace Mailformatter {

// Every address of a header field in its short form, joined by ", ". With full
// set every address shows name and address, whatever the setting says.
QString formatAddressList(const QString &field, bool full);
// One address in short form; the text unchanged when nothing can be taken from it
// (a piece without name and address, or one malformed).
QString formatAddress(const QString &address, bool withName, bool withAddress);

// The display name and the address of one mailbox, as MailAddress reads them.
QString getEmailDesc(const QString &address);
QString getEmailAddr(const QString &address);

} // namespace Mailformatter
