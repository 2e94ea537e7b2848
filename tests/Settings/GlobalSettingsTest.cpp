/*
 * Checks how long the single settings instance is reachable and which store the settings are
 * opened from. The first test builds and destroys a GlobalSettings object in an inner scope and
 * looks at the static pointer before, during and after. The second points the executable folder at
 * a temporary directory and lets the presence of velmorant.ini there decide the type of the store.
 */
#include "Settings/GlobalSettings.h"

#include "Platform/AppPaths.h"
#include "Platform/Stores/MemIniFile.h"
#include "Platform/Stores/RegistryStore.h"
#include "Settings/SettingsCommon.h"
#include "support/XdgFixture.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(GlobalSettings, TheOneInstanceReachesTheCommonSectionAtIndexZero)
{
    EXPECT_EQ(GlobalSettings::instance, nullptr);
    {
        GlobalSettings global(false);
        ASSERT_EQ(GlobalSettings::instance, &global);
        Settings *settings = GlobalSettings::instance->getSettings();
        EXPECT_EQ(settings->getSection(Settings::CommonSection), settings->getCommon());
        EXPECT_EQ(settings->getCommon()->getSection(), "Settings");
        EXPECT_TRUE(settings->getCommon()->getSpamChangeSubject());
        EXPECT_EQ(settings->getSection(-1), nullptr);
        // The index one past the last section must give null, just as -1 does.
        EXPECT_EQ(settings->getSection(Settings::sectionCount), nullptr);

        EXPECT_FALSE(settings->isModified());
        settings->getCommon()->setLanguage("de");
        EXPECT_TRUE(settings->isModified());
    }
    EXPECT_EQ(GlobalSettings::instance, nullptr);
}

TEST(GlobalSettings, TheStoreIsThePortableFileWhileItExistsElseTheUsersHive)
{
    XdgFixture xdg;
    QTemporaryDir programFolder;
    AppPaths::setExecutableFolderForTesting(programFolder.path());

    auto store = Settings::openStore();
    auto *registry = dynamic_cast<RegistryStore *>(store.get());
    ASSERT_NE(registry, nullptr);
    EXPECT_EQ(registry->hiveFile(), xdg.path("config/Kestrovan/Velmorant/settings.reg"));

    QFile ini(programFolder.filePath("velmorant.ini"));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("[Settings]\r\nLanguage=fr\r\n");
    ini.close();
    // The choice is made anew by each openStore call, so creating the file is enough to switch. It
    // is closed first so that its buffered bytes are on disk.
    store = Settings::openStore();
    auto *portable = dynamic_cast<MemIniFile *>(store.get());
    ASSERT_NE(portable, nullptr);
    EXPECT_EQ(portable->readString("Settings", "Language", ""), "fr");

    // The override would otherwise still name the temporary directory after that is removed.
    AppPaths::setExecutableFolderForTesting({});
}
