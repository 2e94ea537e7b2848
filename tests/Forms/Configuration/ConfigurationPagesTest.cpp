/*
 * Checks that a settings window shows the stored values, stores edits on OK and drops them on
 * cancel. A table of bindings covers the controls that map to one setting each; the other tests
 * cover proxy types, hot keys, fonts, the page tree and values that no control can show. Most of
 * them follow one path: fill the settings, open the window, act on named widgets, press OK,
 * compare. The hot-key tests that need real bookkeeping link a MainController to a scripted
 * grabbing service in place of the fake core.
 */
#include "ConfigurationFixture.h"
#include "Forms/AccountDialogs.h"
#include "Forms/AddNewServer/AddNewServerController.h"
#include "Forms/EditServer/EditServerController.h"

#include "Forms/Configuration/HotKeyEdit.h"
#include "Forms/Core/MainController.h"
#include "Forms/Desktop/HotKeyService.h"
#include "support/FakeLinks.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGroupBox>
#include <QKeyEvent>
#include <QPushButton>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTest>
#include <QTreeWidget>

#include <map>

namespace {

using Common = SettingsCommon;
using Detail = SettingsDetail;

// One control and the setting it shows: the value the settings hold before
// the window opens (shown by the control), and the value the control is set
// to before OK (stored into the setting).
struct Binding
{
    // Also the trace text, so a failure in a loop names its control.
    const char *control;
    std::function<QVariant(Common &, Detail &)> read;
    std::function<void(Common &, Detail &, const QVariant &)> write;
    // Must differ from the stored value; otherwise the final comparison would pass even if OK
    // wrote nothing.
    QVariant loaded;
    QVariant stored;
};

// Builds a row for a setter that takes its argument by value. Value is deduced from getter and
// setter together, so both must use the same type. The table may still give a plain int for
// another integer type, as value<Value>() converts it.
template <typename Value>
Binding common(const char *control, Value (Common::*getter)() const, void (Common::*setter)(Value), QVariant loaded,
               QVariant stored)
{
    return {control, [getter](Common &c, Detail &) { return QVariant::fromValue((c.*getter)()); },
            [setter](Common &c, Detail &, const QVariant &v) { (c.*setter)(v.value<Value>()); }, loaded, stored};
}

// The same row for a setter that takes a const reference; the setter's signature alone selects
// between the two overloads.
template <typename Value>
Binding common(const char *control, Value (Common::*getter)() const, void (Common::*setter)(const Value &),
               QVariant loaded, QVariant stored)
{
    return {control, [getter](Common &c, Detail &) { return QVariant::fromValue((c.*getter)()); },
            [setter](Common &c, Detail &, const QVariant &v) { (c.*setter)(v.value<Value>()); }, loaded, stored};
}

// One value is enough for a flag: the stored one is its opposite, so a row with true expects false
// after OK.
Binding detail(const char *control, bool (Detail::*getter)() const, void (Detail::*setter)(bool), bool loaded)
{
    return {control, [getter](Common &, Detail &d) { return QVariant((d.*getter)()); },
            [setter](Common &, Detail &d, const QVariant &v) { (d.*setter)(v.toBool()); }, loaded, !loaded};
}

// Built on the first call and shared afterwards. Proxy type, font and hot keys are not rows here,
// because their stored value depends on more than one control; they have tests of their own.
const std::vector<Binding> &bindings()
{
    // Numbers for radio groups are button positions: 2 and 3 for GBDoppelklickListe mean that the
    // third button is checked on opening and the fourth before OK. The same holds for the tray
    // click groups. For combo boxes the number is the current index.
    static const std::vector<Binding> table = {
        // card 0
        common("ShowVelmorantWindowOnStartup", &Common::getShowVelmorantWindowOnStartup,
               &Common::setShowVelmorantWindowOnStartup, true, false),
        common("GBDoppelklickListe", &Common::getDoubleClick, &Common::setDoubleClick, 2, 3),
        // card 1
        detail("CheckBoxPreferHtmlContent", &Detail::getPreferHtmlContent, &Detail::setPreferHtmlContent, false),
        detail("CheckBoxShowLinks", &Detail::getShowClickableLinks, &Detail::setShowClickableLinks, false),
        detail("CheckBoxShowLinksWarning", &Detail::getWarnOnLinkClick, &Detail::setWarnOnLinkClick, false),
        common("NumberBoxLines", &Common::getMessageLines, &Common::setMessageLines, 250, 4000),
        common("NumberBoxKb", &Common::getMessageKB, &Common::setMessageKB, 7, 64),
        common("CheckBoxAutoabfrageNachLoeschen", &Common::getAutoQueryOnMessageDelete,
               &Common::setAutoQueryOnMessageDelete, false, true),
        common("CheckBoxConfirmDeletion", &Common::getConfirmDeletion, &Common::setConfirmDeletion, false, true),
        detail("CheckBoxReadNextMailAfterDelete", &Detail::getReadNextEmailAfetrDelete,
               &Detail::setReadNextEmailAfetrDelete, true),
        // card 2
        common("ShowVelmorant", &Common::getShowVelmorant, &Common::setShowVelmorant, true, false),
        common("ShowDetails", &Common::getShowDetails, &Common::setShowDetails, true, false),
        common("FlashLED", &Common::getFlashLED, &Common::setFlashLED, true, false),
        common("DeactivateNotifyOnClose", &Common::getDeactivateNotifyOnClose, &Common::setDeactivateNotifyOnClose,
               false, true),
        common("CheckBoxSuppressNotifications", &Common::getSuppressNotifications, &Common::setSuppressNotifications,
               true, false),
        common("ShowDialog", &Common::getShowDialog, &Common::setShowDialog, true, false),
        common("CheckBoxDialogAlwaysOnTop", &Common::getAlwaysOnTop, &Common::setAlwaysOnTop, true, false),
        common("ShowBalloonTips", &Common::getShowBalloonTips, &Common::setShowBalloonTips, true, false),
        common("RadioGroupBalloonClick", &Common::getTrayBalloonClick, &Common::setTrayBalloonClick, 2, 1),
        // card 3
        common("PfadKlang", &Common::getSoundName, &Common::setSoundName, QString("/snd/a b.wav"),
               QString("/snd/new.wav")),
        common("PlayWav", &Common::getPlaySound, &Common::setPlaySound, true, false),
        common("PlaySpeaker", &Common::getPlaySpeaker, &Common::setPlaySpeaker, true, false),
        // card 4
        common("PfadProgramm", &Common::getProgramName, &Common::setProgramName, QString("/usr/bin/mailer"),
               QString("https://mail.example.org")),
        common("Optionen", &Common::getProgramParameter, &Common::setProgramParameter, QString("-compose"),
               QString("--new \"x y\"")),
        common("AutostartEMailProgramm", &Common::getRunProgram, &Common::setRunProgram, true, false),
        common("CloseOnEMailStart", &Common::getCloseOnEMailStart, &Common::setCloseOnEMailStart, true, false),
        common("DeactivateNotifyOnEMailStart", &Common::getDeactivateNotifyOnEMailStart,
               &Common::setDeactivateNotifyOnEMailStart, false, true),
        // card 5
        common("NumberBoxUpdateDays", &Common::getUpdateAutoCheck, &Common::setUpdateAutoCheck, 14, 30),
        // card 6
        common("ProxyName", &Common::getProxyName, &Common::setProxyName, QString("proxy.lan"), QString("p2.lan")),
        common("NumberBoxProxyPort", &Common::getProxyPort, &Common::setProxyPort, 3128, 8888),
        common("ProxyUsername", &Common::getProxyUsername, &Common::setProxyUsername, QString("ann"), QString("bob")),
        common("ProxyPassword", &Common::getProxyPassword, &Common::setProxyPassword, QString("s3cr\u00e9t"),
               QString("other")),
        common("SocksName", &Common::getSocksName, &Common::setSocksName, QString("socks.lan"), QString("s2.lan")),
        common("NumberBoxSocksPort", &Common::getSocksPort, &Common::setSocksPort, 1081, 9050),
        common("SocksUsername", &Common::getSocksUsername, &Common::setSocksUsername, QString("cy"), QString("di")),
        common("SocksPassword", &Common::getSocksPassword, &Common::setSocksPassword, QString("pw1"), QString("pw2")),
        common("ProxyUseForQuerying", &Common::getProxyUseForQuerying, &Common::setProxyUseForQuerying, true, false),
        // card 7
        common("SpamAktiviert", &Common::getSpamCheck, &Common::setSpamCheck, true, false),
        common("SpamKeineBenachrichtigung", &Common::getSpamNoNotification, &Common::setSpamNoNotification, true,
               false),
        common("SpamBetreffErweitern", &Common::getSpamChangeSubject, &Common::setSpamChangeSubject, false, true),
        // card 8
        common("GBDoppelklickSymbol", &Common::getTrayDoubleClick, &Common::setTrayDoubleClick, 4, 2),
        common("GBLinksklickSymbol", &Common::getTrayLeftClick, &Common::setTrayLeftClick, 2, 1),
        common("CheckBoxNotificationIconsHighRes", &Common::getTrayIconHighRes, &Common::setTrayIconHighRes, true,
               false),
        common("CheckBoxTrayIconShowQuerySymbol", &Common::getTrayIconShowQuerySymbol,
               &Common::setTrayIconShowQuerySymbol, false, true),
        // card 12
        common("NumberBoxStartDelay", &Common::getStartDelay, &Common::setStartDelay, 45, 0),
        common("ComboBoxTranslationErrors", &Common::getTranslationError, &Common::setTranslationError, 2, 1),
    };
    return table;
}

} // namespace

class ConfigurationPagesTest : public ConfigurationFixture
{};

TEST_F(ConfigurationPagesTest, EveryControlLoadsAndStoresItsSetting)
{
    // All settings are filled before the window opens, since the controls are compared with them
    // right after opening.
    for (const Binding &b : bindings())
        b.write(*common(), *detail(), b.loaded);
    open();
    for (const Binding &b : bindings()) {
        SCOPED_TRACE(b.control);
        QWidget *widget = control<QWidget>(b.control);
        ASSERT_NE(widget, nullptr);
        EXPECT_EQ(controlValue(widget), b.loaded);
        // Some controls are disabled by the state of others: ProxyName, for one, is enabled only
        // for proxy type 2, which this test does not set. Enabling each one puts it in the state
        // in which a user could edit it.
        widget->setEnabled(true);
        setControlValue(widget, b.stored);
    }
    pressOk();
    EXPECT_FALSE(controller.isVisible());
    // Compared in a second loop after OK, when all controls have been changed. A control that
    // overwrites the setting of another row therefore shows up as a failure of that row.
    for (const Binding &b : bindings()) {
        SCOPED_TRACE(b.control);
        EXPECT_EQ(b.read(*common(), *detail()), b.stored);
    }
}

TEST_F(ConfigurationPagesTest, CancelStoresNothing)
{
    common()->setShowDialog(true);
    common()->setProxyName("kept.lan");
    open();
    // One flag and one text are edited, so both kinds of control are shown to be discarded.
    control<QCheckBox>("ShowDialog")->setChecked(false);
    control<QLineEdit>("ProxyName")->setText("changed.lan");
    trigger("ActionCancel");
    EXPECT_FALSE(controller.isVisible());
    EXPECT_TRUE(common()->getShowDialog());
    EXPECT_EQ(common()->getProxyName(), "kept.lan");
}

TEST_F(ConfigurationPagesTest, ValuesWithoutAButtonLeaveTheDefaultsAndStoreZero)
{
    // None of these three numbers belongs to a button: the window has to open without a match and
    // without choosing an arbitrary button.
    common()->setDoubleClick(9);
    common()->setTrayBalloonClick(7);
    common()->setProxyType(6);
    open();
    // The two groups differ: the list group keeps a button checked by default, while the balloon
    // group is left with none, which controlValue() reports as -1. OK stores 0 for both, so the -1
    // does not reach the settings.
    EXPECT_TRUE(control<QRadioButton>("RadioIgnorieren")->isChecked());
    EXPECT_EQ(controlValue(control<QGroupBox>("RadioGroupBalloonClick")), -1);
    for (const char *name :
         {"RadioButtonProxyNone", "RadioButtonProxySystem", "RadioButtonProxyHttp", "RadioButtonProxySocks"})
        EXPECT_FALSE(control<QRadioButton>(name)->isChecked()) << name;
    pressOk();
    EXPECT_EQ(common()->getDoubleClick(), 0);
    EXPECT_EQ(common()->getTrayBalloonClick(), 0);
    EXPECT_EQ(common()->getProxyType(), 6); // no proxy button checked: the key keeps its value
}

TEST_F(ConfigurationPagesTest, UpdateQueryOffShowsOneDisabledDayAndStoresZero)
{
    // Zero days means that the query is off. The box cannot show that as a number, so the state is
    // split between a cleared check box and a disabled day field showing 1.
    common()->setUpdateAutoCheck(0);
    open();
    EXPECT_FALSE(control<QCheckBox>("UpdateAutoCheck")->isChecked());
    EXPECT_FALSE(control<QSpinBox>("NumberBoxUpdateDays")->isEnabled());
    EXPECT_FALSE(control<QLabel>("LabelCheckEvery")->isEnabled());
    EXPECT_EQ(control<QSpinBox>("NumberBoxUpdateDays")->value(), 1);
    EXPECT_EQ(control<QLabel>("UpdateLabelLast")->text(), "-");
    // setValue() works on a disabled field too. The cleared check box wins over the 9, and 0 is
    // stored.
    control<QSpinBox>("NumberBoxUpdateDays")->setValue(9);
    pressOk();
    EXPECT_EQ(common()->getUpdateAutoCheck(), 0);
}

// A stored font this system lacks (the default names a font of another
// system) shows a fixed-width font; a listed one is kept.
TEST_F(ConfigurationPagesTest, AnUnknownFontFallsBackToAFixedWidthOne)
{
    common()->setFontName(QStringLiteral("No Such Font Family"));
    open();
    QComboBox *fonts = control<QComboBox>("CBFontName");
    // At least two entries are needed, as a second font is picked from the list further down.
    ASSERT_GT(fonts->count(), 1);
    const QString fallback = fonts->currentText();
    EXPECT_TRUE(QFontDatabase::isFixedPitch(fallback)) << qPrintable(fallback);
    // QFontInfo gives the family really in use, which may differ from the requested one. If the
    // list has it, the fallback must be that font; if not, being fixed-width is all that is
    // required. Both the search and the comparison ignore case.
    const QFontInfo fixed(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    if (fonts->findText(fixed.family(), Qt::MatchFixedString) >= 0) {
        EXPECT_EQ(fallback.toLower(), fixed.family().toLower());
    }
    // The preview label has to follow the fallback, not the unknown name in the settings.
    EXPECT_EQ(control<QLabel>("LabelFontVorschau")->font().family(), fallback);

    // Picks a font other than the fallback: with entry 0 current it takes entry 1, otherwise entry
    // 0. If the window fell back for listed fonts as well, the last check would fail.
    const QString other = fonts->itemText(fonts->currentIndex() == 0 ? 1 : 0);
    // The window is closed and released first, so the next opening reads the new font name.
    controller.hide();
    processReleases();
    common()->setFontName(other);
    open();
    EXPECT_EQ(control<QComboBox>("CBFontName")->currentText(), other);
}

TEST_F(ConfigurationPagesTest, ProxyTypeEnablesItsFields)
{
    const struct
    {
        int type;
        const char *checked;
        // Expected enabled states. Only type 2 opens the HTTP fields and only type 3 the SOCKS
        // fields. The query option is enabled for types 1 and 2, but not for 3.
        bool http, socks, system, useForQuerying;
    } cases[] = {
        {0, "RadioButtonProxyNone", false, false, false, false},
        {1, "RadioButtonProxySystem", false, false, true, true},
        {2, "RadioButtonProxyHttp", true, false, false, true},
        {3, "RadioButtonProxySocks", false, true, false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.type);
        // Set anew in each round, because the round before ended by storing 3.
        common()->setProxyType(c.type);
        open();
        EXPECT_TRUE(control<QRadioButton>(c.checked)->isChecked());
        EXPECT_EQ(control<QLineEdit>("ProxyName")->isEnabled(), c.http);
        EXPECT_EQ(control<QLineEdit>("ProxyPassword")->isEnabled(), c.http);
        EXPECT_EQ(control<QLineEdit>("SocksName")->isEnabled(), c.socks);
        EXPECT_EQ(control<QSpinBox>("NumberBoxSocksPort")->isEnabled(), c.socks);
        EXPECT_EQ(control<QLabel>("LabelSystemProxy")->isEnabled(), c.system);
        EXPECT_EQ(control<QCheckBox>("ProxyUseForQuerying")->isEnabled(), c.useForQuerying);
        // Another type chosen by a click is stored.
        control<QRadioButton>("RadioButtonProxySocks")->click();
        // For types 0 to 2 the click must have cleared the button checked on opening. For type 3
        // that button is the clicked one and stays checked, hence the exception.
        EXPECT_FALSE(control<QRadioButton>(c.checked)->isChecked() && c.type != 3);
        pressOk();
        EXPECT_EQ(common()->getProxyType(), 3);
    }
}

TEST_F(ConfigurationPagesTest, EnablingRulesFollowTheirBoxes)
{
    common()->setShowDialog(false);
    common()->setShowBalloonTips(false);
    open();
    EXPECT_FALSE(control<QCheckBox>("CheckBoxDialogAlwaysOnTop")->isEnabled());
    EXPECT_FALSE(control<QGroupBox>("RadioGroupBalloonClick")->isEnabled());
    // The dependent controls must react while the window is open, not just when it loads.
    control<QCheckBox>("ShowDialog")->setChecked(true);
    control<QCheckBox>("ShowBalloonTips")->setChecked(true);
    EXPECT_TRUE(control<QCheckBox>("CheckBoxDialogAlwaysOnTop")->isEnabled());
    EXPECT_TRUE(control<QGroupBox>("RadioGroupBalloonClick")->isEnabled());
}

TEST_F(ConfigurationPagesTest, OpensOnTheFirstPageEveryTimeAndTheProgramPageOnRequest)
{
    TFormConfiguration *form = open();
    EXPECT_EQ(control<QStackedWidget>("CardPanel")->currentIndex(), 0);
    EXPECT_EQ(control<QLabel>("LabelTitle")->text(), "Velmorant Window");
    // Tree nodes and cards are numbered differently, because a group takes a node but has no card.
    // Nodes 2 and 6 are groups, so node 9 shows card 9 - 2 = 7.
    form->selectNode(9);
    EXPECT_EQ(control<QStackedWidget>("CardPanel")->currentIndex(), 7);
    form->selectNode(2); // a group: nothing changes
    EXPECT_EQ(control<QStackedWidget>("CardPanel")->currentIndex(), 7);
    // Closed on card 7, the window must come back on card 0: the last page is not remembered.
    controller.hide();
    processReleases();
    form = open();
    EXPECT_EQ(control<QStackedWidget>("CardPanel")->currentIndex(), 0);
    EXPECT_EQ(pageNode(form, 2)->text(0), "Notification");
    EXPECT_EQ(pageNode(form, 6)->text(0), "Networking");
    controller.hide();
    processReleases();
    // Opens the closed window directly on card 4, past the usual first page.
    controller.showEMailProgramPage(nullptr);
    EXPECT_EQ(control<QStackedWidget>("CardPanel")->currentIndex(), 4);
    EXPECT_EQ(control<QLabel>("LabelTitle")->text(), "E-Mail Program");
}

TEST_F(ConfigurationPagesTest, ARejectedProgramPathStoresNothingAndShowsItsPage)
{
    QStringList checked;
    // Replaces the fixture's hook that accepts any path. This one accepts an empty path or one
    // starting with "http" and records each question, so the test can count them.
    core.on.checkMailProgramPath = [&](const QString &path, bool showError) {
        EXPECT_TRUE(showError);
        checked.append(path);
        return path.isEmpty() || path.startsWith("http");
    };
    // This flag is the witness: it is edited together with the bad path and must stay false in the
    // settings as long as the path is rejected.
    common()->setShowDialog(false);
    open();
    control<QCheckBox>("ShowDialog")->setChecked(true);
    control<QLineEdit>("PfadProgramm")->setText("/no/such/mailer");
    pressOk();
    // A rejected path keeps the window open and brings up the card with the path field, whichever
    // card was shown before.
    EXPECT_TRUE(controller.isVisible());
    EXPECT_EQ(control<QStackedWidget>("CardPanel")->currentIndex(), 4);
    EXPECT_FALSE(common()->getShowDialog());
    EXPECT_TRUE(control<QCheckBox>("ShowDialog")->isChecked()); // the edits stay
    // With the path cleared, the second OK passes and stores the earlier edit as well.
    control<QLineEdit>("PfadProgramm")->setText("");
    pressOk();
    EXPECT_FALSE(controller.isVisible());
    EXPECT_TRUE(common()->getShowDialog());
    // Each OK asks once, with the text in the field at that moment.
    EXPECT_EQ(checked, (QStringList{"/no/such/mailer", ""}));
}

TEST_F(ConfigurationPagesTest, HotKeysAreRegisteredThroughTheCoreWithTheirLabels)
{
    struct Registration
    {
        int id;
        int shortcut;
        QString name;
    };
    std::vector<Registration> registered;
    // Stands in for the core: it records the call, stores the word and refuses one combination. A
    // hot-key word joins 0x4000 for Ctrl, 0x8000 for Alt and 0x2000 for Shift with a key code in
    // the low byte.
    core.on.registerHotKey = [&](int id, int shortcut, const QString &name) {
        registered.push_back({id, shortcut, name});
        // The core stores the key, also one it could not register (Ctrl+Alt+Q here).
        common()->setHotKey(id, quint16(shortcut));
        return shortcut != (0x4000 | 0x8000 | 'Q');
    };
    common()->setHotKey(3, 0x4000 | 'A');
    open();
    auto *queryAll = control<HotKeyEdit>("HotKeyQueryAll");
    EXPECT_EQ(queryAll->hotKey(), 0x4000 | 'A');
    EXPECT_FALSE(queryAll->text().isEmpty());
    // Sent straight to the widget, so the window needs no keyboard focus. Shift+F7 becomes 0x2000
    // | 0x76 = 0x2076 and replaces the loaded Ctrl+A.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_F7, Qt::ShiftModifier);
    QApplication::sendEvent(queryAll, &press);
    EXPECT_EQ(queryAll->hotKey(), 0x2000 | 0x76);
    control<HotKeyEdit>("HotKeyQueryManual")->setHotKey(0x4000 | 0x8000 | 'Q');
    pressOk();
    // OK passes on all six ids in ascending order, including those without a key, not just the two
    // that were edited.
    ASSERT_EQ(registered.size(), 6u);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(registered[i].id, i);
    EXPECT_EQ(registered[3].shortcut, 0x2000 | 0x76);
    EXPECT_EQ(registered[3].name, "Query all servers");
    EXPECT_EQ(registered[5].name, "Query manual servers");
    EXPECT_EQ(common()->getHotKey(3), 0x2000 | 0x76);
    // The refused combination is still in the settings, because the hook above stores before it
    // answers. The window itself does not take it back.
    EXPECT_EQ(common()->getHotKey(5), 0x4000 | 0x8000 | 'Q');
    EXPECT_EQ(common()->getHotKey(0), 0);
}

// Grabs as the X11 service does while another program holds one combination;
// without an X connection it grabs nothing.
class ScriptedHotKeys : public HotKeyService
{
public:
    bool registerHotKey(int id, quint16 shortcut) override
    {
        // The old grab goes first, even if the new one then fails. After a refusal the id holds
        // nothing, and a caller that wants the old combination back has to register it again.
        unregisterHotKey(id);
        if (!available || shortcut == held)
            return false;
        keys[id] = shortcut;
        return true;
    }
    void unregisterHotKey(int id) override { keys.erase(id); }
    // The handler is dropped: this service records grabs but reports no key presses.
    void setHandler(Handler) override {}
    bool isAvailable() const override { return available; }

    // The grabs now in force, by hot-key id.
    std::map<int, quint16> keys;
    // The one combination that another program owns; registering it fails for every id.
    quint16 held = 0;
    bool available = true;
};

TEST_F(ConfigurationPagesTest, ANewHotKeyThatAnotherProgramHoldsLeavesTheOldOneWorking)
{
    // Ctrl+Alt+A is 0x4000 | 0x8000 | 0x41 = 0xC041; the held Ctrl+Alt+Q is 0xC051.
    const quint16 old = HotKeyEdit::wordFor(Qt::Key_A, Qt::ControlModifier | Qt::AltModifier);
    ScriptedHotKeys keys;
    keys.held = HotKeyEdit::wordFor(Qt::Key_Q, Qt::ControlModifier | Qt::AltModifier);
    common()->setHotKey(3, old);
    MainController core({&keys, nullptr, nullptr, nullptr, {}, false});
    // Links the window again, now to a real MainController, so that OK reaches the scripted
    // service. The other collaborators remain the fixture's own.
    controller.link({core, ConfigurationFixture::notify, mainWindow, preview, desktop});
    FakeNotify notify;
    FakeInformation information;
    FakeDialogs dialogs;
    core.link({notify, information, dialogs, mainWindow, preview});
    // Puts the old combination into the service, so that there is a grab to lose. Without it the
    // check for id 3 below would prove nothing about restoring.
    ASSERT_TRUE(core.registerHotKey(3, old, QString())); // as at start
    open();
    EXPECT_TRUE(control<QLabel>("LabelHotKeysInactive")->isHidden());
    auto *queryAll = control<HotKeyEdit>("HotKeyQueryAll");
    QTest::keyClick(queryAll, Qt::Key_Q, Qt::ControlModifier | Qt::AltModifier);
    // Confirms that the typed keys form the very word the service refuses; otherwise OK would
    // succeed and the test would miss its case.
    ASSERT_EQ(queryAll->hotKey(), keys.held);
    pressOk();
    // Exactly one message: the ids without a key must not add any of their own.
    EXPECT_EQ(shownTexts, QStringList{"Cannot register hot key for 'Query all servers'!"});
    ASSERT_EQ(keys.keys.count(3), 1u) << "the old key was let go";
    // Service and settings must agree on the old word. If the refused one were stored, the
    // settings would name a key that is not grabbed.
    EXPECT_EQ(keys.keys.at(3), old);
    EXPECT_EQ(common()->getHotKey(3), old);
}

TEST_F(ConfigurationPagesTest, WithoutAnyHotKeysOneNoticeAndThePageSaysWhy)
{
    ScriptedHotKeys keys;
    keys.available = false;
    // Gives each id its own combination: id 0 gets Ctrl+Alt+A, id 2 gets Ctrl+Alt+C. With every
    // grab refused, a message for each id would give many texts.
    for (int id = 0; id < MainController::HotKeyCount; ++id)
        common()->setHotKey(id, HotKeyEdit::wordFor(Qt::Key_A + id, Qt::ControlModifier | Qt::AltModifier));
    MainController core({&keys, nullptr, nullptr, nullptr, {}, false});
    controller.link({core, ConfigurationFixture::notify, mainWindow, preview, desktop});
    FakeNotify notify;
    FakeInformation information;
    FakeDialogs dialogs;
    core.link({notify, information, dialogs, mainWindow, preview});
    // The second round checks that the notice is not repeated when the window is opened and
    // confirmed again.
    for (int round = 0; round < 2; ++round) {
        open();
        EXPECT_FALSE(control<QLabel>("LabelHotKeysInactive")->isHidden());
        pressOk();
    }
    ASSERT_EQ(shownTexts.size(), 1) << shownTexts.join(u'\n').toStdString();
    // The message and the label on the page must have the same wording. The label is read after
    // OK, so the form must still be reachable here.
    EXPECT_EQ(shownTexts.first(), control<QLabel>("LabelHotKeysInactive")->text());
    // A service that is not available must not erase the user's keys: all words stay as they were
    // set.
    for (int id = 0; id < MainController::HotKeyCount; ++id)
        EXPECT_EQ(common()->getHotKey(id), HotKeyEdit::wordFor(Qt::Key_A + id, Qt::ControlModifier | Qt::AltModifier));
}

TEST_F(ConfigurationPagesTest, TheLedWarningDescribesTheLightThisProgramSwitches)
{
    // Starts switched off, so that the click below switches it on.
    common()->setFlashLED(false);
    TFormConfiguration *form = open();
    form->activateWindow();
    // The click waits until the window is active; if that does not happen in time, the test stops
    // here.
    ASSERT_TRUE(QTest::qWaitForWindowActive(form));
    // click() acts as a user would and also emits clicked(), which setChecked() does not.
    control<QCheckBox>("FlashLED")->click();
    ASSERT_EQ(shownTexts.size(), 1);
    EXPECT_FALSE(shownTexts.first().contains(QStringLiteral("simulated"))) << shownTexts.first().toStdString();
    EXPECT_TRUE(shownTexts.first().contains(QStringLiteral("Scroll Lock light"))) << shownTexts.first().toStdString();
}

TEST_F(ConfigurationPagesTest, TheDoubleClickChoiceSaysWhenTheTrayReportsNone)
{
    open();
    EXPECT_TRUE(control<QLabel>("LabelTrayDoubleClickMissing")->isHidden());
    controller.hide();
    processReleases();
    // Changed while the window is closed, so the second opening must ask again instead of keeping
    // the first answer.
    core.on.trayMissesDoubleClick = [] { return true; };
    open();
    EXPECT_FALSE(control<QLabel>("LabelTrayDoubleClickMissing")->isHidden());
}

// Checks the key encoding without a settings window. Each word is the sum of its modifier bits and
// a key code: Alt+Shift+5 gives 0x8000 | 0x2000 | 0x35 = 0xA035. A key without a code, such as the
// dead grave, gives 0 even with Ctrl held, so no word consists of a modifier alone.
TEST(HotKeyEdit, WordsAndKeys)
{
    const struct
    {
        int key;
        Qt::KeyboardModifiers modifiers;
        quint16 word;
    } cases[] = {
        {Qt::Key_A, Qt::ControlModifier, 0x4000 | 'A'},
        {Qt::Key_5, Qt::AltModifier | Qt::ShiftModifier, 0x8000 | 0x2000 | '5'},
        {Qt::Key_F12, Qt::ControlModifier | Qt::AltModifier, 0x4000 | 0x8000 | 0x7B},
        {Qt::Key_Insert, Qt::ShiftModifier, 0x2000 | 0x2D},
        {Qt::Key_Dead_Grave, Qt::ControlModifier, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.word);
        EXPECT_EQ(HotKeyEdit::wordFor(c.key, c.modifiers), c.word);
    }
    EXPECT_EQ(HotKeyEdit::textFor(0), "");
    // A word whose key part is unknown has no text at all, not even the name of its modifier.
    EXPECT_EQ(HotKeyEdit::textFor(0x4000 | 0x1FFF), "");
    HotKeyEdit edit;
    edit.setHotKey(0x4000 | 'A');
    QKeyEvent plain(QEvent::KeyPress, Qt::Key_B, Qt::NoModifier);
    QApplication::sendEvent(&edit, &plain);
    EXPECT_EQ(edit.hotKey(), 0x4000 | 'A'); // a key alone is no hot key
    // Backspace without a modifier is the exception to the rule above: it clears the field to 0,
    // the value for no hot key.
    QKeyEvent erase(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
    QApplication::sendEvent(&edit, &erase);
    EXPECT_EQ(edit.hotKey(), 0);
    EXPECT_TRUE(edit.text().isEmpty());
}

TEST_F(ConfigurationPagesTest, BalloonAndDialogTestsReportWhatFailed)
{
    // Checks the sample texts and then reports failure, so that the window has something to tell
    // the user.
    core.on.showBalloon = [](const QString &title, const QString &text) {
        EXPECT_EQ(title, "Test for new mails!");
        EXPECT_EQ(text, "Mail from: Subject");
        return false;
    };
    open();
    control<QPushButton>("ButtonTestBalloonTips")->click();
    control<QPushButton>("ButtonTestDialog")->click();
    // The texts come in the order of the clicks. The second arises because this test sets up no
    // server, which the dialog test needs.
    EXPECT_EQ(shownTexts, (QStringList{"Cannot show Balloon Tip!", "You must create at least one server!"}));
}

TEST_F(ConfigurationPagesTest, TheLinksOpenTheWindowAndItsProgramPage)
{
    EditServerController editor;
    AddNewServerController wizard;
    AccountDialogs dialogs(controller, editor, wizard, mainWindow);
    dialogs.showConfiguration();
    ASSERT_TRUE(controller.isVisible());
    EXPECT_EQ(control<QStackedWidget>("CardPanel")->currentIndex(), 0);
    // The window is already open here: the call has to switch the page of the existing window from
    // card 0 to card 4.
    dialogs.showEMailProgramPage();
    EXPECT_EQ(control<QStackedWidget>("CardPanel")->currentIndex(), 4);
}
