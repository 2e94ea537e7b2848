#include "ConfigurationFixture.h"

#include "Forms/Configuration/SystemDialogs.h"
#include "Forms/Core/MainController.h"
#include "Platform/MainThreadReceiver.h"
#include "support/FakeLinks.h"
#include "support/StandInElevator.h"
#include "support/WaitFor.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <cerrno>
#include <cstdlib>
#include <ostream>

// GoogleTest finds PrintTo by the argument's namespace, and QString lives in the global one, so
// this has to stay outside the unnamed namespace below. Failed comparisons of shownTexts and
// calls() then print readable strings.
inline void PrintTo(const QString &text, std::ostream *os) { *os << '"' << text.toStdString() << '"'; }

namespace {

// The all-users entry through the real elevation: pkexec is a stand-in on
// PATH that waits until the test answers for the authentication.
class ElevationWaitTest : public ConfigurationFixture
{
protected:
    ElevationWaitTest()
    {
        // Every user would start it: only the administrator may change it.
        program = QFileInfo(QStringLiteral("/usr/bin/env")).canonicalFilePath();
        // Replaces this one hook of the fixture's desktop, so that the elevated run goes through
        // SystemDialogs while the other hooks stay as the fixture set them.
        desktop.on.runElevated = [this](const QString &exe, const QStringList &arguments, const QString &errorText) {
            return system.runElevated(exe, arguments, errorText);
        };
    }

    void SetUp() override
    {
        // In SetUp because GTEST_SKIP returns from the function, which a constructor does not
        // allow. A missing file skips too: its canonical path is empty and ownerId() then gives
        // -2, not 0.
        if (QFileInfo(program).ownerId() != 0)
            GTEST_SKIP() << "no root-owned /usr/bin/env";
    }

    // The flag that linkPath, exists, create and remove take picks the entry: true for all users,
    // false for the current one.
    ShellLinks links() const
    {
        ShellLinks result;
        result.init(ShellLinks::programLinkName, program);
        return result;
    }

    // The window open with "All Users" changed so that OK runs an elevated copy.
    TFormConfiguration *openChangingAllUsers(bool create = true)
    {
        // A removal needs something to remove: an empty file at the entry's path, placed there
        // before the window opens, makes clearing the box a change.
        if (!create) {
            QDir().mkpath(QFileInfo(links().linkPath(true)).absolutePath());
            QFile entry(links().linkPath(true));
            entry.open(QIODevice::WriteOnly);
        }
        TFormConfiguration *form = open();
        if (!form)
            return nullptr;
        control<QCheckBox>("CheckBoxAutostartAllUsers")->setChecked(create);
        return form;
    }

    static void click(QWidget *widget)
    {
        // A button that was not found is passed over here; the expectations of the test then tell
        // what did not happen.
        if (widget)
            QTest::mouseClick(widget, Qt::LeftButton);
    }

    MainThreadReceiver receiver;
    StandInElevator elevator{xdg.path(QString())};
    // The real elevated run, reporting through the program's message box.
    SystemDialogs system{windows};
};

TEST_F(ElevationWaitTest, WhileTheElevatedCopyRunsTheWindowCanNeitherBeClosedNorConfirmedAgain)
{
    // Becomes null if the window is deleted during the wait, which the checks on form in the timer
    // rely on.
    QPointer<TFormConfiguration> form = openChangingAllUsers();
    ASSERT_TRUE(form);
    bool openDuringTheWait = false;
    bool ranDuringTheWait = false;
    // Queued before OK is clicked below, so it runs inside that click, while the elevated copy is
    // waiting.
    QTimer::singleShot(0, [&] {
        ranDuringTheWait = elevator.waitStarted();
        click(childNamed<QPushButton>(form, "ButtonAbbrechen"));
        if (form)
            QTest::keyClick(form, Qt::Key_Escape);
        if (form)
            form->close(); // the close box
        openDuringTheWait = form && form->isVisible();
        // Answers a second copy too, should OK start one.
        QTimer::singleShot(0, [&] { elevator.release(0); });
        // Should this click start a second copy, it would block here. The release queued above
        // still runs then, and calls() would list two runs instead of one.
        click(childNamed<QPushButton>(form, "ButtonOK"));
    });
    click(childNamed<QPushButton>(form, "ButtonOK"));

    EXPECT_TRUE(ranDuringTheWait);
    EXPECT_TRUE(openDuringTheWait);
    EXPECT_EQ(elevator.calls(), (QList<QStringList>{{program, QStringLiteral("/createlink")}}));
    // The wait over, OK ends as usual: stored and closed.
    EXPECT_FALSE(controller.isVisible());
    EXPECT_TRUE(shownTexts.isEmpty());
}

TEST_F(ElevationWaitTest, ADeclinedOrFailedAuthenticationIsReportedAndTheStoreGoesOn)
{
    const struct
    {
        // Gives the direction of the change and, negated, the state expected of both entries at
        // the end.
        bool create;
        // pkexec exits with 126 when the authentication dialog is dismissed and with 127 when
        // authorization is not obtained or an error occurs.
        int exitCode;
        const char *headline;
        int error;
    } cases[] = {
        {true, 126, "Cannot create autostart", ECANCELED},
        {true, 127, "Cannot create autostart", EACCES},
        {false, 126, "Cannot remove autostart", ECANCELED},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.headline + std::string(" ") + std::to_string(c.exitCode));
        shownTexts.clear();
        QTemporaryDir folder;
        StandInElevator answering(folder.path());
        answering.answerAtOnce(c.exitCode);
        // The current user's entry is to change too: removed beside a new
        // all-users entry, added in place of the old one.
        if (c.create) {
            ASSERT_TRUE(links().create(false));
        }
        TFormConfiguration *form = openChangingAllUsers(c.create);
        ASSERT_NE(form, nullptr);
        control<QCheckBox>("CheckBoxAutostartCurrentUser")->setChecked(!c.create);
        click(childNamed<QPushButton>(form, "ButtonOK"));
        EXPECT_EQ(answering.calls().size(), 1);
        EXPECT_EQ(shownTexts, QStringList{QString::fromLatin1(c.headline) + u'\n' + program + QStringLiteral("\n\n")
                                          + qt_error_string(c.error)});
        // With create true, neither entry is left: the all-users one was not made and the user's
        // own was removed. With false, both are there: the old one stayed and the user's own was
        // added.
        EXPECT_EQ(links().exists(true), !c.create) << "the entry stays as it was";
        EXPECT_EQ(links().exists(false), !c.create) << "the steps after it still ran";
        EXPECT_FALSE(controller.isVisible());
        processReleases();
        // The cases share the fixture's folders, and after {false, 126} both entries exist. The
        // next case has to start with neither.
        links().remove(false);
        QFile::remove(links().linkPath(true));
    }
}

// The quit ends the flag for the whole process: in a child of its own.
TEST_F(ElevationWaitTest, QuitFromTheTrayDuringTheWaitEndsTheProgramWithoutWaitingForTheCopy)
{
    // This style starts the test binary afresh for the child instead of only forking, so the
    // fixture and its elevator are set up again there.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            MainController core{MainController::Facilities{}};
            FakeNotify notify;
            FakeInformation information;
            FakeDialogs dialogs;
            core.link({notify, information, dialogs, mainWindow, preview});
            core.createTrayIcon();
            QMenu *menu = core.getTrayMenu();
            QPointer<TFormConfiguration> form = openChangingAllUsers();
            bool quitClicked = false;
            QTimer::singleShot(0, [&] {
                // The outer timer runs from exec() and then blocks in the click on OK; this inner
                // one runs during that wait. An early return leaves quitClicked false, so the
                // child cannot exit with 0.
                QTimer::singleShot(0, [&] {
                    if (!elevator.waitStarted() || !menu)
                        return;
                    menu->popup(QPoint(20, 20));
                    QAction *exit = menu->findChild<QAction *>(QStringLiteral("TrayExit"));
                    // The item's geometry is of use for a click only once the menu is really on
                    // screen.
                    if (!exit || !QTest::qWaitForWindowExposed(menu))
                        return;
                    quitClicked = true;
                    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(exit).center());
                });
                click(childNamed<QPushButton>(form, "ButtonOK"));
            });
            QCoreApplication::exec();
            const bool copyLeftRunning = elevator.ended() == 0;
            elevator.release(0);
            std::_Exit(quitClicked && copyLeftRunning && GlobalSettings::isTerminating() && !(form && form->isVisible())
                           ? 0
                           : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
