/*
 * Checks that the desktop facilities refuse politely when they cannot work: hot keys, keyboard LED
 * and full-screen test without an X connection, and the sound player with paths that hold no
 * sound.
 */
#include "Forms/Desktop/HotKeyWord.h"
#include "Forms/Desktop/SoundEffectPlayer.h"
#include "Forms/Desktop/X11FullScreenProbe.h"
#include "Forms/Desktop/X11HotKeys.h"
#include "Forms/Desktop/X11KeyboardLed.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Offscreen has no X connection: every X facility says "not available"
// instead of touching a null connection.
TEST(OffscreenFacilities, HotKeysCannotBeRegisteredButClearingSucceeds)
{
    auto hotKeys = X11HotKeys::forApplication();
    EXPECT_FALSE(hotKeys->registerHotKey(0, HotKeyWord::CtrlFlag | 0x41));
    // A hot key word of 0 means none. Clearing needs no X server, so it succeeds where registering
    // fails; the two calls below only have to return.
    EXPECT_TRUE(hotKeys->registerHotKey(0, 0));
    hotKeys->unregisterHotKey(0);
    hotKeys->remapKeys();
}

TEST(OffscreenFacilities, LedCannotBeSwitched)
{
    auto led = X11KeyboardLed::forApplication();
    EXPECT_FALSE(led->setScrollLockLed(true));
    EXPECT_FALSE(led->setScrollLockLed(false));
    EXPECT_FALSE(led->isScrollLockLedOn());
}

TEST(OffscreenFacilities, FullScreenTestSaysNo)
{
    EXPECT_FALSE(X11FullScreenProbe::forApplication()->isFullScreenInFront());
}

TEST(SoundEffectPlayerTest, FilesThatCannotBePlayedAreSkipped)
{
    QTemporaryDir folder;
    SoundEffectPlayer player;
    // An empty path, a missing file and a folder, which exists but is no file: each must be turned
    // down before playing starts.
    for (const QString &path : {QString(), folder.filePath(QStringLiteral("missing.wav")), folder.path()}) {
        player.playFile(path);
        EXPECT_FALSE(player.lastPlayStarted()) << path.toStdString();
    }
}

} // namespace
