#pragma once

// Qt's event queue lock is invisible to ThreadSanitizer. Everything posted to the
// main thread goes through MainThreadReceiver, which marks the hand-over with
// these two calls so the sanitizer sees the ordering the queue gives.
#if defined(__SANITIZE_THREAD__)
extern "C" void __tsan_acquire(void *addr);
extern "C" void __tsan_release(void *addr);
#define VELMORANT_TSAN_RELEASE(addr) __tsan_release(addr)
#define VELMORANT_TSAN_ACQUIRE(addr) __tsan_acquire(addr)
#else
#define VELMORANT_TSAN_RELEASE(addr) ((void)(addr))
#define VELMORANT_TSAN_ACQUIRE(addr) ((void)(addr))
#endif
