// Linked into every test binary that talks to the loopback test peers: without
// them such a binary stops before its first test instead of failing test by
// test on connections and time-outs.
#include <gtest/gtest.h>

#include <cstdlib>

namespace {

class PeersRequired : public ::testing::Environment
{
public:
    void SetUp() override
    {
        const char *scratch = std::getenv("PEERS_SCRATCH");
        if (scratch == nullptr || *scratch == '\0')
            GTEST_FAIL() << "These tests need the loopback test peers, which are not running. Run them "
                            "through scripts/with-peers, for example\n"
                            "  scripts/with-peers ctest --test-dir build/asan -L peers --output-on-failure\n"
                            "or run every test with ./scripts/test.";
    }
};

[[maybe_unused]] ::testing::Environment *const registered = ::testing::AddGlobalTestEnvironment(new PeersRequired);

} // namespace
