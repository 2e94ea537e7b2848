#include "Settings/Settings.h"

#include "Platform/AppPaths.h"
#include "Platform/Stores/MemIniFile.h"
#include "Platform/Stores/RegistryStore.h"
#include "Settings/SettingsCommon.h"
#include "Settings/SettingsSpamList.h"

#include <QDir>
#include <QFileInfo>

Settings::Settings()
{
    sections[CommonSection] = std::make_unique<SettingsCommon>(this);
    sections[SpamListSection] = std::make_unique<SettingsSpamList>();
}

Settings::~Settings()
{
    for (auto &section : sections)
        section.reset(); // in table order, before the cipher
}

QString Settings::getIniFileName()
{
    return QDir(AppPaths::executableFolder()).filePath(QStringLiteral("velmorant.ini"));
}

bool Settings::isPortable()
{
    return QFileInfo::exists(getIniFileName());
}

std::unique_ptr<SettingsStore> Settings::openStore()
{
    if (isPortable())
        return std::make_unique<MemIniFile>(getIniFileName());
    return std::make_unique<RegistryStore>();
}

SettingsBase *Settings::getSection(int index) const
{
    return index >= 0 && index < sectionCount ? sections[index].get() : nullptr;
}

SettingsCommon *Settings::getCommon() const
{
    return static_cast<SettingsCommon *>(sections[CommonSection].get());
}

bool Settings::isModified() const
{
    for (const auto &section : sections)
        if (section && section->isModified())
            return true;
    return false;
}
