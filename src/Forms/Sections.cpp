/*
 * Each accessor finds its section by index through the global settings instance at the moment of
 * the call, keeping no pointer of its own, so loading or dropping the settings takes effect on the
 * next call.
 */
#include "Sections.h"

#include "Settings/GlobalSettings.h"
#include "Settings/SettingsCommon.h"
#include "Settings/SettingsDeleteMails.h"
#include "Settings/SettingsDetail.h"
#include "Settings/SettingsMain.h"
#include "Settings/SettingsNotify.h"
#include "Settings/UiHooks.h"

namespace {

// The cast is unchecked: type and index must belong together in each accessor below, as a
// mismatched pair still compiles.
template <typename Section>
Section *section(int index)
{
    GlobalSettings *global = GlobalSettings::instance;
    return global ? static_cast<Section *>(global->getSettings()->getSection(index)) : nullptr;
}

} // namespace

namespace Sections {

SettingsCommon *common() { return section<SettingsCommon>(Settings::CommonSection); }
SettingsNotify *notify() { return section<SettingsNotify>(Settings::NotifySection); }
SettingsMain *main() { return section<SettingsMain>(Settings::MainSection); }
SettingsDetail *detail() { return section<SettingsDetail>(Settings::DetailSection); }
SettingsDeleteMails *deleteMails() { return section<SettingsDeleteMails>(Settings::DeleteMailsSection); }

UiHooks &ui()
{
    GlobalSettings *global = GlobalSettings::instance;
    return global ? global->ui() : NoUi::shared();
}

} // namespace Sections
