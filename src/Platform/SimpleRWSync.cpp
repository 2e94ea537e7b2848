#include "Platform/SimpleRWSync.h"

// The sanitizer is told what this lock is, so that it still orders what the lock
// guards and reports inverted lock orders as it does for a pthread mutex.
#if defined(__SANITIZE_THREAD__)
#include <sanitizer/tsan_interface.h>
#define VELMORANT_TSAN_MUTEX(call) call
#else
#define VELMORANT_TSAN_MUTEX(call) ((void)0)
#endif

namespace {

constexpr std::uint32_t waitersBit = 0x80000000u;
constexpr std::uint32_t holderMask = ~waitersBit;

std::atomic<std::uint32_t> lastThreadNumber{0};

// A number of its own for every thread the process ever starts: never 0, never
// reused, so a stale holder number can never match a living thread.
std::uint32_t threadNumber()
{
    thread_local std::uint32_t number = 0;
    if (number == 0)
        number = (lastThreadNumber.fetch_add(1, std::memory_order_relaxed) + 1) & holderMask;
    return number;
}

} // namespace

TSimpleRWSync::TSimpleRWSync() { VELMORANT_TSAN_MUTEX(__tsan_mutex_create(this, __tsan_mutex_write_reentrant)); }

TSimpleRWSync::~TSimpleRWSync() { VELMORANT_TSAN_MUTEX(__tsan_mutex_destroy(this, 0)); }

void TSimpleRWSync::enter() const
{
    void *const self = const_cast<TSimpleRWSync *>(this);
    (void)self;
    VELMORANT_TSAN_MUTEX(__tsan_mutex_pre_lock(self, 0));
    const std::uint32_t me = threadNumber();
    // Only this thread ever writes its own number, so a relaxed look suffices.
    if ((m_word.load(std::memory_order_relaxed) & holderMask) == me) {
        ++m_depth;
    } else {
        std::uint32_t expected = 0;
        if (!m_word.compare_exchange_strong(expected, me, std::memory_order_acquire, std::memory_order_relaxed))
            waitForTurn(me);
        m_depth = 1;
    }
    VELMORANT_TSAN_MUTEX(__tsan_mutex_post_lock(self, 0, 0));
}

void TSimpleRWSync::waitForTurn(std::uint32_t self) const
{
    for (;;) {
        std::uint32_t word = m_word.load(std::memory_order_relaxed);
        if (word == 0) {
            // Others may still wait: whoever takes the lock from here on keeps the bit.
            if (m_word.compare_exchange_weak(word, self | waitersBit, std::memory_order_acquire,
                                             std::memory_order_relaxed))
                return;
            continue;
        }
        if (!(word & waitersBit) && !m_word.compare_exchange_weak(word, word | waitersBit, std::memory_order_relaxed))
            continue;
        m_word.wait(word | waitersBit, std::memory_order_relaxed);
    }
}

void TSimpleRWSync::leave() const
{
    void *const self = const_cast<TSimpleRWSync *>(this);
    (void)self;
    VELMORANT_TSAN_MUTEX(__tsan_mutex_pre_unlock(self, 0));
    if (--m_depth == 0 && (m_word.exchange(0, std::memory_order_release) & waitersBit))
        m_word.notify_one();
    VELMORANT_TSAN_MUTEX(__tsan_mutex_post_unlock(self, 0));
}
