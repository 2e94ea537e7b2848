/*
 * Checks how a command line is split into arguments, with and without the field codes of Exec
 * lines, and how arguments are joined back into one line. The first two tests walk through tables
 * of lines and expected results; the third passes the output of join to split and expects the
 * original list.
 */
#include "Platform/CommandLine.h"

#include <gtest/gtest.h>

TEST(CommandLine, SplitsByTheDesktopEntryQuotingRules)
{
    struct Case
    {
        QString line;
        // std::nullopt stands for a line that cannot be split, such as one with an open quote; an
        // empty line is valid and gives an empty list.
        std::optional<QStringList> arguments;
    };
    const Case cases[] = {
        {"thunderbird", QStringList{"thunderbird"}},
        {"  evolution   --component=mail  ", QStringList{"evolution", "--component=mail"}},
        {R"("/opt/Mail Client/bin/mail" -compose)", QStringList{"/opt/Mail Client/bin/mail", "-compose"}},
        {R"(prog "a \"quoted\" word" "\$HOME" "back\\slash" "\`tick\`")",
         QStringList{"prog", R"(a "quoted" word)", "$HOME", R"(back\slash)", "`tick`"}},
        {R"(prog "" next)", QStringList{"prog", "", "next"}},
        {R"(prog "unterminated)", std::nullopt},
        {"prog %u", QStringList{"prog", "%u"}}, // no field codes outside Exec
        {"", QStringList{}},
        {"prog $(rm -rf ~); echo", QStringList{"prog", "$(rm", "-rf", "~);", "echo"}}, // no shell
    };
    for (const Case &c : cases)
        EXPECT_EQ(CommandLine::split(c.line), c.arguments) << c.line.toStdString();
}

TEST(CommandLine, RemovesFieldCodesFromExecLines)
{
    struct Case
    {
        QString line;
        QStringList arguments;
    };
    // A code that is a whole argument vanishes with it, so %i, %c and %k leave no empty arguments.
    // Inside a longer argument only the code goes: --url=%u becomes --url=. The percent sign made
    // from %% is not read again, so %%u ends as the text %u.
    const Case cases[] = {
        {"thunderbird %u", {"thunderbird"}},
        {"evolution %U", {"evolution"}},
        {"claws-mail --compose %u --select %i %c %k", {"claws-mail", "--compose", "--select"}},
        {"mail --url=%u", {"mail", "--url="}},
        {"mail 100%% done", {"mail", "100%", "done"}},
        {R"(mail "%%u is literal")", {"mail", "%u is literal"}},
        {R"("/opt/my mail/mail" %F)", {"/opt/my mail/mail"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(CommandLine::splitExec(c.line), std::optional(c.arguments)) << c.line.toStdString();
}

TEST(CommandLine, JoinIsTheInverseOfSplit)
{
    const QList<QStringList> lists{
        {},
        {"plain"},
        {"with space", "", "quote\"inside", "$VAR", "back\\slash", "`cmd`", "tab\there", "new\nline", "it's"},
        {"--option=value", "ümlaut"},
    };
    for (const QStringList &arguments : lists)
        EXPECT_EQ(CommandLine::split(CommandLine::join(arguments)), std::optional(arguments))
            << CommandLine::join(arguments).toStdString();
    // Only the argument that needs quotes gets them.
    EXPECT_EQ(CommandLine::join({"a", "b c"}), QString(R"(a "b c")"));
}
