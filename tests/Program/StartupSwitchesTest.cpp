/*
 * Checks how start arguments are turned into one action, and how the two link actions reach an
 * operation that can be installed from outside. Arguments are joined to one line first, and the
 * decision is made on that line alone, so where one argument ends and the next begins is lost. The
 * installed operation is state shared by the whole process, so the second test needs to begin with
 * none and takes its own out again.
 */
#include "Program/StartupSwitches.h"

#include <gtest/gtest.h>

using StartupSwitches::Action;

TEST(StartupSwitches, TheJoinedCommandLineDecides)
{
    struct Case
    {
        QStringList arguments;
        Action action;
        QString importPath;
    };
    // The rows fix the precedence: delete, then create, then import, and a plain start if none
    // matches. So "/r /a.reg /createlink" creates the link and gives no import path.
    const Case cases[] = {
        {{}, Action::Start, {}},
        {{"/deletelink"}, Action::DeleteLink, {}},
        {{"/createlink"}, Action::CreateLink, {}},
        // The delete test comes first.
        {{"/createlink", "/deletelink"}, Action::DeleteLink, {}},
        // Substrings anywhere in the line count.
        {{"--x/createlinky"}, Action::CreateLink, {}},
        {{"/r", "/home/user/settings.reg"}, Action::Import, "/home/user/settings.reg"},
        // The path is the rest of the line, blanks and quotes kept.
        {{"/r", "/home/user/my settings.reg"}, Action::Import, "/home/user/my settings.reg"},
        {{"/r", "/a.reg", "extra"}, Action::Import, "/a.reg extra"},
        {{"/r", " /a.reg"}, Action::Import, " /a.reg"},
        {{"/r", "\"/a b.reg\""}, Action::Import, "\"/a b.reg\""},
        {{"/r /a.reg"}, Action::Import, "/a.reg"},
        {{"start", "/r", "/a.reg"}, Action::Import, "/a.reg"},
        // Only the first "/r " counts.
        {{"/r", "/x/r /y.reg"}, Action::Import, "/x/r /y.reg"},
        // Letter case counts; "/r" at the very end has no blank.
        {{"/R", "/a.reg"}, Action::Start, {}},
        {{"/r"}, Action::Start, {}},
        {{"/CreateLink"}, Action::Start, {}},
        {{"/r", "/a.reg", "/createlink"}, Action::CreateLink, {}},
        {{"/r", ""}, Action::Import, ""},
    };
    for (const Case &c : cases) {
        // The arguments "/r", "/a.reg" and "extra" become "/r /a.reg extra", and what follows the
        // first "/r " is the path "/a.reg extra".
        const QString line = StartupSwitches::joinArguments(c.arguments);
        const StartupSwitches::Decision decision = StartupSwitches::decide(line);
        EXPECT_EQ(decision.action, c.action) << line.toStdString();
        EXPECT_EQ(decision.importPath, c.importPath) << line.toStdString();
    }
}

TEST(StartupSwitches, LinkSwitchesRunTheAutostartOperationWhenThereIsOne)
{
    // No operation is installed yet, and both link switches must report that rather than a
    // failure.
    EXPECT_EQ(StartupSwitches::runLinkSwitch(Action::CreateLink), StartupSwitches::LinkResult::NotAvailable);
    EXPECT_EQ(StartupSwitches::runLinkSwitch(Action::DeleteLink), StartupSwitches::LinkResult::NotAvailable);

    QList<bool> requests;
    StartupSwitches::setLinkOperation([&](bool create) {
        requests.append(create);
        // The two directions answer differently, which shows that the operation's own result is
        // handed back.
        return create ? StartupSwitches::LinkResult::Done : StartupSwitches::LinkResult::Failed;
    });
    EXPECT_EQ(StartupSwitches::runLinkSwitch(Action::CreateLink), StartupSwitches::LinkResult::Done);
    EXPECT_EQ(StartupSwitches::runLinkSwitch(Action::DeleteLink), StartupSwitches::LinkResult::Failed);
    // Start is no link switch: it gives Failed without calling the operation, which is why the
    // list below still holds two requests.
    EXPECT_EQ(StartupSwitches::runLinkSwitch(Action::Start), StartupSwitches::LinkResult::Failed);
    EXPECT_EQ(requests, (QList<bool>{true, false}));
    // The operation refers to the local list, so it must be gone before the test returns.
    StartupSwitches::setLinkOperation(nullptr);
}
