/*
 * Checks how the command of the default mail program is found: a mimeapps.list names a desktop
 * file for mailto links, and the Exec line of that file gives the arguments. The tests of
 * command() write such files into folders of an XdgFixture and compare the result, where an empty
 * list means that there is no usable client. The last test checks the undoing of string escapes
 * alone.
 */
#include "Platform/DefaultMailClient.h"

#include "support/XdgFixture.h"

#include <gtest/gtest.h>

namespace {

// The second group has an Exec line too, so a reader that runs past the main group would return
// "other".
QByteArray desktopFile(const QByteArray &exec)
{
    return "[Desktop Entry]\nType=Application\nName=Mail\nExec=" + exec + "\n\n[Desktop Action compose]\nExec=other\n";
}

// The added association and the text/html line are decoys: only the mailto entry under [Default
// Applications] may count. ids goes in unchanged and may hold several names separated by
// semicolons.
QByteArray mimeapps(const QByteArray &ids)
{
    return "[Added Associations]\nx-scheme-handler/mailto=added.desktop;\n\n[Default Applications]\n"
           "text/html=browser.desktop\nx-scheme-handler/mailto="
           + ids + "\n";
}

} // namespace

TEST(DefaultMailClient, NothingWithoutAMimeappsList)
{
    XdgFixture xdg;
    // Being installed is not enough; no list names this program.
    xdg.write("usr-share/applications/thunderbird.desktop", desktopFile("thunderbird %u"));
    EXPECT_TRUE(DefaultMailClient::command().isEmpty());
}

TEST(DefaultMailClient, TakesTheExecLineOfTheDefaultHandler)
{
    XdgFixture xdg;
    xdg.write("etc-xdg/mimeapps.list", mimeapps("thunderbird.desktop;"));
    // Two layers are undone in turn: the string escapes of the file make two backslashes of the
    // four, and the quoting rules make one of those two.
    xdg.write("usr-share/applications/thunderbird.desktop",
              desktopFile(R"("/opt/Thunder Bird/thunderbird" -P "my\\\\profile" %u)"));
    EXPECT_EQ(DefaultMailClient::command(), (QStringList{"/opt/Thunder Bird/thunderbird", "-P", "my\\profile"}));
}

TEST(DefaultMailClient, FollowsTheXdgOrderOfTheLists)
{
    XdgFixture xdg;
    for (const char *id : {"home.desktop", "desk.desktop", "system.desktop", "legacy.desktop"})
        xdg.write(QStringLiteral("data/applications/") + id, desktopFile(QByteArray(id).replace(".desktop", "")));
    // The lists are added from the lowest rank to the highest, and each call must follow the
    // newest one, so an earlier answer may not be kept.
    xdg.write("usr-share/applications/mimeapps.list", mimeapps("legacy.desktop"));
    EXPECT_EQ(DefaultMailClient::command(), QStringList{"legacy"});
    xdg.write("etc-xdg/mimeapps.list", mimeapps("system.desktop"));
    EXPECT_EQ(DefaultMailClient::command(), QStringList{"system"});
    xdg.write("config/mimeapps.list", mimeapps("home.desktop"));
    EXPECT_EQ(DefaultMailClient::command(), QStringList{"home"});
    // A list with a desktop name in front counts only while that desktop is the current one, and
    // then it beats the plain list beside it.
    xdg.write("config/gnome-mimeapps.list", mimeapps("desk.desktop"));
    EXPECT_EQ(DefaultMailClient::command(), QStringList{"home"}) << "not the current desktop";
    xdg.setDesktops({"gnome"});
    EXPECT_EQ(DefaultMailClient::command(), QStringList{"desk"});
}

TEST(DefaultMailClient, SkipsHandlersThatAreNotInstalled)
{
    XdgFixture xdg;
    // The first three entries give no command, so the search moves on to evolution.desktop.
    xdg.write("config/mimeapps.list", mimeapps("gone.desktop;../escape.desktop;sub/dir.desktop;evolution.desktop;"));
    xdg.write("escape.desktop", desktopFile("escaped"));
    xdg.write("usr-share/applications/evolution.desktop", desktopFile("evolution --component=mail %U"));
    EXPECT_EQ(DefaultMailClient::command(), (QStringList{"evolution", "--component=mail"}));
}

TEST(DefaultMailClient, ABrokenExecLineGivesNoClient)
{
    XdgFixture xdg;
    // Unlike a missing handler, an installed one with an Exec line that cannot be split ends the
    // search: good.desktop is not tried.
    xdg.write("config/mimeapps.list", mimeapps("broken.desktop;good.desktop"));
    xdg.write("data/applications/broken.desktop", desktopFile(R"("unterminated %u)"));
    xdg.write("data/applications/good.desktop", desktopFile("good"));
    EXPECT_TRUE(DefaultMailClient::command().isEmpty());
}

TEST(DefaultMailClient, UndoesTheDesktopFileStringEscapes)
{
    // \" is not an escape at this level, so its backslash stays for the quoting rules to handle
    // later.
    EXPECT_EQ(DefaultMailClient::unescapeValue(uR"(a\sb\tc\\d\"e)"), QString("a b\tc\\d\\\"e"));
}
