#pragma once

#include "Settings/AccountAccess.h"
#include "Settings/SettingsBase.h"

class Servers;

// The accounts, stored as the sections "Server0", "Server1", ... in the order
// of the account collection. Registers no entries: the load creates the
// accounts and appends them to the collection, the save writes them back and
// erases the one section past the last account. The passwords continue the
// cipher chain of the pass.
class SettingsServer : public SettingsBase
{
public:
    explicit SettingsServer(Crypt *crypt);

    // Given by the settings before every pass.
    void setServers(Servers *collection) { servers = collection; }
    // The account of section i starts its first countdown at i seconds.
    void setStagger(bool value) { stagger = value; }

    // Reads sections until the first one without a description; a section of
    // an unknown type is skipped and still counts.
    bool load(SettingsStore *store) override;
    // An exporting save writes the portable forms of ProgramName,
    // ProgramParameter and SoundName; the accounts stay as they are.
    bool save(SettingsStore *store) override;

    static QString sectionName(int index);

    // How accounts are created and their protocol settings reached: the POP3
    // and IMAP accounts of the program unless another access is set (before
    // the first pass). Without one the passes touch no account.
    static void setAccountAccess(const AccountAccess *access);
    static const AccountAccess *accountAccess();
    static const AccountAccess *protocolAccountAccess();

private:
    void loadAccount(SettingsStore &store, const AccountAccess &access, int index, AccountAccess::Type type);
    void saveAccount(SettingsStore &store, const AccountAccess &access, int index, const BasePropertyServer &server);

    Servers *servers = nullptr;
    bool stagger = false;
};
