#pragma once

#include "Settings/Crypt.h"

#include <QString>

#include <array>
#include <memory>
#include <mutex>

class Servers;
class SettingsBase;
class SettingsCommon;
class SettingsStore;
class UiHooks;

// The settings object: the stored-value cipher and the table of sections, and
// the passes over them: load at start-up, save whenever something changed,
// export into a new ini file for a portable edition. Every part of the program
// takes a section from the table at its fixed index.
//
// Passes never overlap: each holds the pass lock from opening its store to
// resetting the cipher chain, since the chain, the last error and the change
// marks are shared by all of them.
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

    // Without a user interface (NoUi).
    Settings();
    explicit Settings(UiHooks &ui);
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
    // The user interface the settings report to, as the program gave it.
    UiHooks &ui() const { return userInterface; }

    // Some section has changes that no save pass has written yet.
    bool isModified() const;

    // Reads every section (the accounts into the collection). A store that
    // cannot be opened throws StoreError.
    void load(Servers *servers);
    void loadFrom(SettingsStore *store, Servers *servers);
    // Writes the changed sections into the store of the moment; false with
    // getLastError() when that failed (a store that cannot be opened too).
    bool save(Servers *servers);
    // The save pass into the store. With exporting set every section is
    // written, in its export form, and the change marks stay as they are.
    // When the store fails, every section written by the pass is marked
    // changed again: its changes never reached the file.
    bool saveTo(SettingsStore *store, Servers *servers, bool exporting);
    // Writes every setting into a new ini file at the path (an older file
    // there is replaced). The settings in memory and their change marks stay as
    // they are, so the normal store gets pending changes with its next save; a
    // failed export leaves no file.
    bool exportTo(const QString &path, Servers *servers);
    // The last save at exit: from then on passes write nothing. Frees the
    // accounts, last first.
    void saveAndClose(Servers *servers);
    bool isClosed() const;

    // "" after a successful save or export, else the reason of the failure.
    QString getLastError() const;

    // Keeps every pass out while the caller changes what the passes read
    // without a lock of their own: the settings window rewrites the block
    // lists under it, since a portable edition may be exporting them on its
    // thread. Never call it inside a pass.
    std::unique_lock<std::mutex> holdPasses() const { return std::unique_lock(passLock); }

protected:
    // Takes every account out of the collection and frees it, last first.
    static void deleteAccounts(Servers &servers);

    std::array<std::unique_ptr<SettingsBase>, sectionCount> sections;

private:
    UiHooks &userInterface;

    void loadFromLocked(SettingsStore *store, Servers *servers);
    bool saveLocked(Servers *servers);
    bool saveToLocked(SettingsStore *store, Servers *servers, bool exporting);
    void setLastError(const QString &text);

    mutable std::mutex passLock;
    bool closed = false;              // under passLock
    mutable std::mutex lastErrorLock; // read on the main thread while an export runs
    QString lastError;
};
