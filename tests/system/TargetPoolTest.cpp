/*
 * Checks when the device's pool lends an existing target again, when it makes a new one and when
 * it lets one go. The tests acquire targets or swap chains, release them to the cache, and then
 * compare pointers, the pool's count or the recorded messages and calls. A released target stays
 * in the pool marked free until an equal request takes it or it ages out. Tests that look at a
 * target after it left the pool hold it in a smart pointer.
 */
#include "textures/TextureFixture.h"
#include "vyr/objects/MemoryMonitor.h"
#include "vyr/textures/SwapChain.h"

namespace Vyr::Test {
namespace {

using namespace Devices;
using enum EMultiSampleType;

constexpr EFormat kRGBA = EFORMAT_R8G8B8A8_UNORM;

/// The pool of targets and swap chains that a device lends out.
class TargetPool : public TextureFixture {
protected:
    // Binds the target, clears it and unbinds it again. A failed ASSERT_TRUE leaves only this
    // helper; the calling test goes on.
    void Clear(ATarget* color) {
        ASSERT_TRUE(mDevice->SetTargets(1, &color, nullptr));
        mDevice->ClearTargets(EClearFlags::All, {1, 0, 1, 0}, 1.0f, 7);
        mDevice->SetTargets(0, nullptr, nullptr);
    }

    // The reusable flag decides what a later release does: the chain either stays in the pool as
    // free or leaves it.
    ASwapChain* SwapChain(void* window, bool reusable) {
        return Targets().AcquirePresentableTarget(window, 4, 4, kRGBA, SampleNone, false, false, reusable);
    }

    // Tells whether the target still has storage, by the device memory it reports.
    static bool IsOnDevice(ATarget* target) { return target->SizeInMemory(EMemoryScope::Device) > 0; }
};

TEST_F(TargetPool, OnlyAFreeExactMatchIsReused) {
    ATarget* first = AcquireTarget(mDevice, 8, 8, kRGBA);
    EXPECT_NE(AcquireTarget(mDevice, 8, 8, kRGBA), first);
    ReleaseTargetToCache(first);
    // The first target is free throughout, and each request departs from it in one argument, so
    // getting it back would mean that this argument is missing from the match.
    for (ATarget* other :
         {AcquireTarget(mDevice, 8, 4, kRGBA), AcquireTarget(mDevice, 4, 8, kRGBA),
          AcquireTarget(mDevice, 8, 8, EFORMAT_R32_FLOAT), AcquireTarget(mDevice, 8, 8, kRGBA, FourSamples),
          AcquireTarget(mDevice, 8, 8, kRGBA, SampleNone, 1),
          AcquireTarget(mDevice, 8, 8, kRGBA, SampleNone, 0, 2),
          AcquireTarget(mDevice, 8, 8, kRGBA, SampleNone, 0, 1, false, EAccessFlags::Read),
          AcquireTarget(mDevice, 8, 8, kRGBA, SampleNone, 0, 1, false, EAccessFlags::None, false, true)}) {
        EXPECT_TRUE(other && other != first);
    }
    EXPECT_EQ(AcquireTarget(mDevice, 8, 8, kRGBA), first);
    EXPECT_FALSE(first->IsFree());

    // Whoever takes a target says whether it may be paged.
    ReleaseTargetToCache(first);
    // Paging is not part of the match: the same target comes back, with the flag set to what the
    // new taker asked for.
    ASSERT_EQ(
        AcquireTarget(mDevice, 8, 8, kRGBA, SampleNone, 0, 1, false, EAccessFlags::None, false, false, true),
        first);
    EXPECT_TRUE(first->IsPagingEnabled());
    ReleaseTargetToCache(first);
    ASSERT_EQ(AcquireTarget(mDevice, 8, 8, kRGBA), first);
    EXPECT_FALSE(first->IsPagingEnabled());

    // A free target that may not be used again stays where it is.
    ReleaseTargetToCache(first);
    first->CanBeReused(false);
    EXPECT_NE(AcquireTarget(mDevice, 8, 8, kRGBA), first);
}

TEST_F(TargetPool, CreationFailuresLeaveNothingInThePool) {
    // This refusal is silent. The list below has a single message, and that one belongs to the
    // zero width.
    EXPECT_FALSE(AcquireTarget(mDevice, 8, 8, kRGBA, static_cast<EMultiSampleType>(17)));
    EXPECT_FALSE(AcquireTarget(mDevice, 0, 8, kRGBA));
    EXPECT_THAT(Messages(), testing::ElementsAre(testing::HasSubstr("0 x 8")));
    // Here the arguments are valid and the device itself fails. The count of 0 then covers all
    // three failures.
    Diag(mDevice).FailCalls("CreateDepthStencilTarget");
    EXPECT_FALSE(AcquireTarget(mDevice, 8, 8, EFORMAT_D24X8));
    EXPECT_EQ(Targets().Count(), 0);
}

TEST_F(TargetPool, AFreeOneAgesOutUnlessSomebodyHoldsIt) {
    // Three targets: one never released, one released but still held by the test, one released and
    // held by nobody. Only the last may age out, so the count goes from 3 to 2, on the fifth frame
    // and not before.
    PageableTarget(kRGBA);
    const AutoPtr<ATarget> held = PageableTarget(kRGBA);
    PageableTarget(kRGBA)->ReleaseToCache();
    held->ReleaseToCache();
    RunFrames(4);
    EXPECT_EQ(Targets().Count(), 3);
    RunFrames(1);
    EXPECT_EQ(Targets().Count(), 2);

    // So it does where each device crawls its own caches.
    ObjModel::mMemoryScheduler->CrawlPerDevice(true);
    PageableTarget(kRGBA, 8)->ReleaseToCache();
    EXPECT_EQ(Targets().Count(), 3);
    RunFrames(5);
    // The scheduler is shared through a static member, so the setting is put back for the tests
    // that follow.
    ObjModel::mMemoryScheduler->CrawlPerDevice(false);
    EXPECT_EQ(Targets().Count(), 2);
}

TEST_F(TargetPool, SwapChainsArePooledByWindow) {
    int window = 0, otherWindow = 0;
    ASwapChain* first = SwapChain(&window, true);
    Clear(first);
    EXPECT_TRUE(first->Present());
    // The clear colour {1, 0, 1, 0} reads back as the bytes 255, 0, 255, 0. Row 3 is the last of
    // the four rows.
    const AutoPtr<IMappableRaster> surface = first->PreviousPresentSurface(0);
    EXPECT_THAT(BytesAt(MappedRaster(*surface, EAccessFlags::Read).Row(3), 4), ElementsAre(255, 0, 255, 0));

    first->ReleaseToCache();
    // The chain is free now, yet neither another window nor a plain target request of equal size
    // and format may receive it.
    EXPECT_NE(SwapChain(&otherWindow, true), first);
    EXPECT_NE(AcquireTarget(mDevice, 4, 4, kRGBA), first);
    // The free chain is found even though this request is not reusable, and it takes over the new
    // flag. Its release therefore removes it from the pool and frees its device memory.
    const AutoPtr<ASwapChain> again = SwapChain(&window, false);
    EXPECT_EQ(again, first);
    again->ReleaseToCache();
    EXPECT_FALSE(Targets().Contains(again.Get()));
    EXPECT_FALSE(IsOnDevice(again));
}

// A target that no live device's pool holds is left alone, with a warning.
TEST_F(TargetPool, ATargetOutsideEveryPoolIsNotReleased) {
    CreateDiagDevice(); // A second device, whose pool does not hold it either.
    const AutoPtr<ATarget> target = AcquireTarget(mDevice, 8, 8, kRGBA);
    // Taking the target out by hand leaves it without a pool, while the smart pointer keeps it
    // alive for the release and the check after it.
    ASSERT_TRUE(Targets().Remove(target));
    ReleaseTargetToCache(target);
    EXPECT_THAT(Messages(),
                ElementsAre(testing::StartsWith("ReleaseTargetToCache: the target is in no live")));
    EXPECT_FALSE(target->IsFree());
}

// A target made without a colour of its own clears to opaque black.
TEST_F(TargetPool, ATargetClearsToOpaqueBlackUnlessTold) {
    TakeCalls(mDevice);
    ASSERT_NE(AcquireTarget(mDevice, 8, 8, kRGBA), nullptr);
    // The clear colour forms the end of the recorded call, so matching the ending is enough.
    EXPECT_THAT(TakeCalls(mDevice, "CreateRenderTarget"), ElementsAre(testing::EndsWith(", 0, 0, 0, 1)")));
}

} // namespace
} // namespace Vyr::Test
