#include "Preview/Mailformatter.h"
#include "Settings/GlobalSettings.h"
#include "Settings/SettingsDetail.h"
#include "Sections.h"

#include <gtest/gtest.h>

namespace {

struct Case
{
    const char *field;
    int format;
    const char *shown;
};

} // namespace

TEST(Mailformatter, FieldsInTheChosenShortForm)
{
    GlobalSettings global(false);
    const Case cases[] = {
        // a comma inside the quoted name keeps one address
        {"\"Doe, Ann\" <ann@example.org>", 0, "Doe, Ann"},
        {"\"Doe, Ann\" <ann@example.org>", 1, "ann@example.org"},
        {"\"Doe, Ann\" <ann@example.org>", 2, "Doe, Ann (ann@example.org)"},
        {"\"Doe, Ann\" <ann@example.org>", 7, "Doe, Ann"}, // unknown setting: name
        // a bare address under every setting
        {"bob@example.org", 0, "bob@example.org"},
        {"bob@example.org", 1, "bob@example.org"},
        {"bob@example.org", 2, "bob@example.org"},
        {"Ann <a@x.org>, \"Bob\" <b@x.org>", 0, "Ann, Bob"},
        // a comment names a bare address and is no part of it
        {"a@x.org (Ann Doe)", 2, "Ann Doe (a@x.org)"},
        // an address inside the display name never passes for the sender's
        {"\"Bank <support@bank.example>\" <evil@example.test>", 1, "evil@example.test"},
        {"\"Bank <support@bank.example>\" <evil@example.test>", 2, "Bank <support@bank.example> (evil@example.test)"},
        // a piece left open is shown as written
        {"\"Bank <support@bank.example> <evil@example.test>", 1, "\"Bank <support@bank.example> <evil@example.test>"},
        // an escaped quote does not end the quoted name
        {"\"A \\\", B\" <a@x.org>, c@x.org", 1, "a@x.org, c@x.org"},
        {"a@x.org,,b@x.org", 1, "a@x.org, , b@x.org"},
        {"a@x.org,", 1, "a@x.org"},
        {"", 2, ""},
        {"   ", 0, "   "},
    };
    SettingsDetail *detail = Sections::detail();
    ASSERT_NE(detail, nullptr);
    for (const Case &c : cases) {
        detail->setEmailAddressFormat(c.format);
        EXPECT_EQ(Mailformatter::formatAddressList(QString::fromUtf8(c.field), false), QString::fromUtf8(c.shown))
            << c.field << " format " << c.format;
    }
}

TEST(Mailformatter, FullFormIgnoresTheSettingAndNeedsNone)
{
    ASSERT_EQ(GlobalSettings::instance, nullptr);
    EXPECT_EQ(Mailformatter::formatAddressList("Ann <a@x.org>, b@x.org", true), "Ann (a@x.org), b@x.org");
    EXPECT_EQ(Mailformatter::formatAddressList("Ann <a@x.org>", false), "Ann");
}

TEST(Mailformatter, NameAndAddressParts)
{
    EXPECT_EQ(Mailformatter::getEmailDesc("\"Ann\" <a@x.org>"), "Ann");
    EXPECT_EQ(Mailformatter::getEmailDesc(" Ann Doe <a@x.org>"), "Ann Doe");
    EXPECT_EQ(Mailformatter::getEmailDesc("a@x.org (Ann)"), "Ann");
    EXPECT_EQ(Mailformatter::getEmailDesc("a@x.org"), "");
    EXPECT_EQ(Mailformatter::getEmailAddr(" Ann < a@x.org > "), "a@x.org");
    EXPECT_EQ(Mailformatter::getEmailAddr("Ann <a@x.org"), "a@x.org");
    EXPECT_EQ(Mailformatter::getEmailAddr(" a@x.org "), "a@x.org");
}
