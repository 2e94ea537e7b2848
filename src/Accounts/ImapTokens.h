#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

// One item of an IMAP response (RFC 3501 section 4): an atom (numbers and NIL
// are atoms), a quoted string, a literal, a parenthesised list, or a bracketed
// response code such as "[UIDVALIDITY 5]".
struct ImapToken
{
    enum class Kind { Atom, Quoted, Literal, List, Code };

    Kind kind = Kind::Atom;
    QString text;           // atoms and strings, unescaped; empty for lists and codes
    QList<ImapToken> items; // the items of a list or code

    bool isString() const { return kind == Kind::Quoted || kind == Kind::Literal; }
    bool isList() const { return kind == Kind::List; }
    // An atom equal to word, letter case ignored.
    bool isAtom(QStringView word) const;
    // An atom of decimal digits only, at most max; false for anything else
    // ("5/../y", "-1", "007x", a number past max).
    bool toNumber(quint64 max, quint64 &value) const;
    // An atom or a string: its text (an "astring").
    bool isText() const { return kind != Kind::List && kind != Kind::Code; }
};

namespace ImapTokens {

// The items of one response. `parts` is the response as it came: its first
// line, and for each literal the line announced ("{n}" at its end), the
// literal's bytes and the rest of the line after it. Unclosed strings and lists
// end where the response ends.
QList<ImapToken> read(const QStringList &parts);
inline QList<ImapToken> read(const QString &line) { return read(QStringList{line}); }

// The responses of a reply's untagged lines (each without its leading "*"),
// from lines and literals as TIMAPSend keeps them.
QList<QList<ImapToken>> untagged(const QStringList &fullResult);

// The size that a line ending in "{n}" announces, or -1 when it announces no
// literal. A number too long to read counts as the largest qint64.
qint64 announcedLiteral(QStringView line);

// The value following the item named `name` in a list of name-value pairs
// (FETCH or STATUS), letter case ignored; nullptr when absent.
const ImapToken *pairValue(const QList<ImapToken> &pairs, QStringView name);

} // namespace ImapTokens
