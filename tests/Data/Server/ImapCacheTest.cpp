// The IMAP account's per-connection state: reading the state fetch's lines and
// the cache's look-ups.
#include "ClientSetup.h"

#include "Accounts/ImapCache.h"
#include "Accounts/ImapFetchLine.h"

#include <gtest/gtest.h>

// Checks how ImapFetchLine turns the lines of an IMAP state fetch into a unique id, a date, a size
// and a seen flag, and how ImapCache answers look-ups. Each line of the case table goes through
// read() as text and again through readReply() as a one-line reply, and both must agree. A further
// test hands readReply() a reply in which a literal splits one response over several entries. The
// cache is filled by hand, so none of these tests needs a server.
struct FetchLineCase
{
    // Becomes the last part of the test's name, so it must be unique in the table and hold only
    // letters, digits and underscores.
    const char *name;
    const char *line;
    // Whether the line counts as a message. When false, the fields below must be empty, zero or
    // false, because the test compares them for a refused line too.
    bool message;
    // An id outside 1 to 4294967295, a quoted one or one with other characters after its digits
    // refuses the whole line, not just the item.
    const char *uid;
    // The date as text, not parsed: backslash escapes are resolved and blanks or tabs at its ends
    // are gone.
    const char *internalDate;
    // 0 stands for a missing size as well as for one that is too large: 1099511627776 is still
    // read, while 9223372036854775807 gives 0 and the message is kept.
    qint64 size;
    // True only for the whole flag name in any case, directly in the FLAGS list: \sEEN counts, but
    // \Seenish, [\Seen] and ((\Seen)) do not.
    bool seen;
};

class ImapFetchLines : public ::testing::TestWithParam<FetchLineCase>
{};

TEST_P(ImapFetchLines, AreReadByTheirItems)
{
    const FetchLineCase &test = GetParam();
    ImapFetchLine result;
    // Latin-1 makes one character of each byte, so the 0xE4 in one of the cases reaches read() as
    // a single character.
    ASSERT_EQ(ImapFetchLine::read(QString::fromLatin1(test.line), result), test.message);
    EXPECT_EQ(result.uid, test.uid);
    EXPECT_EQ(result.internalDate, test.internalDate);
    EXPECT_EQ(result.size, test.size);
    EXPECT_EQ(result.seen, test.seen);

    // Read as a reply's line, as the state fetch reads it, it says the same.
    QList<ImapFetchLine> messages;
    ImapFetchLine::readReply({QByteArray(test.line)},
                             [&messages](const ImapFetchLine &message) { messages << message; });
    // A refused line must not reach the callback at all. The assertion also guards the at(0) calls
    // below.
    ASSERT_EQ(messages.size(), test.message ? 1 : 0);
    if (test.message) {
        EXPECT_EQ(messages.at(0).uid, test.uid);
        EXPECT_EQ(messages.at(0).internalDate, test.internalDate);
        EXPECT_EQ(messages.at(0).size, test.size);
        EXPECT_EQ(messages.at(0).seen, test.seen);
    }
}

// Item names count only at the top level of the parentheses. In "BrokenItems" the FLAGS list is
// never closed, so INTERNALDATE and RFC822.SIZE fall inside it: \Seen is found, while date and
// size stay empty.
INSTANTIATE_TEST_SUITE_P(
    Lines, ImapFetchLines,
    ::testing::Values(
        FetchLineCase{
            "Dovecot",
            R"(* 1 FETCH (UID 1 FLAGS (\Seen \Recent) INTERNALDATE "17-Dec-2026 01:31:10 +0000" RFC822.SIZE 683))",
            true, "1", "17-Dec-2026 01:31:10 +0000", 683, true},
        FetchLineCase{
            "OtherOrderAndCase",
            R"(* 12 fetch (rfc822.size 9 internaldate " 7-Jul-1996 02:44:25 -0700" flags (\answered \seen) uid 44))",
            true, "44", "7-Jul-1996 02:44:25 -0700", 9, true},
        FetchLineCase{"LargestUid", R"(* 2 FETCH (FLAGS () UID 4294967295))", true, "4294967295", "", 0, false},
        FetchLineCase{"UidBeyond32Bits", R"(* 2 FETCH (FLAGS () UID 4294967296))", false, "", "", 0, false},
        FetchLineCase{"UidZero", R"(* 2 FETCH (UID 0 RFC822.SIZE 5))", false, "", "", 0, false},
        FetchLineCase{"NoUid", R"(* 2 FETCH (FLAGS (\Seen) RFC822.SIZE 5))", false, "", "", 0, false},
        FetchLineCase{"UidInsideAFlag", R"(* 2 FETCH (FLAGS ($UID 3 \Seenish) UID 8))", true, "8", "", 0, false},
        FetchLineCase{"Exists", "* 14 EXISTS", false, "", "", 0, false},
        FetchLineCase{"Expunge", "* 3 EXPUNGE", false, "", "", 0, false},
        FetchLineCase{"UntaggedOk", "* OK [UIDVALIDITY 3857529045] UID 5", false, "", "", 0, false},
        FetchLineCase{"NoNumber", "* FETCH (UID 5)", false, "", "", 0, false},
        FetchLineCase{"UidWithAPath", R"(* 2 FETCH (UID 5/../../y RFC822.SIZE 5))", false, "", "", 0, false},
        FetchLineCase{"UidAsAString", R"(* 2 FETCH (UID "5" RFC822.SIZE 5))", false, "", "", 0, false},
        FetchLineCase{"SizePastAnyMessage", R"(* 1 FETCH (UID 3 RFC822.SIZE 9223372036854775807))", true, "3", "", 0,
                      false},
        FetchLineCase{"LargestSize", R"(* 1 FETCH (UID 3 RFC822.SIZE 1099511627776))", true, "3", "", 1099511627776,
                      false},
        FetchLineCase{"ItemNamesInsideAQuotedDate", R"(* 1 FETCH (INTERNALDATE "UID 9 RFC822.SIZE 7" UID 2))", true,
                      "2", "UID 9 RFC822.SIZE 7", 0, false},
        FetchLineCase{"BrokenItems", R"(* 5 FETCH (UID 6 FLAGS (\Seen INTERNALDATE "unclosed RFC822.SIZE x)", true, "6",
                      "", 0, true},
        FetchLineCase{"EscapesInADate", R"(* 3 FETCH (UID 4 INTERNALDATE "\tA\"b\\c " ))", true, "4", R"(tA"b\c)", 0,
                      false},
        FetchLineCase{"UnclosedDateEndingInABackslash", R"(* 3 FETCH (UID 4 INTERNALDATE "x\)", true, "4", R"(x\)", 0,
                      false},
        FetchLineCase{"TabsAroundADate", "* 3 FETCH (UID 4 INTERNALDATE \"\t1-Jan-2020 00:00:00 +0000\t\")", true, "4",
                      "1-Jan-2020 00:00:00 +0000", 0, false},
        FetchLineCase{"FlagsInACodeAndStrayClosers", R"(* 3 FETCH (UID 4 ] FLAGS [\Seen] ] RFC822.SIZE 5))", true, "4",
                      "", 5, false},
        FetchLineCase{"BracketsInAnItemName", R"(* 3 FETCH (BODY[HEADER.FIELDS (UID)] x UID 7 FLAGS ((\Seen))))", true,
                      "7", "", 0, false},
        FetchLineCase{"ByteBeyondAscii", "* 3 FETCH (UID 4 FLAGS (\\Fl\xe4g \\sEEN))", true, "4", "", 0, true},
        FetchLineCase{"UntaggedWithoutBlank", "*3 FETCH (UID 4)", false, "", "", 0, false}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(ImapFetchLine, RepliesWithLiteralsJoinTheirLines)
{
    // {26} announces a literal of 26 bytes, exactly the length of the date in the next entry. The
    // first three entries therefore form one response, and "* 2 EXISTS" yields no message.
    const QList<QByteArray> reply{"* 1 FETCH (UID 5 INTERNALDATE {26}", "17-Dec-2026 01:31:10 +0000",
                                  " RFC822.SIZE 9 FLAGS (\\Seen))", "* 2 EXISTS", "* 2 FETCH (UID 6 RFC822.SIZE 4)"};
    QList<ImapFetchLine> messages;
    ImapFetchLine::readReply(reply, [&messages](const ImapFetchLine &message) { messages << message; });
    ASSERT_EQ(messages.size(), 2);
    EXPECT_EQ(messages.at(0).uid, "5");
    EXPECT_EQ(messages.at(0).internalDate, "17-Dec-2026 01:31:10 +0000");
    EXPECT_EQ(messages.at(0).size, 9);
    EXPECT_TRUE(messages.at(0).seen);
    EXPECT_EQ(messages.at(1).uid, "6");
    EXPECT_EQ(messages.at(1).size, 4);
}

TEST(ImapCache, AnswersByPositionAndByFirstUid)
{
    ImapCache cache;
    EXPECT_FALSE(cache.isFilled());
    cache.add(QStringLiteral("7"), 45000.5, 100, true);
    cache.add(QStringLiteral("9"), 0, 200, false);
    // Repeats id 7 with other values, to show that positions keep both entries while a look-up by
    // id finds the first.
    cache.add(QStringLiteral("7"), 46000.0, 300, false);
    cache.setFilled(1234);
    EXPECT_TRUE(cache.isFilled());
    // The total is the number given to setFilled(), not the sum of the entries, which would be
    // 600.
    EXPECT_EQ(cache.getTotalSize(), 1234);
    EXPECT_EQ(cache.count(), 3);
    EXPECT_EQ(cache.getUid(2), "9");
    EXPECT_EQ(cache.getSize(3), 300);
    // Positions run from 1 to count(), so 0 and 4 lie just outside and give an empty id and -1.
    EXPECT_EQ(cache.getUid(0), "");
    EXPECT_EQ(cache.getSize(4), -1);
    EXPECT_TRUE(cache.isSeen(QStringLiteral("7"))) << "the first entry of a unique id answers";
    EXPECT_EQ(cache.getReceivedDate(QStringLiteral("7")), 45000.5);
    EXPECT_FALSE(cache.isSeen(QStringLiteral("8")));
    // An unknown id answers 0, the same as the entry for id 9, which was added with the date 0.
    EXPECT_EQ(cache.getReceivedDate(QStringLiteral("8")), 0);
    cache.clear();
    EXPECT_FALSE(cache.isFilled());
    EXPECT_EQ(cache.count(), 0);
    EXPECT_EQ(cache.getTotalSize(), 0);
    EXPECT_FALSE(cache.isSeen(QStringLiteral("7")));
}
