#include "support/RunThreads.h"
#include "vyr/objects/FixedBlockAllocator.h"
#include "vyr/objects/KString.h"
#include "vyr/objects/ObjModel.h"
#include "vyr/objects/Tables.h"
#include "vyr/objects/Threads.h"

#include <gmock/gmock.h>

namespace Vyr::Objects {
namespace {

using Vyr::Test::RunThreads;

constexpr int kThreads = 8;
constexpr int kRounds = 1000;

TEST(ObjectThreads, InternTheSameTextsToTheSamePointers) {
    std::vector<std::vector<UString*>> names(kThreads);
    RunThreads(kThreads, [&](int thread) {
        for (int i = 0; i < kRounds; ++i) {
            names[thread].push_back(Intern(KString(L"raced") + i));
        }
    });
    EXPECT_THAT(names, testing::Each(names[0]));
    EXPECT_EQ(names[0][12]->View(), L"raced12");
}

TEST(ObjectThreads, AssignOneAtomicPointerWithoutLosingAnObject) {
    AutoPtr<ListOfFloats, Atomic> shared;
    RunThreads(kThreads, [&](int) {
        for (int i = 0; i < kRounds; ++i) {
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
    RunThreads(kThreads, [&](int) {
        for (int i = 0; i < kRounds / 4; ++i) {
            {
                const Threads::Lock lock(spin);
                ++spinCount;
            }
            readWrite.lock_shared();
            const int seen = upgradeCount;
            upgradeCount = (readWrite.UpgradeToWriter() ? seen : upgradeCount) + 1;
            readWrite.unlock();
        }
    });
    EXPECT_EQ(spinCount, kThreads * kRounds / 4);
    EXPECT_EQ(upgradeCount, spinCount);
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
            if (i % 3 == 2) {
                for (int* mine : held) {
                    clashes += *mine != thread;
                    pool->Free(mine);
                }
                held.clear();
            }
        }
        for (int* mine : held) {
            clashes += *mine != thread;
            pool->Free(mine);
        }
    });
    EXPECT_EQ(clashes, 0);
}

} // namespace
} // namespace Vyr::Objects
