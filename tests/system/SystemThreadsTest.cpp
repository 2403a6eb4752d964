/*
 * Puts the device's shared caches, pools and per-thread contexts under load from several threads
 * at once and checks that nothing is lost, held twice or found in the wrong place. In several
 * tests the workers add up failures in an atomic counter, which the test compares with zero once
 * they have finished. The SyncRoot lock of a cache is taken by hand where two calls must see the
 * same state, such as an index and the entry at it. The last tests make devices of their own and
 * check what a thread is given and what clearing or resetting the system takes away.
 */
#include "support/RunThreads.h"
#include "support/SystemFixture.h"
#include "system/TestResources.h"
#include "vyr/buffers/VertexFormat.h"
#include "vyr/objects/MemoryMonitor.h"
#include "vyr/system/DeviceQuery.h"
#include "vyr/system/caches/CacheAccess.h"
#include "vyr/system/caches/CacheManager.h"
#include "vyr/system/caches/DeviceContextCache.h"
#include "vyr/system/caches/FormatCache.h"
#include "vyr/system/caches/QueryCache.h"
#include "vyr/system/caches/TargetCache.h"

#include <atomic>
#include <barrier>
#include <latch>
#include <map>
#include <set>
#include <thread>

namespace Vyr::Test {
namespace {

using namespace Devices;
using testing::ElementsAre;
using testing::IsEmpty;

// Some expectations are written out for four threads, such as the thread numbers 1 to 4 further
// down, so a change here must be carried there too.
constexpr int kThreads = 4;

using CacheThreads = DeviceTest;

TEST_F(CacheThreads, ALookupNeverFindsAResourceThatIsDying) {
    auto* cache = new NamedCache(mDevice);
    mDevice->Caches().AddResourceCache(cache);
    {
        // Declared inside the block so that its closing brace joins the threads before the counts
        // below are read.
        std::vector<std::jthread> threads;
        for (int i = 0; i < kThreads; ++i) {
            threads.emplace_back([cache] {
                for (int round = 0; round < 2000; ++round) {
                    AutoPtr<ICacheableResource> resource; // Released after the lock, racing the next lookup.
                    // Locals are destroyed in reverse order, so the lock goes before the
                    // reference. With these two declarations swapped, the last release would
                    // happen under the lock and the race would be gone.
                    const Threads::Lock lock(cache->SyncRoot());
                    resource = cache->GetResource(VYR_NAME(L"shared"));
                    // The lookup and the making share one lock. Otherwise two threads could both
                    // find nothing and each make a resource with the same name.
                    if (!resource) {
                        resource = cache->Make(VYR_NAME(L"shared"));
                    }
                }
            });
        }
        // Frames run on the test's own thread while the workers are busy.
        RunFrames(100);
    }
    EXPECT_EQ(cache->Count(), 0);
    EXPECT_EQ(TestResource::NetObjectCount(), 0);
}

// Entries come and go on some threads while others look for them by name, each call taking the cache's lock
// for itself.
TEST_F(CacheThreads, NamesAreLookedUpWhileEntriesComeAndGo) {
    auto* cache = new NamedCache(mDevice);
    mDevice->Caches().AddResourceCache(cache);
    {
        std::vector<std::jthread> threads;
        for (int i = 0; i < kThreads; ++i) {
            threads.emplace_back([cache, i] {
                // Threads work in pairs on one name: 0 and 1 use entry0, 2 and 3 use entry1. The
                // odd thread of a pair makes the entry and drops it at once, the even one looks
                // for it.
                UString* name = Intern(L"entry" + std::to_wstring(i / 2));
                for (int round = 0; round < 2000; ++round) {
                    if (i % 2) {
                        const AutoPtr<TestResource> resource = cache->Make(name);
                    } else {
                        // The result is ignored because the entry may rightly be there or not at
                        // this moment.
                        cache->IndexOf(name);
                    }
                }
            });
        }
    }
    EXPECT_EQ(cache->Count(), 0);
}

// Threads enter entries of their own and remove them again, each call taking the cache's lock for itself:
// every entry is found where the cache says, by place and by name, until it leaves.
template <class Cache>
int MisplacedWhileThreadsEnterAndRemove(Cache& cache) {
    // Adds one for each check that fails, so zero means that all held.
    std::atomic<int> misplaced = 0;
    RunThreads(kThreads, [&](int thread) {
        std::vector<UString*> names;
        for (int i = 0; i < 8; ++i) {
            // The thread number comes first, as in 2.5 for the sixth name of thread 2, so no two
            // threads share a name and a lookup by name must give back the thread's own resource.
            names.push_back(Intern(std::to_wstring(thread) + L"." + std::to_wstring(i)));
        }
        for (int round = 0; round < 400; ++round) {
            // These references last until the end of the round, so the resources can still be
            // asked for by pointer after they have been removed.
            std::vector<AutoPtr<TestResource>> mine;
            for (UString* name : names) {
                mine.push_back(cache.Make(name));
            }
            for (const AutoPtr<TestResource>& resource : mine) {
                misplaced += cache.GetResource(resource->Name()) != resource.Get();
                misplaced += cache.IndexOf(resource.Get()) < 0;
                // An index holds only until another thread removes something, so finding it and
                // reading the entry there must happen under one lock.
                const Threads::Lock lock(cache.SyncRoot());
                misplaced += cache.EntryAt(cache.IndexOf(resource.Get())) != resource.Get();
            }
            for (std::size_t i = 0; i < mine.size(); ++i) {
                // Both ways out are used: entries 1, 3, 5 and 7 leave by reference, 0, 2, 4 and 6
                // by index, which again needs the lock around both steps.
                if (i % 2) {
                    misplaced += !cache.Remove(mine[i]);
                } else {
                    const Threads::Lock lock(cache.SyncRoot());
                    misplaced += !cache.RemoveAt(cache.IndexOf(mine[i].Get()));
                }
            }
            for (const AutoPtr<TestResource>& resource : mine) {
                misplaced += cache.IndexOf(resource.Get()) != -1;
            }
        }
    });
    // Each thread has removed what it entered, so an entry still counted here is an error as well.
    return misplaced + cache.Count();
}

TEST_F(CacheThreads, EntriesStayWhereTheCacheSaysWhileOthersComeAndGo) {
    auto* owning = new OwningCache(mDevice);
    auto* named = new NamedCache(mDevice);
    mDevice->Caches().AddResourceCache(owning);
    mDevice->Caches().AddResourceCache(named);
    EXPECT_EQ(MisplacedWhileThreadsEnterAndRemove(*owning), 0);
    EXPECT_EQ(MisplacedWhileThreadsEnterAndRemove(*named), 0);
}

// Threads that ask at the same moment for a format that is not cached yet are all given one instance.
TEST_F(CacheThreads, AFormatAskedForOnManyThreadsAtOnceIsEnteredOnce) {
    constexpr int kRounds = 255; // Every set of the first eight texture coordinate sets.
    FormatCache& formats = mDevice->Caches().VertexFormats();
    // One list per thread, so the threads can append without a lock.
    std::vector<std::vector<AVertexFormat*>> given(kThreads);
    std::barrier together(kThreads);
    RunThreads(kThreads, [&](int thread) {
        for (int round = 1; round <= kRounds; ++round) {
            // The binary digits of the round pick the coordinate sets: round 5 is 101, which gives
            // the first and the third. Starting at 1 leaves out the empty choice.
            const auto bits =
                EVertexFormat::Position | EVertexFormat{ToBits(EVertexFormat::TexCoord0) * round};
            // Holds the threads until all have arrived, so that they ask for the same new format
            // together in each round.
            together.arrive_and_wait();
            given[thread].push_back(formats.Acquire(bits));
            // The added normal makes this a second format, distinct from those asked for by bits,
            // and it goes through the overload that takes a format object. Two per round make the
            // 510 entries expected below.
            const VertexFormat wanted(bits | EVertexFormat::Normal);
            given[thread].push_back(formats.Acquire(&wanted));
        }
    });
    EXPECT_EQ(formats.Count(), 2 * kRounds);
    for (const std::vector<AVertexFormat*>& other : given) {
        // All threads ask in the same order, so equal lists mean that each request gave the same
        // pointer on each thread.
        EXPECT_EQ(other, given[0]);
    }
}

TEST_F(CacheThreads, TheCrawlSkipsACacheThatIsBusy) {
    auto* busy = new OwningCache(mDevice);
    auto* idle = new OwningCache(mDevice);
    mDevice->Caches().AddResourceCache(busy);
    mDevice->Caches().AddResourceCache(idle);
    const AutoPtr<TestResource> skipped = busy->Make();
    const AutoPtr<TestResource> visited = idle->Make();

    // The lock is held here while the crawl runs on another thread, so the crawl meets a lock it
    // does not own. If it waited for the lock instead of skipping the cache, the join would not
    // return.
    const Threads::Lock lock(busy->SyncRoot());
    std::thread([this] { mDevice->Caches().FreeCrawl(100.0f); }).join();
    EXPECT_EQ(skipped->visits, 0);
    EXPECT_EQ(visited->visits, 1);
}

// Devices that end frames at once while memory is short each halve the crawl's scale for their crawl only.
TEST_F(CacheThreads, CrawlsUnderPressureOnManyDevicesLeaveTheScaleAsItWas) {
    std::vector<AVirtualDevice*> devices;
    for (int i = 0; i < kThreads; ++i) {
        devices.push_back(CreateDiagDevice());
    }
    AMemoryMonitor& monitor = *ObjModel::mMemoryMonitor;
    // Adding the whole limit to the memory in use creates the shortage whatever the limit is. The
    // same amount is taken off again below, since the monitor is shared.
    const auto everything = static_cast<std::int64_t>(monitor.DeviceMemoryLimit());
    monitor.AddToDeviceMemory(everything);
    RunThreads(kThreads, [&](int thread) {
        for (int frame = 0; frame < 1000; ++frame) {
            devices[thread]->BeginFrame();
            devices[thread]->EndFrame();
        }
    });
    monitor.ReduceFromDeviceMemory(everything);
    // If crawls saved and restored one shared scale, a second could save 0.5 while the first was
    // running and put that back last, leaving 0.5 instead of 1.
    EXPECT_EQ(ObjModel::mMemoryScheduler->CrawlScale(), 1.0f);
}

/// How often, while threads take things from a pool and give them back, one was taken that another held.
/// The pool is to hold as many as `taken` lists, more than the threads hold at once.
template <class Item, class Take, class GiveBack>
int TakenWhileHeld(const std::vector<Item*>& taken, Take take, GiveBack giveBack) {
    // Filled before the threads start. After that only the atomic counts change, not the map
    // itself, so the lookups need no lock.
    std::map<Item*, std::atomic<int>> holders;
    for (Item* item : taken) {
        holders[item] = 0;
        giveBack(item);
    }
    std::atomic<int> shared = 0;
    RunThreads(kThreads, [&](int) {
        for (int round = 0; round < 20000; ++round) {
            Item* const item = take();
            const auto holder = holders.find(item);
            if (holder == holders.end()) {
                ++shared; // Only when none was free.
                continue;
            }
            // The value before the addition is 0 for a sole holder and 1 when another thread has
            // the item too.
            shared += holder->second.fetch_add(1) != 0;
            // The count must fall before the item goes back. In the other order the next thread
            // could take it while it still counted as held, and a proper take would be reported.
            holder->second.fetch_sub(1);
            giveBack(item);
        }
    });
    return shared;
}

TEST_F(CacheThreads, NoTwoThreadsHoldTheSameQuery) {
    QueryCache& queries = mDevice->Caches().Queries();
    std::vector<ADeviceQuery*> all = {queries.Acquire()}; // The pool now has more than the threads take.
    // Takes queries until as many are out as the pool counts, so the list names all of them.
    while (std::ssize(all) < queries.Count()) {
        all.push_back(queries.Acquire());
    }
    EXPECT_EQ(
        TakenWhileHeld(
            all, [&] { return queries.Acquire(); }, [&](ADeviceQuery* query) { queries.Release(query); }),
        0);
    // An unchanged count shows that the threads were served from the pool without making it grow.
    EXPECT_EQ(std::ssize(all), queries.Count());
}

TEST_F(CacheThreads, NoTwoThreadsHoldTheSameTarget) {
    const auto take = [this] {
        return AcquireTarget(mDevice, 4, 4, EFORMAT_B8G8R8A8, EMultiSampleType::SampleNone);
    };
    // All are taken before any goes back, so the pool starts with one target for each thread.
    std::vector<ATarget*> all;
    for (int i = 0; i < kThreads; ++i) {
        all.push_back(take());
    }
    EXPECT_EQ(TakenWhileHeld(all, take, [](ATarget* target) { ReleaseTargetToCache(target); }), 0);
}

// A thread's own target is in the cache all the while it holds it, though the entries around it move as other
// threads take theirs out.
TEST_F(CacheThreads, ATargetIsFoundWhileOthersComeAndGo) {
    TargetCache& targets = mDevice->Caches().Targets();
    const auto make = [this](int width) { return AcquireTarget(mDevice, width, 1, EFORMAT_B8G8R8A8); };
    constexpr int kFillers = 128, kChurn = 0;
    std::set<ATarget*> fillers;
    // Fillers get widths from 1001 upwards, each used once, while the scanning threads use 101 to
    // 103. No request can therefore be met with a target meant for another purpose.
    int width = 1000;
    const auto refill = [&] {
        while (std::ssize(fillers) < kFillers) {
            ATarget* const added = make(++width);
            if (!added) {
                return false;
            }
            const Threads::Lock lock(targets.SyncRoot());
            fillers.insert(added);
        }
        return true;
    };
    ASSERT_TRUE(refill());
    // Counts the scanning threads still at work; the churning thread goes on until it reaches
    // zero.
    std::atomic<int> scanners = kThreads - 1;
    std::atomic<int> missed = 0;
    RunThreads(kThreads, [&](int thread) {
        if (thread == kChurn) {
            // Each removal moves the last entry, most often another thread's, to the place of the first
            // filler.
            while (scanners > 0) {
                {
                    // Keeps the index valid from the search to the removal.
                    const Threads::Lock lock(targets.SyncRoot());
                    for (int i = 0; i < targets.Count(); ++i) {
                        // Erasing gives 1 only for a filler. A scanner's target, or a null from
                        // the cast, is not in the set and gives 0, so it stays in the cache.
                        if (fillers.erase(dynamic_cast<ATarget*>(targets[i])) > 0) {
                            targets.RemoveAt(i);
                            break;
                        }
                    }
                }
                // Refills once fewer than 32 of the 128 are left, so at 31 it makes 97 more.
                if (fillers.size() < kFillers / 4 &&
                    !refill()) { // Outside the lock: making one takes the device's.
                    break;
                }
            }
            return;
        }
        for (int round = 0; round < 300; ++round) {
            ATarget* const mine = make(100 + thread);
            for (int look = 0; look < 20; ++look) {
                missed += !targets.Holds(mine);
            }
            targets.Remove(mine);
        }
        // Has to be reached by each scanner, or the churning thread would not stop.
        --scanners;
    });
    EXPECT_EQ(missed, 0);
    for (ATarget* filler : fillers) {
        targets.Remove(filler);
    }
}

class ContextThreads : public SystemTest {
protected:
    /// What several threads, all alive at once, are given.
    static std::vector<AVirtualDevice*> AcquireOnOtherThreads(DeviceContextCache& cache) {
        std::vector<AVirtualDevice*> contexts(kThreads);
        std::latch allAsked(kThreads);
        std::vector<std::jthread> threads;
        for (AVirtualDevice*& context : contexts) {
            // The reference names an element of the vector, not a loop variable, so it stays valid
            // after the loop moves on. The vector has its full size beforehand and does not move
            // its elements.
            threads.emplace_back([&] {
                context = cache.Acquire();
                // Keeps each thread alive until all have a context, so none can finish early and
                // leave its identity to a later one.
                allAsked.arrive_and_wait();
                EXPECT_EQ(cache.Acquire(), context);
            });
        }
        // Joins the threads, so that all elements are written before the list is returned.
        threads.clear();
        return contexts;
    }
};

TEST_F(ContextThreads, EachThreadGetsADeviceOfItsOwnThatSharesTheRoots) {
    AVirtualDevice* root = CreateDiagDevice({.nextGeneration = true});
    DeviceContextCache& cache = root->Caches().DeviceContexts();
    EXPECT_EQ(cache.Acquire(), root);

    std::set<unsigned> indices;
    const std::vector<AVirtualDevice*> contexts = AcquireOnOtherThreads(cache);
    cache.FlushAll(EFinishCommandOptions::Wait);
    cache.FlushAll(EFinishCommandOptions::Execute);
    for (AVirtualDevice* context : contexts) {
        indices.insert(context->ThreadID());
        EXPECT_EQ(context->VyrDevice(), root);
        EXPECT_EQ(context->Caps(), root->Caps());
        EXPECT_EQ(&context->Caches(), &root->Caches());
        // Both flushes reach each context once and in the order of the calls, while the root is
        // expected to get none.
        EXPECT_THAT(TakeCalls(context), ElementsAre("FinishCommands(2)", "FinishCommands(1)"));
        const int stamp = context->NextSceneStamp();
        EXPECT_EQ(root->SceneStamp(), stamp);
    }
    // The set sorts the numbers, so it does not matter which thread asked first.
    EXPECT_THAT(indices, ElementsAre(1, 2, 3, 4));
    EXPECT_THAT(TakeCalls(root, "Finish"), IsEmpty());

    Sys::ClearThreadCaches();
    EXPECT_EQ(cache.Count(), kThreads) << "only a Direct3D 11 device lets go of them";
}

TEST_F(ContextThreads, ADirect3D11DeviceStartsAfreshWhenItsThreadCachesAreCleared) {
    AVirtualDevice* root = CreateDiagDevice({.className = DeviceNames::Dx11()});
    DeviceContextCache& cache = root->Caches().DeviceContexts();
    // Taken with the root already made, so clearing must bring the count back to exactly this.
    const int devices = AVirtualDevice::NetObjectCount();
    AcquireOnOtherThreads(cache);

    Sys::ClearThreadCaches();
    EXPECT_EQ(AVirtualDevice::NetObjectCount(), devices);
    EXPECT_EQ(cache.Count(), 0);

    Diag(root).FailCalls("NewDeviceContext");
    EXPECT_EQ(cache.Acquire(), nullptr);
    Diag(root).FailCalls("NewDeviceContext", false);
    // The number follows from the clearing and one failed try; it does not carry on from the four
    // contexts made earlier.
    EXPECT_EQ(cache.Acquire()->ThreadID(), 2u);
}

TEST_F(ContextThreads, AResourceOfAPerThreadDeviceMayOutliveAReset) {
    AVirtualDevice* root = CreateDiagDevice({.nextGeneration = true});
    AutoPtr<ADeviceQuery> query =
        AcquireOnOtherThreads(root->Caches().DeviceContexts())[0]->CreateQuery(EQueryType::Occlusion);

    Sys::Reset();
    EXPECT_EQ(query->Owner(), nullptr);
    // Counted after the reset with the query still held, so the drop of two below comes from
    // letting go of the query alone.
    const int devices = AVirtualDevice::NetObjectCount();
    query.Reset();
    EXPECT_EQ(AVirtualDevice::NetObjectCount(), devices - 2);
}

TEST_F(ContextThreads, OnlyDirect3D12HasCommandListManagers) {
    AVirtualDevice* device = CreateDiagDevice({.className = DeviceNames::Dx12()});
    EXPECT_EQ(device->Caches().DeviceContexts().Acquire(), nullptr);

    CommandListManagerCache& cache = CommandListManagerCache::GetInstance();
    EXPECT_EQ(cache.AcquireCommandListManager(this, CreateDiagDevice()), nullptr);

    // A failure is not remembered, and the manager that follows it is.
    Diag(device).FailCalls("CreateCommandListManager");
    EXPECT_EQ(cache.AcquireCommandListManager(this, device), nullptr);
    Diag(device).FailCalls("CreateCommandListManager", false);
    // Discards earlier calls, asks twice and returns how many calls reached the device: 1 if a
    // manager was made and then remembered, 0 if one was remembered already.
    const auto managersMadeByTwoRequests = [&] {
        Diag(device).TakeCalls();
        EXPECT_NE(cache.AcquireCommandListManager(this, device), nullptr);
        EXPECT_NE(cache.AcquireCommandListManager(this, device), nullptr);
        return TakeCalls(device).size();
    };
    EXPECT_EQ(managersMadeByTwoRequests(), 1u);

    // A release that fails must leave the manager remembered, hence no new calls. Once the release
    // succeeds, the next pair of requests makes one again.
    Diag(device).FailCalls("ReleaseCommandListManager");
    cache.ReleaseCommandListManager(this, device);
    EXPECT_EQ(managersMadeByTwoRequests(), 0u);
    Diag(device).FailCalls("ReleaseCommandListManager", false);
    cache.ReleaseCommandListManager(this, device);
    EXPECT_EQ(managersMadeByTwoRequests(), 1u);
}

} // namespace
} // namespace Vyr::Test
