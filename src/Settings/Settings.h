#pragma once

#include "Settings/Crypt.h"

#include <QString>

#include <array>
#include <memory>

class SettingsBase;
class SettingsCommon;
class SettingsStore;

// The settings object: the stored-value cipher and the table of sections.
// Every part of the program takes a section from the table at its fixed index.
class Settings : public Crypt
{
public:
    // The section table; load order = save order = index order.
    enum SectionIndex {
        CommonSection = 0,      // SettingsCommon, "Settings"
        NotifySection = 1,      // "NotifyWindow"
        MainSection = 2,        // "MainWindow"
        DetailSection = 3,      // "DetailWindow"
        ServerSection = 4,      // "Server" + account index
        SpamListSection = 5,    // "DNSBL" + row index
        DeleteMailsSection = 6, // "DeleteMails"
    };
    static constexpr int sectionCount = 7;

    Settings();
    ~Settings() override;

    // velmorant.ini in the folder of the executable.
    static QString getIniFileName();
    // Whether that file exists now; asked anew at every call.
    static bool isPortable();
    // The store for one pass: the portable ini file when it exists, else the
    // user's registry hive. Throws StoreError when the file cannot be read.
    static std::unique_ptr<SettingsStore> openStore();

    // The section at a fixed index; null outside the table.
    SettingsBase *getSection(int index) const;
    SettingsCommon *getCommon() const;

    // Some section has changes that no save pass has written yet.
    bool isModified() const;

protected:
    std::array<std::unique_ptr<SettingsBase>, sectionCount> sections;
};
