#pragma once

#include "Settings/Settings.h"

#include <QString>
#include <QtGlobal>

#include <memory>

class GarbageCollector;
class MailCache;
class Servers;

// The global application object: the one settings object, through which every
// part of the program reaches the settings sections, the owner of the accounts
// and of the garbage collector, and the program-wide state that the checking
// engine uses from every thread.
class GlobalSettings : public Settings
{
public:
    // The one object; set first thing in its constructor (code running during
    // the load already finds it), cleared by its destructor.
    static GlobalSettings *instance;

    // The program's web addresses and command-line switches.
    static const QString webSite;
    static const QString faqAddress;
    static const QString translationsAddress;
    static const QString donateAddress;
    static const QString downloadAddress;
    static const QString versionFileAddress;
    static const QString importSwitch;     // "/r ": the next argument is a registry file to import
    static const QString createLinkSwitch; // "/createlink"
    static const QString deleteLinkSwitch; // "/deletelink"

    // With the load flag (the start-up path) it loads every setting, creates
    // the accounts, installs the mail cache of the data folder and reads the
    // cached mails, and its destructor saves.
    explicit GlobalSettings(bool load);
    // Cancels a running portable edition, saves when loaded, frees the accounts.
    ~GlobalSettings() override;
    GlobalSettings(const GlobalSettings &) = delete;
    GlobalSettings &operator=(const GlobalSettings &) = delete;

    Settings *getSettings() { return this; }
    Servers *getServers() const { return servers.get(); }
    GarbageCollector *getGarbageCollector() const { return garbageCollector.get(); }

    bool save();
    // The quit path, right after setTerminating(): stops a portable edition
    // being written, saves a last time, closes the settings, frees the accounts.
    void saveAndClose();
    // Callable from any thread: the accounts it reads stay alive meanwhile.
    bool exportTo(const QString &path);

    // Any thread: a start-up load running now or later ends before its next
    // cached mail. Once asked, the program only saves and ends.
    static void stopLoading();
    // False when the load ended early; the accounts then lack cached mails.
    bool isLoadComplete() const { return loadComplete; }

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
    std::unique_ptr<Servers> servers;
    bool loaded = false;
    bool loadComplete = true;
    std::unique_ptr<GarbageCollector> garbageCollector;
    std::unique_ptr<MailCache> mailCache; // installed while the object lives, when it loaded
};
