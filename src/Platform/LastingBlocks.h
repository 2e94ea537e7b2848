#pragma once

#include <cstddef>

// Small blocks that live as long as the mails they belong to (the mail object,
// its header texts), kept in regions of their own, apart from the heap where
// loads and checks make their short-lived buffers. Mixed into one heap, every
// mail's lasting blocks sit between freed buffers and keep those pages
// resident; kept apart, the buffers' pages go back to the system once freed.
//
// Blocks of up to maxBytes are carved from large mapped regions in 8-byte size
// classes; a freed block is kept for the next block of its class (the regions
// are never handed back). Larger blocks come from the ordinary heap, and so do
// all blocks under AddressSanitizer, so that it sees leaked and reused mails.
// Blocks are aligned to 8 bytes. Any thread; one lock for all.
namespace LastingBlocks {

constexpr std::size_t maxBytes = 1024;
constexpr std::size_t alignment = 8;

// Never null: throws std::bad_alloc as operator new does.
void *allocate(std::size_t bytes);
// `bytes` as given to allocate. Null is ignored.
void release(void *block, std::size_t bytes) noexcept;

struct Usage
{
    std::size_t inUse = 0;  // bytes of the blocks given out, rounded to their class
    std::size_t carved = 0; // bytes of the regions handed out so far, freed blocks included
    std::size_t mapped = 0; // bytes of the regions mapped (only touched pages are resident)
};
Usage usage();

} // namespace LastingBlocks
