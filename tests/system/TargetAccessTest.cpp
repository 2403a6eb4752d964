/*
 * Requests targets and presentable targets through the free shortcut functions and checks what the
 * device's pool hands back. Each test acquires with known arguments, compares the properties of
 * the result, then releases or removes it and looks at what the pool does next. Recorded device
 * calls serve as evidence where the effect is not visible on the object itself, as with the
 * release of storage.
 */
#include "support/SystemFixture.h"
#include "vyr/system/CreationParameters.h"
#include "vyr/system/caches/CacheAccess.h"
#include "vyr/system/caches/CacheManager.h"
#include "vyr/system/caches/TargetCache.h"
#include "vyr/textures/SwapChain.h"
#include "vyr/textures/Target.h"

#include <tuple>

namespace Vyr::Test {
namespace {

using namespace Devices;
using enum EMultiSampleType;

using TargetAccess = DeviceTest;

// The shortcuts hand every argument to the device's pool in its place.
TEST_F(TargetAccess, TargetsAreMadeAsAskedAndComeBackOnceReleased) {
    // Gathers the properties in one tuple, so a single comparison shows an argument that landed in
    // the wrong place. Expected tuples must keep this order.
    const auto shape = [](const ATarget* target) {
        return std::tuple(target->Width(), target->Height(), target->Format(), target->MultiSampleType(),
                          target->ArraySize(), target->IsCube(), target->IsPagingEnabled());
    };
    ATarget* plain = AcquireTarget(mDevice, 8, 4, EFORMAT_R32_FLOAT, FourSamples, 0, 2);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(shape(plain), std::tuple(8, 4, EFORMAT_R32_FLOAT, FourSamples, 2, false, false));
    ATarget* cube = AcquireTarget(mDevice, 4, 4, EFORMAT_B8G8R8A8, SampleNone, 0, 1, true, EAccessFlags::None,
                                  false, true, false);
    ASSERT_NE(cube, nullptr);
    EXPECT_EQ(shape(cube), std::tuple(4, 4, EFORMAT_B8G8R8A8, SampleNone, 1, true, false));
    ATarget* cleared = AcquireTarget2(mDevice, 2, 6, EFORMAT_B8G8R8A8, SampleNone, 0, 3, true,
                                      EAccessFlags::None, {1, 0, 0, 1}, 0.5f, 7, false, false, true);
    ASSERT_NE(cleared, nullptr);
    EXPECT_EQ(shape(cleared), std::tuple(2, 6, EFORMAT_B8G8R8A8, SampleNone, 3, false, true));

    // Releasing marks the target free. The same request then has to yield the same pointer, which
    // shows that it was pooled and not made again.
    ReleaseTargetToCache(plain);
    EXPECT_EQ(AcquireTarget(mDevice, 8, 4, EFORMAT_R32_FLOAT, FourSamples, 0, 2), plain);
}

// A presentable target that any of the shortcuts made goes back to the pool for the next request.
TEST_F(TargetAccess, PresentableTargetsAreLentForReuse) {
    // Only the address of this variable is used, as the window's identity.
    int window = 0;
    ASwapChain* first = AcquirePresentableTarget(mDevice, &window, 4, 4, EFORMAT_B8G8R8A8, SampleNone);
    ASSERT_NE(first, nullptr);
    // The first chain is still lent out, so this equal request must make another one. The last
    // argument turns up below as enabled paging.
    ASwapChain* second =
        AcquirePresentableTarget(mDevice, &window, 4, 4, EFORMAT_B8G8R8A8, SampleNone, 0, false, true);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    ACreationParameters parameters(&window, mDevice->Name());
    parameters.Width(4);
    parameters.Height(4);
    ASwapChain* third = AcquirePresentableTarget(mDevice, &parameters);
    ASSERT_NE(third, nullptr);
    for (ASwapChain* chain : {first, second, third}) {
        EXPECT_TRUE(chain->CanBeReused());
    }
    EXPECT_TRUE(second->IsPagingEnabled());

    // All three chains have the same window and size, but only this one is free, so the next
    // request can get no other.
    ReleaseTargetToCache(second);
    EXPECT_EQ(AcquirePresentableTarget(mDevice, &window, 4, 4, EFORMAT_B8G8R8A8, SampleNone, 0), second);
}

// A presentable target that leaves the pool lets go of its storage, by whichever call it leaves.
TEST_F(TargetAccess, APresentableTargetLeavingThePoolLetsGoOfItsStorage) {
    int window = 0;
    // The smart pointers keep both chains alive after the pool has dropped them, so the storage
    // release seen below comes from the removal and not from destruction.
    const AutoPtr<ASwapChain> first =
        AcquirePresentableTarget(mDevice, &window, 4, 4, EFORMAT_B8G8R8A8, SampleNone);
    const AutoPtr<ASwapChain> second =
        AcquirePresentableTarget(mDevice, &window, 4, 4, EFORMAT_B8G8R8A8, SampleNone);
    ASSERT_TRUE(first && second);
    TargetCache& targets = mDevice->Caches().Targets();
    // Discards the calls recorded so far. Taking calls also empties the record, which is why each
    // removal below counts exactly one.
    TakeCalls(mDevice);
    EXPECT_TRUE(targets.Remove(first));
    EXPECT_EQ(TakeCalls(mDevice, "ReleaseStorage").size(), 1u);
    // Holding the pool's lock across both calls keeps the index from IndexOf valid until RemoveAt
    // uses it.
    const Threads::Lock lock(targets.SyncRoot());
    EXPECT_TRUE(targets.RemoveAt(targets.IndexOf(second.Get())));
    EXPECT_EQ(TakeCalls(mDevice, "ReleaseStorage").size(), 1u);
}

} // namespace
} // namespace Vyr::Test
