// Reading IMAP responses item by item.
#include "ClientSetup.h"

#include "Accounts/ImapTokens.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

// A token tree written out: atoms as they are, strings quoted, literals in
// braces, lists in parentheses, response codes in brackets.
QString shown(const QList<ImapToken> &tokens);

// Calls the list overload for the items of a list or code, which calls back here for each item, so
// nesting of any depth is written out. Text is shown without escapes: the quoted token a"b\c
// appears as "a"b\c".
QString shown(const ImapToken &token)
{
    switch (token.kind) {
    case ImapToken::Kind::Atom: return token.text;
    case ImapToken::Kind::Quoted: return u'"' + token.text + u'"';
    case ImapToken::Kind::Literal: return u'{' + token.text + u'}';
    case ImapToken::Kind::List: return u'(' + shown(token.items) + u')';
    case ImapToken::Kind::Code: return u'[' + shown(token.items) + u']';
    }
    // Reached only by a kind outside the five above, as the switch has no default.
    return {};
}

QString shown(const QList<ImapToken> &tokens)
{
    QStringList parts;
    for (const ImapToken &token : tokens)
        parts << shown(token);
    // An empty list gives an empty text, so () stands for a list without items and "" for no
    // tokens at all.
    return parts.join(u'|');
}

struct TokenCase
{
    const char *name;
    // The response without its leading "* ", cut at the literals: a part ending in {n} is followed
    // by the literal's content, then by the rest of the line.
    QStringList parts;
    // The expected tree in the notation of shown(), as UTF-8.
    const char *tokens;
};

class ImapTokenReading : public ::testing::TestWithParam<TokenCase>
{};

} // namespace

TEST_P(ImapTokenReading, GivesTheItemsOfTheResponse)
{
    EXPECT_EQ(shown(ImapTokens::read(GetParam().parts)), QString::fromUtf8(GetParam().tokens));
}

// A literal keeps its parentheses as text: "a)b" closes no list. What is still open at the end is
// closed there, so "a b) without its second quote becomes one string holding the parenthesis.
// Closers with nothing open vanish, and {x1} stays an atom. The expected text of the unclosed case
// contains a parenthesis followed by a quote, which would end a plain raw string, hence the x
// delimiter.
INSTANTIATE_TEST_SUITE_P(
    Responses, ImapTokenReading,
    ::testing::Values(
        TokenCase{"StatusOfAFolderWithAnItemInItsName",
                  {R"(STATUS "Old UNSEEN" (MESSAGES 3 UNSEEN 1))"},
                  R"(STATUS|"Old UNSEEN"|(MESSAGES|3|UNSEEN|1))"},
        TokenCase{"EscapesInAQuotedString", {R"(STATUS "a\"b\\c" (UNSEEN 5))"}, R"(STATUS|"a"b\c"|(UNSEEN|5))"},
        TokenCase{"LiteralName", {"STATUS {7}", "we (ird", " (UNSEEN 2)"}, "STATUS|{we (ird}|(UNSEEN|2)"},
        TokenCase{"LiteralAtTheEnd", {"1 FETCH (BODY[TEXT] {3}", "a)b"}, "1|FETCH|(BODY[TEXT]|{a)b})"},
        TokenCase{"TwoLiterals",
                  {"3 FETCH (UID 7 BODY[HEADER] {2}", "h\n", " BODY[TEXT] {1}", "t", ")"},
                  "3|FETCH|(UID|7|BODY[HEADER]|{h\n}|BODY[TEXT]|{t})"},
        TokenCase{"SectionWithBlanksIsOneAtom",
                  {"1 FETCH (BODY[HEADER.FIELDS (FROM TO)] NIL)"},
                  "1|FETCH|(BODY[HEADER.FIELDS (FROM TO)]|NIL)"},
        TokenCase{"ResponseCode", {"OK [UIDVALIDITY 3857529045] UIDs valid"}, "OK|[UIDVALIDITY|3857529045]|UIDs|valid"},
        TokenCase{"NestedLists", {R"(1 FETCH (FLAGS (\Seen (x)) UID 4))"}, R"(1|FETCH|(FLAGS|(\Seen|(x))|UID|4))"},
        TokenCase{"UnclosedQuoteAndList",
                  {R"x(5 FETCH (UID 6 FLAGS (\Seen "a b))x"},
                  R"x(5|FETCH|(UID|6|FLAGS|(\Seen|"a b)")))x"},
        TokenCase{
            "BracesThatAnnounceNothing", {"4 FETCH (FLAGS {braces} UID {x1}"}, "4|FETCH|(FLAGS|{braces}|UID|{x1})"},
        TokenCase{"StrayClosersAreDropped", {"a ) b ]"}, "a|b"}, TokenCase{"Empty", {""}, ""}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(ImapTokens, NumbersAreDigitsOnlyWithinTheirBound)
{
    // The bound itself is still accepted: 4294967295 passes for 32 bits and 4294967296 does not.
    // 18446744073709551616 is one past the largest quint64, and the last case fits the type but
    // not its bound of 2 to the power of 40.
    const struct
    {
        const char *text;
        quint64 max;
        bool ok;
        quint64 value;
    } cases[] = {
        {"0", 10, true, 0},
        {"4294967295", std::numeric_limits<quint32>::max(), true, 4294967295u},
        {"4294967296", std::numeric_limits<quint32>::max(), false, 0},
        {"5/../../y", std::numeric_limits<quint32>::max(), false, 0},
        {"-1", 100, false, 0},
        {"12x", 100, false, 0},
        {"18446744073709551615", std::numeric_limits<quint64>::max(), true, std::numeric_limits<quint64>::max()},
        {"18446744073709551616", std::numeric_limits<quint64>::max(), false, 0},
        {"9223372036854775807", quint64(1) << 40, false, 0},
    };
    for (const auto &test : cases) {
        const QList<ImapToken> tokens = ImapTokens::read(QString::fromLatin1(test.text));
        // Texts such as 5/../../y or -1 must stay one atom, so that toNumber() sees them whole and
        // cannot accept just the leading digits.
        ASSERT_EQ(tokens.size(), 1) << test.text;
        quint64 value = 0;
        EXPECT_EQ(tokens.first().toNumber(test.max, value), test.ok) << test.text;
        EXPECT_EQ(value, test.value) << test.text;
    }
    // Starts at 7 because the refused cases above start at 0 and expect 0. Only another start
    // value shows that a failed conversion leaves the result untouched.
    quint64 value = 7;
    EXPECT_FALSE(ImapTokens::read(QStringLiteral("\"5\"")).first().toNumber(10, value)) << "a string is no number";
    EXPECT_EQ(value, 7u);
}

TEST(ImapTokens, UntaggedResponsesJoinTheirLiteralsAndSkipOtherLines)
{
    // Eight entries make three responses: the first three belong together through the literal of 4
    // bytes, "+ go on" is skipped as it is not untagged, and the last three join around the one
    // byte name.
    const QStringList reply = {
        "* 1 FETCH (UID 3 BODY[] {4}", "x\r\ny", ")", "+ go on", "* 2 exists", "* STATUS {1}", "S", " (unseen 4)"};
    const QList<QList<ImapToken>> responses = ImapTokens::untagged(reply);
    ASSERT_EQ(responses.size(), 3);
    EXPECT_EQ(shown(responses.at(0)), "1|FETCH|(UID|3|BODY[]|{x\r\ny})");
    EXPECT_EQ(shown(responses.at(1)), "2|exists");
    EXPECT_EQ(shown(responses.at(2)), "STATUS|{S}|(unseen|4)");
    EXPECT_TRUE(responses.at(1).at(1).isAtom(u"EXISTS")) << "letter case ignored";
    // Names and values alternate in the list, so the search looks at every second item. The 4
    // stands in a value's place and is not found as a name below.
    const ImapToken *unseen = ImapTokens::pairValue(responses.at(2).at(2).items, u"UNSEEN");
    ASSERT_NE(unseen, nullptr);
    EXPECT_EQ(unseen->text, "4");
    EXPECT_EQ(ImapTokens::pairValue(responses.at(2).at(2).items, u"4"), nullptr) << "values are no names";
}
