/*
 * Checks the desktop entries that start the program at login, for the current user and for all
 * users. The tests write entries into a temporary XDG tree, then read the Exec line back and split
 * it as a desktop would, so what counts is the program that would really start. Others cover the
 * quoting of awkward paths and the rule that an all-users entry is only made for a program that
 * nobody but root can change.
 */
#include "Platform/CommandLine.h"
#include "Platform/DefaultMailClient.h"
#include "Platform/ShellLinks.h"

#include "support/XdgFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

// Holds a space on purpose: the name becomes both the file name of the entry and its Name key.
const QString linkName = QStringLiteral("Velmorant 2");

// The Exec key of a written entry, read back the way a desktop reads it.
QString readExec(const QString &file)
{
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        return {};
    // The first Exec line wins. A file that cannot be opened and one without the key both give an
    // empty string.
    for (const QString &line : QString::fromUtf8(in.readAll()).split(u'\n'))
        if (line.startsWith(QStringLiteral("Exec=")))
            return line.mid(5);
    return {};
}

std::optional<QStringList> startedArguments(const QString &execValue)
{
    // Two layers of quoting are undone in the reverse order of writing: first the escapes of a
    // desktop file value, then the quoting of the Exec key. So \\"hi\\" becomes \"hi\" and then
    // "hi". Swapped, the splitter would see doubled backslashes and end the quotes too early.
    return CommandLine::splitExec(DefaultMailClient::unescapeValue(execValue));
}

// A temporary all-users folder beside the XDG tree.
class ShellLinksTest : public ::testing::Test
{
protected:
    // The member xdg is built before this body runs, so its path is ready here. Without this
    // override an all-users entry would be aimed at the real system folder.
    ShellLinksTest() { ShellLinks::setAllUsersFolderForTesting(xdg.path("etc-xdg/autostart")); }
    // The override is shared by all ShellLinks objects, so it is cleared before the temporary tree
    // goes away and later tests do not inherit a dead path.
    ~ShellLinksTest() override { ShellLinks::setAllUsersFolderForTesting({}); }

    // Objects made here share one link name, so they all point to the same entry whatever their
    // target is.
    ShellLinks links(const QString &target) const
    {
        ShellLinks result;
        result.init(linkName, target);
        return result;
    }

    XdgFixture xdg;
};

// A system program that belongs to root on every Debian system.
QString rootOwnedProgram() { return QFileInfo(QStringLiteral("/usr/bin/env")).canonicalFilePath(); }

} // namespace

TEST_F(ShellLinksTest, CurrentUserEntryLiesInTheAutostartFolderOfTheConfigHome)
{
    // The flag picks the folder: false for the current user, true for all users.
    EXPECT_EQ(links("/opt/v/velmorant").linkPath(false), xdg.path("config") + "/autostart/Velmorant 2.desktop");
    EXPECT_EQ(links("/opt/v/velmorant").linkPath(true), xdg.path("etc-xdg/autostart") + "/Velmorant 2.desktop");
}

TEST_F(ShellLinksTest, CreateWritesAnEntryThatStartsTheTarget)
{
    const ShellLinks link = links("/opt/My Programs/velmorant");
    EXPECT_FALSE(link.exists(false));
    ASSERT_TRUE(link.create(false));
    EXPECT_TRUE(link.exists(false));
    EXPECT_FALSE(link.exists(true));
    // The space in the folder name must not split the path into two arguments.
    EXPECT_EQ(startedArguments(readExec(link.linkPath(false))), QStringList{"/opt/My Programs/velmorant"});
    QFile in(link.linkPath(false));
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    const QByteArray text = in.readAll();
    EXPECT_TRUE(text.startsWith("[Desktop Entry]\n"));
    EXPECT_TRUE(text.contains("\nType=Application\n"));
    EXPECT_TRUE(text.contains("\nName=Velmorant 2\n"));
}

TEST_F(ShellLinksTest, CreateOverwritesAnExistingEntryWithTheNewTarget)
{
    ASSERT_TRUE(links("/old/velmorant").create(false));
    ASSERT_TRUE(links("/new/velmorant").create(false));
    // The target /x plays no part here; the object only serves to find the path of the entry.
    EXPECT_EQ(startedArguments(readExec(links("/x").linkPath(false))), QStringList{"/new/velmorant"});
}

TEST_F(ShellLinksTest, AFolderOfTheEntrysNameIsNoEntry)
{
    const ShellLinks link = links("/opt/velmorant");
    // Puts a folder where the entry file would lie. Neither exists nor remove may take it for an
    // entry, and remove must leave it standing.
    ASSERT_TRUE(QDir().mkpath(link.linkPath(false)));
    EXPECT_FALSE(link.exists(false));
    EXPECT_FALSE(link.remove(false));
    EXPECT_TRUE(QFileInfo(link.linkPath(false)).isDir());
}

TEST_F(ShellLinksTest, RemoveDeletesTheEntryAndFailsWithoutOne)
{
    const ShellLinks link = links("/opt/velmorant");
    // Nothing has been written yet, so there is nothing to delete and the result is false.
    EXPECT_FALSE(link.remove(false));
    ASSERT_TRUE(link.create(false));
    EXPECT_TRUE(link.remove(false));
    EXPECT_FALSE(link.exists(false));
}

TEST_F(ShellLinksTest, AMovedProgramStillReportsTheOldEntry)
{
    ASSERT_TRUE(links("/old/place/velmorant").create(false));
    // Only the presence of the entry counts, not its target; a program that was moved can thus
    // still find and replace its old entry.
    EXPECT_TRUE(links("/new/place/velmorant").exists(false));
}

// Each path must come back from the Exec line as exactly one argument, itself.
TEST(ShellLinksExec, HostilePathsStartExactlyThisProgram)
{
    // A backslash in a path is doubled by the Exec quoting and doubled again by the value
    // escaping, so one becomes four. A percent sign is doubled outside and inside quotes, since %u
    // would otherwise be a field code. A line feed is written as the two characters \n by the
    // value escaping alone. Plain paths stay without quotes.
    const struct
    {
        QString path;
        QString exec; // the value as written into the file
    } cases[] = {
        {"/usr/bin/velmorant", "/usr/bin/velmorant"},
        {"/opt/My Programs/velmorant", R"("/opt/My Programs/velmorant")"},
        {"/opt/100%/velmorant", "/opt/100%%/velmorant"},
        {"/opt/%u/velmorant", "/opt/%%u/velmorant"},
        {R"(/opt/say "hi"/velmorant)", R"("/opt/say \\"hi\\"/velmorant")"},
        {"/opt/it's/velmorant", R"("/opt/it's/velmorant")"},
        {R"(/opt/back\slash/velmorant)", R"("/opt/back\\\\slash/velmorant")"},
        {"/opt/$HOME/`id`/velmorant", R"("/opt/\\$HOME/\\`id\\`/velmorant")"},
        {"/opt/a;b|c&d>e<f/velmorant", R"("/opt/a;b|c&d>e<f/velmorant")"},
        {"/opt/line\nbreak/velmorant", R"("/opt/line\nbreak/velmorant")"},
        {"/opt/tab\there/v 100% \"x\"", R"("/opt/tab\there/v 100%% \\"x\\"")"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        EXPECT_EQ(ShellLinks::execValue(c.path), c.exec);
        // The round trip proves more than the text above: the value has to come back as a single
        // argument equal to the path.
        EXPECT_EQ(startedArguments(ShellLinks::execValue(c.path)), QStringList{c.path});
    }
}

TEST_F(ShellLinksTest, AllUsersEntryForARootOwnedProgram)
{
    // Needs a real file owned by root; where there is none, the test is skipped and not failed.
    if (!QFileInfo(rootOwnedProgram()).isFile() || QFileInfo(rootOwnedProgram()).ownerId() != 0)
        GTEST_SKIP() << "no root-owned /usr/bin/env";
    EXPECT_TRUE(ShellLinks::isSafeForAllUsers(rootOwnedProgram()));
    const ShellLinks link = links(rootOwnedProgram());
    ASSERT_TRUE(link.create(true));
    EXPECT_TRUE(link.exists(true));
    EXPECT_FALSE(link.exists(false));
    EXPECT_EQ(startedArguments(readExec(link.linkPath(true))), QStringList{rootOwnedProgram()});
    EXPECT_TRUE(link.remove(true));
}

TEST_F(ShellLinksTest, AllUsersEntryNamesTheFileBehindASymbolicLink)
{
    if (QFileInfo(rootOwnedProgram()).ownerId() != 0)
        GTEST_SKIP() << "no root-owned /usr/bin/env";
    const QString alias = xdg.path("alias");
    ASSERT_TRUE(QFile::link(rootOwnedProgram(), alias));
    ASSERT_TRUE(links(alias).create(true));
    // The entry names the resolved file and not the alias, so pointing the link elsewhere later
    // does not change what is started for other users.
    EXPECT_EQ(startedArguments(readExec(links(alias).linkPath(true))), QStringList{rootOwnedProgram()});
}

TEST_F(ShellLinksTest, AllUsersEntryRefusedForAProgramOthersCanChange)
{
    // A program in a temporary folder: owned by the tester, or (run as root)
    // made writable by others, or lying below the world-writable /tmp.
    QTemporaryDir folder;
    const QString program = folder.filePath("velmorant");
    QFile file(program);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The file stays empty; only its owner, its mode and its folder matter to the check.
    file.close();
    // The modes are Qt permission flags in hex, with one digit each for owner, current user, group
    // and others. 0x7757 therefore lets others write, 0x7775 the group, and 0x7755 neither.
    const struct
    {
        const char *what;
        QFileDevice::Permissions fileMode;
        QFileDevice::Permissions folderMode;
    } cases[] = {
        {"others may write the program", QFileDevice::Permissions(0x7757), QFileDevice::Permissions(0x7755)},
        {"the group may write the program", QFileDevice::Permissions(0x7775), QFileDevice::Permissions(0x7755)},
        {"others may write its folder", QFileDevice::Permissions(0x7755), QFileDevice::Permissions(0x7777)},
        {"closed modes, but not root's or below /tmp", QFileDevice::Permissions(0x7755),
         QFileDevice::Permissions(0x7755)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(QFile::setPermissions(program, c.fileMode));
        ASSERT_TRUE(QFile::setPermissions(folder.path(), c.folderMode));
        EXPECT_FALSE(ShellLinks::isSafeForAllUsers(program));
        // create makes the check itself, so a caller that skips isSafeForAllUsers is refused as
        // well, and no entry is left behind.
        EXPECT_FALSE(links(program).create(true));
        EXPECT_FALSE(links(program).exists(true));
    }
    // A path with no file behind it is refused too.
    EXPECT_FALSE(ShellLinks::isSafeForAllUsers(folder.filePath("missing")));
}

TEST_F(ShellLinksTest, TheLinkSwitchChangesTheEntryOfTheRunningProgram)
{
    ShellLinks own;
    // Uses the same name and target as the switch, so this object looks at the entry that the
    // switch writes.
    own.init(ShellLinks::programLinkName, ShellLinks::ownExecutable());
    EXPECT_TRUE(QFileInfo(ShellLinks::ownExecutable()).isFile());
    // The test program lies in a build folder: refused unless that is root's and closed.
    EXPECT_EQ(ShellLinks::changeAllUsersEntry(true), ShellLinks::isSafeForAllUsers(ShellLinks::ownExecutable()));
    EXPECT_EQ(own.exists(true), ShellLinks::isSafeForAllUsers(ShellLinks::ownExecutable()));
    EXPECT_FALSE(own.exists(false));
    // The result is not looked at because it depends on whether an entry was made above; either
    // way none may be left afterwards.
    ShellLinks::changeAllUsersEntry(false);
    EXPECT_FALSE(own.exists(true));
}
