/*
 * Checks a device's bookkeeping against a back-end that logs the calls reaching it. The tests act
 * on the device, then compare what reads back with that log, the messages, and reference or
 * allocation counts. TakeCalls empties the log as it reads it, so a bare call throws away earlier
 * entries before the action under test. Frame stamps, resets, thread caches and the description of
 * dynamic buffers belong to Sys rather than to one device, so tests measure from a starting value
 * or put the setting back.
 */
#include "geometry/DeviceDrawables.h"
#include "support/RunThreads.h"
#include "support/SystemFixture.h"
#include "support/TestAllocator.h"
#include "system/TestResources.h"
#include "vyr/buffers/IndexBuffer.h"
#include "vyr/buffers/VertexBuffer.h"
#include "vyr/buffers/VertexFormat.h"
#include "vyr/buffers/dynamic/DynamicBufferManager.h"
#include "vyr/draw/DrawManager.h"
#include "vyr/states/SubThreadDeviceState.h"
#include "vyr/system/caches/BufferCache.h"
#include "vyr/system/caches/CacheManager.h"
#include "vyr/system/caches/FormatCache.h"
#include "vyr/system/caches/TextureCache.h"
#include "vyr/textures/Raster.h"
#include "vyr/textures/Texture.h"

namespace Vyr::Test {
namespace {

using namespace Devices;
using testing::AllOf;
using testing::Each;
using testing::ElementsAre;
using testing::EndsWith;

/// Reaches the helpers that are meant for back-ends.
struct BackEndView : AVirtualDevice {
    using AVirtualDevice::ReleaseBindings;
    using AVirtualDevice::ResizeTextureDimension;
};

class VirtualDevice : public DeviceTest {
protected:
    // Colour and depth targets both come from here, and the format decides which role SetTargets
    // accepts one in. A target made inside an argument list lives until that full expression ends.
    static AutoPtr<TestResource> MakeTarget(int width, int height, EFormat format, int samples = 1) {
        AutoPtr<TestResource> target = new TestResource(nullptr);
        target->Shape(width, height, format, samples);
        return target;
    }
};

// Read as the test program is loaded, before any frame.
const int kFrameStampAtLoad = Sys::FrameStamp();
const bool kResettingAtLoad = Sys::Resetting();

// A frame cannot begin twice or end while its scene is open. A refused EndFrame leaves the frame
// stamp alone, and the accepted one raises it by 1.
TEST_F(VirtualDevice, FramesAndScenesNestOneWayOnly) {
    EXPECT_EQ(kFrameStampAtLoad, 0) << "frames count from 0";
    EXPECT_FALSE(kResettingAtLoad) << "nothing is torn down before the system first comes up";
    // Sys keeps one frame stamp for the whole process, so an earlier test may have moved it. The
    // checks compare with this value, not with 0.
    const int frame = Sys::FrameStamp();
    EXPECT_FALSE(mDevice->EndFrame());
    EXPECT_TRUE(mDevice->BeginFrame());
    EXPECT_FALSE(mDevice->BeginFrame());
    EXPECT_TRUE(mDevice->BeginScene());
    EXPECT_FALSE(mDevice->EndFrame());
    EXPECT_EQ(Sys::FrameStamp(), frame);
    EXPECT_TRUE(mDevice->EndScene());
    EXPECT_TRUE(mDevice->EndFrame());
    EXPECT_EQ(Sys::FrameStamp(), frame + 1);
    EXPECT_EQ(mDevice->SceneStamp(), 2);

    // A stamp may be set forward, or to itself, but not back.
    mDevice->SceneStamp(5);
    mDevice->SceneStamp(5);
    EXPECT_THAT(Messages(), testing::IsEmpty());
    mDevice->SceneStamp(4);
    EXPECT_THAT(Messages(), ElementsAre("The scene stamp cannot move back."));
    EXPECT_EQ(mDevice->SceneStamp(), 5);
}

// Nested pushes unwind in reverse order, and each entry on the stack holds a reference of its own
// to the state it saved.
TEST_F(VirtualDevice, StacksBringBackWhatWasBound) {
    const AutoPtr<ABlendState> first = new ABlendState(mDevice);
    mDevice->SetBlendState(first);
    mDevice->PushBlendState();
    mDevice->SetBlendState(new ABlendState(mDevice));
    mDevice->PushBlendState(); // Soon that state's only holder.
    const ABlendState* second = mDevice->BlendState();
    // With nothing bound, a stack that saved bare pointers would let the second state be destroyed
    // here, and the next pop would bind freed memory.
    mDevice->SetBlendState(nullptr);

    mDevice->PopBlendState();
    EXPECT_EQ(mDevice->BlendState(), second);
    mDevice->PopBlendState();
    _SDeviceStateSettings& settings = mDevice->DeviceStateSettings();
    settings.Viewport = _Box2(1, 2, 3, 4);
    settings.ScissorRect = _Box2(5, 6, 7, 8);
    settings.ViewportsOverride.Add(Box3());
    SubThreadDeviceState handedOver;
    mDevice->FillSubThreadDeviceState(handedOver);
    EXPECT_EQ(handedOver.BlendState.Get(), first.Get());
    EXPECT_EQ(handedOver.Viewport, settings.Viewport);
    EXPECT_EQ(handedOver.ScissorRect, settings.ScissorRect);
    EXPECT_EQ(handedOver.ViewportsOverride.Count(), 1);
    EXPECT_EQ(mDevice->ViewportsOverride().Count(), 1);
    // This copy holds a reference too. Without the release, first could not fall to the count of 1
    // checked after SetDefaultState.
    handedOver.BlendState.Reset();

    Diag(mDevice).TakeCalls();
    // Both pushes are already popped, so the stack is empty: the pop binds null and still passes
    // the call on to the back-end.
    mDevice->PopBlendState(true);
    EXPECT_THAT(TakeCalls(mDevice), ElementsAre("SetBlendState(null, 1)"));

    const AutoPtr<ADepthStencilState> depth = new ADepthStencilState(mDevice);
    mDevice->SetDepthStencilState(depth);
    mDevice->PushDepthStencilState();
    mDevice->SetDepthStencilState(nullptr);
    TakeCalls(mDevice);
    mDevice->PopDepthStencilState(true);
    EXPECT_EQ(mDevice->DepthStencilState(), depth.Get());
    EXPECT_THAT(TakeCalls(mDevice),
                ElementsAre(AllOf(testing::StartsWith("SetDepthStencilState("),
                                  testing::Not(testing::HasSubstr("null")), EndsWith(", 1)"))));

    mDevice->SetBlendState(first);
    // This push has no matching pop. SetDefaultState must drop the stack entry as well as the
    // binding, or first would keep a count above 1.
    mDevice->PushBlendState();
    const _Box2 viewport(0, 0, 4, 4);
    mDevice->SetViewport(&viewport);
    TakeCalls(mDevice);
    mDevice->SetDefaultState();
    EXPECT_EQ(mDevice->BlendState(), mDevice->DefaultBlendState());
    EXPECT_EQ(mDevice->Viewport(), nullptr);
    EXPECT_EQ(first->RefCount(), 1);
    const std::vector<std::string> calls = TakeCalls(mDevice);
    const auto named = [&](const std::string& name) {
        std::vector<std::string> found;
        std::ranges::copy_if(calls, std::back_inserter(found),
                             [&](const std::string& call) { return call.starts_with(name + "("); });
        return found;
    };
    EXPECT_EQ(named("SetSamplerState").size(), 48u);
    // The defaults reach the device even where it seems to hold them already.
    for (const std::string state : {"SetRasterizerState", "SetDepthStencilState", "SetBlendState"}) {
        // Null goes down first and the default state second, each with 1 as the last argument, so
        // there are exactly two calls for each kind of state.
        EXPECT_THAT(named(state), ElementsAre(state + "(null, 1)", EndsWith(", 1)"))) << state;
    }
}

// The defaults empty every stack, and so does a reset that tears down a device that a host still holds.
TEST_F(VirtualDevice, TheDefaultsAndATearDownLetGoOfWhatTheStacksHold) {
    // The device must outlive the reset. If it were destroyed there, its destructor could release
    // the states, and the counts would say nothing about the tear-down itself.
    const AutoPtr<AVirtualDevice> kept = mDevice;
    const AutoPtr<ARasterizerState> rasterizer = new ARasterizerState;
    const AutoPtr<ADepthStencilState> depthStencil = new ADepthStencilState;
    const AutoPtr<ABlendState> blend = new ABlendState;
    const auto pushAll = [&] {
        mDevice->SetRasterizerState(rasterizer);
        mDevice->PushRasterizerState();
        mDevice->SetDepthStencilState(depthStencil);
        mDevice->PushDepthStencilState();
        mDevice->SetBlendState(blend);
        mDevice->PushBlendState();
    };
    // After pushAll the device holds each state twice, as the bound one and on the stack. A count
    // of 1 means that only the test's own AutoPtr is left.
    const auto holders = [&] {
        return std::vector{rasterizer->RefCount(), depthStencil->RefCount(), blend->RefCount()};
    };

    pushAll();
    mDevice->SetDefaultState();
    EXPECT_THAT(holders(), Each(1));

    pushAll();
    EXPECT_TRUE(Sys::Reset());
    EXPECT_THAT(holders(), Each(1));
}

// No more output streams are bound than the device has, however many are offered.
TEST_F(VirtualDevice, OutputStreamsAreCutToTheDevicesNumber) {
    constexpr int kOffered = AVirtualDevice::kMaxOutputStreams + 3;
    AVertexBuffer* buffers[kOffered] = {};
    TakeCalls(mDevice);
    mDevice->SetOutputStreams(kOffered, buffers);
    const std::vector<std::string> calls = TakeCalls(mDevice, "SetOutputStreamBuffers");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_THAT(calls[0], testing::StartsWith("SetOutputStreamBuffers(" +
                                              std::to_string(AVirtualDevice::kMaxOutputStreams) + ","));
    // A negative count is taken as 0, and the call still reaches the back-end.
    mDevice->SetOutputStreams(-1, buffers);
    EXPECT_THAT(TakeCalls(mDevice, "SetOutputStreamBuffers"), ElementsAre("SetOutputStreamBuffers(0)"));

    // What is bound reads back as the vertex buffers that were given.
    VertexFormat format;
    format.AddField({EVertexFieldUsage::Position, EVertexFieldType::Float3, 0});
    const AutoPtr<AVertexBuffer> stream = mDevice->Caches().Buffers().Acquire(
        mDevice->Caches().VertexFormats().Acquire(&format), 3, EResourceUsage::Default,
        EAccessFlags::ReadWrite, EBufferState::System);
    // The null in slot 0 stays as a gap, so the stream keeps slot 1 and is not moved down.
    AVertexBuffer* const bound[] = {nullptr, stream};
    mDevice->SetOutputStreams(2, bound);
    EXPECT_EQ(mDevice->OutputStream(0), nullptr);
    EXPECT_EQ(mDevice->OutputStream(1), stream.Get());
}

// The manager of dynamic buffers is made once, when first asked for, and goes with the device.
TEST_F(VirtualDevice, MakesOneDynamicBufferManagerWhenAsked) {
    // The argument says whether to create: false only looks, and gives null until a manager has
    // been made.
    EXPECT_EQ(mDevice->DynamicBufferManager(false), nullptr);
    Devices::DynamicBufferManager* made = mDevice->DynamicBufferManager(true);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(mDevice->DynamicBufferManager(true), made);
    EXPECT_TRUE(mDevice->CreateDynamicBufferManager());
    EXPECT_EQ(mDevice->DynamicBufferManager(false), made);
}

// Threads that ask a new device at once for its manager of dynamic buffers share one, and none is left over.
TEST_F(VirtualDevice, ThreadsThatAskAtOnceShareOneDynamicBufferManager) {
    constexpr int kThreads = 4;
    for (int round = 0; round < 8; ++round) {
        // A device keeps the manager it has made, so threads can race for it only once. Each round
        // takes a new device to give the race another chance.
        AVirtualDevice* device = CreateDiagDevice();
        Devices::DynamicBufferManager* given[kThreads] = {};
        const TestAllocator allocator;
        RunThreads(kThreads, [&](int thread) { given[thread] = device->DynamicBufferManager(true); });
        EXPECT_THAT(given, Each(given[0]));
        // One allocation outlives the race, the shared manager. A thread that built another must
        // have freed it, or the difference would be greater than 1.
        EXPECT_EQ(allocator.Allocations() - allocator.Frees(), 1) << "round " << round;
    }
}

TEST_F(VirtualDevice, MakesItsDrawablesOnceWhenFirstAskedAndLetsGoOfThemWithItsBindings) {
    DeviceDrawables& drawables = mDevice->Drawables();
    EXPECT_EQ(drawables.mScreenQuad, nullptr) << "each of them is made on first use";
    EXPECT_EQ(&mDevice->Drawables(), &drawables);
    // Put in by hand so that there is something to release. ReleaseBindings is then named through
    // BackEndView, but the pointer to member has the type of the base's member, so it works on
    // mDevice without a cast.
    drawables.mScreenQuad = new SimpleMesh;
    (mDevice->*&BackEndView::ReleaseBindings)();
    EXPECT_EQ(mDevice->Drawables().mScreenQuad, nullptr);
}

// A device that a host held past a reset frees its manager of dynamic buffers when it goes at last.
TEST_F(VirtualDevice, ADeviceFreesItsDynamicBufferManagerWhenItGoes) {
    // Counts the frees made when the held device is dropped. The device's own frees are among
    // them, so the test compares a run with a manager against one without.
    const auto freesAtTheEnd = [](bool withManager) {
        AutoPtr<AVirtualDevice> device = CreateDiagDevice();
        if (withManager) {
            EXPECT_TRUE(device->CreateDynamicBufferManager());
        }
        // The local AutoPtr keeps the device alive through the reset. The allocator is made only
        // afterwards, so what the reset itself frees is left out.
        EXPECT_TRUE(Sys::Reset());
        const TestAllocator allocator;
        device = nullptr;
        return allocator.Frees();
    };
    const int without = freesAtTheEnd(false);
    EXPECT_EQ(freesAtTheEnd(true), without + 1);
}

// The buffers of immediate drawing, the device's own and those that devices share, go when the host clears
// the threads' caches, and with a reset; a shared buffer that a device holds for its draw goes too.
TEST_F(VirtualDevice, ClearingTheThreadCachesLetsGoOfTheDynamicBuffers) {
    DynamicBufferSetDesc described;
    for (const int kind :
         {DynamicBufferSetDesc::kSmall, DynamicBufferSetDesc::kLarge, DynamicBufferSetDesc::kShared}) {
        described.mCount[kind] = 1;
        described.mVertexBytes[kind] = described.mIndexBytes[kind] = 256;
    }
    // Replaces the 256 set in the loop for the shared kind, so a request for 512 is too large for
    // the small and large buffers and fits only a shared one.
    described.mVertexBytes[DynamicBufferSetDesc::kShared] =
        described.mIndexBytes[DynamicBufferSetDesc::kShared] = 1024;
    Sys::DynamicBufferSetDescription(described);
    const int before = AIndexBuffer::NetObjectCount();
    // Leaves the device holding a shared buffer. InitDynamicBuffers has to come first, because
    // DynamicBufferManager(false) creates nothing and gives null for a device that has no manager
    // yet.
    const auto holdASharedBuffer = [&] {
        Sys::Drawing().InitDynamicBuffers(mDevice);
        EXPECT_GT(AIndexBuffer::NetObjectCount(), before);
        const DynamicBufferRequest* request =
            mDevice->DynamicBufferManager(false)->RequestBuffer(512, 512, false);
        EXPECT_TRUE(request->mIsShared) << "only the shared pool serves so large a draw";
    };
    holdASharedBuffer();
    Sys::ClearThreadCaches();
    EXPECT_EQ(AIndexBuffer::NetObjectCount(), before);

    holdASharedBuffer();
    ASSERT_TRUE(Sys::Reset());
    EXPECT_EQ(AIndexBuffer::NetObjectCount(), before) << "so does a reset";
    // Sys keeps the description beyond this device, so it is set back to an empty one for the
    // tests that follow.
    Sys::DynamicBufferSetDescription({});
}

// Colours of different formats may be bound together, as in the case with a gap, but sizes, sample
// counts and roles must agree. A refused set leaves the earlier one bound.
TEST_F(VirtualDevice, TargetsMustAgreeToBeBound) {
    const auto color = MakeTarget(8, 4, EFORMAT_B8G8R8A8);
    const auto otherColor = MakeTarget(8, 4, EFORMAT_R32_FLOAT);
    const auto wider = MakeTarget(9, 4, EFORMAT_B8G8R8A8);
    const auto depth = MakeTarget(8, 4, EFORMAT_D24S8);
    const auto multisampledDepth = MakeTarget(8, 4, EFORMAT_D24S8, 4);

    // Depth alone needs one null colour entry. Where sizes differ, slot 0 is null, so the
    // comparison cannot simply start from that slot.
    const struct {
        const char* what;
        std::vector<ATarget*> colors;
        ATarget* depth;
        bool accepted;
    } kCases[] = {
        {"nothing", {}, nullptr, true},
        {"depth without a null entry", {}, depth, false},
        {"depth only", {nullptr}, multisampledDepth, true},
        {"a gap", {color, nullptr, otherColor}, depth, true},
        {"sizes differ", {nullptr, color, wider}, nullptr, false},
        {"samples differ", {color}, multisampledDepth, false},
        {"depth as colour", {depth}, nullptr, false},
        {"colour as depth", {color}, otherColor, false},
        {"too many", std::vector<ATarget*>(9, color), nullptr, false},
    };
    for (const auto& [what, colors, depthTarget, accepted] : kCases) {
        const int count = static_cast<int>(colors.size());
        const int countBefore = mDevice->TargetCount();
        EXPECT_EQ(mDevice->SetTargets(count, colors.data(), depthTarget), accepted) << what;
        EXPECT_EQ(mDevice->TargetCount(), accepted ? count : countBefore) << what;
    }
    EXPECT_EQ(mDevice->Target(2), otherColor);
    EXPECT_EQ(mDevice->DepthTarget(), depth);

    // Unordered-access views are bound by no device here; targets alone are checked and bound as above.
    ATarget* const pair[] = {color, wider};
    // Refused for the one view asked for, though the target itself is fine. The next call has no
    // views but two targets of width 8 and 9. Neither attempt disturbs the three entries bound
    // before.
    EXPECT_FALSE(mDevice->SetTargetsAndUnorderedAccessViews(1, pair, nullptr, 1, nullptr, nullptr));
    EXPECT_FALSE(mDevice->SetTargetsAndUnorderedAccessViews(2, pair, nullptr, 0, nullptr, nullptr));
    EXPECT_EQ(mDevice->TargetCount(), 3);
    EXPECT_TRUE(mDevice->SetTargetsAndUnorderedAccessViews(1, pair, nullptr, 0, nullptr, nullptr));
    EXPECT_EQ(mDevice->TargetCount(), 1);
    EXPECT_EQ(mDevice->Target(0), color);
}

TEST_F(VirtualDevice, ACopyMustLieInsideBothRastersAndSuitTheirFormats) {
    // Added to a region 8 wide, this origin overflows an int, so a bounds test that sums them
    // first could wrap round and accept the copy.
    constexpr int kHuge = std::numeric_limits<int>::max();
    // A region includes min and excludes max. In the first case 8 by 4 texels placed at (8, 12)
    // end at (16, 16), exactly the destination's corner, while an origin of 9 would end at 17.
    // Sizes halve with the level but stay at least 1: level 1 of 8 by 4 is 4 by 2, so a max of 5
    // lies outside, and level 3 is 1 by 1.
    const struct {
        EFormat from, to;
        int level;
        vec3<int> min, max, origin;
        bool accepted;
    } kCases[] = {
        {EFORMAT_D24S8, EFORMAT_R24X8, 0, {0, 0, 0}, {8, 4, 1}, {8, 12, 0}, true},
        {EFORMAT_R24X8, EFORMAT_D24S8, 3, {0, 0, 0}, {1, 1, 1}, {0, 0, 0}, true},
        {EFORMAT_D16, EFORMAT_R24X8, 0, {0, 0, 0}, {1, 1, 1}, {0, 0, 0}, false},
        {EFORMAT_D16, EFORMAT_D16, 1, {0, 0, 0}, {5, 2, 1}, {0, 0, 0}, false},
        {EFORMAT_D16, EFORMAT_D16, -1, {0, 0, 0}, {1, 1, 1}, {0, 0, 0}, false},
        {EFORMAT_D16, EFORMAT_D16, 0, {2, 0, 0}, {1, 1, 1}, {0, 0, 0}, false},
        {EFORMAT_D16, EFORMAT_D16, 0, {0, -1, 0}, {1, 1, 1}, {0, 0, 0}, false},
        {EFORMAT_D16, EFORMAT_D16, 0, {0, 0, 0}, {8, 4, 1}, {9, 0, 0}, false},
        {EFORMAT_D16, EFORMAT_D16, 0, {0, 0, 0}, {8, 4, 1}, {kHuge, 0, 0}, false},
    };
    for (const auto& c : kCases) {
        // The qualified name skips virtual dispatch, so the checks in AVirtualDevice itself run
        // and not those of an override.
        EXPECT_EQ(mDevice->AVirtualDevice::CopyRasterRegion(MakeTarget(8, 4, c.from), c.level, c.min, c.max,
                                                            MakeTarget(16, 16, c.to), 0, c.origin),
                  c.accepted)
            << "case " << &c - kCases;
    }

    // A texture that neither the processor nor the device may write takes no copy.
    struct WritableTexture : DummyOwner {
        WritableTexture() : DummyOwner(16, 16) { mAccess = EAccessFlags::Write; }
    };
    const auto copyInto = [&](IBaseRaster* destination) {
        return mDevice->AVirtualDevice::CopyRasterRegion(MakeTarget(8, 4, EFORMAT_UNKNOWN), 0, {0, 0, 0},
                                                         {8, 4, 1}, destination, 0, {0, 0, 0});
    };
    EXPECT_FALSE(copyInto(AutoPtr<DummyOwner>(new DummyOwner(16, 16))));
    EXPECT_TRUE(copyInto(AutoPtr<DummyOwner>(new WritableTexture)));

    // A texture that counts no levels is read as one of a single level, whatever level is named.
    AutoPtr<ASimpleTexture> texture;
    ASSERT_EQ(
        mDevice->Caches().Textures().Acquire({.width = 8, .height = 8, .format = EFORMAT_R8G8B8A8_UNORM},
                                             nullptr, EResizeMethod::KeepSize, texture),
        ETextureResult::Success);
    // Level 3 must not be scaled down here: 8 by 8 would shrink to 1 by 1, and the full region
    // asked for below would be refused.
    texture->MipLevels(0);
    EXPECT_TRUE(mDevice->AVirtualDevice::CopyRasterRegion(
        texture, 3, {0, 0, 0}, {8, 8, 1}, MakeTarget(16, 16, EFORMAT_R8G8B8A8_UNORM), 0, {0, 0, 0}));

    // An invalid device copies nothing, and says why.
    Diag(mDevice).Valid(false);
    // The region fits both rasters and the formats are the same, which leaves the device's state
    // as the only reason to refuse.
    EXPECT_FALSE(mDevice->AVirtualDevice::CopyRasterRegion(MakeTarget(8, 4, EFORMAT_D16), 0, {0, 0, 0},
                                                           {8, 4, 1}, MakeTarget(16, 16, EFORMAT_D16), 0,
                                                           {0, 0, 0}));
    Diag(mDevice).Valid(true);
    EXPECT_THAT(Messages(), testing::ElementsAre("Virtual device now is invalid!"));
}

TEST_F(VirtualDevice, TextureSizesAreFittedToLimitsAndBudgets) {
    DiagnosticSetup old;
    old.caps.features = ADeviceCaps::MinimalFeatures(EFeatureLevel::Level2_0); // Powers of two up to 2048.
    AVirtualDevice* oldDevice = CreateDiagDevice(old);

    using enum ETextureResize;
    // The budget is in bytes, at 4 for each texel of this format, and 0 sets none. {400, 200}
    // takes 320000 bytes, 16 times its budget of 20000, so each side is divided by 4. A size limit
    // scales both sides: 32768 is halved to 16384, and 101 becomes 51.
    const struct {
        AVirtualDevice* device;
        vec2<int> size;
        int budget;
        vec2<int> fitted;
        ETextureResize result;
    } kCases[] = {
        {mDevice, {300, 200}, 0, {300, 200}, None},
        {mDevice, {32768, 101}, 0, {16384, 51}, Reduced},
        {mDevice, {100, 65536}, 0, {25, 16384}, Reduced},
        {mDevice, {400, 200}, 4 * 100 * 50, {100, 50}, Reduced},
        {mDevice, {1, 4096}, 64, {1, 1}, Reduced},
        {oldDevice, {300, 200}, 0, {512, 256}, PowerOfTwo},
        {oldDevice, {1, 256}, 0, {2, 256}, PowerOfTwo},
        {oldDevice, {4096, 4096}, 0, {2048, 2048}, Reduced},
        {oldDevice, {512, 256}, 4 * 100 * 50, {64, 32}, PowerOfTwo | Reduced},
        {oldDevice, {2048, 2}, 64, {128, 2}, PowerOfTwo | Reduced},
    };
    // On the older device sizes go up to powers of two when nothing else limits them, 300 by 200
    // to 512 by 256, but down under a budget. {512, 256} would scale to 100 by 50 for 20000 bytes,
    // so 64 by 32 is taken, as 128 by 64 needs 32768.
    for (const auto& c : kCases) {
        vec2<int> fitted;
        EXPECT_EQ((c.device->*&BackEndView::ResizeTextureDimension)(EFORMAT_B8G8R8A8, ETextureType::Texture2D,
                                                                    c.size, c.budget, fitted),
                  c.result)
            << "case " << &c - kCases;
        EXPECT_EQ(std::pair(fitted.x, fitted.y), std::pair(c.fitted.x, c.fitted.y)) << "case " << &c - kCases;
    }
}

TEST_F(VirtualDevice, AnInvalidDeviceSaysSoAndIsStillTornDown) {
    // Exactly two messages: ActiveEffect and EndScene report once each.
    const auto invalid = AllOf(testing::SizeIs(2), Each("Virtual device now is invalid!"));
    Diag(mDevice).Valid(false);
    EXPECT_EQ(mDevice->ActiveEffect(), nullptr);
    EXPECT_TRUE(mDevice->EndScene());
    EXPECT_THAT(Messages(), invalid);

    // The device is still invalid at this point, and the reset must finish the tear-down and
    // succeed all the same.
    EXPECT_TRUE(Sys::Reset());
    EXPECT_THAT(Messages(), invalid);
}

} // namespace
} // namespace Vyr::Test
