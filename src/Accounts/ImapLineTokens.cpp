/*
 * Splits a line in one pass into a flat array of tokens that point back into it. read() looks at
 * the next character and lets quoted() or atom() append a token and move m_pos on, while lists and
 * codes are appended when they open and get their end when they close. The accessors read the text
 * through m_line, which is a view, so the caller's bytes must outlive the last access.
 */
#include "Accounts/ImapLineTokens.h"

#include <algorithm>

bool ImapLineTokens::read(QByteArrayView line)
{
    m_tokens.clear();
    m_open.clear();
    // The tokens were cleared above, so a refused line leaves count() at 0.
    if (line.endsWith('}') || std::any_of(line.cbegin(), line.cend(), [](char byte) { return uchar(byte) >= 0x80; }))
        return false;
    m_line = line;
    m_pos = 0;
    // Needs an open list or code. For "(A (B)) C" the tokens are list, A, list, B, C; both lists
    // close when four tokens exist, so both get end 4, the index of C.
    const auto closeOpen = [this] {
        m_tokens[std::size_t(m_open.back())].end = count();
        m_open.pop_back();
    };
    for (;;) {
        while (m_pos < m_line.size() && m_line[m_pos] == ' ')
            ++m_pos;
        if (m_pos >= m_line.size())
            break;
        const char unit = m_line[m_pos];
        const char close = m_open.empty()                                                       ? 0
                           : m_tokens[std::size_t(m_open.back())].kind == ImapToken::Kind::List ? ')'
                                                                                                : ']';
        // Just the innermost opener can be closed: in "(A] B)" the bracket is skipped as stray and
        // B still belongs to the list.
        if (close != 0 && unit == close) {
            ++m_pos;
            closeOpen();
        } else if (unit == ')' || unit == ']') {
            ++m_pos; // stray closer: nothing of ours
        } else if (unit == '(' || unit == '[') {
            ++m_pos;
            // Stored before the push, so count() is the new token's own index; an index stays
            // valid when the vector grows.
            m_open.push_back(count());
            m_tokens.push_back({unit == '(' ? ImapToken::Kind::List : ImapToken::Kind::Code, m_pos, 0, false, 0});
        } else if (unit == '"') {
            quoted();
        } else {
            atom();
        }
    }
    // Unclosed lists end with the line.
    while (!m_open.empty())
        closeOpen();
    return true;
}

void ImapLineTokens::quoted()
{
    Token token{ImapToken::Kind::Quoted, ++m_pos, 0, false, 0};
    // Without a closing quote the string runs to the end of the line.
    qsizetype stop = m_line.size();
    for (; m_pos < m_line.size(); ++m_pos) {
        const char unit = m_line[m_pos];
        if (unit == '\\' && m_pos + 1 < m_line.size()) {
            token.escaped = true;
            ++m_pos;
        } else if (unit == '"') {
            stop = m_pos++;
            break;
        }
    }
    // Counts raw bytes between the quotes, backslashes included: "a\"b" has size 4, though text()
    // gives three characters.
    token.size = stop - token.begin;
    token.end = count() + 1;
    m_tokens.push_back(token);
}

void ImapLineTokens::atom()
{
    // An atom runs to a blank, a parenthesis or a closing bracket; a bracket
    // inside it is part of it up to its close.
    const qsizetype start = m_pos;
    // Blanks and parentheses end an atom only at depth 0, so BODY[HEADER.FIELDS (DATE)] stays one
    // token.
    int depth = 0;
    for (; m_pos < m_line.size(); ++m_pos) {
        const char unit = m_line[m_pos];
        if (unit == '[') {
            ++depth;
        } else if (unit == ']') {
            if (depth == 0)
                break;
            --depth;
        } else if (depth == 0 && (unit == ' ' || unit == '(' || unit == ')')) {
            break;
        }
    }
    if (m_pos == start)
        ++m_pos; // a lone special character stands for itself
    m_tokens.push_back({ImapToken::Kind::Atom, start, m_pos - start, false, count() + 1});
}

void ImapLineTokens::items(qsizetype first, qsizetype end, std::vector<qsizetype> &indices) const
{
    indices.clear();
    // Jumping to each token's end passes over everything nested in it.
    for (qsizetype index = first; index < end; index = at(index).end)
        indices.push_back(index);
}

bool ImapLineTokens::isAtom(qsizetype index, QByteArrayView word) const
{
    const Token &token = at(index);
    return token.kind == ImapToken::Kind::Atom
           && QByteArrayView(m_line.data() + token.begin, token.size).compare(word, Qt::CaseInsensitive) == 0;
}

bool ImapLineTokens::toNumber(qsizetype index, quint64 max, quint64 &value) const
{
    const Token &token = at(index);
    if (token.kind != ImapToken::Kind::Atom || token.size == 0 || token.size > 20)
        return false;
    quint64 number = 0;
    for (qsizetype i = token.begin; i < token.begin + token.size; ++i) {
        const char unit = m_line[i];
        if (unit < '0' || unit > '9')
            return false;
        const quint64 digit = quint64(unit - '0');
        // Tests before multiplying, so nothing overflows. With max 4294967295 and 429496729 read
        // so far, digit 5 passes and 6 fails. max must be at least 9, as the subtraction is
        // unsigned.
        if (number > (max - digit) / 10)
            return false;
        number = number * 10 + digit;
    }
    value = number;
    return true;
}

QString ImapLineTokens::text(qsizetype index) const
{
    const Token &token = at(index);
    const QByteArrayView raw(m_line.data() + token.begin, token.size);
    if (!token.escaped)
        return QString::fromLatin1(raw);
    QString text;
    text.reserve(raw.size());
    for (qsizetype i = 0; i < raw.size(); ++i) {
        // Drops the backslash and keeps whatever follows it; a backslash at the very end stays.
        if (raw[i] == '\\' && i + 1 < raw.size())
            ++i;
        text += QLatin1Char(raw[i]);
    }
    return text;
}
