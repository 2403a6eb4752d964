/*
 * These tests cover the caches that share render states and samplers by name or by value, and the
 * predefined states that fill them. The names of the predefined states serve as the specification:
 * words found in a name decide which settings are expected. Other tests acquire states by value,
 * let frames pass, or provoke refusals and then compare the logged messages. The last ones
 * activate bundles and samplers on a draw context and look at what the device has bound or which
 * calls it received. Several expectations hold only while front faces are clockwise, so a test
 * that flips that static has to restore it.
 */
#include "support/SystemFixture.h"
#include "support/TestAllocator.h"
#include "vyr/draw/DrawContext.h"
#include "vyr/objects/Scope.h"
#include "vyr/states/PredefinedStates.h"
#include "vyr/states/StateCaches.h"
#include "vyr/system/caches/CacheAccess.h"
#include "vyr/system/caches/CacheManager.h"

namespace Vyr::Test {
namespace {

using namespace Devices;
using testing::ElementsAre;

// Matches the word anywhere in the name, so Wire is found in WireNoCull. The state must have a
// name, since it is dereferenced unchecked.
bool Says(const IDeviceState& state, std::wstring_view word) {
    return state.Name()->View().find(word) != std::wstring_view::npos;
}

/// Checks a rasterizer state against the words in the name of `named`, for clockwise front faces.
void ExpectRasterizerAsNamed(const IDeviceState& named, const ARasterizerState& state) {
    // With clockwise front faces, culling clockwise triangles means culling the front. CullCCW
    // does not contain CullCW, so such a name falls through to Back, as CullBack does.
    const bool cullsFront = Says(named, L"CullFront") || Says(named, L"CullCW");
    EXPECT_EQ(state.CullMode(), Says(named, L"NoCull") ? ECull::None
                                : cullsFront           ? ECull::Front
                                                       : ECull::Back);
    EXPECT_EQ(state.FillMode(), Says(named, L"Wire") ? EFillMode::WireFrame : EFillMode::Solid);
    EXPECT_EQ(state.MultisampleEnable(), Says(named, L"MSAA"));
    EXPECT_EQ(state.ScissorEnable(), Says(named, L"Scissor"));
}

// Gives a missing state a printable name, so that absent components can be compared like any
// others.
std::wstring_view NameOf(const IDeviceState* state) {
    return state ? ViewOf(state->Name()) : L"null";
}

class StateCaches : public DeviceTest {
protected:
    RenderStateCache& States() { return mDevice->Caches().RenderStates(); }
    SamplerStateCache& Samplers() { return mDevice->Caches().SamplerStates(); }

    // The name must be in the cache, because the result is dereferenced unchecked. A state of
    // another kind makes the reference cast throw std::bad_cast, which fails the test.
    template <class State>
    State& Named(const wchar_t* name) {
        return dynamic_cast<State&>(*AcquireRenderState(mDevice, Intern(name)));
    }
};

TEST_F(StateCaches, PredefinedStatesAreWhatTheirNamesSay) {
    // An assertion that stops the test, because the loop below indexes exactly this many entries.
    ASSERT_EQ(Sys::Caches().RenderStates().Count(), 83);
    for (int i = 0; i < 83; ++i) {
        auto& state = *static_cast<IDeviceState*>(States()[i]);
        SCOPED_TRACE(ToUtf8(NameOf(&state)));
        EXPECT_TRUE(state.Initialize()); // a bundle that leaves kinds out finds all that it names
        // Blend states match none of these branches and only have Initialize checked here; the
        // test of the formulas looks at their values.
        if (const auto* rasterizer = dynamic_cast<const ARasterizerState*>(&state)) {
            ExpectRasterizerAsNamed(state, *rasterizer);
        } else if (const auto* depth = dynamic_cast<const ADepthStencilState*>(&state)) {
            EXPECT_EQ(depth->DepthEnable(), !Says(state, L"Off"));
            EXPECT_EQ(depth->DepthWriteEnable(), !Says(state, L"Off") && !Says(state, L"NoW"));
            // A name without Less is expected to belong to the Greater family. Off and Always are
            // tested first further down, so these two values do not matter for them.
            const ECompare strict = Says(state, L"Less") ? ECompare::Less : ECompare::Greater;
            const ECompare loose = Says(state, L"Less") ? ECompare::LessEqual : ECompare::GreaterEqual;
            const bool passesAll = Says(state, L"Off") || Says(state, L"Always");
            EXPECT_EQ(depth->DepthFunction(), passesAll               ? ECompare::Always
                                              : Says(state, L"Equal") ? loose
                                                                      : strict);
        } else if (const auto* bundle = dynamic_cast<const ABaseRenderState*>(&state)) {
            ExpectRasterizerAsNamed(state, *bundle->RasterizerState());
            // A bundle names only what departs from the defaults. With neither word in its name
            // the component stays null, and activation has to supply the device's default.
            EXPECT_EQ(NameOf(bundle->DepthStencilState()), Says(state, L"NoZ")   ? L"ZOff"
                                                           : Says(state, L"NoW") ? L"ZLessNoW"
                                                                                 : L"null");
            EXPECT_EQ(NameOf(bundle->BlendState()), Says(state, L"BlendOver") ? L"BlendOver"
                                                    : Says(state, L"NoColor") ? L"ColorOff"
                                                                              : L"null");
        }
    }
}

TEST_F(StateCaches, PredefinedBlendStatesGiveTheColoursOfTheirFormulas) {
    // Sums of small binary fractions are exact in float, so the results can be compared with
    // EXPECT_EQ and need no tolerance.
    constexpr float kSource = 0.5f, kSourceAlpha = 0.25f, kDestination = 0.125f;
    const auto blend = [&](const wchar_t* name) {
        // Looking up a factor that is not listed throws, so a state with an unexpected factor
        // fails instead of counting as zero.
        const std::map<EBlend, float> factors = {{EBlend::Zero, 0.0f},
                                                 {EBlend::One, 1.0f},
                                                 {EBlend::SourceAlpha, kSourceAlpha},
                                                 {EBlend::InvSourceAlpha, 1.0f - kSourceAlpha}};
        const auto& state = Named<ABlendState>(name);
        const float s = kSource * factors.at(state.SourceBlend(0));
        const float d = kDestination * factors.at(state.DestinationBlend(0));
        const std::map<EBlendOperation, float> results = {{EBlendOperation::Add, s + d},
                                                          {EBlendOperation::Subtract, s - d},
                                                          {EBlendOperation::ReverseSubtract, d - s}};
        EXPECT_EQ(state.AlphaBlendOperation(0), state.BlendOperation(0)) << "alpha blends alike";
        // With blending off the source is written unchanged, whatever the factors say.
        return state.BlendEnable(0) ? results.at(state.BlendOperation(0)) : kSource;
    };
    EXPECT_EQ(blend(L"BlendOff"), kSource);
    // With a source alpha of 0.25 this is 0.5 + 0.75 * 0.125 = 0.59375.
    EXPECT_EQ(blend(L"BlendOver"), kSource + 0.75f * kDestination);
    EXPECT_EQ(blend(L"BlendMultOver"), 0.25f * kSource + 0.75f * kDestination);
    EXPECT_EQ(blend(L"BlendAdd"), kSource + kDestination);
    EXPECT_EQ(blend(L"BlendSubtract"), kSource - kDestination);
    // Nothing is clamped in this model, so the result is 0.125 - 0.5 = -0.375.
    EXPECT_EQ(blend(L"BlendReverseSubtract"), kDestination - kSource);
    // Asking for target 7 shows that the mask is cleared beyond the first render target.
    EXPECT_EQ(Named<ABlendState>(L"ColorOff").WriteMask(7), EColorWriteEnable::None);
}

TEST_F(StateCaches, WindingsFollowTheFrontFaceOfTheMoment) {
    ObjModel::mFrontIsCCW = true;
    // Runs however the test ends and sets clockwise, the winding that the other tests count on.
    const ScopeExit restore([] { ObjModel::mFrontIsCCW = false; });
    EXPECT_EQ(FillCullCCW().CullMode(), ECull::Front);
    EXPECT_EQ(MSAAWireCullCW().CullMode(), ECull::Back);
    // The cached state still culls Back while a new one culls Front, so the winding is read at
    // construction and not again.
    EXPECT_EQ(Named<ARasterizerState>(L"FillCullCCW").CullMode(), ECull::Back);
}

TEST_F(StateCaches, AValueIsAnsweredByTheFirstStateThatHasIt) {
    ARasterizerState rasterizer(mDevice);
    ADepthStencilState depth(mDevice);
    ColorOn blend(mDevice);
    ASamplerState sampler;
    // FillCullCCW has the same settings while front faces are clockwise, so this name shows that
    // the earlier entry wins.
    EXPECT_EQ(NameOf(AcquireRenderState(mDevice, &rasterizer)), L"FillCullBack");
    EXPECT_EQ(NameOf(AcquireRenderState(mDevice, &depth)), L"ZLess");
    EXPECT_EQ(NameOf(AcquireRenderState(mDevice, &blend)), L"BlendOff");
    EXPECT_EQ(NameOf(AcquireSamplerState(mDevice, &sampler)), L"LinearWrap");
    EXPECT_EQ(NameOf(AcquireSamplerState(mDevice, ETextureFilter::Point, ETextureAddress::Border)),
              L"PointBorder");

    const ASamplerState* white = AcquireSamplerState(mDevice, VYR_NAME(L"AnisotropicBorderWhite"));
    EXPECT_EQ(white->VirtualDevice(), mDevice);
    EXPECT_EQ(white->BorderColor(), vec4<float>(1, 1, 1, 1));
    EXPECT_EQ(std::pair(white->MaxAnisotropy(), white->MaxLOD()), std::pair(1, 16.0f));
}

TEST_F(StateCaches, ANewValueIsEnteredOnceAsACopyAndNeverAges) {
    ARasterizerState wanted(mDevice);
    wanted.PointSize(9.0f);
    // The cache has to store a copy, since the state passed in lives on this test's stack.
    const IDeviceState* shared = States().Acquire(&wanted);
    const auto oddFilter = static_cast<ETextureFilter>(20);
    const ASamplerState* sampler = Samplers().Acquire(oddFilter, ETextureAddress::Clamp);
    ASSERT_NE(shared, &wanted);
    const std::pair counts(States().Count(), Samplers().Count());

    // Twice the age limit would be long enough for an ageing entry to be dropped, yet the raw
    // pointers held here must stay valid.
    RunFrames(2 * AResourceCache::kDefaultAgeLimit);
    // A name is not part of the value, so the renamed state must still find the same entry.
    wanted.Name(VYR_NAME(L"another name"));
    EXPECT_EQ(States().Acquire(&wanted), shared);
    EXPECT_EQ(Samplers().Acquire(oddFilter, ETextureAddress::Clamp), sampler);
    EXPECT_EQ(sampler->AddressW(), ETextureAddress::Clamp);
    EXPECT_EQ(std::pair(States().Count(), Samplers().Count()), counts);
}

TEST_F(StateCaches, RefuseWhatTheyDoNotHold) {
    EXPECT_EQ(States().Name(), VYR_NAME(L"RenderStateCache"));
    EXPECT_EQ(Samplers().Name(), VYR_NAME(L"SamplerStateCache"));
    const ASamplerState sampler;
    EXPECT_EQ(States().Acquire(VYR_NAME(L"ZSideways")), nullptr);
    EXPECT_EQ(States().Acquire(&sampler), nullptr);
    EXPECT_EQ(States().Acquire(&Named<ABaseRenderState>(L"FillZNoBlendNoCull")), nullptr);
    // This refusal is silent, which is why four null results leave only three messages.
    EXPECT_EQ(Samplers().Acquire(VYR_NAME(L"ZOff")), nullptr);
    EXPECT_THAT(Messages(),
                ElementsAre("does not exist (no render state is named \"ZSideways\")",
                            "Sampler states object should go to SamplerStateCache", "Invalid input"));
}

TEST_F(StateCaches, ASamplerWithoutMemoryIsRefusedWithAWarning) {
    ASamplerState wanted;
    // Values that differ from a default sampler, so that the cache has to allocate a new entry and
    // meets the failure below.
    wanted.AddressUVW(ETextureAddress::MirrorOnceEdge);
    wanted.LinearizeSRGB(true);
    {
        TestAllocator allocator;
        allocator.Fail(true);
        EXPECT_EQ(Samplers().Acquire(&wanted), nullptr);
    }
    EXPECT_THAT(Messages(), ElementsAre("out of memory"));
    // The failed attempt must leave no half-made entry behind: once the allocator is gone, the
    // same request succeeds.
    EXPECT_TRUE(Samplers().Acquire(&wanted)->ValueEquals(&wanted));
}

TEST_F(StateCaches, ACombinedStateBindsDefaultsForWhatItLacks) {
    const AutoPtr context = new ADrawContext(mDevice);
    Named<IDeviceState>(L"WireNoZBlendOverCullFront").Activate(*context, false);
    EXPECT_EQ(NameOf(mDevice->RasterizerState()), L"WireCullFront");
    EXPECT_EQ(NameOf(mDevice->DepthStencilState()), L"ZOff");
    EXPECT_EQ(NameOf(mDevice->BlendState()), L"BlendOver");

    // With the state gone from the cache, a bundle built afterwards cannot find its depth
    // component.
    States().Remove(&Named<IDeviceState>(L"ZOff"));
    FillNoZNoBlendNoCull incomplete(mDevice);
    EXPECT_FALSE(incomplete.Initialize());
    // The failed lookup is reported twice by this point, before the bundle is activated.
    EXPECT_THAT(Messages(), ElementsAre("does not exist (no render state is named \"ZOff\")",
                                        "does not exist (no render state is named \"ZOff\")"));
    // An incomplete bundle still binds what it found. ZOff and BlendOver were bound by the first
    // activation, so seeing the defaults proves that they were set and not merely left in place.
    incomplete.Activate(*context, false);
    EXPECT_EQ(NameOf(mDevice->RasterizerState()), L"FillNoCull");
    EXPECT_EQ(mDevice->DepthStencilState(), mDevice->DefaultDepthStencilState());
    EXPECT_EQ(mDevice->BlendState(), mDevice->DefaultBlendState());
}

TEST_F(StateCaches, ADisposedBundleLetsGoOfItsComponents) {
    WireNoZBlendOverCullFront bundle(mDevice);
    ASSERT_TRUE(bundle.Initialize());
    // These raw pointers outlive the bundle's references because the cache holds the states as
    // well.
    IDeviceState* const parts[] = {bundle.RasterizerState(), bundle.DepthStencilState(), bundle.BlendState()};
    std::vector<int> counts;
    for (IDeviceState* part : parts) {
        ASSERT_NE(part, nullptr);
        counts.push_back(part->RefCount());
    }
    std::uint64_t sum = 0;
    for (const IDeviceState* part : parts) {
        sum += part->SizeInMemory(EMemoryScope::All);
    }
    // The bundle counts its components and adds nothing for itself, which is why the size falls to
    // zero after disposal.
    EXPECT_EQ(bundle.SizeInMemory(EMemoryScope::All), sum);
    EXPECT_GT(sum, 0u);
    bundle.DisposeResource();
    EXPECT_EQ(bundle.RasterizerState(), nullptr);
    EXPECT_EQ(bundle.DepthStencilState(), nullptr);
    EXPECT_EQ(bundle.BlendState(), nullptr);
    EXPECT_EQ(bundle.SizeInMemory(EMemoryScope::All), 0u);
    for (int i = 0; i < 3; ++i) {
        // The counts were taken while the bundle held its references, so exactly one less means
        // that each was released once.
        EXPECT_EQ(parts[i]->RefCount(), counts[i] - 1) << i;
    }
}

TEST_F(StateCaches, ASamplerIsBoundOnlyWithAUnit) {
    const AutoPtr context = new ADrawContext(mDevice);
    ASamplerState* sampler = AcquireSamplerState(mDevice, VYR_NAME(L"PointClamp"));
    // Discards the calls recorded so far, so that the later check sees only what the two
    // activations cause.
    TakeCalls(mDevice);
    sampler->Activate(*context, true);
    sampler->Activate(*context, EShaderType::Pixel, 5, true);
    EXPECT_THAT(Messages(), ElementsAre("set sampler w/o unit"));
    // Only the second activation reaches the device; the arguments are the shader type, the unit,
    // the sampler and the flag.
    EXPECT_THAT(TakeCalls(mDevice), ElementsAre("SetSamplerState(3, 5, ptr, 1)"));
}

} // namespace
} // namespace Vyr::Test
