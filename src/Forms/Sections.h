#pragma once

class SettingsCommon;
class SettingsDeleteMails;
class SettingsDetail;
class SettingsMain;
class SettingsNotify;
class UiHooks;

// The settings sections the windows read, each null while no settings are
// loaded (before start-up finished, or in a test without them).
namespace Sections {
SettingsCommon *common();
SettingsNotify *notify();
SettingsMain *main();
SettingsDetail *detail();
SettingsDeleteMails *deleteMails();
// The user interface the settings were given (the program's FormHooks, a
// test's fake); NoUi while no settings are loaded.
UiHooks &ui();
} // namespace Sections
