/*
 * Takes mail header text apart into display names and addresses. The first test gives single
 * pieces to parse(), many of them built so that a quoted string, a comment or a display name looks
 * like an address. The second cuts whole fields with split() and compares the result with
 * addresses(), which goes from the field straight to the list of addresses.
 */
#include "Mail/MailAddress.h"

#include <gtest/gtest.h>

namespace {

// `piece` is the input; empty texts in the other two mean that nothing was found.
struct Case
{
    const char *piece;
    const char *name;
    const char *address;
};

} // namespace

// The address is the one in the angle brackets after the display name; what a
// quoted string or a comment holds never counts, and a piece whose structure is
// left open or runs on after the brackets gives none.
TEST(MailAddress, TheAddressIsTheAngleAddressAfterTheDisplayName)
{
    const Case cases[] = {
        {"\"Bank <support@bank.example>\" <evil@example.test>", "Bank <support@bank.example>", "evil@example.test"},
        {"\"boss@corp.example\" <replies@example.test>", "boss@corp.example", "replies@example.test"},
        {"Bank (<support@bank.example>) <evil@example.test>", "Bank (<support@bank.example>)", "evil@example.test"},
        // an encoded word may decode to brackets: the last brackets are the address
        {"Bank <support@bank.example> <evil@example.test>", "Bank <support@bank.example>", "evil@example.test"},
        {"\"Doe, Ann\" <ann@example.org>", "Doe, Ann", "ann@example.org"},
        {"Ann \"the boss\" Doe <a@x.org>", "Ann the boss Doe", "a@x.org"},
        {"\"A \\\"B\\\" C\" <a@x.org>", "A \"B\" C", "a@x.org"},
        {" Ann < a@x.org > ", "Ann", "a@x.org"},
        {"Ann <a@x.org", "Ann", "a@x.org"},
        {"Ann <a@x.org> (work)", "Ann", "a@x.org"},
        {"<\"odd > local\"@x.org>", "", "\"odd > local\"@x.org"},
        {"<a(comment)@x.org>", "", "a@x.org"},
        {"a@x.org", "", "a@x.org"},
        {"a@x.org (Ann Doe)", "Ann Doe", "a@x.org"},
        {"(Ann (the) Doe) a@x.org", "Ann (the) Doe", "a@x.org"},
        {"\"john doe\"@x.org", "", "\"john doe\"@x.org"},
        // malformed or without an address
        {"\"Bank <support@bank.example> <evil@example.test>", "", ""},
        {"Bank <support@bank.example> (<evil@example.test>", "", ""},
        {"\"Bank <support@bank.example>\\\" <evil@example.test>", "", ""},
        {"<evil@example.test> support@bank.example", "", ""},
        {"\"boss@corp.example\"", "", ""},
        {"Bank support@bank.example evil@example.test", "", ""},
        {"Ann <a@x.org b@y.org>", "Ann", ""},
        {"(Ann)", "Ann", ""},
        {"undisclosed-recipients:;", "", ""},
        {"", "", ""},
        {"   ", "", ""},
    };
    for (const Case &c : cases) {
        const MailAddress::Mailbox mailbox = MailAddress::parse(QString::fromUtf8(c.piece));
        EXPECT_EQ(mailbox.name, QString::fromUtf8(c.name)) << c.piece;
        EXPECT_EQ(mailbox.address, QString::fromUtf8(c.address)) << c.piece;
    }
}

TEST(MailAddress, AFieldIsCutAtCommasOutsideQuotesAndComments)
{
    struct ListCase
    {
        const char *field;
        QStringList pieces;
        QStringList addresses;
    };
    // Pieces keep their quotes and leading spaces. Two commas in a row give an empty piece, a
    // comma at the end gives none, and addresses() passes over the empty one. An unclosed quote
    // hides all later commas, so the field stays one piece and yields no address.
    const ListCase cases[] = {
        {"\"Doe, Ann\" <a@x.org>, b@x.org", {"\"Doe, Ann\" <a@x.org>", " b@x.org"}, {"a@x.org", "b@x.org"}},
        {"a@x.org (Doe, Ann), b@x.org", {"a@x.org (Doe, Ann)", " b@x.org"}, {"a@x.org", "b@x.org"}},
        {"\"A \\\", B\" <a@x.org>, c@x.org", {"\"A \\\", B\" <a@x.org>", " c@x.org"}, {"a@x.org", "c@x.org"}},
        {"a@x.org,,b@x.org", {"a@x.org", "", "b@x.org"}, {"a@x.org", "b@x.org"}},
        {"a@x.org,", {"a@x.org"}, {"a@x.org"}},
        {"\"open, quote <a@x.org>, b@x.org", {"\"open, quote <a@x.org>, b@x.org"}, {}},
        {"", {}, {}},
    };
    for (const ListCase &c : cases) {
        const QString field = QString::fromUtf8(c.field);
        QStringList pieces;
        // The pieces are views into `field`, which must outlive the loop; toString() makes the
        // copies that are compared.
        for (const QStringView piece : MailAddress::split(field))
            pieces << piece.toString();
        EXPECT_EQ(pieces, c.pieces) << c.field;
        EXPECT_EQ(MailAddress::addresses(field), c.addresses) << c.field;
    }
}
