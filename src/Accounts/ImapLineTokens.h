#pragma once

#include "Accounts/ImapTokens.h"

#include <QByteArrayView>

#include <vector>

// The tokens of one reply line that holds ASCII only and announces no
// literal, read without a copy: each token is a range of the line. They are
// the tokens ImapTokens::read gives for the line widened, in the same order;
// a list's or code's items follow it, up to its `end`. The long state fetch of
// a large folder is read this way; any other line goes through ImapTokens.
class ImapLineTokens
{
public:
    struct Token
    {
        ImapToken::Kind kind = ImapToken::Kind::Atom;
        qsizetype begin = 0; // atoms and strings: the text, escapes of a string kept
        qsizetype size = 0;
        bool escaped = false; // a string with a backslash in it
        qsizetype end = 0;    // the index of the token after this one and its items
    };

    // False, with no tokens, for a line that is not of that kind.
    bool read(QByteArrayView line);

    qsizetype count() const { return qsizetype(m_tokens.size()); }
    const Token &at(qsizetype index) const { return m_tokens[std::size_t(index)]; }
    // The indices of the items from `first` up to `end`, one per item.
    void items(qsizetype first, qsizetype end, std::vector<qsizetype> &indices) const;

    // As ImapToken's functions of the same names.
    bool isAtom(qsizetype index, QByteArrayView word) const;
    bool toNumber(qsizetype index, quint64 max, quint64 &value) const;
    // A string's text, unescaped.
    QString text(qsizetype index) const;

private:
    void quoted();
    void atom();

    QByteArrayView m_line;
    qsizetype m_pos = 0;
    std::vector<Token> m_tokens;
    std::vector<qsizetype> m_open; // the lists and codes not closed yet
};
