/*
 * Reads the environment anew on each call. An unset or empty variable records a non-fatal failure
 * and gives an empty string, which port() turns into 0.
 */
#include "support/TestPeers.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace TestPeers {

QString value(const char *name)
{
    const char *text = std::getenv(name);
    if (text == nullptr || *text == '\0') {
        ADD_FAILURE() << name
                      << " is not set: the test peers are not running (run the test through scripts/with-peers)";
        return {};
    }
    return QString::fromLocal8Bit(text);
}

quint16 port(const char *name) { return static_cast<quint16>(value(name).toUInt()); }

} // namespace TestPeers
