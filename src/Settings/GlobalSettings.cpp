#include "Settings/GlobalSettings.h"

#include "Data/GarbageCollector.h"

#include <arpa/inet.h>

#include <array>
#include <atomic>

namespace {

std::atomic<bool> terminating{false};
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

GlobalSettings::GlobalSettings(bool /*load*/) : garbageCollector(std::make_unique<GarbageCollector>())
{
    instance = this;
    queriedMailCount.store(0);
    deletedMailCount.store(0);
}

GlobalSettings::~GlobalSettings()
{
    garbageCollector.reset();
    instance = nullptr;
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
