/*
 * Parses a plural rule into a tree of nodes and evaluates that tree for a number.
 * PluralForms::parse cuts the two fields out of the header value, and Parser builds the tree by
 * recursive descent, where a looser precedence level calls the next tighter one and a null pointer
 * passed upward means a syntax error. The finished nodes are const and shared, so copies of a
 * PluralForms use the same tree. index evaluates it and maps an unusable result to form 0.
 */
#include "Platform/Texts/PluralForms.h"

#include <cctype>
#include <cstring>
#include <string_view>
#include <vector>

// kind decides which members count: Number uses number, Variable none, Unary (always "!") uses a,
// Binary uses op, a and b, and Conditional reads as a ? b : c.
struct PluralForms::Node
{
    enum class Kind { Number, Variable, Unary, Binary, Conditional } kind = Kind::Number;
    unsigned long number = 0;
    char op[3] = {};
    std::shared_ptr<const Node> a, b, c;

    unsigned long eval(unsigned long n) const
    {
        switch (kind) {
        case Kind::Number: return number;
        case Kind::Variable: return n;
        case Kind::Unary: return a->eval(n) == 0 ? 1 : 0;
        case Kind::Conditional: return a->eval(n) != 0 ? b->eval(n) : c->eval(n);
        case Kind::Binary: break;
        }
        const std::string_view o(op);
        const unsigned long x = a->eval(n);
        // "||" and "&&" are handled before the right side is evaluated below, so b is visited only
        // when a leaves the result open, as in C.
        if (o == "||")
            return (x != 0 || b->eval(n) != 0) ? 1 : 0;
        if (o == "&&")
            return (x != 0 && b->eval(n) != 0) ? 1 : 0;
        const unsigned long y = b->eval(n);
        if (o == "==")
            return x == y;
        if (o == "!=")
            return x != y;
        if (o == "<")
            return x < y;
        if (o == "<=")
            return x <= y;
        if (o == ">")
            return x > y;
        if (o == ">=")
            return x >= y;
        if (o == "+")
            return x + y;
        // Unsigned subtraction wraps: 0 - 1 gives the largest unsigned long, which index then
        // turns into form 0.
        if (o == "-")
            return x - y;
        if (o == "*")
            return x * y;
        // A catalogue's division by zero must not end the program.
        if (o == "/")
            return y == 0 ? 0 : x / y;
        if (o == "%")
            return y == 0 ? 0 : x % y;
        return 0;
    }
};

namespace {

using Node = PluralForms::Node;
using NodePtr = std::shared_ptr<const Node>;

// Recursive descent over the C operator precedence levels gettext accepts.
class Parser
{
public:
    explicit Parser(const QByteArray &text) : text(text) {}

    NodePtr parseAll()
    {
        NodePtr result = conditional();
        skipSpace();
        // The whole text must be used up: "n != 1 x" parses as far as the x and is then refused.
        if (!result || pos != text.size())
            return nullptr;
        return result;
    }

private:
    // Limits the recursion that parentheses, nested conditionals and repeated "!" cause; "((n))"
    // reaches depth 3. Error returns may leave depth raised, which has no effect because a null
    // result ends the whole parse.
    static constexpr int MaxDepth = 64;

    const QByteArray &text;
    qsizetype pos = 0;
    int depth = 0;

    void skipSpace()
    {
        while (pos < text.size() && std::isspace(static_cast<unsigned char>(text[pos])))
            ++pos;
    }
    // Consumes the token when it comes next. On a mismatch only blanks have been skipped, so the
    // caller can go on to try another token.
    bool take(const char *token)
    {
        skipSpace();
        const qsizetype length = qsizetype(std::strlen(token));
        if (text.mid(pos, length) != token)
            return false;
        // "<" must not take the first half of "<=", "!" not of "!=", "=" never alone.
        if (length == 1 && pos + 1 < text.size() && text[pos + 1] == '=' && std::strchr("<>!", token[0]))
            return false;
        pos += length;
        return true;
    }
    static NodePtr binary(const char *op, NodePtr a, NodePtr b)
    {
        if (!a || !b)
            return nullptr;
        auto node = std::make_shared<Node>();
        node->kind = Node::Kind::Binary;
        // Copies at most two characters; the third byte of op stays zero and ends the string that
        // eval compares.
        std::strncpy(node->op, op, 2);
        node->a = std::move(a);
        node->b = std::move(b);
        return node;
    }

    // Both branches are parsed as conditionals again, which makes the operator group to the right:
    // in "n==1 ? 0 : n==2 ? 1 : 2" the second test belongs to the last branch, so n = 2 gives 1.
    NodePtr conditional()
    {
        if (++depth > MaxDepth)
            return nullptr;
        NodePtr condition = logicalOr();
        if (condition && take("?")) {
            NodePtr yes = conditional();
            if (!yes || !take(":"))
                return nullptr;
            NodePtr no = conditional();
            if (!no)
                return nullptr;
            auto node = std::make_shared<Node>();
            node->kind = Node::Kind::Conditional;
            node->a = condition;
            node->b = yes;
            node->c = no;
            condition = node;
        }
        --depth;
        return condition;
    }
    template <typename Next>
    NodePtr level(Next next, std::initializer_list<const char *> ops)
    {
        NodePtr left = (this->*next)();
        while (left) {
            const char *found = nullptr;
            for (const char *op : ops)
                if (take(op)) {
                    found = op;
                    break;
                }
            if (!found)
                break;
            // The result becomes the left operand of the next round, so operators of one level
            // group to the left: "7 - 2 - 1" is (7 - 2) - 1 = 4. A missing right operand makes
            // left null and ends the loop.
            left = binary(found, left, (this->*next)());
        }
        return left;
    }
    NodePtr logicalOr() { return level(&Parser::logicalAnd, {"||"}); }
    NodePtr logicalAnd() { return level(&Parser::equality, {"&&"}); }
    NodePtr equality() { return level(&Parser::relational, {"==", "!="}); }
    NodePtr relational() { return level(&Parser::additive, {"<=", ">=", "<", ">"}); }
    NodePtr additive() { return level(&Parser::multiplicative, {"+", "-"}); }
    NodePtr multiplicative() { return level(&Parser::unary, {"*", "/", "%"}); }
    NodePtr unary()
    {
        if (take("!")) {
            // "!" recurses without passing through conditional, so it has to count its own depth.
            if (++depth > MaxDepth)
                return nullptr;
            NodePtr operand = unary();
            --depth;
            if (!operand)
                return nullptr;
            auto node = std::make_shared<Node>();
            node->kind = Node::Kind::Unary;
            node->a = operand;
            return node;
        }
        return primary();
    }
    NodePtr primary()
    {
        skipSpace();
        if (take("(")) {
            // A parenthesis starts again at the loosest level, so a full conditional may stand
            // inside it.
            NodePtr inner = conditional();
            return inner && take(")") ? inner : nullptr;
        }
        if (pos < text.size() && text[pos] == 'n') {
            ++pos;
            auto node = std::make_shared<Node>();
            node->kind = Node::Kind::Variable;
            return node;
        }
        if (pos < text.size() && std::isdigit(static_cast<unsigned char>(text[pos]))) {
            unsigned long value = 0;
            while (pos < text.size() && std::isdigit(static_cast<unsigned char>(text[pos]))) {
                // Tested before the next digit is added: 100000000 may still grow, so the largest
                // number is 1000000009, which fits a 32-bit unsigned long.
                if (value > 100000000UL)
                    return nullptr;
                value = value * 10 + unsigned(text[pos] - '0');
                ++pos;
            }
            auto node = std::make_shared<Node>();
            node->number = value;
            return node;
        }
        return nullptr;
    }
};

// The value after "name=" up to the next ';' (or the end).
std::optional<QByteArray> field(const QByteArray &header, const char *name)
{
    // With the "=" in the key, "plural" does not match inside "nplurals=3"; a blank between name
    // and "=" is not accepted.
    const QByteArray key = QByteArray(name) + '=';
    qsizetype at = 0;
    while ((at = header.indexOf(key, at)) >= 0) {
        // A match counts only at the start or after a blank, tab or semicolon; the tail of a
        // longer name is passed over.
        if (at == 0 || header[at - 1] == ' ' || header[at - 1] == ';' || header[at - 1] == '\t')
            break;
        at += key.size();
    }
    if (at < 0)
        return std::nullopt;
    const qsizetype start = at + key.size();
    const qsizetype end = header.indexOf(';', start);
    return header.mid(start, end < 0 ? -1 : end - start).trimmed();
}

} // namespace

PluralForms::PluralForms() = default;
PluralForms::PluralForms(const PluralForms &) = default;
PluralForms &PluralForms::operator=(const PluralForms &) = default;
PluralForms::~PluralForms() = default;

std::optional<PluralForms> PluralForms::parse(const QByteArray &headerValue)
{
    const std::optional<QByteArray> count = field(headerValue, "nplurals");
    const std::optional<QByteArray> plural = field(headerValue, "plural");
    if (!count || !plural)
        return std::nullopt;
    bool ok = false;
    const int plurals = count->toInt(&ok);
    if (!ok || plurals < 1 || plurals > 32)
        return std::nullopt;
    // Parser only refers to the text while it runs; the nodes hold their own numbers and
    // operators, so the tree does not depend on the header value afterwards.
    NodePtr expression = Parser(*plural).parseAll();
    if (!expression)
        return std::nullopt;
    PluralForms result;
    result.plurals = plurals;
    result.expression = std::move(expression);
    return result;
}

int PluralForms::index(unsigned long n) const
{
    const unsigned long value = expression ? expression->eval(n) : (n != 1 ? 1 : 0);
    // Compared as unsigned long before the cast, so a huge value cannot turn into a negative
    // index. With two forms and the rule "n-1", n = 2 gives 1, while n = 3 gives 2 and therefore
    // falls back to 0.
    return value < static_cast<unsigned long>(plurals) ? int(value) : 0;
}
