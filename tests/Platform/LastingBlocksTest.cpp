#include "Platform/LastingBlocks.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <thread>
#include <vector>

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool underAddressSanitizer = true;
#else
constexpr bool underAddressSanitizer = false;
#endif

bool aligned(const void *block) { return reinterpret_cast<std::uintptr_t>(block) % LastingBlocks::alignment == 0; }

} // namespace

// Blocks of every small size and one past the limit: each is aligned, holds
// its bytes without touching another's, is counted while given out, and a
// freed small block serves the next block of its size class (under
// AddressSanitizer it is held back, so that a use after free is caught).
TEST(LastingBlocks, BlocksKeepTheirBytesAndAFreedOneServesItsSizeClassAgain)
{
    const std::size_t before = LastingBlocks::usage().inUse;
    std::vector<std::pair<unsigned char *, std::size_t>> blocks;
    for (std::size_t size :
         {std::size_t(0), std::size_t(1), std::size_t(7), std::size_t(8), std::size_t(9), std::size_t(88),
          std::size_t(1023), LastingBlocks::maxBytes, LastingBlocks::maxBytes + 1}) {
        auto *block = static_cast<unsigned char *>(LastingBlocks::allocate(size));
        ASSERT_NE(block, nullptr);
        EXPECT_TRUE(aligned(block)) << size;
        std::memset(block, int(blocks.size() + 1), size);
        blocks.emplace_back(block, size);
    }
    // Each small block counts its size rounded up to the alignment; 0 counts as one unit.
    EXPECT_EQ(LastingBlocks::usage().inUse - before, 8u + 8 + 8 + 8 + 16 + 88 + 1024 + 1024);
    for (std::size_t i = 0; i < blocks.size(); ++i)
        for (std::size_t at = 0; at < blocks[i].second; ++at)
            ASSERT_EQ(blocks[i].first[at], i + 1) << "block " << i << " byte " << at;

    void *const freed = blocks[5].first; // 88 bytes
    LastingBlocks::release(freed, 88);
    blocks[5].first = static_cast<unsigned char *>(LastingBlocks::allocate(81)); // the same class: 81..88 bytes
    blocks[5].second = 81;
    if (underAddressSanitizer)
        EXPECT_NE(blocks[5].first, freed) << "a freed block waits in the sanitizer's quarantine";
    else
        EXPECT_EQ(blocks[5].first, freed);
    for (const auto &[block, size] : blocks)
        LastingBlocks::release(block, size);
    LastingBlocks::release(nullptr, 8);
    EXPECT_EQ(LastingBlocks::usage().inUse, before);
    EXPECT_LE(LastingBlocks::usage().carved, LastingBlocks::usage().mapped);
}

// Threads that take and give blocks of mixed sizes at once never get a block
// another thread holds (each writes its own mark and finds it intact).
TEST(LastingBlocks, ThreadsNeverShareABlock)
{
    constexpr int threadCount = 8;
    constexpr int rounds = 2000;
    const std::size_t before = LastingBlocks::usage().inUse;
    std::vector<std::thread> threads;
    std::vector<int> damaged(threadCount, 0);
    for (int t = 0; t < threadCount; ++t) {
        threads.emplace_back([t, &damaged] {
            std::vector<std::pair<unsigned char *, std::size_t>> held;
            for (int i = 0; i < rounds; ++i) {
                const std::size_t size = 8 + std::size_t((i * 37 + t * 11) % 200);
                auto *block = static_cast<unsigned char *>(LastingBlocks::allocate(size));
                std::memset(block, t + 1, size);
                held.emplace_back(block, size);
                if (i % 3 == 2) {
                    // Free two of three, the oldest first, so blocks move between threads.
                    for (int k = 0; k < 2; ++k) {
                        const auto [old, oldSize] = held.front();
                        for (std::size_t at = 0; at < oldSize; ++at)
                            damaged[std::size_t(t)] += old[at] != t + 1;
                        LastingBlocks::release(old, oldSize);
                        held.erase(held.begin());
                    }
                }
            }
            for (const auto &[block, size] : held) {
                for (std::size_t at = 0; at < size; ++at)
                    damaged[std::size_t(t)] += block[at] != t + 1;
                LastingBlocks::release(block, size);
            }
        });
    }
    for (std::thread &thread : threads)
        thread.join();
    for (int t = 0; t < threadCount; ++t)
        EXPECT_EQ(damaged[std::size_t(t)], 0) << "thread " << t;
    EXPECT_EQ(LastingBlocks::usage().inUse, before);
}
