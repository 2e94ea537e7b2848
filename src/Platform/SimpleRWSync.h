#pragma once

#include <atomic>
#include <cstdint>

// The lock every shared model object carries: one re-entrant monitor. Reading and
// writing both enter it, so a reader and a writer exclude each other exactly like
// two writers do, and the holder may enter again without blocking.
//
// Every cached mail carries one, so the monitor is eight bytes (a pthread mutex
// is forty): one word holding the holder's thread number and a waiters bit,
// waited on through the kernel, and the holder's entry count.
class TSimpleRWSync
{
public:
    TSimpleRWSync();
    TSimpleRWSync(const TSimpleRWSync &) = delete;
    TSimpleRWSync &operator=(const TSimpleRWSync &) = delete;
    virtual ~TSimpleRWSync();

    void beginRead() const { enter(); }
    void endRead() const { leave(); }
    void beginWrite() const { enter(); }
    void endWrite() const { leave(); }

private:
    void enter() const;
    void leave() const;
    void waitForTurn(std::uint32_t self) const;

    // The holder's thread number (0: free), with waitersBit set once a thread waits.
    mutable std::atomic<std::uint32_t> m_word{0};
    // Written by the holder only.
    mutable std::uint32_t m_depth = 0;
};
