/*
 * Checks when a device terminates its active effect, which bound vertex formats go with that
 * effect, and when it is restored after a command list has closed. A strict mock stands for the
 * effect, so a `Terminate` or `Restore` that a test does not expect fails it. `ForgetfulDevice`
 * has the fixture's diagnostic device as its root and drops the effect on a close, which drives
 * the restoring in `VirtualDeviceNextGen`. The same class hands the query pool a query whose
 * answer is known.
 */
#include "support/SystemFixture.h"
#include "vyr/buffers/VertexFormat.h"
#include "vyr/draw/DrawContext.h"
#include "vyr/effects/RenderEffect.h"
#include "vyr/system/DeviceQuery.h"
#include "vyr/system/VirtualDeviceNextGen.h"
#include "vyr/system/caches/CacheAccess.h"
#include "vyr/system/caches/QueryCache.h"

#include <algorithm>
#include <cstring>

namespace Vyr::Test {
namespace {

using namespace Devices;
using testing::_;

// Only `Restore` and `Terminate` are mocked. The other overrides are plain functions, so a strict
// mock does not report calls to them.
class MockEffect : public ARenderEffect {
public:
    explicit MockEffect(AVirtualDevice& device) : ARenderEffect(device) {}

    MOCK_METHOD(void, Restore, (ADrawContext&, bool), (override));
    MOCK_METHOD(void, Terminate, (), (override));

    // Asks for a position and a float color, so a bound format with a packed color shows whether
    // either kind will do.
    AVertexFormat& RequiredVertexFormat(const EffectInstance*, ShaderStageSet*) override {
        return *AcquireFormat(VirtualDevice(), EVertexFormat::Position | EVertexFormat::FloatColor);
    }
    void Activate(ADrawContext&, bool) override {}
    void Update(ADrawContext&, const EffectInstance&) override {}
    void ActivatePass(ADrawContext&, int) override {}
    IRenderEffect* CloneEffect(AVirtualDevice&) override { return nullptr; }
};

/// A host's query, which counts seven samples once it has ended.
class SevenSamplesQuery final : public ADeviceQuery {
public:
    explicit SevenSamplesQuery(AVirtualDevice& device) : ADeviceQuery(&device) {}

    bool Begin() override { return true; }
    bool End() override { return true; }
    bool Result(void* result, int size, bool) override {
        const int samples = 7;
        // Copies no more than the caller has room for: a size of 2 gets two bytes of the count,
        // and a larger size than an `int` gets the `int` alone.
        std::memcpy(result, &samples, std::min<std::size_t>(size, sizeof(samples)));
        // Ready at the first question, whatever the unnamed last argument says, so nobody has to
        // poll.
        return true;
    }
    bool OnDeviceLost() override { return true; }
    bool OnDeviceDispose() override { return true; }
    bool OnDeviceRestored() override { return true; }
    void DisposeResource() override {}
};

/// A per-thread device that loses its active effect with each command list that it closes, makes queries of
/// seven samples, and does nothing else.
class ForgetfulDevice : public VirtualDeviceNextGen {
public:
    explicit ForgetfulDevice(AVirtualDevice* root) : VirtualDeviceNextGen(root, 1) {}

    // Loses the effect on `Close` only; any other option leaves it active. The tests call the
    // overload that takes a draw context as well, and it is there that the loss has to be noticed.
    void FinishCommands(EFinishCommandOptions options) override {
        if (options == EFinishCommandOptions::Close) {
            ActiveEffect(nullptr);
        }
    }

    // These stubs keep no state. They do nothing or answer null, zero, `false` or `Failed`, but
    // for `CurObjectCount`, `Initialize` and `CreateQuery`, so a state set through this device
    // cannot be read back from it.
    IClone* Clone() const override { return nullptr; }
    int CurObjectCount() const override { return 1; }
    void EnumerateSettings(IQualifyDeviceHandler*, DeviceSettingsList*) override {}
    const ADeviceEnumerator* Enumerator() const override { return nullptr; }
    bool Initialize(ACreationParameters*) override { return true; }
    ACreationParameters* CreationParameters() const override { return nullptr; }
    void ReleaseDeviceObjects() override {}
    void DestroyDevice() override {}
    void SetRasterizerState(ARasterizerState*, bool) override {}
    ARasterizerState* RasterizerState() const override { return nullptr; }
    ARasterizerState* DefaultRasterizerState() const override { return nullptr; }
    void SetDepthStencilState(ADepthStencilState*, bool) override {}
    ADepthStencilState* DepthStencilState() const override { return nullptr; }
    ADepthStencilState* DefaultDepthStencilState() const override { return nullptr; }
    void SetBlendState(ABlendState*, bool) override {}
    ABlendState* BlendState() const override { return nullptr; }
    ABlendState* DefaultBlendState() const override { return nullptr; }
    void SetSamplerState(EShaderType, int, ASamplerState*, bool) override {}
    void SetShaderResource(EShaderType, int, IBaseRaster*, bool) override {}
    void SetClipPlanes(XPlaneSet<float>*, ADrawContext&) override {}
    XPlaneSet<float>* ClipPlanes() const override { return nullptr; }
    void SetViewport(const _Box2*) override {}
    const _Box2* Viewport() const override { return nullptr; }
    void SetDepthRange(const vec2<float>&) override {}
    void SetScissorRect(const _Box2*) override {}
    const _Box2* ScissorRect() const override { return nullptr; }
    int TargetCount() const override { return 0; }
    ATarget* Target(int) const override { return nullptr; }
    ATarget* DepthTarget() const override { return nullptr; }
    void ClearTargets(EClearFlags, const vec4<float>&, float, std::uint8_t) override {}
    bool CopyRaster(IBaseRaster*, IBaseRaster*) override { return false; }
    bool CopyRasterRegion(IBaseRaster*, int, const vec3<int>&, const vec3<int>&, IBaseRaster*, int,
                          const vec3<int>&) override {
        return false;
    }
    bool SetVertexFormat(AVertexFormat*, bool) override { return false; }
    AVertexFormat* BoundVertexFormat() const override { return nullptr; }
    bool SetVertexBuffers(int, AVertexBuffer* const*, const unsigned*) override { return false; }
    int BoundVertexBufferCount() const override { return 0; }
    AVertexBuffer* BoundVertexBuffer(int) const override { return nullptr; }
    bool SetIndexBuffer(AIndexBuffer*) override { return false; }
    AIndexBuffer* BoundIndexBuffer() const override { return nullptr; }
    void SetOutputStreamBuffers(int, IBuffer* const*, const unsigned*) override {}
    IBuffer* OutputStreamBuffer(int) const override { return nullptr; }
    bool Draw(EPrimitiveType, int, int) override { return false; }
    bool DrawInstanced(EPrimitiveType, int, int, int, int) override { return false; }
    ADeviceBuffer* CreateIndexBufferObject(AIndexBuffer*, bool, const void*) override { return nullptr; }
    ADeviceBuffer* CreateVertexBufferObject(AVertexBuffer*, const void*) override { return nullptr; }
    ETextureResult CreateTexture(const TextureAttribute&, const void*, EResizeMethod,
                                 AutoPtr<ASimpleTexture>&) override {
        return ETextureResult::Failed;
    }
    ETextureResult CreateTextureFromFile(const KString&, const TextureAttribute&, EResizeMethod,
                                         AutoPtr<ASimpleTexture>&) override {
        return ETextureResult::Failed;
    }
    ATarget* CreateRenderTarget(int, int, ETextureType, EFormat, int, ETargetFlags, EAccessFlags,
                                EMultiSampleType, int, const vec4<float>&) override {
        return nullptr;
    }
    ATarget* CreateDepthStencilTarget(int, int, EFormat, EMultiSampleType, int, int, ETargetFlags,
                                      EAccessFlags, bool, float, std::uint8_t) override {
        return nullptr;
    }
    ASwapChain* CreateSwapChain(ACreationParameters*) override { return nullptr; }
    ASwapChain* CreateSwapChain(void*, int, int, EFormat, EMultiSampleType, int) override { return nullptr; }
    // The type is ignored: whatever kind of query is asked for, it counts seven samples.
    ADeviceQuery* CreateQuery(EQueryType) override { return new SevenSamplesQuery(*this); }
    AFXEffect* NewFXEffect(const void*, int, const ShaderMacro*, int) override { return nullptr; }
    bool AllowPrecompiledEffect(KString&) const override { return false; }

protected:
    using VirtualDeviceNextGen::FinishCommands;
    using VirtualDeviceNextGen::NewFXEffect;
};

/// Reaches the helper that is meant for back-ends.
struct BackEndView : AVirtualDevice {
    using AVirtualDevice::ValidateVertexFormats;
};

class ActiveEffect : public DeviceTest {
protected:
    // The base fixture has set `mDevice` by the time this is built. The pointer is let go before
    // the base destructor shuts the system down and the live objects are counted.
    const AutoPtr<MockEffect> mEffect = new testing::StrictMock<MockEffect>(*mDevice);
};

TEST_F(ActiveEffect, IsTerminatedByTheEndOfASceneTheDefaultStateAndAReset) {
    // The count covers the whole test: one call for the end of the scene, one for the default
    // state and one for the reset. A fourth would fail it as much as a missing one.
    EXPECT_CALL(*mEffect, Terminate()).Times(3);
    mDevice->ActiveEffect(mEffect);
    // No scene was begun here; the effect is terminated all the same.
    mDevice->EndScene();
    EXPECT_EQ(mDevice->ActiveEffect(), nullptr);
    mDevice->ActiveEffect(mEffect);
    mDevice->SetDefaultState();
    EXPECT_EQ(mDevice->ActiveEffect(), nullptr);
    mDevice->ActiveEffect(mEffect);
    // The reset is asked of the system and not of the device, so it has to reach the device's
    // effect to give the third `Terminate`.
    Sys::Reset();
}

TEST_F(ActiveEffect, NeedsItsFieldsInTheBoundFormatWithEitherKindOfColor) {
    const auto accepts = [this](EVertexFormat bound) {
        mDevice->SetVertexFormat(AcquireFormat(mDevice, bound));
        // The using declaration in `BackEndView` makes the name reachable, yet the pointer to
        // member keeps the type of `AVirtualDevice`. It can therefore be called on any device,
        // without a cast to `BackEndView`.
        return (mDevice->*&BackEndView::ValidateVertexFormats)();
    };
    using enum EVertexFormat;
    EXPECT_FALSE(accepts(Position | FloatColor)) << "no effect is active";
    mDevice->ActiveEffect(mEffect);
    // The normal is more than the effect asks for and does no harm, and the packed color meets the
    // demand for a float color.
    EXPECT_TRUE(accepts(Position | Normal | PackedColor));
    // Without a color of either kind a required field is missing.
    EXPECT_FALSE(accepts(Position | Normal));
    Diag(mDevice).Valid(false);
    EXPECT_FALSE(accepts(Position | Normal | PackedColor)) << "an invalid device accepts nothing";
    // Takes the message that the change to invalid gave; left untaken, it would fail the test.
    EXPECT_THAT(Messages(), testing::Contains("Virtual device now is invalid!"));
    Diag(mDevice).Valid(true);
    // Clearing the effect by hand calls no `Terminate`, which the strict mock would report, and
    // leaves the device without an effect when the fixture comes down.
    mDevice->ActiveEffect(nullptr);
}

TEST_F(ActiveEffect, IsRestoredWhenANextGenerationDeviceLosesItWithACommandList) {
    const AutoPtr<AVirtualDevice> device = new ForgetfulDevice(mDevice);
    ADrawContext context(mDevice);
    device->ActiveEffect(mEffect);
    // No call is expected yet, so a `Restore` on the `Default` option would be reported: an effect
    // that was not lost must not be restored.
    device->FinishCommands(EFinishCommandOptions::Default, context);

    // One `Restore` is expected for two closes. The mocked function does not make the effect
    // active again, so the second close finds no effect that it could lose.
    EXPECT_CALL(*mEffect, Restore(_, false));
    device->FinishCommands(EFinishCommandOptions::Close, context);
    device->FinishCommands(EFinishCommandOptions::Close, context);
}

// The pool answers the samples that its ready query counted.
TEST_F(ActiveEffect, TheQueryPoolAnswersTheSamplesOfAReadyQuery) {
    const AutoPtr<AVirtualDevice> device = new ForgetfulDevice(mDevice);
    // Declared after the device and so destroyed before it, while the device that made its queries
    // is still there.
    QueryCache queries(device);
    ADeviceQuery* query = queries.Acquire();
    ASSERT_NE(query, nullptr);
    query->Client(this);
    // Null and 0 differ from the answer expected below, so a call that returned `true` without
    // filling them in would show.
    ADeviceQuery* ready = nullptr;
    int samples = 0;
    ASSERT_TRUE(queries.CheckForOcclusion(ready, samples, false));
    EXPECT_EQ(std::pair(ready, samples), std::pair(query, 7));
}

} // namespace
} // namespace Vyr::Test
