/*
 * Turns the raw text of an IMAP reply into nested tokens. untagged groups the flat list of lines
 * and literals into responses, with announcedLiteral telling which entries are literals, and
 * passes each group to read. There a Reader keeps two positions, the current piece and the place
 * within it, while items and token call each other for nested lists. Line pieces sit at even
 * indexes and literals at odd ones; both the grouping and the Reader rest on that.
 */
#include "Accounts/ImapTokens.h"

#include <limits>

namespace {

constexpr qint64 uncountable = std::numeric_limits<qint64>::max();

// Reads the parts of one response token by token.
class Reader
{
public:
    explicit Reader(const QStringList &parts) : m_parts(parts) {}

    // Items up to `close` (or the end of the response when close is 0).
    QList<ImapToken> items(QChar close)
    {
        QList<ImapToken> result;
        for (;;) {
            if (atEnd())
                return result;
            const QChar unit = line().at(m_pos);
            if (!close.isNull() && unit == close) {
                ++m_pos;
                return result;
            }
            if (unit == u')' || unit == u']') {
                ++m_pos; // stray closer: nothing of ours
                continue;
            }
            result << token();
        }
    }

private:
    const QString &line() const { return m_parts.at(m_part); }
    // Skips blanks; at the end of a line piece the next one goes on after its literal.
    bool atEnd()
    {
        // Blanks are skipped again after each move, so an empty piece is passed over. With the
        // parts "BODY[] {5}", "hello" and ")", the end of piece 0 leads to piece 2.
        for (skipBlanks(); m_pos >= line().size(); skipBlanks()) {
            if (m_part + 2 >= m_parts.size())
                return true;
            m_part += 2;
            m_pos = 0;
        }
        return false;
    }
    void skipBlanks()
    {
        while (m_pos < line().size() && line().at(m_pos) == u' ')
            ++m_pos;
    }

    ImapToken token()
    {
        const QChar unit = line().at(m_pos);
        ImapToken result;
        if (unit == u'(' || unit == u'[') {
            ++m_pos;
            result.kind = unit == u'(' ? ImapToken::Kind::List : ImapToken::Kind::Code;
            result.items = items(unit == u'(' ? u')' : u']');
            return result;
        }
        if (unit == u'"') {
            result.kind = ImapToken::Kind::Quoted;
            result.text = quoted();
            return result;
        }
        // A brace starts a literal only when a literal follows and this brace opens the size at
        // the line's end; any other is read as part of an atom.
        if (unit == u'{' && m_part + 1 < m_parts.size() && ImapTokens::announcedLiteral(line()) >= 0
            && line().lastIndexOf(u'{') == m_pos) {
            result.kind = ImapToken::Kind::Literal;
            result.text = m_parts.at(m_part + 1);
            m_pos = line().size(); // the rest follows in the next piece
            return result;
        }
        result.text = atom();
        return result;
    }

    // Expects m_pos on the opening quote and leaves it past the closing one, or at the end of the
    // piece when there is none. "a\"b" gives a"b.
    QString quoted()
    {
        QString text;
        const QString &piece = line();
        for (++m_pos; m_pos < piece.size(); ++m_pos) {
            const QChar unit = piece.at(m_pos);
            if (unit == u'\\' && m_pos + 1 < piece.size()) {
                text += piece.at(++m_pos);
            } else if (unit == u'"') {
                ++m_pos;
                break;
            } else {
                text += unit;
            }
        }
        return text;
    }

    // An atom runs to a blank, a parenthesis or a closing bracket; a bracket
    // inside it ("BODY[HEADER.FIELDS (A B)]") is part of it up to its close.
    QString atom()
    {
        const QString &piece = line();
        const qsizetype start = m_pos;
        int depth = 0;
        for (; m_pos < piece.size(); ++m_pos) {
            const QChar unit = piece.at(m_pos);
            if (unit == u'[') {
                ++depth;
            } else if (unit == u']') {
                // At depth 0 the bracket closes an enclosing code and is left for items: in
                // "[UIDVALIDITY 5]" the second atom is 5.
                if (depth == 0)
                    break;
                --depth;
            } else if (depth == 0 && (unit == u' ' || unit == u'(' || unit == u')')) {
                break;
            }
        }
        if (m_pos == start)
            ++m_pos; // a lone special character stands for itself
        return piece.mid(start, m_pos - start);
    }

    const QStringList &m_parts;
    qsizetype m_part = 0;
    qsizetype m_pos = 0;
};

} // namespace

bool ImapToken::isAtom(QStringView word) const
{
    return kind == Kind::Atom && text.compare(word, Qt::CaseInsensitive) == 0;
}

bool ImapToken::toNumber(quint64 max, quint64 &value) const
{
    if (kind != Kind::Atom || text.isEmpty() || text.size() > 20)
        return false;
    quint64 number = 0;
    for (const QChar unit : text) {
        if (unit < u'0' || unit > u'9')
            return false;
        const quint64 digit = unit.unicode() - u'0';
        if (number > (max - digit) / 10)
            return false;
        number = number * 10 + digit;
    }
    value = number;
    return true;
}

namespace ImapTokens {

qint64 announcedLiteral(QStringView line)
{
    if (!line.endsWith(u'}'))
        return -1;
    const qsizetype open = line.lastIndexOf(u'{');
    // Refuses "{}", which holds no digit: 0 + 2 reaches its size of 2.
    if (open < 0 || open + 2 >= line.size())
        return -1;
    qint64 size = 0;
    for (const QChar unit : line.mid(open + 1, line.size() - open - 2)) {
        if (unit < u'0' || unit > u'9')
            return -1;
        // Past a twentieth of the largest qint64 the size jumps to that maximum before the
        // multiplication could overflow, and further digits leave it there.
        size = size > uncountable / 20 ? uncountable : size * 10 + (unit.unicode() - u'0');
    }
    return size;
}

QList<ImapToken> read(const QStringList &parts)
{
    if (parts.isEmpty())
        return {};
    return Reader(parts).items(QChar());
}

QList<QList<ImapToken>> untagged(const QStringList &fullResult)
{
    QList<QList<ImapToken>> responses;
    const qsizetype count = fullResult.size();
    for (qsizetype i = 0; i < count;) {
        QStringList parts{fullResult.at(i++)};
        // From "* 1 FETCH (BODY[] {5}", "hello", ")", "A1 OK" the first response takes three
        // entries. The rest of a line may announce another literal, so the last piece is tested
        // each time.
        while (i + 1 < count && announcedLiteral(parts.constLast()) >= 0) {
            parts << fullResult.at(i) << fullResult.at(i + 1);
            i += 2;
        }
        if (i + 1 == count && announcedLiteral(parts.constLast()) >= 0)
            parts << fullResult.at(i++); // a literal at the very end of the reply
        // Tested only after the literals are taken, so a literal's text that begins with "* " is
        // not mistaken for a response.
        if (!parts.first().startsWith(u"* "))
            continue;
        parts.first().remove(0, 2);
        responses << read(parts);
    }
    return responses;
}

const ImapToken *pairValue(const QList<ImapToken> &pairs, QStringView name)
{
    // Steps by two, so a value is never taken for a name, and a last name without a value is
    // ignored. The result points into pairs and holds only while that list is alive and unchanged.
    for (qsizetype i = 0; i + 1 < pairs.size(); i += 2) {
        if (pairs.at(i).isAtom(name))
            return &pairs.at(i + 1);
    }
    return nullptr;
}

} // namespace ImapTokens
