/*
 * Keeps a list of owner and holder pairs and, when a crawl runs, asks the chosen holders to give
 * back memory. One mutex guards the list, and a crawl keeps it locked while it calls the holders,
 * so Add and Remove from other threads wait until the crawl ends.
 */
#include "vyr/objects/MemoryMonitor.h"

#include <algorithm>

namespace Vyr::Objects {

void AMemoryScheduler::Add(const void* owner, IFreeCrawlable* holder) {
    const Threads::Lock lock(mMutex);
    const Entry entry{owner, holder};
    // A null holder is dropped and a pair already listed is not added again, so one Remove undoes
    // any number of equal Adds.
    if (holder && std::ranges::find(mEntries, entry) == mEntries.end()) {
        mEntries.push_back(entry);
    }
}

void AMemoryScheduler::Remove(const void* owner, IFreeCrawlable* holder) {
    const Threads::Lock lock(mMutex);
    std::erase(mEntries, Entry{owner, holder});
}

void AMemoryScheduler::Remove(const void* owner) {
    const Threads::Lock lock(mMutex);
    std::erase_if(mEntries, [&](const Entry& entry) { return entry.owner == owner; });
}

void AMemoryScheduler::Reset() {
    const Threads::Lock lock(mMutex);
    mEntries.clear();
}

template <class Predicate>
void AMemoryScheduler::CrawlWhere(float percentage, Predicate wanted) {
    const Threads::Lock lock(mMutex);
    // By index: what a crawl releases may add or remove holders.
    for (std::size_t i = 0; i < mEntries.size(); ++i) {
        if (wanted(mEntries[i].owner)) {
            mEntries[i].holder->FreeCrawl(percentage);
        }
    }
}

void AMemoryScheduler::FreeCrawl(float percentage) {
    CrawlWhere(percentage, [](const void*) { return true; });
}

void AMemoryScheduler::DeviceFreeCrawl(const void* device, float percentage) {
    // A holder added with a null owner is tied to no device, so it is crawled for each of them.
    CrawlWhere(percentage, [device](const void* owner) { return !owner || owner == device; });
}

} // namespace Vyr::Objects
