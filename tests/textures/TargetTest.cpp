/*
 * Tests how render targets leave device memory and come back, and how swap chains, a host's own
 * targets and sets of bitmaps keep their state. Most tests take a target from the device's cache,
 * clear it to known values, put it under memory pressure and read a pixel back through a copy. A
 * paged target's contents live in a texture of the texture cache, so the count of that cache tells
 * whether a copy exists. Device calls are made to fail by name, and such a failure has to be
 * switched off again before contents are checked.
 */
#include "support/TestAllocator.h"
#include "textures/HostRasters.h"
#include "textures/TextureFixture.h"
#include "vyr/textures/Atlas.h"
#include "vyr/textures/BitmapSet.h"
#include "vyr/textures/SwapChain.h"

namespace Vyr::Test {
namespace {

using namespace Devices;
using enum EMultiSampleType;

constexpr EFormat kRGBA = EFORMAT_R8G8B8A8_UNORM;

// Clear and FirstPixel belong together: the first leaves fixed values in a target, and the second
// returns the four bytes they become. An assertion that fails inside Clear leaves just that
// helper, not the test that called it.
class Target : public TextureFixture {
protected:
    void Clear(ATarget* color, ATarget* depth) {
        ASSERT_TRUE(mDevice->SetTargets(1, &color, depth));
        // In an RGBA8 target this colour reads back as 255, 0, 255, 0. In a D24S8 one the depth of
        // 1 fills three bytes with 255 and the stencil 7 is the fourth.
        mDevice->ClearTargets(EClearFlags::All, {1, 0, 1, 0}, 1.0f, 7);
        // Unbinding is part of the job: a bound target stays on the device however high the
        // pressure, so the tests could not page it.
        mDevice->SetTargets(0, nullptr, nullptr);
    }

    Bytes FirstPixel(ATarget* target) {
        return BytesAt(ReadSurface(MakeReadableCopy(*mDevice, *target)).data(), 4);
    }

    ASwapChain* SwapChain(void* window, bool reusable) {
        return Targets().AcquirePresentableTarget(window, 4, 4, kRGBA, SampleNone, false, false, reusable);
    }

    static bool IsOnDevice(ATarget* target) { return target->SizeInMemory(EMemoryScope::Device) > 0; }
};

TEST_F(Target, IsPagedUnderPressureAndRestoredWhenBound) {
    ATarget *color = PageableTarget(kRGBA), *depth = PageableTarget(EFORMAT_D24S8);
    Clear(color, depth);
    // False means that the cache is to keep the target. It gives up its device memory, which the
    // next checks show, yet remains the same object.
    EXPECT_FALSE(Squeeze(color) || Squeeze(depth));
    EXPECT_FALSE(IsOnDevice(color) || IsOnDevice(depth));
    EXPECT_EQ(ObjModel::mMemoryMonitor->DeviceMemory(), 0);

    // Binding is what restores the contents here. The texture that held them is then dropped,
    // hence the empty texture cache.
    ASSERT_TRUE(mDevice->SetTargets(1, &color, depth));
    EXPECT_EQ(Textures().Count(), 0);
    Squeeze(color);
    Squeeze(depth);
    EXPECT_TRUE(IsOnDevice(color) && IsOnDevice(depth)) << "bound targets stay";
    EXPECT_THAT(FirstPixel(color), ElementsAre(255, 0, 255, 0));
    EXPECT_THAT(FirstPixel(depth), ElementsAre(255, 255, 255, 7));
}

TEST_F(Target, IsPagedByAgeAndPressure) {
    ATarget* target = PageableTarget(kRGBA);
    Clear(target, nullptr);
    // An age limit of 10 frames is used throughout. At the paging threshold a target must be more
    // than 10 frames old, so 11 is paged and 10 is not; from the high threshold on, even age 0 is
    // paged. The values 0.01 lower show that each threshold itself counts.
    const float paging = ObjModel::mThresholdForGPUMemoryPaging;
    const float high = ObjModel::mThresholdForHighGPUMemoryPressure;
    const struct {
        int age;
        float pressure;
        bool paged;
    } kCases[] = {
        {11, paging - 0.01f, false}, {11, paging, true}, {10, high - 0.01f, false}, {0, high, true}};
    for (const auto& [age, pressure, paged] : kCases) {
        // Brings back what the case before may have paged, so that each case starts on the device.
        // The stamp is set after this, which makes the age exactly the one in the table.
        ASSERT_TRUE(target->DeviceObject(true, false, false));
        target->FrameStamp(20);
        EXPECT_FALSE(target->DisposeOld(20 + age, 10, 0.0f, pressure));
        EXPECT_EQ(IsOnDevice(target), !paged) << age << " frames at " << pressure;
    }
    EXPECT_THAT(FirstPixel(target), ElementsAre(255, 0, 255, 0));
}

TEST_F(Target, WhatACopyCannotHoldIsNotPaged) {
    // The four targets below each have one reason to stay: paging not enabled, several samples,
    // two layers, or a cube.
    const auto acquire = [&](EMultiSampleType samples, int layers, bool cube, bool paging) {
        return AcquireTarget(mDevice, 4, 4, kRGBA, samples, 0, layers, false, EAccessFlags::None, false, cube,
                             paging);
    };
    for (ATarget* target : {acquire(SampleNone, 1, false, false), acquire(FourSamples, 1, false, true),
                            acquire(SampleNone, 2, false, true), acquire(SampleNone, 1, true, true)}) {
        Squeeze(target);
        // 4 x 4 pixels of four bytes, for each sample.
        const std::uint64_t bytes = 64u * ToBits(target->MultiSampleType());
        // Equal sizes for the whole and for the device mean that Squeeze moved nothing.
        EXPECT_EQ(
            std::pair(target->SizeInMemory(EMemoryScope::All), target->SizeInMemory(EMemoryScope::Device)),
            std::pair(bytes, bytes));
    }
}

TEST_F(Target, KeepsItsContentsThroughFailedPagingAndRestoring) {
    ATarget* target = PageableTarget(kRGBA);
    Clear(target, nullptr);
    // Each pass breaks one device call twice: first while the target is paged, which must leave it
    // on the device, then while it is restored, which must leave it paged. Reading the pixel at
    // the end brings it back, so the next pass starts from a resident target with the same
    // contents.
    for (const char* operation : {"CopyRaster", "CreateStorage"}) {
        Diag(mDevice).FailCalls(operation);
        Squeeze(target);
        EXPECT_TRUE(IsOnDevice(target));
        Diag(mDevice).FailCalls(operation, false);

        Squeeze(target);
        Diag(mDevice).FailCalls(operation);
        EXPECT_FALSE(mDevice->SetTargets(1, &target, nullptr));
        EXPECT_FALSE(IsOnDevice(target));
        Diag(mDevice).FailCalls(operation, false);
        EXPECT_THAT(FirstPixel(target), ElementsAre(255, 0, 255, 0));
    }
    Squeeze(target); // A paged target must not outlive the shutdown either.

    // The copy is back, but the target's own storage is not: the target stays paged.
    ASSERT_EQ(Textures().Count(), 1);
    // With the copy made resident first, the failing CreateStorage can only hit the target's own
    // storage. The copy must survive that, as the pixel is read from it once calls work again.
    ASSERT_TRUE(dynamic_cast<ASimpleTexture*>(Textures()[0])->DeviceObject());
    Diag(mDevice).FailCalls("CreateStorage");
    EXPECT_FALSE(target->DeviceObject(true, false, false));
    EXPECT_FALSE(mDevice->SetTargets(1, &target, nullptr));
    Diag(mDevice).FailCalls("CreateStorage", false);
    EXPECT_THAT(FirstPixel(target), ElementsAre(255, 0, 255, 0));
    Squeeze(target);
}

TEST_F(Target, OnlyAStereoSwapChainHasEyes) {
    // A copy of the parameters, so turning stereo on further down leaves the mono chain as it was
    // made.
    ACreationParameters parameters = *SwapChain(nullptr, true)->CreationParameters();
    ASwapChain* mono = AcquirePresentableTarget(mDevice, &parameters);
    // A mono chain accepts Both and refuses a single eye with a message, leaving the caller to
    // test the result.
    EXPECT_TRUE(mono->StereoActiveBuffer(EStereoActiveEye::Both));
    EXPECT_FALSE(mono->StereoActiveBuffer(EStereoActiveEye::Left));
    EXPECT_THAT(Messages(),
                ElementsAre("This is a non-stereo swap chain, must be set to left or right eye!"));

    parameters.StereoEnabled(true);
    ASwapChain* stereo = AcquirePresentableTarget(mDevice, &parameters);
    EXPECT_TRUE(stereo->IsStereo() && stereo->StereoActiveBuffer(EStereoActiveEye::Right));
    EXPECT_EQ(stereo->StereoActiveBuffer(), EStereoActiveEye::Right);
}

TEST_F(Target, ASwapChainIsKeptForReuseOrLeavesTheCache) {
    // Just the address is used, as a window handle that is unique to this test.
    int window = 0;
    ASwapChain* kept = SwapChain(&window, true);
    Clear(kept, nullptr);
    const int count = Targets().Count();
    kept->ReleaseToCache();
    // Release marks a reusable chain as free but leaves it in the cache, so the count does not
    // change.
    EXPECT_EQ(std::pair(Targets().Count(), kept->IsFree()), std::pair(count, true));
    EXPECT_EQ(SwapChain(&window, true), kept) << "handed out again";
    // The first chain is in use again here, so this is a second one. It is not reusable and leaves
    // the cache on release, which brings the count back to what it was.
    SwapChain(&window, false)->ReleaseToCache();
    EXPECT_EQ(Targets().Count(), count);

    // The previous back buffer is, unless a back-end keeps more, the one there is.
    const AutoPtr<IMappableRaster> previous = kept->PreviousPresentSurface(0);
    ASSERT_TRUE(previous);
    const MappedRaster pixels(*previous, EAccessFlags::Read);
    // The clear colour from the start of the test: being released and handed out again does not
    // touch the pixels.
    EXPECT_THAT(BytesAt(pixels.Row(0), 4), ElementsAre(255, 0, 255, 0));
    EXPECT_FALSE(AutoPtr<IMappableRaster>(kept->PreviousPresentSurface(1)));
}

TEST_F(Target, AHostsBackEndEvictsItOrKeepsIt) {
    using enum EMemoryScope;
    const AutoPtr<HostTarget> target = new HostTarget(mDevice);
    EXPECT_EQ(target->AsLODTexture(), nullptr);
    EXPECT_EQ(target->DeviceObjectUAV(), nullptr);
    EXPECT_EQ(target->GetD3DResource(), nullptr);
    EXPECT_EQ(std::pair(target->ResourceState(1), target->ResourceState()), std::pair(false, -1));
    // The qualified names bypass the overrides of HostTarget and reach the defaults of the base
    // class, which report failure.
    EXPECT_EQ(std::pair(target->ATarget::Evict(), target->ATarget::MakeResident()), std::pair(false, false))
        << "a back-end that does not evict";
    const auto sizes = [&] {
        return std::array{target->SizeInMemory(All), target->SizeInMemory(Device),
                          target->SizeInMemory(System), target->SizeInMemory(PageFile)};
    };
    EXPECT_THAT(sizes(), ElementsAre(32, 32, 0, 0));
    EXPECT_EQ(target->SizeInMemory(static_cast<EMemoryScope>(9)), 0u);
    EXPECT_THAT(Messages(), ElementsAre("Invalid memory scope for ATarget"));

    // This back-end evicts the target itself. The bytes then count in the total but in no single
    // place, and the texture cache stays empty because no copy was needed.
    ASSERT_TRUE(target->PageToDisk());
    EXPECT_FALSE(target->IsActive());
    EXPECT_THAT(sizes(), ElementsAre(32, 0, 0, 0));
    EXPECT_TRUE(target->PageToDisk()) << "it is evicted already";
    EXPECT_TRUE(target->Activate());
    EXPECT_TRUE(target->IsActive());
    EXPECT_EQ(Textures().Count(), 0);

    // Without eviction its contents go to a copy, which this device cannot make of a host's target.
    target->mEvicts = false;
    EXPECT_FALSE(target->PageToDisk());
    EXPECT_TRUE(target->IsActive());
    target->mEvicts = true;

    // Stamped at frame 10 and asked at frame 20, the target is 10 frames old against a limit of 5.
    // Being in use overrides that age.
    target->FrameStamp(10);
    EXPECT_TRUE(target->IsOverAge(20, 5));
    target->IsFree(false);
    EXPECT_FALSE(target->IsOverAge(20, 5)) << "in use";
    target->ReleaseToCache();
    EXPECT_FALSE(target->IsFree()) << "not the cache's to free";
}

TEST_F(Target, AHostsCopyOfATargetKeepsItsState) {
    const AutoPtr<AAtlas> atlas = new UniformAtlas({16, 16}, 0);
    const AutoPtr<HostTarget> target = new HostTarget(mDevice);
    target->Name(Intern(L"host"));
    target->Atlas(atlas);
    target->IsPagingEnabled(true);
    // Paged before it is copied, so that the inactive state is among the things a copy has to take
    // over.
    ASSERT_TRUE(target->PageToDisk());
    target->mArraySize = 6;
    target->mIsCube = true;
    const auto state = [](const HostTarget& t) {
        return std::tuple(t.ArraySize(), t.IsCube(), t.Name(), t.Atlas(), t.IsActive(), t.IsPagingEnabled(),
                          t.Width(), t.Format());
    };
    const auto expected =
        std::tuple(6, true, Intern(L"host"), atlas.Get(), false, true, 4, EFORMAT_R8G8B8A8_UNORM);
    EXPECT_EQ(state(*target), expected);
    // Copy construction and assignment are separate paths, so both are compared with the same
    // tuple.
    EXPECT_EQ(state(*AutoPtr(new HostTarget(*target))), expected);
    const AutoPtr<HostTarget> assigned = new HostTarget(mDevice);
    *assigned = *target;
    EXPECT_EQ(state(*assigned), expected);
}

TEST_F(Target, ADepthTargetIsPagedToATextureOfItsBits) {
    // A depth format pages to a texture format with the same layout of bits, so that copying
    // converts nothing. A colour target keeps its own format.
    const std::pair<EFormat, EFormat> twins[] = {{EFORMAT_D24S8, EFORMAT_R24G8},
                                                 {EFORMAT_D24X8, EFORMAT_R24X8},
                                                 {EFORMAT_D32_FLOAT, EFORMAT_R32_FLOAT},
                                                 {EFORMAT_D32_FLOAT_S8, EFORMAT_R32_FLOAT_X8},
                                                 {kRGBA, kRGBA}};
    for (const auto& [format, twin] : twins) {
        SCOPED_TRACE(format);
        ATarget* target = PageableTarget(format);
        ASSERT_TRUE(target);
        Squeeze(target);
        // Exactly one, because each pass ends by restoring its target, which drops the copy. That
        // also makes index 0 the right texture.
        ASSERT_EQ(Textures().Count(), 1);
        EXPECT_EQ(dynamic_cast<ASimpleTexture*>(Textures()[0])->Format(), twin);
        EXPECT_TRUE(target->DeviceObject(true, false, false));
        EXPECT_EQ(Textures().Count(), 0) << "the copy goes once it is back";
    }
}

// The least that makes the abstract set usable. Iteration and cloning are not exercised by these
// tests and return null.
class Bitmaps : public ABitmapSet {
public:
    Bitmaps() = default;
    explicit Bitmaps(IBaseRaster* raster) : ABitmapSet(raster) {}
    Bitmaps(const Bitmaps&) = default;
    Bitmaps& operator=(const Bitmaps&) = default;
    int CurObjectCount() const override { return NetObjectCount(); }
    IIterator* GetIterator() override { return nullptr; }
    IClone* Clone() const override { return nullptr; }
};

TEST_F(Target, ABitmapSetHandsBackWhatItStillHolds) {
    ATarget *twice = PageableTarget(kRGBA), *removed = PageableTarget(kRGBA);
    AutoPtr<Bitmaps> set = new Bitmaps(twice);
    // One target enters by the constructor and again here, so a single removal leaves it in the
    // set. A null entry must not upset removal or the hand-back.
    for (IBaseRaster* raster : std::array<IBaseRaster*, 3>{removed, nullptr, twice}) {
        set->AddBitmap(raster);
    }
    EXPECT_TRUE(set->RemoveBitmap(twice) && set->RemoveBitmapAt(0));
    EXPECT_FALSE(set->RemoveBitmapAt(2));
    // The end of the set frees the target that it still holds. The one taken out before is no
    // longer the set's to hand back and stays in use.
    set.Reset();
    EXPECT_TRUE(twice->IsFree());
    EXPECT_FALSE(removed->IsFree());
    // Both have the same sides and format, so the difference lies in their use: the free one
    // matches a request, the one in use does not.
    EXPECT_TRUE(twice->Matches(*removed));
    EXPECT_FALSE(removed->Matches(*twice));
}

TEST_F(Target, ABitmapSetListsAndCopiesItsRasters) {
    ATarget *first = PageableTarget(kRGBA), *second = PageableTarget(kRGBA);
    const AutoPtr<AAtlas> atlas = new UniformAtlas({16, 16}, 0);
    const AutoPtr<Bitmaps> set = new Bitmaps;
    EXPECT_EQ(std::pair(set->BitmapCount(), set->Atlas()), std::pair(0, static_cast<AAtlas*>(nullptr)));
    {
        TestAllocator allocator;
        // While allocations fail, adding reports 0 rasters added and must leave the list
        // unchanged.
        allocator.Fail(true);
        EXPECT_EQ(set->AddBitmap(first), 0) << "without room in the list";
    }
    EXPECT_EQ(set->AddBitmap(first), 1);
    // The result is the number added by this call, not the length of the list, so it is 1 again.
    EXPECT_EQ(set->AddBitmap(second), 1);
    set->Atlas(atlas);
    // The two calls swap the entries; in between, the second raster is listed twice.
    set->SetBitmap(0, second);
    set->SetBitmap(1, first);
    const auto listed = [](const Bitmaps& s) {
        return std::tuple(s.BitmapCount(), s.GetBitmap(0), s[1], s.Atlas());
    };
    const auto expected =
        std::tuple(2, static_cast<IBaseRaster*>(second), static_cast<IBaseRaster*>(first), atlas.Get());
    EXPECT_EQ(listed(*set), expected);
    const AutoPtr<Bitmaps> copy = new Bitmaps(*set), assigned = new Bitmaps;
    *assigned = *set;
    for (Bitmaps* other : {copy.Get(), assigned.Get()}) {
        EXPECT_EQ(listed(*other), expected);
        // The loans are the source's to hand back.
        while (other->RemoveBitmapAt(0)) {
        }
    }
}

} // namespace
} // namespace Vyr::Test
