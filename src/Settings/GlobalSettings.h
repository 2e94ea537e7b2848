#pragma once

#include "Settings/Settings.h"

#include <QString>
#include <QtGlobal>

#include "Accounts/MailStore.h"
#include "Accounts/CheckOptions.h"

#include <atomic>
#include <functional>
#include <memory>
#include <set>
#include <vector>

class BasePropertyServer;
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
    // The user interface is the one the settings and what they own report to;
    // without one, NoUi answers.
    explicit GlobalSettings(bool load);
    GlobalSettings(UiHooks &ui, bool load);
    // The program's start: with CachedMails::Later the accounts start empty and
    // loadCachedMails fills them in while the windows are up.
    enum class CachedMails { Now, Later };
    GlobalSettings(UiHooks &ui, bool load, CachedMails mails);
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
    bool isLoadComplete() const { return loadComplete.load(); }

    // The cached mails of an object made with CachedMails::Later, on the
    // thread that loads them, once: each account is handed on as its last file
    // is loaded (MailStore::loadAll). The accounts stay alive meanwhile, also
    // those the user deletes. False when stopLoading ended it early.
    bool loadCachedMails(const std::function<void(MailStore::LoadedAccount)> &handOver);
    // Main thread. Whether the account's cached mails are still on their way
    // (its check would take every listed mail for new): the check asked for is
    // kept and the call gives true.
    bool deferCheckUntilLoaded(const BasePropertyServer *account);
    // Main thread, as an account's mails are in its list: whether a check waits.
    bool cachedMailsLoaded(const BasePropertyServer *account);
    // Main thread, once the load has ended (or stopped): no account waits any
    // more; the event ids of those whose check waited.
    std::vector<quint64> endCachedMailLoad();
    // Main thread: made with CachedMails::Later and endCachedMailLoad not called yet.
    bool isLoadingCachedMails() const { return cachedMailsPending; }

    // The quit flag: set once when the program quits, never cleared.
    static void setTerminating();
    static bool isTerminating();

    static void countQueriedMail();
    static void countDeletedMail();
    static qint32 getQueriedMailCount();
    static qint32 getDeletedMailCount();

    // What a check started now reads of the settings, for BaseServer::startQuery;
    // the defaults without a settings object.
    static CheckOptions currentCheckOptions();
    // Whether lists and notifications mark a spam mail's subject (also without
    // a settings object), for SpamCheckMail::getDisplaySubject.
    static bool marksSpamSubjects();

    // True for 127/8, 10/8, 172.16/12 and 192.168/16. The address is in network
    // byte order, as inet_addr() returns it.
    static bool isPrivateAddress(quint32 address);

private:
    std::unique_ptr<Servers> servers;
    bool loaded = false;
    std::atomic<bool> loadComplete{true};
    // Event ids of the accounts whose cached mails are still loading, and of
    // those with a check waiting for them; main thread only.
    std::set<quint64> cacheLoading;
    std::set<quint64> checksAfterLoad;
    bool cachedMailsPending = false;
    std::unique_ptr<GarbageCollector> garbageCollector;
    std::unique_ptr<MailCache> mailCache; // installed while the object lives, when it loaded
};
