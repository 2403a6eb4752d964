// What the surface effects hand a Direct3D device, where no picture can show it.

#include "support/StockEffects.h"
#include "support/SystemFixture.h"
#include "vyr/draw/DrawContext.h"
#include "vyr/draw/DrawManager.h"
#include "vyr/effects/builtin/DepthMapEffect.h"
#include "vyr/effects/builtin/GoochEffect.h"
#include "vyr/effects/builtin/GradientEffect.h"
#include "vyr/effects/builtin/LineEffect.h"
#include "vyr/effects/builtin/MipmapGenerationEffect.h"
#include "vyr/effects/builtin/SilhouetteEffect.h"
#include "vyr/effects/builtin/StyledLineEffects.h"
#include "vyr/geometry/SimpleMesh.h"
#include "vyr/objects/math/Plane.h"
#include "vyr/states/DeviceState.h"
#include "vyr/system/caches/CacheAccess.h"
#include "vyr/system/caches/TextureCache.h"
#include "vyr/textures/Texture.h"

namespace Vyr::Test {
namespace {

using namespace Devices;
using testing::Contains;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsSupersetOf;
using testing::Not;
using testing::StartsWith;

// Checks the calls that built-in effects make on a diagnostic device, which reports them as text.
// `UseDevice` sets up a device and its context, `Draw` runs the passes of one instance and returns
// the calls it caused, and the tests match these against expected names and values. Others look at
// state instead: the variant a draw selected, whether values are dirty, whether an instance is
// transparent, or what a getter returns. Instances and textures are made on the current device, so
// a test that calls `UseDevice` does so before making them.
class SurfaceEffects : public SystemTest {
protected:
    SurfaceEffects() { UseDevice(DeviceNames::Dx11()); }

    // Replaces the context as well, so projections, clipping planes and extra colours set before
    // are gone. Call it first, then set up the context.
    void UseDevice(UString* deviceClass) {
        mDevice = CreateDiagDevice(
            {.className = deviceClass, .nextGeneration = deviceClass == DeviceNames::Dx12()});
        mContext = new ADrawContext(mDevice);
        mContext->ViewMatrix(nullptr);
        mContext->ProjMatrix(nullptr);
    }

    /// The calls of one draw that begin with the prefix.
    std::vector<std::string> Draw(const EffectInstance& instance, std::string_view prefix = "") {
        // Throws away the calls made while the test was setting up, so that the result holds those
        // of this draw alone.
        TakeCalls(mDevice);
        DrawManager::DrawEffectPasses(*mContext, instance, AutoPtr<SimpleMesh>(new SimpleMesh));
        return TakeCalls(mDevice, prefix);
    }

    // Uses the current device's cache and context. The texture instance is made anew for each
    // call, with its own transform and sampler state to change.
    TextureInstance* NewTexture(int width, int height) {
        AutoPtr<ASimpleTexture> texture;
        mDevice->Caches().Textures().Acquire(
            {.width = width, .height = height, .format = EFORMAT_R8G8B8A8_UNORM}, nullptr,
            EResizeMethod::Default, texture);
        return TextureInstance::CreateFromRaster(*mContext, texture, ETextureFilter::Point,
                                                 ETextureAddress::Wrap);
    }

    // Draw the instance first, since the answer is for the variant that is current at the time of
    // the call. The cast holds only for specialisation effects, whose sort key is an effect, and
    // the semantic has to exist because its index is used unchecked.
    static const AParameter& VariantParameter(const EffectInstance& instance, const std::wstring& semantic) {
        // The sort key of a specialisation effect is its current variant.
        const AParameterSet& parameters =
            reinterpret_cast<IRenderEffect*>(instance.Effect()->SortKey())->Parameters();
        return *parameters[parameters.IndexOfSemantic(Intern(semantic))];
    }

    AVirtualDevice* mDevice = nullptr;
    AutoPtr<ADrawContext> mContext;
};

TEST_F(SurfaceEffects, EveryDirect3DBackEndDrawsEachWithItsValues) {
    const std::pair<std::wstring_view, std::vector<std::string>> defaults[] = {
        {L"Stock_DepthMap", {"ActivateFloat(gConstantBias, 0)"}},
        {L"Stock_Gooch", {"ActivateFloat3(gWarmColor, 0.9, 0.9, 0.4)", "ActivateFloat(gShininess, 50)"}},
        {L"Stock_Gradient", {"ActivateFloat4(gColor2, 0, 0, 0, 1)"}},
        {L"Stock_Zebra", {"ActivateFloat(gStripeDensity, 20)", "ActivateFloat3(gStripeColor1, 1, 0.8, 0.5)"}},
        {L"Stock_Silhouette", {"ActivateFloat3(gDiffuseColor, 1, 1, 1)"}},
        {L"Stock_MipmapGenerationEffect", {"ActivateInt(gNumMipLevels, -1)"}}};
    // Direct3D 11 is left out here because the fixture starts with it and other tests draw on it.
    for (UString* deviceClass : {DeviceNames::Dx9(), DeviceNames::Dx10(), DeviceNames::Dx12()}) {
        UseDevice(deviceClass);
        for (const auto& [name, values] : defaults) {
            SCOPED_TRACE(ToUtf8(name) + " on " + ToUtf8(deviceClass->View()));
            const auto instance = NewStockInstance<EffectInstance>(mDevice, name.data());
            // The copy is drawn instead of the original, so the default values also have to
            // survive cloning.
            const AutoPtr<EffectInstance> copy = static_cast<EffectInstance*>(instance->Clone());
            EXPECT_EQ(copy->ClassName(), instance->ClassName());
            EXPECT_THAT(Draw(*copy),
                        testing::AllOf(IsSupersetOf(values), Contains(HasSubstr("BeginPass")).Times(1)));
        }
    }
}

TEST_F(SurfaceEffects, CascadesGetTheirRangesAndMatricesOncePerChange) {
    const auto map = NewStockInstance<DepthMapEffectInstance>(mDevice, L"Stock_DepthMap");
    const vec2<float> ranges[] = {{1, 2}, {2, 4}, {4, 8}, {8, 16}};
    mat4<float> views[4], projections[4];
    // Marks the last element of the last matrix. The patterns below want 7 and 9 right before the
    // closing bracket, so they match only if the arrays are handed over to their end, and each to
    // its own parameter.
    views[3][15] = 7;
    projections[3][15] = 9;
    EXPECT_EQ(map->Ranges()[0], vec2<float>(0, 1));
    map->Type(DepthMapEffect::Type::Linear);
    map->EnableCSM4MV(true);
    map->InstancedFlag(true);
    map->Values().AsBool(DepthMapEffect::NoClipID, true);
    map->Ranges(ranges);
    map->CSM4MVViewMatrices(views);
    map->CSM4MVViewProjMatrices(projections);

    const std::vector<std::string> calls = Draw(*map);
    EXPECT_THAT(calls, Contains(HasSubstr("LINEAR, INSTANCED, CSMMV, NO_CLIP)")));
    EXPECT_THAT(calls, Contains(StartsWith("ActivateFloat2Array(gRanges, 1, 2, 2, 4, 4, 8, 8, 16")));
    EXPECT_THAT(calls, Contains(testing::ContainsRegex("gViews, .*, 7\\)")));
    EXPECT_THAT(calls, Contains(testing::ContainsRegex("gViewProjections, .*, 9\\)")));

    // Neither equal matrices nor null ranges count as a change, so the values stay as clean as the
    // draw left them.
    map->CSM4MVViewMatrices(views);
    map->Ranges(nullptr);
    EXPECT_FALSE(map->Values().IsDirty());
}

TEST_F(SurfaceEffects, Direct3D12GivesLinearDepthItsZSense) {
    UseDevice(DeviceNames::Dx12());
    // The last argument selects the handedness, and false is the right-handed camera, for which
    // the expected sense is -1.
    mContext->ProjMatrix(
        new SharedMatrix(ADevMatrix::ComputePerspectiveProjection({-1, 1, -1, 1, 1, 9}, false)));
    const auto map = NewStockInstance<DepthMapEffectInstance>(mDevice, L"Stock_DepthMap");
    map->Type(DepthMapEffect::Type::Linear);
    EXPECT_THAT(Draw(*map), Contains("ActivateFloat(gProjectionZSense, -1)"));
}

TEST_F(SurfaceEffects, ASilhouetteFollowsItsPatternAndTheContext) {
    const auto silhouette = NewStockInstance<SilhouetteEffectInstance>(mDevice, L"Stock_Silhouette");
    silhouette->DrawEdge(true);
    EXPECT_THAT(Draw(*silhouette), IsSupersetOf({StartsWith("ActivateFloat3(gViewDirection"),
                                                 StartsWith("ActivateBool(gDrawEdge, 1)")}));

    mContext->ProjMatrix(
        new SharedMatrix(ADevMatrix::ComputePerspectiveProjection({-1, 1, -1, 1, 1, 9}, true)));
    mContext->ClippingPlanes(new XPlaneSet<float>(1));
    silhouette->PatternMap(NewTexture(4, 1));
    // Changes the transform of the texture instance after it was handed over, so the draw has to
    // read it then. The factor 5 is the matrix's first element and thus the first number in the
    // call.
    silhouette->PatternMap()->Transform(Scale({5, 1, 1}));
    EXPECT_THAT(
        Draw(*silhouette),
        IsSupersetOf(std::vector<testing::Matcher<std::string>>{
            HasSubstr("PATTERN, CLIPPING, LOCAL_VIEWER)"), StartsWith("ActivateTexture(gPatternTexture, ptr"),
            "ActivateSampler(gPatternSampler, ptr)", StartsWith("ActivateMatrix(gPatternTransform, 5")}));
    // The pattern map is not counted among the instance's textures, although the draw above has
    // just bound it.
    EXPECT_EQ(silhouette->TextureCount(), 0);
}

TEST_F(SurfaceEffects, AnySourceOfAlphaMakesAnInstanceTransparent) {
    const auto gooch = NewStockInstance<GoochEffectInstance>(mDevice, L"Stock_Gooch");
    const auto gradient = NewStockInstance<GradientEffectInstance>(mDevice, L"Stock_Gradient");
    const auto silhouette = NewStockInstance<SilhouetteEffectInstance>(mDevice, L"Stock_Silhouette");
    // The answers come in the order Gooch, gradient, silhouette.
    const auto answers = [&](const vec4<float>* color) {
        return std::vector{gooch->IsTransparent(*mContext, color), gradient->IsTransparent(*mContext, color),
                           silhouette->IsTransparent(*mContext, color)};
    };
    const vec4<float> opaque(1);
    // This flag has no effect until vertex colours are the source: the opaque colour below still
    // makes Gooch answer false.
    gooch->VertexColorAlphaFlag(true);
    mContext->ExtraColorAndAlpha({1, 1, 1, 0.5f});
    EXPECT_THAT(answers(nullptr), ElementsAre(true, true, false));
    // A colour passed in takes the place of the context's extra colour, so the alpha of 0.5 no
    // longer counts.
    EXPECT_THAT(answers(&opaque), ElementsAre(false, false, false));

    // Gives each effect a reason of its own, which an opaque colour cannot undo: alpha in the
    // vertices, a second colour with alpha 0.9, and a pattern map, even one without a texture.
    gooch->VertexColorSource(GoochEffect::ColorSource::VertexColors);
    gradient->Color2({0, 0, 0, 0.9f});
    silhouette->PatternMap(new TextureInstance);
    EXPECT_THAT(answers(&opaque), ElementsAre(true, true, true));
}

TEST_F(SurfaceEffects, ADispatchFillsTheMipLevelsThatHalveExactly) {
    // `levels` names the mip level bound to each of the four outputs; once the levels run out, the
    // last one is repeated. 16 x 16 from level 2 starts at 4 x 4, fills levels 3 and 4 and gives
    // {3, 4, 4, 4}. 6 x 4 stops after 3 x 2, as 3 has no exact half, while 16 x 2 goes on because
    // a side of 1 stays 1.
    const struct {
        int width, height, sourceLevel;
        std::int64_t key;
        std::array<int, 4> levels;
    } cases[] = {{256, 256, 0, 2, {1, 2, 3, 4}}, {16, 16, 2, 2, {3, 4, 4, 4}}, {6, 4, 0, 4, {1, 1, 1, 1}},
                 {16, 2, 0, 8, {1, 2, 3, 4}},    {24, 8, 0, 2, {1, 2, 3, 3}},  {4, 4, 1, 16, {2, 2, 2, 2}}};
    std::vector<AutoPtr<MipmapGenerationEffectInstance>> instances;
    for (const auto& each : cases) {
        auto mips =
            NewStockInstance<MipmapGenerationEffectInstance>(mDevice, L"Stock_MipmapGenerationEffect");
        mips->SrcMip(NewTexture(each.width, each.height));
        mips->SrcMipLevel(each.sourceLevel);
        mips->TexelSize({0.5f, 0.25f});
        instances.push_back(mips);
    }
    // In the second round the instances are clean, and some share a variant.
    for (int round = 0; round < 2 * std::ssize(cases); ++round) {
        SCOPED_TRACE(round);
        const auto& [width, height, sourceLevel, key, levels] = cases[round % std::size(cases)];
        const MipmapGenerationEffectInstance& mips = *instances[round % std::size(cases)];
        const std::vector<std::string> calls = Draw(mips);
        // The repeated last level makes this the number of levels filled: 4 - 2 = 2 for the 16 x
        // 16 case.
        const int count = levels.back() - sourceLevel;
        EXPECT_EQ(mips.LastKey(), key);
        EXPECT_EQ(mips.GeneratedMipCount(), count);
        for (int output = 0; output < 4; ++output) {
            // The index of an output's parameter is the mip level it writes. It belongs to the
            // shared variant, so it has to be right after each draw, also when another instance
            // used the variant in between.
            EXPECT_EQ(VariantParameter(mips, L"OutMip" + std::to_wstring(output + 1)).Index(),
                      levels[output]);
        }
        // Values are looked for in the first round only, when the instances are dirty; key, count
        // and output levels have to hold in both.
        if (round < std::ssize(cases)) {
            EXPECT_THAT(calls,
                        IsSupersetOf(std::vector<std::string>{
                            "ActivateInt(gNumMipLevels, " + std::to_string(count) + ")",
                            "ActivateInt(gSrcMipLevel, " + std::to_string(sourceLevel) + ")",
                            "ActivateFloat2(gTexelSize, 0.5, 0.25)", "ActivateTextureUAV(gOutMip4, ptr)",
                            "ActivateSampler(gSrcMipSampler, ptr)"}));
        }
    }
}

// A source whose instance now holds another texture is measured again, though no value changed.
TEST_F(SurfaceEffects, ASourceThatNowHoldsAnotherTextureIsMeasuredAgain) {
    const auto mips =
        NewStockInstance<MipmapGenerationEffectInstance>(mDevice, L"Stock_MipmapGenerationEffect");
    mips->SrcMip(NewTexture(256, 256));
    Draw(*mips);
    EXPECT_EQ(mips->LastKey(), 2);
    // A second draw with nothing changed, so that the instance is clean when its source is
    // swapped.
    Draw(*mips);
    // Only the texture is moved into the existing source instance. The temporary instance around
    // it is released at the end of the statement.
    mips->SrcMip()->TheTexture(AutoPtr<TextureInstance>(NewTexture(6, 4))->TheTexture());
    Draw(*mips);
    // The same answers as for a fresh 6 x 4 source in the test above: key 4, and one level, since
    // 3 x 2 cannot be halved again.
    EXPECT_EQ(mips->LastKey(), 4);
    EXPECT_EQ(mips->GeneratedMipCount(), 1);
}

TEST_F(SurfaceEffects, MipLevelsAreEncodedAgainOnlyForAnSRGBSource) {
    const auto mips =
        NewStockInstance<MipmapGenerationEffectInstance>(mDevice, L"Stock_MipmapGenerationEffect");
    mips->SrcMip(NewTexture(8, 8));
    // The flag is set on a copy of the sampler state, and the copy is then given to the source as
    // a whole.
    const AutoPtr<ASamplerState> sampler =
        static_cast<ASamplerState*>(mips->SrcMip()->SamplerState()->Clone());
    sampler->LinearizeSRGB(true);
    mips->SrcMip()->SamplerState(sampler);
    // Creating an effect shows up as one call with its macros, so a single match also proves that
    // the draw made a single new variant.
    EXPECT_THAT(Draw(*mips, "NewFXEffect"), ElementsAre(HasSubstr("CONVERT_TO_SRGB")));
    // The new source has a sampler state without the flag, which calls for a second variant.
    mips->SrcMip(NewTexture(8, 8));
    EXPECT_THAT(Draw(*mips, "NewFXEffect"), ElementsAre(Not(HasSubstr("CONVERT_TO_SRGB"))));
}

// What a host sets on a built-in instance it reads back from the same value.
TEST_F(SurfaceEffects, EachValueReadsBackWhatWasSet) {
    // Plain equality is right for these floats: a value is stored and returned with no arithmetic
    // on the way.
    const auto silhouette = NewStockInstance<SilhouetteEffectInstance>(mDevice, L"Stock_Silhouette");
    silhouette->DiffuseColor({0.25f, 0.5f, 0.75f});
    silhouette->DrawEdge(true);
    EXPECT_EQ(silhouette->DiffuseColor(), vec3<float>(0.25f, 0.5f, 0.75f));
    EXPECT_TRUE(silhouette->DrawEdge());

    const auto solid = NewSolid(mDevice, {0.5f, 0.25f, 0.125f, 1});
    solid->TextureBlendMode(SolidEffect::TextureBlendMode::Decal);
    solid->LLLODAmount(6);
    EXPECT_EQ(solid->Color(), vec3<float>(0.5f, 0.25f, 0.125f));
    EXPECT_EQ(solid->TextureBlendMode(), SolidEffect::TextureBlendMode::Decal);
    EXPECT_EQ(solid->LLLODAmount(), 6);

    const auto line = NewStockInstance<LineEffectInstance>(mDevice, L"Stock_Line");
    line->MiterAngleLimit(0.5f);
    line->MiterLengthLimit(9);
    EXPECT_EQ(line->MiterAngleLimit(), 0.5f);
    EXPECT_EQ(line->MiterLengthLimit(), 9);

    const auto dashed = NewStockInstance<APatternedLineEffectInstance>(mDevice, L"Stock_PatternedPolyline");
    dashed->LineColor({0.1f, 0.2f, 0.3f, 0.4f});
    dashed->HalfFilterWidth(1.5f);
    dashed->UseDrawOrderZ(true);
    dashed->DashDotPatternIndex(3);
    EXPECT_EQ(dashed->LineColor(), vec4<float>(0.1f, 0.2f, 0.3f, 0.4f));
    EXPECT_EQ(dashed->HalfFilterWidth(), 1.5f);
    EXPECT_TRUE(dashed->UseDrawOrderZ());
    EXPECT_EQ(dashed->DashDotPatternIndex(), 3);

    const auto mips =
        NewStockInstance<MipmapGenerationEffectInstance>(mDevice, L"Stock_MipmapGenerationEffect");
    mips->TexelSize({0.25f, 0.125f});
    EXPECT_EQ(mips->TexelSize(), vec2<float>(0.25f, 0.125f));

    const auto map = NewStockInstance<DepthMapEffectInstance>(mDevice, L"Stock_DepthMap");
    // Each matrix differs from the other seven, so a wrong index or a mix-up of the two arrays
    // shows.
    const mat4<float> views[4] = {Translation({1, 0, 0, 0}), Translation({2, 0, 0, 0}),
                                  Translation({3, 0, 0, 0}), Translation({4, 0, 0, 0})};
    const mat4<float> projections[4] = {Scale({1, 1, 2}), Scale({1, 1, 3}), Scale({1, 1, 4}),
                                        Scale({1, 1, 5})};
    map->CSM4MVViewMatrices(views);
    map->CSM4MVViewProjMatrices(projections);
    // Stops the test here on null, since the loop reads through both pointers.
    ASSERT_NE(map->CSM4MVViewMatrices(), nullptr);
    ASSERT_NE(map->CSM4MVViewProjMatrices(), nullptr);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(map->CSM4MVViewMatrices()[i], views[i]) << i;
        EXPECT_EQ(map->CSM4MVViewProjMatrices()[i], projections[i]) << i;
    }
}

} // namespace
} // namespace Vyr::Test
