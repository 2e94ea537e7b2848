/*
 * Checks what the configuration dialog does beyond its own window: it retranslates and repaints
 * open windows and writes or removes autostart entries. The tests prepare settings or files, open
 * the dialog, change its controls, press OK and then look at the settings, the other windows or
 * the links. They open the dialog again to see what it makes of the stored state. One fixture
 * resets the process-wide language and theme after each test, and the other records requests for
 * elevation instead of running them.
 */
#include "ConfigurationFixture.h"

#include "Forms/Theme/DarkTheme.h"
#include "Settings/LanguageSelection.h"

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QRadioButton>
#include <QTreeWidget>

namespace {

// Matches the code in column 0 exactly; column 1 holds the name shown to the user. Returns null
// for a language not in the list, so callers check before using the row.
QTreeWidgetItem *languageRow(QTreeWidget *list, const QString &code)
{
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        if (list->topLevelItem(i)->text(0) == code)
            return list->topLevelItem(i);
    return nullptr;
}

} // namespace

class ConfigurationEffectsTest : public ConfigurationFixture
{
protected:
    // Language and theme belong to the whole process and would carry over into later tests. The
    // destructor also runs when an assertion ends a test early.
    ~ConfigurationEffectsTest() override
    {
        LanguageSelection::useLanguage(QStringLiteral("en"));
        DarkTheme::setColorSchemeReader(nullptr);
        DarkTheme::setSpecificThemeMode(false, DarkTheme::darkStyleName, DarkTheme::lightStyleName);
    }
};

TEST_F(ConfigurationEffectsTest, ChangingTheLanguageRetranslatesOpenWindows)
{
    common()->setLanguage("en");
    // This window stays open throughout, so its German title later can only come from being
    // retranslated in place.
    TestController other("Basic Configuration");
    other.show();
    open();
    QTreeWidget *languages = control<QTreeWidget>("ListViewLanguages");
    ASSERT_NE(languageRow(languages, "en"), nullptr);
    EXPECT_EQ(languages->currentItem(), languageRow(languages, "en"));
    QTreeWidgetItem *german = languageRow(languages, "de");
    ASSERT_NE(german, nullptr);
    EXPECT_EQ(german->text(1), "German");
    languages->setCurrentItem(german);
    pressOk();
    EXPECT_EQ(common()->getLanguage(), "de");
    EXPECT_EQ(other.getForm()->windowTitle(), "Grundeinstellungen");
    // The dialog is opened anew to show that forms created after the change are in German too.
    open();
    EXPECT_EQ(controller.configurationForm()->windowTitle(), "Grundeinstellungen");
    EXPECT_EQ(pageNode(controller.configurationForm(), 6)->text(0), "Netzwerk");
    other.hide();
}

// The language names and the missing system proxy are shown in the chosen language.
TEST_F(ConfigurationEffectsTest, GermanNamesTheLanguagesAndTheMissingSystemProxy)
{
    // A null result means the variable was not set, which differs from being set to nothing. The
    // end of the test uses this to either remove the variable or put the old value back.
    const QByteArray savedNoProxy = qgetenv("no_proxy");
    qputenv("no_proxy", "*"); // no system proxy whatever the machine sets
    const struct
    {
        const char *language, *german, *english, *noProxy;
    } cases[] = {{"en", "German", "English", "n/a"}, {"de", "Deutsch", "Englisch", "k. A."}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.language);
        common()->setLanguage(c.language);
        // The stored setting and the active translation are separate, so both are given the
        // language.
        LanguageSelection::useLanguage(c.language);
        open();
        QTreeWidget *languages = control<QTreeWidget>("ListViewLanguages");
        ASSERT_NE(languageRow(languages, "de"), nullptr);
        ASSERT_NE(languageRow(languages, "en"), nullptr);
        EXPECT_EQ(languageRow(languages, "de")->text(1), c.german);
        EXPECT_EQ(languageRow(languages, "en")->text(1), c.english);
        EXPECT_EQ(control<QLabel>("LabelSystemProxy")->text(), c.noProxy);
        // The next pass needs a new form that is built in its own language.
        controller.hide();
        processReleases();
    }
    if (savedNoProxy.isNull())
        qunsetenv("no_proxy");
    else
        qputenv("no_proxy", savedNoProxy);
}

TEST_F(ConfigurationEffectsTest, SelectingTheCurrentLanguageRetranslatesNothing)
{
    common()->setLanguage("en");
    TestController other("Basic Configuration");
    other.show();
    // The active translation is now German while the open window keeps its English title. If OK
    // retranslated the windows under it, the title would change.
    LanguageSelection::useLanguage("de");
    open();
    pressOk(); // "en" stays selected and equals the setting
    EXPECT_EQ(other.getForm()->windowTitle(), "Basic Configuration");
    other.hide();
}

TEST_F(ConfigurationEffectsTest, LongerLanguageCodesPreselectOnlyEnglish)
{
    // "en_GB" falls back to the "en" row, but "de_DE" does not fall back to "de" and leaves no row
    // selected.
    const struct
    {
        const char *setting;
        const char *selected; // "" for none
    } cases[] = {{"de", "de"}, {"en_GB", "en"}, {"de_DE", ""}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.setting);
        common()->setLanguage(c.setting);
        open();
        QTreeWidgetItem *current = control<QTreeWidget>("ListViewLanguages")->currentItem();
        // No current row becomes an empty string, which is how the table writes none.
        EXPECT_EQ(current ? current->text(0) : QString(), QString(c.selected));
        controller.hide();
        processReleases();
    }
}

TEST_F(ConfigurationEffectsTest, SwitchingTheThemeRepaintsOpenWindows)
{
    // Replaces the desktop's own answer, so the automatic mode gives the same result on any
    // machine.
    DarkTheme::setColorSchemeReader([] { return std::optional<uint>(1); });
    common()->setDarkMode(0);
    QWidget outside; // a window of no controller stays open through the switch
    outside.show();
    open();
    EXPECT_EQ(controlValue(control<QGroupBox>("RadioGroupDarkMode")), 0);
    control<QRadioButton>("RadioDarkModeOn")->setChecked(true);
    pressOk();
    EXPECT_EQ(common()->getDarkMode(), 1);
    EXPECT_EQ(DarkTheme::currentStyleName(), DarkTheme::darkStyleName);
    EXPECT_EQ(outside.palette().color(QPalette::Window), DarkTheme::darkPalette().color(QPalette::Window));
    open();
    // Off comes between the two dark results, so the dark style at the end has to come from the
    // automatic choice and is not left over from the first switch.
    control<QRadioButton>("RadioDarkModeOff")->setChecked(true);
    pressOk();
    EXPECT_EQ(outside.palette().color(QPalette::Window), DarkTheme::lightPalette().color(QPalette::Window));
    open();
    control<QRadioButton>("RadioDarkModeAutomatic")->setChecked(true);
    pressOk();
    EXPECT_EQ(common()->getDarkMode(), 2);
    EXPECT_EQ(DarkTheme::currentStyleName(), DarkTheme::darkStyleName); // the desktop says dark
}

TEST_F(ConfigurationEffectsTest, NoDarkModeItemStoresOff)
{
    // No radio button stands for 7, so none is checked and the group reads as -1. OK then stores
    // 0, although nothing was changed in the dialog.
    common()->setDarkMode(7);
    open();
    EXPECT_EQ(controlValue(control<QGroupBox>("RadioGroupDarkMode")), -1);
    pressOk();
    EXPECT_EQ(common()->getDarkMode(), 0);
}

// Autostart: the entries lie in the temporary XDG tree of the fixture.
class ConfigurationAutostartTest : public ConfigurationFixture
{
protected:
    // Built anew on each call because tests change program after the fixture was constructed.
    ShellLinks links() const
    {
        ShellLinks result;
        result.init(ShellLinks::programLinkName, program);
        return result;
    }
    QStringList elevated;
    // Each request becomes one line with the program, its arguments and the error text. Returning
    // true reports success although nothing was run, so a test that needs the entry has to create
    // it itself.
    void recordElevation()
    {
        desktop.on.runElevated = [this](const QString &exe, const QStringList &arguments, const QString &errorText) {
            elevated.append(exe + " " + arguments.join(' ') + " | " + errorText);
            return true;
        };
    }
};

TEST_F(ConfigurationAutostartTest, BoxesShowTheEntriesFound)
{
    // An entry for all users takes precedence: the box for the current user is then unchecked and
    // disabled, even if that user has an entry too, as in the last row.
    const struct
    {
        bool all, user;
        bool allChecked, allEnabled, userChecked, userEnabled;
    } cases[] = {
        {false, false, false, true, false, true},
        {true, false, true, true, false, false},
        {false, true, false, false, true, true},
        {true, true, true, true, false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(QString("all %1 user %2").arg(c.all).arg(c.user).toStdString());
        QDir().mkpath(QFileInfo(links().linkPath(true)).absolutePath());
        // Entries of the previous row would otherwise still be there.
        QFile::remove(links().linkPath(true));
        QFile::remove(links().linkPath(false));
        if (c.all) {
            // An empty file is enough here, as the box only depends on the entry being there.
            QFile file(links().linkPath(true));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
        if (c.user) {
            ASSERT_TRUE(links().create(false));
        }
        open();
        EXPECT_EQ(control<QCheckBox>("CheckBoxAutostartAllUsers")->isChecked(), c.allChecked);
        EXPECT_EQ(control<QCheckBox>("CheckBoxAutostartAllUsers")->isEnabled(), c.allEnabled);
        EXPECT_EQ(control<QCheckBox>("CheckBoxAutostartCurrentUser")->isChecked(), c.userChecked);
        EXPECT_EQ(control<QCheckBox>("CheckBoxAutostartCurrentUser")->isEnabled(), c.userEnabled);
        controller.hide();
        processReleases();
    }
}

TEST_F(ConfigurationAutostartTest, CurrentUserEntryIsWrittenAndRemovedDirectly)
{
    // The space and the percent sign both have a special meaning in the command line of a desktop
    // entry.
    program = "/opt/My Apps/100% velmorant";
    recordElevation();
    open();
    control<QCheckBox>("CheckBoxAutostartCurrentUser")->setChecked(true);
    // Checking one box disables the other at once, so both cannot be chosen together.
    EXPECT_FALSE(control<QCheckBox>("CheckBoxAutostartAllUsers")->isEnabled());
    pressOk();
    EXPECT_TRUE(links().exists(false));
    open();
    EXPECT_TRUE(control<QCheckBox>("CheckBoxAutostartCurrentUser")->isChecked());
    control<QCheckBox>("CheckBoxAutostartCurrentUser")->setChecked(false);
    pressOk();
    EXPECT_FALSE(links().exists(false));
    // The current user's entry is the user's own file, so neither writing nor removing it may ask
    // for elevation.
    EXPECT_TRUE(elevated.isEmpty());
}

TEST_F(ConfigurationAutostartTest, AllUsersEntryRunsTheProgramElevated)
{
    // The path may be a symbolic link, so it is resolved first and the owner checked is that of
    // the real file. The test needs a program that only root can change.
    program = QFileInfo("/usr/bin/env").canonicalFilePath();
    if (QFileInfo(program).ownerId() != 0)
        GTEST_SKIP() << "no root-owned /usr/bin/env";
    recordElevation();
    open();
    control<QCheckBox>("CheckBoxAutostartAllUsers")->setChecked(true);
    pressOk();
    ASSERT_EQ(elevated, QStringList{program + " /createlink | Cannot create autostart"});
    // The recorder ran nothing, so the entry is made here. The dialog then opens with the box
    // checked, and unchecking it is a real change.
    ASSERT_TRUE(links().create(true)); // what the elevated copy does
    open();
    control<QCheckBox>("CheckBoxAutostartAllUsers")->setChecked(false);
    pressOk();
    // If the second request is missing, value returns an empty string and the check fails without
    // reading past the end.
    EXPECT_EQ(elevated.value(1), program + " /deletelink | Cannot remove autostart");
    EXPECT_TRUE(shownTexts.isEmpty());
}

TEST_F(ConfigurationAutostartTest, AllUsersEntryRefusedForAProgramUsersCanChange)
{
    // The tester owns this file and could replace it, so running it elevated must be refused with
    // a message and without creating an entry.
    program = xdg.path("velmorant"); // in a folder of the tester, below /tmp
    QFile file(program);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    recordElevation();
    open();
    control<QCheckBox>("CheckBoxAutostartAllUsers")->setChecked(true);
    pressOk();
    EXPECT_TRUE(elevated.isEmpty());
    ASSERT_EQ(shownTexts.size(), 1);
    EXPECT_TRUE(shownTexts[0].startsWith("Cannot create autostart"));
    EXPECT_FALSE(links().exists(true));
}

TEST_F(ConfigurationAutostartTest, WithBothEntriesOkRemovesTheCurrentUsersOne)
{
    recordElevation();
    QDir().mkpath(QFileInfo(links().linkPath(true)).absolutePath());
    QFile all(links().linkPath(true));
    ASSERT_TRUE(all.open(QIODevice::WriteOnly));
    all.close();
    ASSERT_TRUE(links().create(false));
    open();
    // The box for the current user opens unchecked and disabled, so OK alone removes that entry.
    // The entry for all users is unchanged and needs no elevation.
    pressOk();
    EXPECT_FALSE(links().exists(false));
    EXPECT_TRUE(links().exists(true));
    EXPECT_TRUE(elevated.isEmpty());
}
