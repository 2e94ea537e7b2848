#pragma once

#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

// The addresses of a header field (From, To, CC, Reply-To) as RFC 5322 reads
// them: a mailbox is a display name followed by an address in angle brackets,
// or a bare address. Quoted strings and comments are skipped when looking for
// the brackets, so a display name never passes for the address. Every surface
// that shows or uses a sender's address reads it here.
namespace MailAddress {

struct Mailbox
{
    // The display name without its quotes, or for a bare address the text of
    // its first comment; trimmed, "" when there is none.
    QString name;
    // The address in the last angle brackets, or the bare address; "" when the
    // piece holds none, or is malformed (a quoted string, comment or bracket
    // left open where it decides, text after the brackets, a bare "address"
    // without "@" or with blanks).
    QString address;
};

// One piece of a field: one mailbox.
Mailbox parse(QStringView piece);

// The pieces of a field, cut at every comma outside quoted strings and
// comments. A comma at the very end starts no empty piece; two commas in a row
// give an empty one.
QList<QStringView> split(QStringView field);

// The addresses of the field in order; pieces without one are left out.
QStringList addresses(QStringView field);

// The text of a field as it came (folded lines joined) with its RFC 2047
// encoded words decoded, the way the mail keeps it. As RFC 2047 section 5 asks,
// decoding never changes the field's structure: the pieces and their addresses
// are those of the undecoded bytes, and a piece whose decoded text would read
// otherwise (a decoded comma, quote, bracket or address) is written anew as its
// decoded display name in quotes followed by its address in angle brackets.
// Other pieces keep the decoded text as it stands.
QString decodeField(QByteArrayView raw);

} // namespace MailAddress
