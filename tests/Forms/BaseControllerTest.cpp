/*
 * Checks how a controller creates, shows, hides and releases its form, how controllers are
 * registered, and where windows are placed. Releasing a form is deferred, so the tests run
 * processReleases before they expect getForm to return null. Message boxes go through a
 * ScriptedPresenter, whose callback runs while the dialog is open and ends it with done. The
 * placement tests fill a settings section, show a controller bound to it and read the geometry of
 * the form.
 */
#include "ScriptedPresenter.h"
#include "Settings/SettingsNotify.h"
#include "TestController.h"

#include <QApplication>
#include <QHideEvent>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <QtTest/qtestspontaneevent.h>

#include <gtest/gtest.h>

namespace {

// The created counter tells a reused form from a new one: it stays at 1 through the second show
// and reaches 2 only after the form was hidden and released.
TEST(BaseControllerTest, FormExistsOnlyWhileShown)
{
    TestController controller;
    EXPECT_EQ(controller.getForm(), nullptr);
    QWidget owner;
    controller.show(&owner);
    ASSERT_NE(controller.getForm(), nullptr);
    EXPECT_TRUE(controller.isVisible());
    EXPECT_EQ(controller.getOwner(), &owner);
    EXPECT_EQ(controller.created, 1);

    // A second show reuses the form.
    controller.show(&owner);
    EXPECT_EQ(controller.created, 1);

    controller.hide();
    processReleases();
    EXPECT_EQ(controller.getForm(), nullptr);
    EXPECT_FALSE(controller.isVisible());

    controller.show();
    EXPECT_EQ(controller.created, 2);
    EXPECT_TRUE(controller.isVisible());
}

// Here the window itself is closed, not hidden through its controller, and the form has to be
// released all the same.
TEST(BaseControllerTest, ClosingTheWindowReleasesTheForm)
{
    TestController controller;
    controller.show();
    controller.getForm()->close();
    processReleases();
    EXPECT_EQ(controller.getForm(), nullptr);
}

TEST(BaseControllerTest, SpontaneousHideKeepsTheForm)
{
    TestController controller;
    controller.show();
    // The QPointer becomes null if the form is deleted. The last check needs that, because the
    // comparison before it would also hold with null on both sides.
    QPointer<TBaseForm> form = controller.getForm();
    // What the window system sends when the window is minimised.
    QHideEvent hide;
    // An event is not spontaneous when a program creates it. This helper from QtTest sets the
    // flag, which tells a minimised window from one hidden by the program.
    QSpontaneKeyEvent::setSpontaneous(&hide);
    QCoreApplication::instance()->notify(form, &hide); // sendEvent would clear the flag
    processReleases();
    EXPECT_EQ(controller.getForm(), form.data());
    EXPECT_NE(form, nullptr);
}

TEST(BaseControllerTest, ToggleShowsAndHides)
{
    TestController controller;
    controller.toggle();
    EXPECT_TRUE(controller.isVisible());
    // The window is visible now, so this call hides it and the form is released as after hide.
    controller.toggle();
    processReleases();
    EXPECT_FALSE(controller.isVisible());
    EXPECT_EQ(controller.getForm(), nullptr);
}

TEST(BaseControllerTest, NothingHappensWhileAModalDialogIsOpen)
{
    TestController shown, other;
    shown.show();
    QWidget first, second;
    // Showing and hiding once leaves first as the stored owner, against which the refused show
    // with second can be noticed later.
    other.show(&first);
    other.hide();
    processReleases();

    ScriptedPresenter presenter([&](TFormMessageDialog &dialog) {
        ASSERT_NE(QApplication::activeModalWidget(), nullptr);
        // Both calls come while the dialog is modal and must do nothing: other stays hidden and
        // shown stays visible.
        other.show(&second);
        shown.hide();
        dialog.done(1);
    });
    MessageController::show(QStringLiteral("modal"), MessageCodes::Ok, -1, &shown);
    processReleases();
    EXPECT_FALSE(other.isVisible());
    EXPECT_EQ(other.getOwner(), &first) << "a refused show must not store its owner";
    EXPECT_TRUE(shown.isVisible());
}

TEST(BaseControllerTest, HideWithAChildDialogOpenKeepsBothWindows)
{
    TestController controller;
    controller.show();
    ScriptedPresenter presenter([&](TFormMessageDialog &dialog) {
        EXPECT_EQ(controller.getChildDialog(), &dialog);
        // The window is visible, so toggle would hide it. With its child dialog open it must leave
        // both windows alone.
        controller.toggle();
        processReleases();
        EXPECT_TRUE(controller.isVisible());
        EXPECT_TRUE(dialog.isVisible());
        dialog.done(1);
    });
    MessageController::show(QStringLiteral("child"), MessageCodes::Ok, -1, &controller);
    // Without this count, a callback that never ran would let its own checks go unnoticed.
    EXPECT_EQ(presenter.calls, 1);
    EXPECT_EQ(controller.getChildDialog(), nullptr);
    // Once the dialog has ended, the same controller can be hidden again.
    controller.hide();
    processReleases();
    EXPECT_FALSE(controller.isVisible());
}

TEST(BaseControllerTest, FindActivePrefersTheActiveWindowThenTheEarliest)
{
    EXPECT_EQ(BaseController::findActive(), nullptr);
    TestController first, second, third;
    // Controllers are registered now, but none has a window, so there is still nothing to find.
    EXPECT_EQ(BaseController::findActive(), nullptr);
    second.setTakeFocus(false);
    third.setTakeFocus(false);
    // Third is shown before second, so finding second below proves that the order of registration
    // counts, not the order of showing.
    third.show();
    second.show();
    QApplication::setActiveWindow(nullptr);
    EXPECT_EQ(BaseController::findActive(), &second) << "the earlier registered of two background windows";
    QApplication::setActiveWindow(third.getForm());
    EXPECT_EQ(BaseController::findActive(), &third);
}

TEST(BaseControllerTest, RegistryOrderAndRemoval)
{
    auto a = std::make_unique<TestController>();
    auto b = std::make_unique<TestController>();
    auto c = std::make_unique<TestController>();
    // The exact comparison needs an empty registry at the start, so no controller of an earlier
    // test may still be alive.
    EXPECT_EQ(BaseController::registered(), (std::vector<BaseController *>{a.get(), b.get(), c.get()}));
    // Removing one that is not the last moves the last into its place.
    a.reset();
    EXPECT_EQ(BaseController::registered(), (std::vector<BaseController *>{c.get(), b.get()}));

    // Twenty at most are registered; the rest still work.
    std::vector<std::unique_ptr<TestController>> many;
    // Two controllers, c and b, are already registered. With a capacity of 20, the first 18 of
    // these 25 still fit and the last 7 do not, so many.back() is an unregistered one.
    for (int i = 0; i < 25; ++i)
        many.push_back(std::make_unique<TestController>());
    EXPECT_EQ(BaseController::registered().size(), size_t(BaseController::RegistryCapacity));
    TestController &unregistered = *many.back();
    unregistered.show();
    EXPECT_TRUE(unregistered.isVisible());
    BaseController::hideAll();
    processReleases();
    EXPECT_TRUE(unregistered.isVisible()) << "hideAll does not see an unregistered controller";
    // Nothing else hides this window, since hideAll passed it by.
    unregistered.hide();
}

TEST(BaseControllerTest, HideAllHidesEveryWindow)
{
    TestController a, b;
    a.show();
    b.show();
    BaseController::hideAll();
    processReleases();
    EXPECT_FALSE(a.isVisible());
    EXPECT_FALSE(b.isVisible());
    EXPECT_EQ(a.getForm(), nullptr);
}

TEST(BaseControllerTest, ModalPromptStaysInFront)
{
    TestController prompt, other;
    prompt.setModal(true);
    prompt.show();
    // Returns true while a modal prompt is showing, and false once it is hidden, as the end of the
    // test checks.
    EXPECT_TRUE(BaseController::bringModalToFront());
    // The new window becomes visible but must not keep the activation, which has to return to the
    // prompt.
    other.show();
    EXPECT_TRUE(other.isVisible());
    QCoreApplication::processEvents(); // activation arrives from the window system
    EXPECT_EQ(QApplication::activeWindow(), prompt.getForm());
    prompt.hide();
    processReleases();
    EXPECT_FALSE(BaseController::bringModalToFront());
}

TEST(BaseControllerTest, DestroyingAControllerWithItsWindowOpen)
{
    auto controller = std::make_unique<TestController>();
    controller->show();
    // Watches the form after its controller is gone; it turns null only when the form is really
    // deleted.
    QPointer<TBaseForm> form = controller->getForm();
    controller.reset();
    processReleases();
    EXPECT_EQ(form, nullptr);
}

TEST(BaseControllerTest, ActionHelpersIgnoreMissingActions)
{
    // With null these calls only have to return without a crash. The same helpers are then tried
    // on a real action.
    BaseController::setActionCaption(nullptr, QStringLiteral("x"));
    BaseController::setActionChecked(nullptr, true);
    BaseController::setActionEnabled(nullptr, false);
    QAction action;
    // Only a checkable action can be checked, so the check of isChecked below would fail without
    // this.
    action.setCheckable(true);
    BaseController::setActionCaption(&action, QStringLiteral("Caption"));
    BaseController::setActionChecked(&action, true);
    BaseController::setActionEnabled(&action, false);
    EXPECT_EQ(action.text(), QStringLiteral("Caption"));
    EXPECT_TRUE(action.isChecked());
    EXPECT_FALSE(action.isEnabled());
}

// A form rectangle and the top left corner it should get. Only a point is expected because the
// size is left as it is.
struct MonitorCase
{
    QRect form;
    QPoint expected;
};

// Each overshoot is subtracted from the position. A form at y 900 and 300 high ends at 1200, which
// is 160 past the work area's 1040, so it moves to 740. On the second monitor, which ends at x
// 3840, a form at 3800 and 200 wide overshoots by 160 and moves to 3640.
TEST(TBaseFormTest, KeepOnMonitorTable)
{
    const QRect monitor(0, 0, 1920, 1080);
    const QRect work(0, 0, 1920, 1040); // task bar at the bottom
    const MonitorCase cases[] = {
        {QRect(100, 100, 400, 300), QPoint(100, 100)},
        // 50 pixels beyond the right edge: moved 50 to the left.
        {QRect(1570, 100, 400, 300), QPoint(1520, 100)},
        // Touching the right edge exactly counts as outside; no visible change.
        {QRect(1520, 100, 400, 300), QPoint(1520, 100)},
        // Into the task bar: moved up to the work area.
        {QRect(100, 900, 400, 300), QPoint(100, 740)},
        {QRect(-30, -20, 400, 300), QPoint(0, 0)},
        // Larger than the work area: left and top win.
        {QRect(-100, -100, 2500, 1500), QPoint(0, 0)},
    };
    for (const MonitorCase &c : cases)
        EXPECT_EQ(TBaseForm::keepOnMonitor(c.form, monitor, work), c.expected) << c.form.x() << "," << c.form.y();
    // A second monitor to the right.
    EXPECT_EQ(
        TBaseForm::keepOnMonitor(QRect(3800, 10, 200, 100), QRect(1920, 0, 1920, 1080), QRect(1920, 0, 1920, 1080)),
        QPoint(3640, 10));
}

} // namespace

namespace {

// Takes its position from a settings section instead of centring on the owner. The tests declare
// the section before the controller, so that it outlives it.
class PlacedController : public TestController
{
public:
    explicit PlacedController(SettingsWindow *section)
    {
        setWindowSettings(section);
        setCenterOnOwner(false);
    }
};

TEST(BaseControllerTest, PlacementIsRestoredOnCreationAndStoredOnHide)
{
    SettingsNotify section;
    section.setInt(u"X", 100);
    section.setInt(u"Y", 120);
    section.setInt(u"Width", 300);
    section.setInt(u"Height", 200);
    section.setInt(u"Maximized", 0);
    // Clears the flag after the setup, so that finding it set later shows that hiding wrote the
    // placement.
    section.setModified(false);
    PlacedController controller(&section);
    controller.show();
    ASSERT_NE(controller.getForm(), nullptr);
    EXPECT_EQ(controller.getForm()->geometry(), QRect(100, 120, 300, 200));

    // All four values differ from the stored ones, so a value that was not saved would show up in
    // the next form.
    controller.getForm()->setGeometry(150, 160, 320, 210);
    controller.hide();
    processReleases();
    EXPECT_TRUE(section.isModified());

    // The fresh form of the next show comes back where the last one was.
    controller.show();
    EXPECT_EQ(controller.getForm()->geometry(), QRect(150, 160, 320, 210));
    controller.hide();
    processReleases();
}

// A form whose layout holds it at 240 x 180 at least.
class LaidOutController : public PlacedController
{
public:
    using PlacedController::PlacedController;

protected:
    void createForm() override
    {
        // A second call must not add another button and layout to a form that already exists.
        if (getForm())
            return;
        // The base class makes the form, which has to exist before a layout can be put on it.
        PlacedController::createForm();
        auto *content = new QPushButton(QStringLiteral("Content"));
        content->setMinimumSize(240, 180);
        (new QVBoxLayout(getForm()))->addWidget(content);
    }
};

TEST(BaseControllerTest, AStoredSizeOfNoneOrBelowTheMinimumStillPutsTheWindowOnTheDesktop)
{
    // Spans all screens of the desktop. Its bottom and right are the last pixels inside it, not
    // the first ones beyond.
    const QRect desktop = QGuiApplication::primaryScreen()->virtualGeometry();
    struct Case
    {
        const char *name;
        QRect stored;
    };
    // Each stored rectangle starts near an edge and is smaller than the layout allows. On a
    // desktop 1080 high, the first starts at y 1074; grown to 180 it would end 174 pixels too low,
    // so the position has to be corrected for the real size.
    const Case cases[] = {
        {"height -1 at the bottom", {10, desktop.bottom() - 5, 300, -1}},
        {"no width at the right", {desktop.right() - 5, 10, 0, 200}},
        {"one pixel high at the bottom", {10, desktop.bottom(), 300, 1}},
        {"one pixel wide at the right", {desktop.right(), 10, 1, 200}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new section and controller for each case, so that no placement carries over.
        SettingsNotify section;
        section.setInt(u"X", c.stored.x());
        section.setInt(u"Y", c.stored.y());
        section.setInt(u"Width", c.stored.width());
        section.setInt(u"Height", c.stored.height());
        section.setInt(u"Maximized", 0);
        LaidOutController controller(&section);
        controller.show();
        ASSERT_NE(controller.getForm(), nullptr);
        const QRect placed = controller.getForm()->geometry();
        EXPECT_TRUE(desktop.contains(placed))
            << placed.x() << "," << placed.y() << " " << placed.width() << "x" << placed.height();
        EXPECT_GE(placed.width(), 240);
        EXPECT_GE(placed.height(), 180);
        controller.hide();
        processReleases();
    }
}

} // namespace
