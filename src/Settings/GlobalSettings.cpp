#include "Settings/GlobalSettings.h"

#include "Data/GarbageCollector.h"
#include "Data/MailStore.h"
#include "Data/Server/BasePropertyServer.h"
#include "Data/Servers.h"
#include "Platform/ThreadRegistry.h"
#include "Settings/PortableEdition.h"
#include "Settings/SettingsBase.h"
#include "Settings/SettingsTexts.h"
#include "Settings/UiHooks.h"

#include <arpa/inet.h>

#include <array>
#include <atomic>
#include "Platform/Texts/Gettext.h"

using SettingsTexts::_;

using Gettext::N_;

namespace {

std::atomic<bool> terminating{false};
std::atomic<bool> loadStopped{false};
std::atomic<qint32> queriedMailCount{0};
std::atomic<qint32> deletedMailCount{0};

struct PrivateNetworks
{
    struct Range
    {
        quint32 mask;
        quint32 network;
    };
    std::array<Range, 4> ranges;

    PrivateNetworks()
    {
        const quint32 mask8 = inet_addr("255.0.0.0");
        const quint32 mask12 = inet_addr("255.240.0.0");
        const quint32 mask16 = inet_addr("255.255.0.0");
        ranges = {Range{mask8, inet_addr("127.0.0.0")}, Range{mask8, inet_addr("10.0.0.0")},
                  Range{mask12, inet_addr("172.16.0.0")}, Range{mask16, inet_addr("192.168.0.0")}};
    }
};

} // namespace

GlobalSettings *GlobalSettings::instance = nullptr;

const QString GlobalSettings::webSite = QStringLiteral("https://velmorant.kestrovan.example");
const QString GlobalSettings::faqAddress = webSite + QStringLiteral("/faq.shtml");
const QString GlobalSettings::translationsAddress = webSite + QStringLiteral("/translations.shtml");
const QString GlobalSettings::donateAddress = webSite + QStringLiteral("/spenden.shtml");
const QString GlobalSettings::downloadAddress = webSite + QStringLiteral("/download.shtml");
const QString GlobalSettings::versionFileAddress = webSite + QStringLiteral("/velmorant2_version.txt");
const QString GlobalSettings::importSwitch = QStringLiteral("/r ");
const QString GlobalSettings::createLinkSwitch = QStringLiteral("/createlink");
const QString GlobalSettings::deleteLinkSwitch = QStringLiteral("/deletelink");

GlobalSettings::GlobalSettings(bool load) : GlobalSettings(NoUi::shared(), load, CachedMails::Now)
{
}

GlobalSettings::GlobalSettings(UiHooks &ui, bool load) : GlobalSettings(ui, load, CachedMails::Now)
{
}

GlobalSettings::GlobalSettings(UiHooks &ui, bool load, CachedMails mails) : Settings(ui)
{
    instance = this;
    queriedMailCount.store(0);
    deletedMailCount.store(0);
    servers = std::make_unique<Servers>();
    garbageCollector = std::make_unique<GarbageCollector>();

    // The names of keys in hot-key texts: entries of the translation catalogues.
    for (const char *name : {N_("BkSp"), "Tab", "Esc", N_("Enter"), N_("Space"), N_("PgUp"), N_("PgDn"), N_("End"), N_("Home"), N_("Left"), N_("Up"),
                             N_("Right"), N_("Down"), N_("Ins"), N_("Del"), N_("Shift+"), N_("Ctrl+"), "Alt+"})
        _(name);

    if (load) {
        try {
            Settings::load(servers.get());
        } catch (...) {
            // The object never comes to be: nothing may find it.
            deleteAccounts(*servers);
            instance = nullptr;
            throw;
        }
        // The cache outlives every mail: the accounts go before it.
        mailCache = std::make_unique<MailStore::Cache>(MailStore::getDataFolder());
        MailCache::install(mailCache.get());
        if (mails == CachedMails::Now) {
            loadComplete = MailStore::loadAll(MailStore::getDataFolder(), *servers, &loadStopped);
        } else {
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
    if (loaded)
        saveAndClose();
    else
        PortableEdition::cancelAll();
    deleteAccounts(*servers); // those of an object that never loaded, unsaved
    garbageCollector.reset();
    servers.reset();
    if (mailCache) {
        MailCache::install(nullptr);
        mailCache.reset();
    }
    instance = nullptr;
}

bool GlobalSettings::save()
{
    return Settings::save(servers.get());
}

void GlobalSettings::saveAndClose()
{
    // The edition's export reads the accounts that are freed here.
    PortableEdition::cancelAll();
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
    loadComplete = complete;
    return complete;
}

bool GlobalSettings::deferCheckUntilLoaded(const BasePropertyServer *account)
{
    if (!account || !cacheLoading.contains(account->getEventId()))
        return false;
    checksAfterLoad.insert(account->getEventId());
    return true;
}

bool GlobalSettings::cachedMailsLoaded(const BasePropertyServer *account)
{
    cacheLoading.erase(account->getEventId());
    return checksAfterLoad.erase(account->getEventId()) > 0;
}

std::vector<quint64> GlobalSettings::endCachedMailLoad()
{
    cachedMailsPending = false;
    cacheLoading.clear();
    std::vector<quint64> waiting(checksAfterLoad.begin(), checksAfterLoad.end());
    checksAfterLoad.clear();
    return waiting;
}

void GlobalSettings::stopLoading()
{
    loadStopped.store(true);
}

void GlobalSettings::setTerminating()
{
    terminating.store(true);
}

bool GlobalSettings::isTerminating()
{
    return terminating.load();
}

void GlobalSettings::countQueriedMail()
{
    queriedMailCount.fetch_add(1);
}

void GlobalSettings::countDeletedMail()
{
    deletedMailCount.fetch_add(1);
}

qint32 GlobalSettings::getQueriedMailCount()
{
    return queriedMailCount.load();
}

qint32 GlobalSettings::getDeletedMailCount()
{
    return deletedMailCount.load();
}

bool GlobalSettings::isPrivateAddress(quint32 address)
{
    static const PrivateNetworks table; // parsed once, thread-safe
    for (const auto &range : table.ranges) {
        if ((address & range.mask) == range.network)
            return true;
    }
    return false;
}
