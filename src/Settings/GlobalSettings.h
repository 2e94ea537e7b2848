#pragma once

#include "Settings/Settings.h"

#include <memory>

#include <QtGlobal>

class GarbageCollector;

// The global application object: the one settings object, through which every
// part of the program reaches the settings sections, and the program-wide state
// that the checking engine uses from every thread.
class GlobalSettings : public Settings
{
public:
    // The one object; set first thing in its constructor (code running during
    // the load already finds it), cleared by its destructor.
    static GlobalSettings *instance;

    // The start-up path passes the load flag set; the load passes over the
    // sections, accounts and mail cache are not part of the object yet.
    explicit GlobalSettings(bool load);
    ~GlobalSettings() override;
    GlobalSettings(const GlobalSettings &) = delete;
    GlobalSettings &operator=(const GlobalSettings &) = delete;

    Settings *getSettings() { return this; }
    // Deferred freeing of mails and accounts that worker threads may still use.
    GarbageCollector *getGarbageCollector() { return garbageCollector.get(); }

    // The quit flag: set once when the program quits, never cleared.
    static void setTerminating();
    static bool isTerminating();

    static void countQueriedMail();
    static void countDeletedMail();
    static qint32 getQueriedMailCount();
    static qint32 getDeletedMailCount();

    // True for 127/8, 10/8, 172.16/12 and 192.168/16. The address is in network
    // byte order, as inet_addr() returns it.
    static bool isPrivateAddress(quint32 address);

private:
    std::unique_ptr<GarbageCollector> garbageCollector;
};
