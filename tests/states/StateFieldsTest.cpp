/*
 * Checks the fields of the rasterizer, depth-stencil and blend states one at a time: each must
 * count in a comparison, mark its own override bit, be merged by Resolve and be reachable through
 * a StateSetter. Tables hold a value for each field with two ways to set it, and CheckEach takes
 * every entry through the same steps. The other tests cover special rules of merging, comparison
 * and assignment, and who releases a native object.
 */
#include "support/SystemFixture.h"
#include "vyr/states/StateSetter.h"
#include "vyr/system/DeviceObjectWrapper.h"

#include <functional>
#include <limits>

namespace Vyr::Test {
namespace {

using namespace Devices;

/// One field, with a value other than its default, set on a state and through a setter.
template <class State>
struct Field {
    const char* name;
    // The whole mask expected when just this field is marked. DepthBias and DepthBiasBits share
    // 0x008, as they are two ways to set one field.
    std::uint16_t overrideBit;
    // The flag says whether the field is also marked as an override.
    std::function<void(State&, bool)> set;
    std::function<void(StateSetter&)> change;
};

// clang-format off
#define FIELD(bit, Setter, ...)                                                \
    {#Setter, bit, [](auto& state, bool mark) { state.Setter(__VA_ARGS__, mark); }, \
     [](StateSetter& setter) { setter.Setter(__VA_ARGS__); }}
// clang-format on

const _SStencilOperation kCounting{.StencilPassOp = EStencilOperation::Increment};
const _SStencilOperation kMasking{.StencilFunction = ECompare::Equal};

const std::vector<Field<ARasterizerState>> kRasterizerFields = {
    FIELD(0x001, FillMode, EFillMode::Point),
    FIELD(0x002, CullMode, ECull::Front),
    FIELD(0x004, ColorInterpolationEnable, false),
    FIELD(0x008, DepthBias, 0.0f), // Differs from the default only in being a float.
    FIELD(0x008, DepthBiasBits, 3),
    FIELD(0x010, DepthBiasClamp, 0.25f),
    FIELD(0x020, SlopeScaledDepthBias, 2.0f),
    FIELD(0x040, DepthClipEnable, false),
    FIELD(0x080, ScissorEnable, true),
    FIELD(0x100, MultisampleEnable, true),
    FIELD(0x200, AntialiasedLineEnable, true),
    FIELD(0x400, PointSize, 4.0f),
};

const std::vector<Field<ADepthStencilState>> kDepthStencilFields = {
    FIELD(0x001, DepthEnable, false),
    FIELD(0x002, DepthWriteEnable, false),
    FIELD(0x004, DepthFunction, ECompare::Equal),
    FIELD(0x008, StencilEnable, true),
    FIELD(0x010, StencilReadMask, 0x0F),
    FIELD(0x020, StencilWriteMask, 0xF0),
    FIELD(0x040, ReferenceStencil, 7),
    FIELD(0x080, StencilFrontFaceOp, &kCounting),
    FIELD(0x100, StencilBackFaceOp, &kMasking),
};

// For fields kept per render target the first argument is the target's index, here 0.
const std::vector<Field<ABlendState>> kBlendFields = {
    FIELD(0x001, IndependentBlendEnable, true),
    FIELD(0x002, SetBlendEnable, 0, true),
    FIELD(0x004, SourceBlend, 0, EBlend::SourceColor),
    FIELD(0x008, DestinationBlend, 0, EBlend::InvSourceColor),
    FIELD(0x010, BlendOperation, 0, EBlendOperation::Min),
    FIELD(0x020, AlphaSourceBlend, 0, EBlend::BlendFactor),
    FIELD(0x040, AlphaDestinationBlend, 0, EBlend::InvBlendFactor),
    FIELD(0x080, AlphaBlendOperation, 0, EBlendOperation::Max),
    FIELD(0x100, BlendFactor, vec4<float>(1, 1, 1, 0.5f)),
    FIELD(0x200, SetWriteMask, 0, EColorWriteEnable::Green),
    FIELD(0x400, AlphaToCoverageEnable, true),
    FIELD(0x800, MultiSampleMask, 0x5u),
};

class StateFields : public DeviceTest {
protected:
    template <class State>
    void CheckEach(const std::vector<Field<State>>& fields, State* (AVirtualDevice::*bound)() const) {
        for (const Field<State>& field : fields) {
            SCOPED_TRACE(field.name);
            State base(mDevice), plain(mDevice), marked(mDevice);
            field.set(plain, false);
            field.set(marked, true);
            EXPECT_EQ(marked.OverrideMask(), field.overrideBit);
            EXPECT_FALSE(plain.ValueEquals(&base));
            // Both hold the same value, so they differ in the mark alone, and that counts.
            EXPECT_FALSE(plain.ValueEquals(&marked));

            // Every field differs, but only this one is marked.
            State overrides;
            for (const Field<State>& other : fields) {
                other.set(overrides, false);
            }
            field.set(overrides, true);
            // Resolve must take the marked field and leave the others at the base's values. The
            // result equals plain, not marked, so the mark is not carried over.
            EXPECT_TRUE(plain.ValueEquals(base.Resolve(*mDevice, overrides)));

            StateSetter setter(mDevice);
            field.change(setter);
            setter.CommitNewStates();
            // Equal to the marked state: a setter marks what it changes.
            EXPECT_TRUE(marked.ValueEquals((mDevice->*bound)()));
            // The setter is not restored, so the defaults are bound again for the next field.
            mDevice->SetDefaultState();
        }
    }
};

TEST_F(StateFields, EachIsComparedResolvedAndSetOnItsOwn) {
    CheckEach(kRasterizerFields, &AVirtualDevice::RasterizerState);
    CheckEach(kDepthStencilFields, &AVirtualDevice::DepthStencilState);
    CheckEach(kBlendFields, &AVirtualDevice::BlendState);
}

TEST_F(StateFields, AFieldThatTheBaseMarksIsNotReplaced) {
    ARasterizerState base(mDevice), overrides;
    // With nothing marked there is nothing to merge, and the base itself is returned.
    EXPECT_EQ(base.Resolve(*mDevice, overrides), &base);

    base.CullMode(ECull::None, true);
    overrides.CullMode(ECull::Front, true);
    overrides.PointSize(3.0f, true);
    const ARasterizerState* merged = base.Resolve(*mDevice, overrides);
    EXPECT_EQ(merged->CullMode(), ECull::None);
    EXPECT_EQ(merged->PointSize(), 3.0f);
    // Taking over the point size adds no mark: the mask stays 0x002 for culling, without 0x400.
    EXPECT_EQ(merged->OverrideMask(), base.OverrideMask());
}

TEST_F(StateFields, APerTargetOverrideReplacesTheFieldOfAllTargets) {
    ABlendState base(mDevice), overrides;
    base.IndependentBlendEnable(true);
    base.SourceBlend(5, EBlend::Zero);
    overrides.SourceBlend(0, EBlend::SourceAlpha, true);
    const ABlendState* merged = base.Resolve(*mDevice, overrides);
    EXPECT_EQ(merged->SourceBlend(0), EBlend::SourceAlpha);
    // Target 5 was never set in the override, yet its default replaces the base's Zero, as one
    // mark stands for all targets.
    EXPECT_EQ(merged->SourceBlend(5), overrides.SourceBlend(5));
}

TEST_F(StateFields, BlendStatesCompareTheTargetsInUseAndFactorsLoosely) {
    ABlendState a, b;
    // Target 3 is not in use until independent blending is enabled, so this difference does not
    // count at first.
    b.SetBlendEnable(3, true);
    b.BlendFactor({1.0000005f, 1, 1, 1});
    EXPECT_TRUE(a.ValueEquals(&b));
    a.IndependentBlendEnable(true);
    b.IndependentBlendEnable(true);
    EXPECT_FALSE(a.ValueEquals(&b));

    b = a;
    b.BlendFactor({1.00001f, 1, 1, 1});
    EXPECT_FALSE(a.ValueEquals(&b));
    b.BlendFactor({std::numeric_limits<float>::quiet_NaN(), 1, 1, 1});
    // NaN equals nothing, so even a copy differs; the state still equals itself in the next check.
    EXPECT_FALSE(ABlendState(b).ValueEquals(&b));
    EXPECT_TRUE(b.ValueEquals(&b));
    EXPECT_FALSE(b.ValueEquals(nullptr));
}

TEST_F(StateFields, AlphaFactorsReadAsTheColorFactorsWhereAlphaIsNotBlendedSeparately) {
    for (const bool separate : {true, false}) {
        ABlendState state(CreateDiagDevice({.caps = {.separateAlphaBlend = separate}}));
        state.SourceBlend(0, EBlend::SourceAlpha);
        state.DestinationBlend(0, EBlend::InvSourceAlpha);
        // Alpha factors are never set here: they read as One and Zero where the device blends
        // alpha separately, else as the color factors.
        EXPECT_EQ(state.AlphaSourceBlend(0), separate ? EBlend::One : EBlend::SourceAlpha);
        EXPECT_EQ(state.AlphaDestinationBlend(0), separate ? EBlend::Zero : EBlend::InvSourceAlpha);
    }
}

TEST_F(StateFields, OnlyTheOtherStatesDeviceMustFit) {
    const ADepthStencilState here(mDevice), elsewhere(CreateDevice(DeviceNames::Null())), nowhere;
    // Another state without a device is accepted, but one that has a device must share it with the
    // state asked.
    EXPECT_TRUE(here.ValueEquals(&nowhere));
    EXPECT_FALSE(nowhere.ValueEquals(&here));
    EXPECT_FALSE(here.ValueEquals(&elsewhere));

    const ASamplerState sampler(mDevice);
    // A sampler without a device does accept one that has a device, unlike the depth-stencil state
    // above.
    EXPECT_TRUE(ASamplerState().ValueEquals(&sampler));
}

TEST_F(StateFields, ARasterizerKeepsItsNameAndDeviceInAnAssignment) {
    ARasterizerState target(mDevice), source;
    target.Name(VYR_NAME(L"target"));
    source.DepthBias(0.5f, true);
    target = source;
    EXPECT_EQ(target.Name(), VYR_NAME(L"target"));
    EXPECT_EQ(target.VirtualDevice(), mDevice);
    EXPECT_EQ(target.DepthBias(), 0.5f);
    EXPECT_EQ(target.DepthBiasBits(), 0);
    EXPECT_TRUE(target.HasOverride());
}

// Counts its releases in the caller's integer, which doubles as the native object. It deletes
// itself, so it must be created with new.
class CountingWrapper : public DeviceObjectWrapper {
public:
    explicit CountingWrapper(int& releases) : DeviceObjectWrapper(&releases) {}

    void Release() override {
        ++*static_cast<int*>(Native());
        delete this;
    }
};

TEST_F(StateFields, ANativeObjectStaysWithItsStateAndIsReleasedOnce) {
    int first = 0, second = 0;
    {
        ASamplerState sampler;
        sampler.DeviceObject(new CountingWrapper(first));
        ASamplerState copy(sampler);
        EXPECT_FALSE(copy.IsDeviceObjectRealized());
        // Neither assigning a state without a native object nor resetting to defaults may drop the
        // one held.
        sampler = copy;
        sampler.SetDefault();
        EXPECT_EQ(sampler.DeviceObject(), &first);

        sampler.DeviceObject(new CountingWrapper(second));
        // Replacing the object releases the old one at once; the new one waits for the end of the
        // block.
        EXPECT_EQ(std::pair(first, second), std::pair(1, 0));
    }
    EXPECT_EQ(std::pair(first, second), std::pair(1, 1));
}

} // namespace
} // namespace Vyr::Test
