#include "Platform/LastingBlocks.h"

#include <sys/mman.h>

#include <array>
#include <mutex>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#include <sanitizer/lsan_interface.h>
#define LASTING_POISON(at, size) ASAN_POISON_MEMORY_REGION(at, size)
#define LASTING_UNPOISON(at, size) ASAN_UNPOISON_MEMORY_REGION(at, size)
#else
#define LASTING_POISON(at, size) ((void)(at), (void)(size))
#define LASTING_UNPOISON(at, size) ((void)(at), (void)(size))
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
        std::lock_guard guard(m_lock);
        void *block = m_free[index];
        if (block) {
            LASTING_UNPOISON(block, size);
            m_free[index] = static_cast<FreeBlock *>(block)->next;
        } else {
            if (m_left < size && !mapRegion())
                return nullptr;
            block = m_next;
            m_next += size;
            m_left -= size;
            m_usage.carved += size;
            LASTING_UNPOISON(block, size);
        }
        m_usage.inUse += size;
        return block;
    }

    void give(void *block, std::size_t bytes) noexcept
    {
        const std::size_t index = classOf(bytes);
        const std::size_t size = classBytes(index);
        std::lock_guard guard(m_lock);
        static_cast<FreeBlock *>(block)->next = static_cast<FreeBlock *>(m_free[index]);
        m_free[index] = block;
        LASTING_POISON(block, size);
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
        void *region = mmap(nullptr, regionBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE,
                            -1, 0);
        if (region == MAP_FAILED)
            return false;
#if defined(__SANITIZE_ADDRESS__)
        // The mails here hold the only pointers to their heap blocks.
        __lsan_register_root_region(region, regionBytes);
        ASAN_POISON_MEMORY_REGION(region, regionBytes);
#endif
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
