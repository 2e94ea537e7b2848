#include "Mail/MailAddress.h"

#include "Encoding/Encoding.h"

namespace MailAddress {

namespace {

bool isBlank(QChar c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }

// Where the parts of one mailbox lie. Inside quoted strings and comments a
// backslash takes the next character literally.
struct Shape
{
    qsizetype open = -1;  // the last "<" outside quoted strings and comments
    qsizetype close = -1; // the ">" that ends it; -1 when none does
    qsizetype commentStart = -1;
    qsizetype commentEnd = -1; // the first comment's brackets
    bool malformed = false;
};

Shape shapeOf(QStringView piece)
{
    Shape shape;
    bool quoted = false;
    int depth = 0;
    qsizetype lastText = -1; // the last character outside comments that is not blank
    for (qsizetype i = 0; i < piece.size(); ++i) {
        const QChar c = piece[i];
        if (quoted) {
            if (c == u'\\')
                ++i;
            else if (c == u'"')
                quoted = false;
            lastText = i;
        } else if (depth > 0) {
            if (c == u'\\') {
                ++i;
            } else if (c == u'(') {
                ++depth;
            } else if (c == u')' && --depth == 0 && shape.commentEnd < 0) {
                shape.commentEnd = i;
            }
        } else if (c == u'(') {
            depth = 1;
            if (shape.commentStart < 0)
                shape.commentStart = i;
        } else {
            if (c == u'"') {
                quoted = true;
            } else if (c == u'<') {
                shape.open = i;
                shape.close = -1;
            } else if (c == u'>' && shape.open >= 0 && shape.close < 0) {
                shape.close = i;
            }
            if (!isBlank(c))
                lastText = i;
        }
    }
    // A quoted string or comment left open could hide the brackets that count;
    // after the brackets only comments and blanks may follow.
    shape.malformed = quoted || depth > 0 || (shape.close >= 0 && lastText > shape.close);
    return shape;
}

// What a character is to the grammar of a mailbox. Inside quoted strings and
// comments (which nest) a backslash takes the next character literally.
enum class Role {
    Text,
    QuoteMark, // the quotes around a quoted string
    Quoted,
    QuotedEscape, // the backslash, inside a quoted string
    Comment,      // the brackets too
    CommentEscape,
};

// The characters of the text whose role keep accepts, in order.
template <typename Keep>
QString kept(QStringView text, Keep keep)
{
    QString out;
    out.reserve(text.size());
    bool quoted = false;
    int depth = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        const bool escape = c == u'\\' && i + 1 < text.size();
        Role role = Role::Text;
        Role next = Role::Text; // of the escaped character
        if (quoted) {
            role = escape ? Role::QuotedEscape : c == u'"' ? Role::QuoteMark : Role::Quoted;
            next = Role::Quoted;
            quoted = escape || c != u'"';
        } else if (depth > 0) {
            role = escape ? Role::CommentEscape : Role::Comment;
            next = Role::Comment;
            if (!escape && c == u'(')
                ++depth;
            else if (!escape && c == u')')
                --depth;
        } else if (c == u'"') {
            role = Role::QuoteMark;
            quoted = true;
        } else if (c == u'(') {
            role = Role::Comment;
            depth = 1;
        }
        if (keep(role))
            out += c;
        if (role == Role::QuotedEscape || role == Role::CommentEscape) {
            ++i;
            if (keep(next))
                out += text[i];
        }
    }
    return out;
}

// The text without its comments; quoted strings stay as written.
QString withoutComments(QStringView text)
{
    return kept(text, [](Role role) { return role != Role::Comment && role != Role::CommentEscape; });
}

// The display name: quoted strings without their quotes and escapes, comments as written.
QString displayName(QStringView text)
{
    return kept(text, [](Role role) { return role != Role::QuoteMark && role != Role::QuotedEscape; }).trimmed();
}

// No blank outside quoted strings, and with needAt an "@" outside them.
bool isAddress(QStringView text, bool needAt)
{
    if (text.isEmpty())
        return false;
    bool quoted = false;
    bool at = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            if (c == u'\\')
                ++i;
            else if (c == u'"')
                quoted = false;
        } else if (c == u'"') {
            quoted = true;
        } else if (isBlank(c)) {
            return false;
        } else if (c == u'@') {
            at = true;
        }
    }
    return at || !needAt;
}

} // namespace

Mailbox parse(QStringView piece)
{
    Mailbox mailbox;
    const Shape shape = shapeOf(piece);
    if (shape.malformed)
        return mailbox;
    if (shape.open >= 0) {
        mailbox.name = displayName(piece.first(shape.open));
        const qsizetype end = shape.close >= 0 ? shape.close : piece.size();
        const QString address = withoutComments(piece.sliced(shape.open + 1, end - shape.open - 1)).trimmed();
        if (isAddress(address, false))
            mailbox.address = address;
        return mailbox;
    }
    const QString bare = withoutComments(piece).trimmed();
    if (isAddress(bare, true))
        mailbox.address = bare;
    if (shape.commentStart >= 0 && shape.commentEnd > shape.commentStart)
        mailbox.name =
            piece.sliced(shape.commentStart + 1, shape.commentEnd - shape.commentStart - 1).trimmed().toString();
    return mailbox;
}

QList<QStringView> split(QStringView field)
{
    QList<QStringView> pieces;
    bool quoted = false;
    int depth = 0;
    qsizetype start = 0;
    for (qsizetype i = 0; i < field.size(); ++i) {
        const QChar c = field[i];
        if (quoted || depth > 0) {
            if (c == u'\\')
                ++i;
            else if (quoted && c == u'"')
                quoted = false;
            else if (!quoted && c == u'(')
                ++depth;
            else if (!quoted && c == u')')
                --depth;
        } else if (c == u'"') {
            quoted = true;
        } else if (c == u'(') {
            depth = 1;
        } else if (c == u',') {
            pieces.append(field.sliced(start, i - start));
            start = i + 1;
        }
    }
    if (start < field.size())
        pieces.append(field.sliced(start));
    return pieces;
}

QStringList addresses(QStringView field)
{
    QStringList found;
    for (const QStringView piece : split(field)) {
        QString address = parse(piece).address;
        if (!address.isEmpty())
            found.append(std::move(address));
    }
    return found;
}

namespace {

// A display name as a quoted string when it holds a character that would
// change how the piece reads.
QString quotedName(const QString &name)
{
    static const QString specials = QStringLiteral("\"\\(),:;<>@[]");
    bool plain = true;
    for (const QChar c : name)
        plain = plain && !specials.contains(c);
    if (plain)
        return name;
    QString quoted = QStringLiteral("\"");
    for (const QChar c : name) {
        if (c == u'"' || c == u'\\')
            quoted += u'\\';
        quoted += c;
    }
    return quoted + u'"';
}

// One piece of a field: bytes as they came, and the same one unit per byte.
QString decodePiece(QByteArrayView bytes, QStringView units)
{
    if (!bytes.contains("=?"))
        return Encoding::utf8BytesToUnicode(bytes);
    // Blanks before the first word stay, as they do when the whole field is decoded.
    qsizetype lead = 0;
    while (lead < bytes.size() && uchar(bytes[lead]) <= 0x20)
        ++lead;
    const QString decoded =
        Encoding::utf8BytesToUnicode(bytes.first(lead)) + Encoding::decodeHeaderBytes(bytes.sliced(lead));
    const Mailbox written = parse(units);
    const QString address = Encoding::utf8BytesToUnicode(written.address.toLatin1());
    if (split(decoded).size() <= 1 && parse(decoded).address == address)
        return decoded;
    if (address.isEmpty())
        return quotedName(Encoding::decodeHeaderBytes(bytes).trimmed());
    const QString name = Encoding::decodeHeaderBytes(written.name.toLatin1()).trimmed();
    const QString bracketed = u'<' + address + u'>';
    return name.isEmpty() ? bracketed : quotedName(name) + u' ' + bracketed;
}

} // namespace

QString decodeField(QByteArrayView raw)
{
    if (!raw.contains("=?"))
        return Encoding::decodeHeaderBytes(raw);
    // The structure is read from the bytes as they came; Latin-1 keeps one unit per byte.
    const QString units = QString::fromLatin1(raw);
    QString text;
    qsizetype done = 0;
    for (const QStringView piece : split(units)) {
        const qsizetype at = piece.data() - units.data();
        text += Encoding::utf8BytesToUnicode(raw.sliced(done, at - done));
        text += decodePiece(raw.sliced(at, piece.size()), piece);
        done = at + piece.size();
    }
    text += Encoding::utf8BytesToUnicode(raw.sliced(done));
    return text;
}

} // namespace MailAddress
