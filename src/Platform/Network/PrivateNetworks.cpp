/*
 * Tests an IPv4 address against a small table of loopback and private networks by masking it and
 * comparing what remains.
 */
#include "Platform/Network/PrivateNetworks.h"

#include <arpa/inet.h>

#include <array>

namespace {

struct Ranges
{
    struct Range
    {
        quint32 mask;
        quint32 network;
    };
    std::array<Range, 4> ranges;

    Ranges()
    {
        const quint32 mask8 = inet_addr("255.0.0.0");
        const quint32 mask12 = inet_addr("255.240.0.0");
        const quint32 mask16 = inet_addr("255.255.0.0");
        ranges = {Range{mask8, inet_addr("127.0.0.0")}, Range{mask8, inet_addr("10.0.0.0")},
                  Range{mask12, inet_addr("172.16.0.0")}, Range{mask16, inet_addr("192.168.0.0")}};
    }
};

} // namespace

bool PrivateNetworks::contains(quint32 address)
{
    static const Ranges table; // parsed once, thread-safe
    for (const auto &range : table.ranges) {
        if ((address & range.mask) == range.network)
            return true;
    }
    return false;
}
