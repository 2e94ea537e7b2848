#pragma once

#include <QtGlobal>

namespace PrivateNetworks {

// True for 127/8, 10/8, 172.16/12 and 192.168/16. The address is in network
// byte order, as inet_addr() returns it.
bool contains(quint32 address);

} // namespace PrivateNetworks
