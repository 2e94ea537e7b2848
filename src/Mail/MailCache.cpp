/*
 * Shares one cache pointer atomically across threads; replacing it never deletes the old cache.
 */
#include "Mail/MailCache.h"

#include <atomic>

namespace {
std::atomic<MailCache *> installedCache{nullptr};
}

void MailCache::install(MailCache *cache) { installedCache.store(cache); }

MailCache *MailCache::installed() { return installedCache.load(); }
