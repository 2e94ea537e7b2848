/*
 * Checks how a gettext plural rule is turned into the index of a form. A header goes through
 * PluralForms::parse, which returns an empty optional for a rule it refuses, and index then
 * evaluates the parsed rule for a number. A table covers accepted headers with their results, a
 * list covers refused ones, and the last case covers an object made without a header.
 */
#include "Platform/Texts/PluralForms.h"

#include <gtest/gtest.h>

namespace {

// Form 0 is for 1 alone, form 1 for numbers ending in 2 to 4 unless the last two digits are 12 to
// 14, form 2 for the rest. 22 gives 22%10=2 and 22%100=22, so form 1; 112 gives 2 and 12, and 12
// is neither below 10 nor at least 20, so form 2.
const QByteArray Polish = "nplurals=3; plural=(n==1 ? 0 : n%10>=2 && n%10<=4 && (n%100<10 || n%100>=20) ? 1 : 2);";

struct Case
{
    const char *header;
    unsigned long n;
    int expected;
};

TEST(PluralFormsTest, RulesGiveTheFormForEachNumber)
{
    const Case cases[] = {
        {"nplurals=2; plural=(n != 1);", 0, 1},
        {"nplurals=2; plural=(n != 1);", 1, 0},
        {"nplurals=2; plural=(n != 1);", 2, 1},
        {"nplurals=2; plural=n>1;", 0, 0},
        {"nplurals=2; plural=n>1;", 2, 1},
        {"nplurals=1; plural=0;", 7, 0},
        {Polish.constData(), 1, 0},
        {Polish.constData(), 2, 1},
        {Polish.constData(), 4, 1},
        {Polish.constData(), 5, 2},
        {Polish.constData(), 12, 2},
        {Polish.constData(), 22, 1},
        {Polish.constData(), 25, 2},
        {Polish.constData(), 112, 2},
        {Polish.constData(), 0, 2},
        // Russian: three forms by the last digits.
        {"nplurals=3; plural=(n%10==1 && n%100!=11 ? 0 : n%10>=2 && n%10<=4 && (n%100<10 || n%100>=20) ? 1 : 2);", 21,
         0},
        {"nplurals=3; plural=(n%10==1 && n%100!=11 ? 0 : n%10>=2 && n%10<=4 && (n%100<10 || n%100>=20) ? 1 : 2);", 11,
         2},
        // Precedence: * before +, && before ||, ! binds tightest.
        {"nplurals=9; plural=1+2*3;", 0, 7},
        {"nplurals=2; plural=n==0 || n==1 && 0;", 1, 0},
        {"nplurals=2; plural=!n;", 0, 1},
        {"nplurals=4; plural=n<=2 ? n : 3;", 2, 2},
        {"nplurals=4; plural=n>=2 ? 3 : n;", 1, 1},
        // Nested conditionals associate to the right.
        {"nplurals=3; plural=n==1 ? 0 : n==2 ? 1 : 2;", 2, 1},
        // A value beyond the forms falls back to the first one.
        {"nplurals=2; plural=n;", 5, 0},
        // Division by zero gives 0 instead of a crash.
        {"nplurals=2; plural=n/0;", 3, 0},
        {"nplurals=2; plural=n%0;", 3, 0},
        {" nplurals=2;  plural= ( n  !=  1 ) ;", 3, 1},
    };
    for (const Case &c : cases) {
        const std::optional<PluralForms> forms = PluralForms::parse(c.header);
        // Ends the test at a refused header, because the next line dereferences the optional.
        ASSERT_TRUE(forms.has_value()) << c.header;
        EXPECT_EQ(forms->index(c.n), c.expected) << c.header << " n=" << c.n;
    }
}

TEST(PluralFormsTest, MalformedRulesAreRefused)
{
    // Both rules are balanced and well formed, so it is the nesting 5000 levels deep that parse
    // has to refuse.
    const QByteArray deep = "nplurals=2; plural=" + QByteArray(5000, '(') + "n" + QByteArray(5000, ')') + ";";
    const QByteArray negations = "nplurals=2; plural=" + QByteArray(5000, '!') + "n;";
    for (const QByteArray &header :
         {QByteArray("plural=(n != 1);"), QByteArray("nplurals=2;"), QByteArray("nplurals=0; plural=0;"),
          QByteArray("nplurals=x; plural=0;"), QByteArray("nplurals=2; plural=n !=;"),
          QByteArray("nplurals=2; plural=(n;"), QByteArray("nplurals=2; plural=n ? 1;"),
          QByteArray("nplurals=2; plural=k;"), QByteArray("nplurals=2; plural=n = 1;"),
          QByteArray("nplurals=2; plural=n & 1;"), QByteArray("nplurals=2; plural=99999999999999;"), deep, negations})
        EXPECT_FALSE(PluralForms::parse(header).has_value()) << header.left(60).constData();
}

TEST(PluralFormsTest, DefaultIsTheGermanicRule)
{
    // No header is parsed here, yet the results match plural=(n != 1): 1 gives form 0, while 0 and
    // 2 give form 1.
    const PluralForms forms;
    EXPECT_EQ(forms.count(), 2);
    EXPECT_EQ(forms.index(1), 0);
    EXPECT_EQ(forms.index(0), 1);
    EXPECT_EQ(forms.index(2), 1);
}

} // namespace
