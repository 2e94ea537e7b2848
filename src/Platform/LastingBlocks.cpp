#include "Platform/LastingBlocks.h"

#include <sys/mman.h>

#include <array>
#include <mutex>
#include <new>

// Under AddressSanitizer the small blocks come from the ordinary heap: a mail
// that is never freed is reported as a leak, with what it owns, and a freed
// block waits in the sanitizer's quarantine instead of serving the next block
// at once, so a use after free is caught. The size classes are still counted.
#if defined(__SANITIZE_ADDRESS__)
#define LASTING_FROM_HEAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define LASTING_FROM_HEAP 1
#endif
#endif
#ifndef LASTING_FROM_HEAP
#define LASTING_FROM_HEAP 0
#endif

namespace LastingBlocks {
namespace {

constexpr std::size_t classCount = maxBytes / alignment;
// Mapped, not taken from the heap: a region from malloc could land between the
// very buffers it is meant to stay apart from. Only touched pages are resident.
constexpr std::size_t regionBytes = std::size_t(4) << 20;

struct FreeBlock
{
    FreeBlock *next;
};

std::size_t classOf(std::size_t bytes) { return bytes == 0 ? 0 : (bytes - 1) / alignment; }
std::size_t classBytes(std::size_t index) { return (index + 1) * alignment; }

class Regions
{
public:
    void *take(std::size_t bytes)
    {
        const std::size_t index = classOf(bytes);
        const std::size_t size = classBytes(index);
        if constexpr (LASTING_FROM_HEAP) {
            void *block = ::operator new(size);
            std::lock_guard guard(m_lock);
            m_usage.inUse += size;
            m_usage.carved += size;
            m_usage.mapped += size;
            return block;
        }
        std::lock_guard guard(m_lock);
        void *block = m_free[index];
        if (block) {
            m_free[index] = static_cast<FreeBlock *>(block)->next;
        } else {
            if (m_left < size && !mapRegion())
                return nullptr;
            block = m_next;
            m_next += size;
            m_left -= size;
            m_usage.carved += size;
        }
        m_usage.inUse += size;
        return block;
    }

    void give(void *block, std::size_t bytes) noexcept
    {
        const std::size_t index = classOf(bytes);
        const std::size_t size = classBytes(index);
        if constexpr (LASTING_FROM_HEAP) {
            ::operator delete(block);
            std::lock_guard guard(m_lock);
            m_usage.inUse -= size;
            return;
        }
        std::lock_guard guard(m_lock);
        static_cast<FreeBlock *>(block)->next = static_cast<FreeBlock *>(m_free[index]);
        m_free[index] = block;
        m_usage.inUse -= size;
    }

    Usage usage()
    {
        std::lock_guard guard(m_lock);
        return m_usage;
    }

private:
    // The rest of the current region (less than one block) is left unused.
    bool mapRegion()
    {
        void *region =
            mmap(nullptr, regionBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (region == MAP_FAILED)
            return false;
        m_next = static_cast<char *>(region);
        m_left = regionBytes;
        m_usage.mapped += regionBytes;
        return true;
    }

    std::mutex m_lock;
    std::array<void *, classCount> m_free{};
    char *m_next = nullptr;
    std::size_t m_left = 0;
    Usage m_usage;
};

// Never destroyed: mails may be freed by other statics' destructors.
Regions &regions()
{
    static Regions *const all = new Regions;
    return *all;
}

} // namespace

void *allocate(std::size_t bytes)
{
    if (bytes > maxBytes)
        return ::operator new(bytes);
    if (void *block = regions().take(bytes))
        return block;
    throw std::bad_alloc();
}

void release(void *block, std::size_t bytes) noexcept
{
    if (!block)
        return;
    if (bytes > maxBytes)
        ::operator delete(block);
    else
        regions().give(block, bytes);
}

Usage usage() { return regions().usage(); }

} // namespace LastingBlocks
