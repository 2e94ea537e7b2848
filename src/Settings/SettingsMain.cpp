/*
 * Adds one on/off entry to the common window entries, on by default; any stored non-zero number
 * reads as true.
 */
#include "Settings/SettingsMain.h"

SettingsMain::SettingsMain() : SettingsWindow(QStringLiteral("MainWindow"), 520, 320, 3)
{
    addEntry(std::make_unique<SettingsEntry>(QStringLiteral("Logo"), SettingsEntryType::Bool, 1));
}

bool SettingsMain::getLogo() const { return getInt(u"Logo", 1) != 0; }

void SettingsMain::setLogo(bool value) { setInt(u"Logo", value ? 1 : 0); }
