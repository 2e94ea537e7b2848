#pragma once

#include <QString>

// The loopback test peers started by scripts/test (tests/peers/) describe
// themselves in the environment of the test run: ports, CA file, passwords.
namespace TestPeers {

// The value of one peer variable (IMAPS_PORT, CA_FILE, DNS_PORT, ...). Fails the
// calling test when the peers are not running.
QString value(const char *name);
quint16 port(const char *name);

} // namespace TestPeers
