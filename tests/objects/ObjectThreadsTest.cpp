/*
 * Puts the shared parts of the object library under load from eight threads at once, then checks
 * the state they leave. RunThreads gives each thread its number, which selects its own slot, its
 * own names or its role, such as registering while others clear. Failures are mostly gathered in
 * atomics or per-thread lists and checked afterwards from the test's own thread. Since the
 * interleaving differs from run to run, the checks are limited to what must hold for any order.
 */
#include "support/RunThreads.h"
#include "vyr/objects/ClassFactory.h"
#include "vyr/objects/FixedBlockAllocator.h"
#include "vyr/objects/KString.h"
#include "vyr/objects/MemoryMonitor.h"
#include "vyr/objects/ObjModel.h"
#include "vyr/objects/PluginHandler.h"
#include "vyr/objects/Tables.h"
#include "vyr/objects/Threads.h"
#include "vyr/objects/math/Locale.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <numeric>
#include <thread>

namespace Vyr::Objects {
namespace {

using Vyr::Test::RunThreads;

constexpr int kThreads = 8;
constexpr int kRounds = 1000;

TEST(ObjectThreads, InternTheSameTextsToTheSamePointers) {
    // Has its full size before the threads start, so each of them grows only its own inner list
    // and needs no lock for it.
    std::vector<std::vector<UString*>> names(kThreads);
    RunThreads(kThreads, [&](int thread) {
        for (int i = 0; i < kRounds; ++i) {
            names[thread].push_back(Intern(KString(L"raced") + i));
        }
    });
    // Compares addresses, not texts: all threads must have got the very same string for the same
    // round.
    EXPECT_THAT(names, testing::Each(names[0]));
    EXPECT_EQ(names[0][12]->View(), L"raced12");
}

// Threads that ask for the same cells at once get the same locales.
TEST(ObjectThreads, ShareTheLocalesOfAGrid) {
    GridLocaleStrategy grid(10);
    std::vector<std::vector<ALocale*>> locales(kThreads);
    RunThreads(kThreads, [&](int thread) {
        for (int i = 0; i < kRounds; ++i) {
            // Each round asks for a cell corner, so the origin is the point itself: for i = 12, x
            // is 120 and y is -10 * (12 % 7) = -50.
            locales[thread].push_back(grid.LocaleForPoint({10.0 * i, -10.0 * (i % 7), 0}));
        }
    });
    EXPECT_THAT(locales, testing::Each(locales[0]));
    EXPECT_EQ(locales[0][12]->Origin(), vec3<double>(120, -50, 0));
}

TEST(ObjectThreads, AssignOneAtomicPointerWithoutLosingAnObject) {
    AutoPtr<ListOfFloats, Atomic> shared;
    RunThreads(kThreads, [&](int) {
        for (int i = 0; i < kRounds; ++i) {
            // Each assignment must release exactly the object it replaces. Of 8000 lists made,
            // 7999 are deleted and the last is still held at the check.
            shared = new ListOfFloats;
        }
    });
    EXPECT_EQ(ListOfFloats::NetObjectCount(), 1);
}

TEST(ObjectThreads, SpinMutexesExcludeAndAnUpgradeTellsTheTruth) {
    Threads::SpinMutex spin;
    Threads::ReadWriteSpinMutex readWrite;
    int spinCount = 0;
    int upgradeCount = 0;
    readWrite.lock_shared();
    EXPECT_TRUE(readWrite.UpgradeToWriter()) << "a lone reader keeps its hold";
    // The upgrade turned the shared hold into a writer's, so it ends with unlock and not with
    // unlock_shared.
    readWrite.unlock();
    RunThreads(kThreads, [&](int) {
        for (int i = 0; i < kRounds / 4; ++i) {
            {
                const Threads::Lock lock(spin);
                ++spinCount;
            }
            readWrite.lock_shared();
            const int seen = upgradeCount;
            // True means that no other writer came in between, so the value read as a reader still
            // holds. Otherwise another thread may have counted meanwhile and the value is read
            // again, now as the writer. A wrong answer would lose counts.
            upgradeCount = (readWrite.UpgradeToWriter() ? seen : upgradeCount) + 1;
            readWrite.unlock();
        }
    });
    // 8 threads with 250 rounds each make 2000; a lower sum means that two threads were inside at
    // once.
    EXPECT_EQ(spinCount, kThreads * kRounds / 4);
    EXPECT_EQ(upgradeCount, spinCount);
}

// A pool holds about so many mutexes per hardware thread, never none, and always an odd number.
TEST(ObjectThreads, MutexPoolsScaleWithTheProcessorAndAreOdd) {
    // The standard lets hardware_concurrency answer 0 when it does not know, which counts as one
    // processor here.
    const int processors = static_cast<int>(std::max(std::thread::hardware_concurrency(), 1u));
    for (const float perThread : {0.0f, 0.5f, 1.0f, 2.0f, Threads::MutexPool<>::DEFAULT_MUTEXES_PER_THREAD}) {
        const int size = Threads::MutexPoolSize(perThread);
        EXPECT_EQ(size % 2, 1) << perThread;
        EXPECT_GE(size, std::max(static_cast<int>(processors * perThread), 1)) << perThread;
        // At most one is added to make the size odd: 8 processors at 0.5 give 4, so the size is 5,
        // and a factor of 0 gives 1.
        EXPECT_LE(size, std::max(static_cast<int>(processors * perThread), 1) + 1) << perThread;
    }
}

TEST(ObjectThreads, ShareAFixedBlockPoolWithoutHandingOutABlockTwice) {
    IFixedBlockAllocator* pool = ObjModel::mConcurrentFixedBlockAllocatorCreator->Create(nullptr, 16, 32, -1);
    ASSERT_NE(pool, nullptr);
    std::atomic<int> clashes = 0;
    RunThreads(kThreads, [&](int thread) {
        std::vector<int*> held;
        for (int i = 0; i < kRounds; ++i) {
            int* block = static_cast<int*>(pool->Allocate());
            *block = thread;
            held.push_back(block);
            // Holds up to three blocks at a time, so blocks of several threads are out together
            // while others are already coming back.
            if (i % 3 == 2) {
                for (int* mine : held) {
                    // The block carries its owner's number. Had the pool given it to a second
                    // thread, that one's number would stand here. The check must come before Free,
                    // after which the block may belong to someone else.
                    clashes += *mine != thread;
                    pool->Free(mine);
                }
                held.clear();
            }
        }
        // 1000 rounds leave one block over after 333 batches of three.
        for (int* mine : held) {
            clashes += *mine != thread;
            pool->Free(mine);
        }
    });
    EXPECT_EQ(clashes, 0);
}

// Half the threads register prototypes while the others look into the factory or empty it: each prototype is
// let go once.
TEST(ObjectThreads, ShareAClassFactoryThatOthersClear) {
    // Static because the members of a local class cannot use the function's ordinary variables.
    static std::atomic<int> sAlive = 0;
    struct Prototype : IClone {
        Prototype() { ++sAlive; }
        ~Prototype() override { --sAlive; }
        IClone* Clone() const override { return new Prototype; }
    };
    ClassFactory factory;
    RunThreads(kThreads, [&](int thread) {
        for (int i = 0; i < kRounds / 4; ++i) {
            if (thread % 2) {
                // Thread number times 1000 plus a round below 250 gives a name that no other
                // thread uses, so no prototype is refused as a duplicate.
                factory.AddObject(Intern(KString(L"prototype") + (thread * kRounds + i)), new Prototype);
            } else if (i % 3 == 0) {
                factory.Clear();
            } else if (i % 3 == 1) {
                // Asks for the names that thread 1 registers, so lookups run into entries that are
                // just being added or cleared.
                factory.Contains(Intern(KString(L"prototype") + (kRounds + i)));
            } else {
                ListOfPUStrings names;
                factory.ClassList(nullptr, names);
            }
        }
    });
    factory.Clear();
    // Above zero a prototype was leaked, below zero one was deleted twice.
    EXPECT_EQ(sAlive, 0);
}

// Devices come and go while others crawl and the library resets the schedule.
TEST(ObjectThreads, ShareAMemorySchedulerThatOthersReset) {
    struct Holder : IFreeCrawlable {
        void FreeCrawl(float) override { ++crawls; }
        void ClearResourceCaches() override {}
        // Atomic because two threads may crawl the same holder at the same moment.
        std::atomic<int> crawls = 0;
    };
    // Built at its final size and never grown, since an atomic member cannot be moved. Declared
    // before the scheduler, the holders also outlive it.
    std::vector<Holder> holders(kThreads);
    AMemoryScheduler scheduler;
    RunThreads(kThreads, [&](int thread) {
        for (int i = 0; i < kRounds; ++i) {
            // Threads 0, 3 and 6 add themselves, 1, 4 and 7 remove the holder of the thread before
            // them, and 2 and 5 take turns at resetting and crawling. Each holder's address
            // doubles as its device.
            switch (thread % 3) {
                case 0: scheduler.Add(&holders[thread], &holders[thread]); break;
                case 1: scheduler.Remove(&holders[thread - 1]); break;
                default: i % 2 ? scheduler.Reset() : scheduler.FreeCrawl(1); break;
            }
        }
    });
    const auto crawls = [&] {
        return std::accumulate(holders.begin(), holders.end(), 0,
                               [](int sum, const Holder& holder) { return sum + holder.crawls; });
    };
    scheduler.Reset();
    // How many crawls happened depends on the interleaving, so only the change after the reset is
    // checked.
    const int before = crawls();
    scheduler.FreeCrawl(1);
    EXPECT_EQ(crawls(), before) << "a reset schedule crawls no one";
}

// The plug-ins attached are one set, which threads that attach and free at once leave as it should be.
TEST(ObjectThreads, AttachAndFreePlugInsAtOnce) {
    UString* const name = Intern(L"libVyrObjects.so");
    std::atomic<int> freed = 0;
    RunThreads(kThreads, [&](int) {
        for (int round = 0; round < 10000; ++round) {
            // The threads share one handle, so another may have freed it between these two calls
            // and the answer may be false. That is why only some success is required in the end.
            freed += PluginHandler::FreePlugin(PluginHandler::AttachPlugin(name)) ? 1 : 0;
        }
    });
    EXPECT_GT(freed, 0);
    const PluginHandler::Handle plugin = PluginHandler::AttachPlugin(name);
    // One free must be enough whatever the threads did; a handle recorded twice would let the
    // second call succeed.
    EXPECT_TRUE(PluginHandler::FreePlugin(plugin));
    EXPECT_FALSE(PluginHandler::FreePlugin(plugin)) << "one handle left behind";
}

} // namespace
} // namespace Vyr::Objects
