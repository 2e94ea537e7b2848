/*
 * Builds and tears down the program's one settings object together with the accounts, garbage
 * collector and mail cache it owns. Cached mails are read either inside the constructor or later
 * by loadCachedMails on another thread; for the later way, two sets of event ids record which
 * accounts are still loading and which of them have a check waiting. Functions that read accounts
 * off the main thread register with the garbage collector first, so that an account deleted
 * meanwhile stays allocated. The checking engine gets its settings as separate copies, and the
 * mail counts and quit flag are passed on to EngineState.
 */
#include "Settings/GlobalSettings.h"

#include "Accounts/GarbageCollector.h"
#include "Accounts/MailStore.h"
#include "Accounts/BasePropertyServer.h"
#include "Accounts/EngineState.h"
#include "Accounts/Servers.h"
#include "Platform/LockedField.h"
#include "Platform/Network/PrivateNetworks.h"
#include "Platform/ThreadRegistry.h"
#include "Settings/PortableEdition.h"
#include "Settings/SettingsBase.h"
#include "Settings/SettingsTexts.h"
#include "Settings/SettingsCommon.h"
#include "Settings/SettingsSpamList.h"
#include "Settings/UiHooks.h"

#include <atomic>
#include "Platform/Texts/Gettext.h"

using SettingsTexts::_;

using Gettext::N_;

namespace {

// Not tied to an object, so stopLoading can set it at any time. Nothing here sets it back, so a
// stop asked for before a load begins also ends that load.
std::atomic<bool> loadStopped{false};

} // namespace

GlobalSettings *GlobalSettings::instance = nullptr;

const QString GlobalSettings::webSite = QStringLiteral("https://velmorant.kestrovan.example");
// Built from webSite, which must stay defined above: statics of one file are initialised in the
// order they are written.
const QString GlobalSettings::faqAddress = webSite + QStringLiteral("/faq.shtml");
const QString GlobalSettings::translationsAddress = webSite + QStringLiteral("/translations.shtml");
const QString GlobalSettings::donateAddress = webSite + QStringLiteral("/spenden.shtml");
const QString GlobalSettings::downloadAddress = webSite + QStringLiteral("/download.shtml");
const QString GlobalSettings::versionFileAddress = webSite + QStringLiteral("/velmorant2_version.txt");
// The trailing blank belongs to the value; Importexport::restartArguments trims it off before
// passing the switch as an argument.
const QString GlobalSettings::importSwitch = QStringLiteral("/r ");
const QString GlobalSettings::createLinkSwitch = QStringLiteral("/createlink");
const QString GlobalSettings::deleteLinkSwitch = QStringLiteral("/deletelink");

GlobalSettings::GlobalSettings(bool load) : GlobalSettings(NoUi::shared(), load, CachedMails::Now) {}

GlobalSettings::GlobalSettings(UiHooks &ui, bool load) : GlobalSettings(ui, load, CachedMails::Now) {}

GlobalSettings::GlobalSettings(UiHooks &ui, bool load, CachedMails mails) : Settings(ui)
{
    instance = this;
    EngineState::resetMailCounts();
    MailStore::setPortable(isPortable());
    servers = std::make_unique<Servers>();
    garbageCollector = std::make_unique<GarbageCollector>();
    GarbageCollector::install(garbageCollector.get());

    // The names of keys in hot-key texts: entries of the translation catalogues.
    for (const char *name :
         {N_("BkSp"), "Tab", "Esc", N_("Enter"), N_("Space"), N_("PgUp"), N_("PgDn"), N_("End"), N_("Home"), N_("Left"),
          N_("Up"), N_("Right"), N_("Down"), N_("Ins"), N_("Del"), N_("Shift+"), N_("Ctrl+"), "Alt+"})
        _(name);

    // Without the load flag, loaded stays false, and the destructor then frees the accounts
    // without saving them.
    if (load) {
        try {
            Settings::load(servers.get());
        } catch (...) {
            // The object never comes to be: nothing may find it.
            deleteAccounts(*servers);
            // A constructor that throws gets no destructor call, so the pointer set at the top
            // would otherwise be left dangling.
            instance = nullptr;
            throw;
        }
        // The cache outlives every mail: the accounts go before it.
        mailCache = std::make_unique<MailStore::Cache>(MailStore::getDataFolder());
        MailCache::install(mailCache.get());
        if (mails == CachedMails::Now) {
            loadComplete = MailStore::loadAll(MailStore::getDataFolder(), *servers, &loadStopped);
        } else {
            // Every account counts as loading from here on, so a check asked for before
            // loadCachedMails has even begun is postponed too. An account added later is not in
            // the set and can be checked at once.
            cachedMailsPending = true;
            for (int i = 0; i < servers->count(); ++i)
                cacheLoading.insert(servers->get(i)->getEventId());
        }
        loaded = true;
    }
    // From now on every account added, removed or moved is written at the next save.
    servers->setChangeHandler([this] { getSection(ServerSection)->setModified(true); });
}

GlobalSettings::~GlobalSettings()
{
    // A portable edition may be reading the accounts on its own thread, so both branches stop it
    // before anything is freed; saveAndClose does so itself.
    if (loaded)
        saveAndClose();
    else
        PortableEdition::cancelAll();
    deleteAccounts(*servers); // those of an object that never loaded, unsaved
    // Each installed pointer is withdrawn before its object is freed. The cache goes after the
    // accounts because it has to outlive their mails.
    GarbageCollector::install(nullptr);
    garbageCollector.reset();
    servers.reset();
    if (mailCache) {
        MailCache::install(nullptr);
        mailCache.reset();
    }
    // Cleared last, since the thread of a portable edition looks the object up through this
    // pointer until cancelAll has waited for it.
    instance = nullptr;
}

bool GlobalSettings::save() { return Settings::save(servers.get()); }

void GlobalSettings::saveAndClose()
{
    // The edition's export reads the accounts that are freed here.
    PortableEdition::cancelAll();
    // loaded stays true, so after the quit path the destructor comes through here a second time.
    Settings::saveAndClose(servers.get());
}

bool GlobalSettings::exportTo(const QString &path)
{
    // An account the main thread deletes meanwhile goes to the garbage
    // collector, which frees nothing while this thread is registered.
    const ThreadRegistry::ThreadId user = ThreadRegistry::currentId();
    garbageCollector->lock(user);
    const bool exported = Settings::exportTo(path, servers.get());
    garbageCollector->unlock(user);
    return exported;
}

bool GlobalSettings::loadCachedMails(const std::function<void(MailStore::LoadedAccount)> &handOver)
{
    // An account deleted meanwhile waits in the collector until the load ends.
    const ThreadRegistry::ThreadId user = ThreadRegistry::currentId();
    garbageCollector->lock(user);
    const bool complete = MailStore::loadAll(MailStore::getDataFolder(), *servers, &loadStopped, handOver);
    garbageCollector->unlock(user);
    // loadComplete starts out true, so for a postponed load isLoadComplete has a meaning only
    // after this line; until then isLoadingCachedMails is the question to ask.
    loadComplete = complete;
    return complete;
}

bool GlobalSettings::deferCheckUntilLoaded(const BasePropertyServer *account)
{
    // False means the caller can check now. With accounts 7 and 9 loading, a check of 7 is noted
    // and gives true; a second request for 7 adds nothing to the set, and cachedMailsLoaded for 7
    // then gives true once.
    if (!account || !cacheLoading.contains(account->getEventId()))
        return false;
    checksAfterLoad.insert(account->getEventId());
    return true;
}

bool GlobalSettings::cachedMailsLoaded(const BasePropertyServer *account)
{
    cacheLoading.erase(account->getEventId());
    // erase gives the number of ids removed, 0 or 1, so the waiting check is read and cleared in
    // one step.
    return checksAfterLoad.erase(account->getEventId()) > 0;
}

std::vector<quint64> GlobalSettings::endCachedMailLoad()
{
    cachedMailsPending = false;
    cacheLoading.clear();
    // What is left here are checks whose accounts never came through cachedMailsLoaded, for
    // example because the load was stopped. They are copied out before the set is cleared, in
    // ascending order of id.
    std::vector<quint64> waiting(checksAfterLoad.begin(), checksAfterLoad.end());
    checksAfterLoad.clear();
    return waiting;
}

void GlobalSettings::stopLoading() { loadStopped.store(true); }

void GlobalSettings::setTerminating() { EngineState::setTerminating(); }

bool GlobalSettings::isTerminating() { return EngineState::isTerminating(); }

void GlobalSettings::countQueriedMail() { EngineState::countQueriedMail(); }

void GlobalSettings::countDeletedMail() { EngineState::countDeletedMail(); }

qint32 GlobalSettings::getQueriedMailCount() { return EngineState::queriedMailCount(); }

qint32 GlobalSettings::getDeletedMailCount() { return EngineState::deletedMailCount(); }

bool GlobalSettings::isPrivateAddress(quint32 address) { return PrivateNetworks::contains(address); }

namespace {

// Takes down the proxies the settings give a mail connection.
class RecordedProxies final : public MailConnectionProxyTarget
{
public:
    // Holds a reference, so the options must outlive this object.
    explicit RecordedProxies(CheckOptions &options) : m_options(options) {}
    void setTunnelProxy(const ProxyServer &proxy) override { m_options.tunnelProxy = ownCopy(proxy); }
    void setSocksProxy(const ProxyServer &proxy) override { m_options.socksProxy = ownCopy(proxy); }

private:
    // The options go to the account's worker: no string data shared with the settings.
    static ProxyServer ownCopy(const ProxyServer &proxy)
    {
        // The leading colons are needed: inside the class the plain name finds the static member
        // above, which takes a ProxyServer and hides the free function.
        return ProxyServer{::ownCopy(proxy.host), proxy.port, ::ownCopy(proxy.user), ::ownCopy(proxy.password)};
    }
    CheckOptions &m_options;
};

} // namespace

CheckOptions GlobalSettings::currentCheckOptions()
{
    CheckOptions options;
    GlobalSettings *global = instance;
    if (global == nullptr)
        return options;
    if (const SettingsCommon *common = global->getCommon()) {
        options.messageLines = common->getMessageLines();
        options.messageKB = common->getMessageKB();
        options.spamCheck = common->getSpamCheck();
        // applyMailProxy answers by calling the setters of this object; a proxy it does not set
        // keeps its default in the options.
        RecordedProxies proxies(options);
        common->applyMailProxy(proxies);
    }
    // The cast gives null for a missing section as well as for one of another type; the block
    // lists then keep their default.
    if (const auto *lists = dynamic_cast<const SettingsSpamList *>(global->getSection(SpamListSection)))
        options.blockLists = BlockLists{ownCopy(lists->getServerList()), ownCopy(lists->getResultList()),
                                        ownCopy(lists->getOptionList())};
    return options;
}

bool GlobalSettings::marksSpamSubjects()
{
    const GlobalSettings *global = instance;
    const SettingsCommon *common = global != nullptr ? global->getCommon() : nullptr;
    return common == nullptr || common->getSpamChangeSubject();
}
