/*
 * Checks which shader variant, vertex format, feature level and parameter values the solid effect
 * asks for, by reading the calls that a diagnostic device records instead of looking at pixels.
 * The tests of the first fixture share one Direct3D 11 device: a test changes the instance, the
 * context or the device's states, draws an empty mesh, and compares the calls of that draw. Tests
 * that walk through a table call Reset before each row, since a setting would otherwise carry over
 * into the next. The tests at the end create devices of their own, to compare the back ends and to
 * look at the effect cache.
 */
#include "shaders/SolidTexts.h"
#include "support/StockEffects.h"
#include "support/SystemFixture.h"
#include "vyr/buffers/VertexFormat.h"
#include "vyr/draw/DrawContext.h"
#include "vyr/draw/DrawManager.h"
#include "vyr/fragments/GraphicScheme.h"
#include "vyr/geometry/SimpleMesh.h"
#include "vyr/objects/math/Plane.h"
#include "vyr/states/StateSetter.h"

#include <functional>

namespace Vyr::Test {
namespace {

using namespace Devices;
using Bezier = SolidEffect::BezierPatchType;
using Source = SolidEffect::ColorSource;
using testing::Contains;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;

class SolidEffects : public DeviceTest {
protected:
    SolidEffects() : DeviceTest(DiagnosticSetup{.className = DeviceNames::Dx11()}) { Reset(); }

    // Puts the device's states back to their defaults and replaces both the instance and the
    // context. The states need this as well, because the point size and colour interpolation that
    // a row commits belong to the device and would outlive the new objects.
    void Reset() {
        mDevice->SetDefaultState();
        mSolid = NewSolid(mDevice);
        mContext = new ADrawContext(mDevice);
        mContext->ViewMatrix(nullptr);
        mContext->ProjMatrix(nullptr);
        const _Box2 viewport(0, 0, 8, 8);
        mDevice->SetViewport(&viewport);
    }

    /// The calls of one draw that begin with the prefix.
    std::vector<std::string> Draw(const EffectInstance& instance, std::string_view prefix) {
        // Discards what was recorded before, such as the calls of the set-up, so that the returned
        // list holds this draw alone.
        TakeCalls(mDevice);
        // The mesh has no geometry, yet the effect's passes still run, and their calls are what
        // the tests read.
        DrawManager::DrawEffectPasses(*mContext, instance, AutoPtr<SimpleMesh>(new SimpleMesh));
        return TakeCalls(mDevice, prefix);
    }

    // Reset replaces this object, so a test must not hold on to an earlier instance across a
    // Reset.
    AutoPtr<SolidEffectInstance> mSolid;
    AutoPtr<ADrawContext> mContext;
};

TEST_F(SolidEffects, EachSettingCompilesTheVariantWithItsMacros) {
    // The returned function runs later, after Reset. It therefore copies the mode, whose parameter
    // is gone by then, and reaches the context through `this`, which finds the new one.
    const auto oit = [&](EOITMode mode) {
        return [this, mode] { mContext->ActiveGraphicScheme().OITMode(mode); };
    };
    const auto bezier = [&](Bezier type) { return [this, type] { mSolid->BezierPatchEnabled(type); }; };
    // These two settings are states of the device, not of the instance. The rows below show that a
    // point size of 2 or 0.5 selects POINT_SPRITE, while a size of 1 does not.
    const auto rasterizer = [&](float pointSize, bool interpolate) {
        return [=, this] {
            StateSetter states(mDevice);
            states.PointSize(pointSize);
            states.ColorInterpolationEnable(interpolate);
            states.CommitNewStates();
        };
    };
    // `macros` is the complete list in the order in which the effect defines them. `sources` is
    // the expected number in the specialization key: rows that do not give it expect 5, point
    // sprites 7, and the tessellated rows 29 or 25.
    const struct {
        std::function<void()> arrange;
        std::string macros;
        std::int64_t sources = 5;
    } cases[] = {
        {[&] { mSolid->Texture(new TextureInstance); }, "TEXTURE"},
        {[&] { mSolid->Texture(new TextureInstance), mSolid->Texture()->Invert(true); },
         "TEXTURE, TEXTURE_INVERT"},
        {[&] { mSolid->UseDrawOrderZ(true), mSolid->InstancedFlag(true); }, "DRAW_ORDER_Z, INSTANCED"},
        {[&] { mSolid->ColorSource(Source::ExtraColor), mSolid->VertexColorAlphaFlag(true); }, "EXTRA_COLOR"},
        {[&] { mSolid->ColorSource(Source::VertexColors), mSolid->VertexColorAlphaFlag(true); },
         "VERTEX_COLORS, VERTEX_COLORS_ALPHA"},
        {[&] {
             // The tint's alpha is 0.999 to show that the smallest visible departure from opaque
             // white is enough to compile TINT_COLOR.
             mSolid->TintColor({1, 1, 1, 0.999f}), mSolid->LineLengthLODEnabled(true);
         },
         "LINE_LENGTH_LOD, TINT_COLOR"},
        {[&] { mSolid->AntialiasEnabled(true); }, "ANTIALIASING_SOLID_PASS, EXTRUSION"},
        {[&] { mSolid->AntialiasEnabled(true), mContext->TransparentPass(true); },
         "ANTIALIASING_GRADIENT_PASS, EXTRUSION"},
        {[&] { mContext->ClippingPlanes(new XPlaneSet<float>(1)), mContext->AlphaTestEnabled(true); },
         "CLIPPING, ALPHA_TEST"},
        {[&] {
             // A plane set made with 0 gives no CLIPPING, where 1 in the row above does. Streaming
             // out adds no macro here either; it does in the last row, where tessellation is on.
             mContext->ClippingPlanes(new XPlaneSet<float>(0)), mSolid->StreamOutEnabled(true),
                 mContext->AlphaTestEnabled(true);
         },
         "ALPHA_TEST"},
        {rasterizer(2, true), "POINT_SPRITE", 7},
        {rasterizer(0.5f, false), "POINT_SPRITE, NO_COLOR_INTERPOLATION", 7},
        {rasterizer(1, false), "NO_COLOR_INTERPOLATION"},
        {oit(EOITMode::WeightedAverage), "WEIGHTED_AVERAGE"},
        {oit(EOITMode::DepthPeelingInit), "DEPTH_PEELING_INIT"},
        {oit(EOITMode::DepthPeelingPeelSupportLayeredEffect), "DEPTH_PEELING_PEEL, LAYERED_EFFECT"},
        {oit(EOITMode::LinkedList), "LINKED_LIST_OIT"},
        {oit(EOITMode::WeightedProduct16Bit), "WEIGHTED_PRODUCT, TARGET_16BIT"},
        {bezier(Bezier::Quadratic), "TESSELLATION, BEZIER, QUADRICBEZIER", 29},
        {bezier(Bezier::RationalCubic), "TESSELLATION, BEZIER, RATIONALPATCHES, CUBICBEZIER", 29},
        {[&] { mSolid->PNTriangleEnabled(true), mSolid->StreamOutEnabled(true); },
         "TESSELLATION, PNTRIANGLES, STREAMOUT", 25}};

    for (const auto& [arrange, macros, sources] : cases) {
        Reset();
        arrange();
        // Exactly one effect may be compiled. The pattern allows one word before the macros and
        // closes the parenthesis right after them, so an extra macro on either side fails the row.
        EXPECT_THAT(Draw(*mSolid, "NewFXEffect"),
                    ElementsAre(testing::ContainsRegex("\\(\\w+, " + macros + "\\)")));
        EXPECT_EQ(mSolid->ComputeSpecializationKey(mContext).sources, sources) << macros;
    }
}

TEST_F(SolidEffects, OnlyChangedValuesReachTheDeviceAgain) {
    mSolid->TintColor({1, 0.5f, 1, 1});
    EXPECT_THAT(Draw(*mSolid, "ActivateFloat4"), Contains("ActivateFloat4(gTintColor, 1, 0.5, 1, 1)"));
    // Nothing has changed since the draw before, so the colour, which is a Float3, is not sent a
    // second time.
    EXPECT_THAT(Draw(*mSolid, "ActivateFloat3"), IsEmpty());
    mSolid->Color({0.25f, 0, 1});
    // A colour with a component above 1 is refused as a whole: the next draw sends the earlier
    // 0.25, 0, 1, and not a clamped 1, 0, 0.
    mSolid->Color({2, 0, 0});
    EXPECT_THAT(Draw(*mSolid, "ActivateFloat3"), ElementsAre("ActivateFloat3(gColor, 0.25, 0, 1)"));
}

TEST_F(SolidEffects, AClonedEffectKeepsItsDepthOutput) {
    // The flag is given to the effect's constructor and is no setting of an instance, so the clone
    // has to carry it to the other device. It shows there as the OUTPUT_DEPTH macro.
    const AutoPtr<IRenderEffect> effect = new SolidEffect(*CreateDevice(DeviceNames::Null()), true);
    const AutoPtr<EffectInstance> instance =
        AutoPtr<IRenderEffect>(effect->CloneEffect(*mDevice))->NewInstance();
    EXPECT_THAT(Draw(*instance, "NewFXEffect"), ElementsAre(HasSubstr("OUTPUT_DEPTH")));
    mDevice->SetDefaultState();
}

TEST_F(SolidEffects, TheVertexFormatIsThatOfTheInstancesVariant) {
    IRenderEffect& effect = *mSolid->Effect();
    // Without an instance the effect answers for its current variant, which before any draw needs
    // positions alone.
    EXPECT_EQ(effect.RequiredVertexFormat(nullptr, nullptr).FormatBits(), EVertexFormat::Position);

    mSolid->ColorSource(Source::VertexColors);
    mSolid->Texture(new TextureInstance);
    const AVertexFormat& format = mSolid->RequiredVertexFormat(nullptr);
    EXPECT_EQ(format.FormatBits(),
              EVertexFormat::Position | EVertexFormat::FloatColor | EVertexFormat::TexCoord0);
    // What a pass streams out is drawn again, in the format that it came in.
    EXPECT_EQ(&effect.StreamOutFormat(mSolid), &format);
    // Drawing makes the instance's variant the current one, so that the question without an
    // instance now gives the very same format object.
    Draw(*mSolid, "");
    EXPECT_EQ(&effect.RequiredVertexFormat(nullptr, nullptr), &format);
}

TEST_F(SolidEffects, TessellationHoldsTheFeatureLevelWhileAnyOfItIsOn) {
    mSolid->PNTriangleEnabled(true);
    // PN triangles and Bezier patches exclude each other. Asked for second, the cubic patch does
    // not take over: the primitive stays a patch of 3 points instead of 16, and the type reads
    // None afterwards.
    mSolid->BezierPatchEnabled(Bezier::Cubic);
    mSolid->StreamOutEnabled(true);
    EXPECT_EQ(mSolid->RequiredPrimitiveType(EPrimitiveType::TriangleList, nullptr), PatchList(3));
    EXPECT_EQ(mSolid->RequiredFeatureLevel(), EFeatureLevel::Level5_0);

    mSolid->PNTriangleEnabled(false);
    EXPECT_EQ(mSolid->BezierPatchEnabled(), Bezier::None);
    // Streaming out is still on, and it alone keeps the level at 5.0.
    EXPECT_EQ(mSolid->RequiredFeatureLevel(), EFeatureLevel::Level5_0);
    mSolid->StreamOutEnabled(false);
    EXPECT_EQ(mSolid->RequiredFeatureLevel(), EFeatureLevel::Level2_0);
    mContext->ActiveGraphicScheme().OITMode(EOITMode::WeightedProduct16Bit);
    // The transparency mode comes from the context, so the instance reports the level that it
    // needs after a draw has chosen the variant.
    Draw(*mSolid, "");
    EXPECT_EQ(mSolid->RequiredFeatureLevel(), EFeatureLevel::Level2_1);
    for (const auto& [type, primitive] :
         {std::pair{Bezier::Cubic, PatchList(16)}, std::pair{Bezier::RationalCubic, PatchList(16)},
          std::pair{Bezier::Quadratic, PatchList(9)}, std::pair{Bezier::RationalQuadratic, PatchList(9)},
          std::pair{Bezier::None, EPrimitiveType::TriangleList}}) {
        // A cubic patch has 4 * 4 = 16 control points and a quadratic one 3 * 3 = 9; being
        // rational changes their weights, not their number.
        mSolid->BezierPatchEnabled(type);
        EXPECT_EQ(mSolid->RequiredPrimitiveType(EPrimitiveType::TriangleList, nullptr), primitive);
    }

    const auto modest = NewSolid(
        CreateDiagDevice({.caps = {.features = ADeviceCaps::MinimalFeatures(EFeatureLevel::Level4_1)}}));
    // The setter leaves the feature off on a device below level 5.0, and the required level does
    // not rise.
    modest->PNTriangleEnabled(true);
    EXPECT_FALSE(modest->PNTriangleEnabled());
    EXPECT_EQ(modest->RequiredFeatureLevel(), EFeatureLevel::Level2_0);
}

TEST_F(SolidEffects, AnySourceOfAlphaMakesAnInstanceTransparent) {
    // The first row shows that an alpha flag means nothing without its source: vertex alpha needs
    // the colour source VertexColors, and texture alpha needs a texture.
    const std::pair<std::function<void()>, bool> cases[] = {
        {[&] { mSolid->VertexColorAlphaFlag(true), mSolid->TextureAlphaFlag(true); }, false},
        {[&] { mSolid->Opacity(0.9f); }, true},
        {[&] {
             mContext->ExtraColorAndAlpha({1, 1, 1, 0.5f});
         },
         true},
        {[&] {
             // The same alpha in the context as in the row above no longer counts once the
             // instance's opacity may not be overridden.
             mContext->ExtraColorAndAlpha({1, 1, 1, 0.5f}), mSolid->OpacityOverrideable(false);
         },
         false},
        {[&] { mSolid->VertexColorAlphaFlag(true), mSolid->ColorSource(Source::VertexColors); }, true},
        {[&] { mSolid->TextureAlphaFlag(true), mSolid->Texture(new TextureInstance); }, true}};
    for (const auto& [arrange, transparent] : cases) {
        Reset();
        arrange();
        // A clone is asked instead of the instance, so the row also fails if cloning loses one of
        // the settings.
        EXPECT_EQ(AutoPtr<SolidEffectInstance>(mSolid->Clone())->IsTransparent(*mContext, nullptr),
                  transparent);
    }
}

using BuiltInEffects = SystemTest;

TEST_F(BuiltInEffects, EachBackEndGetsItsTextAndCanDrawWithIt) {
    // Six back ends share four texts: the null device takes the Direct3D 9 text, and Direct3D 11
    // takes the Direct3D 10 one.
    const std::pair<UString*, std::string_view> choices[] = {
        {DeviceNames::Dx9SW(), kSolidTexts.direct3D9}, {DeviceNames::Null(), kSolidTexts.direct3D9},
        {DeviceNames::Dx10(), kSolidTexts.direct3D10}, {DeviceNames::Dx11(), kSolidTexts.direct3D10},
        {DeviceNames::Dx12(), kSolidTexts.direct3D12}, {DeviceNames::GLCore(), kSolidTexts.glsl}};
    for (const auto& [deviceClass, expected] : choices) {
        SCOPED_TRACE(ToUtf8(deviceClass->View()));
        AVirtualDevice* device = CreateDiagDevice(
            {.className = deviceClass, .nextGeneration = deviceClass == DeviceNames::Dx12()});
        const AutoPtr<SolidEffectInstance> solid = NewSolid(device, {0, 1, 0, 1});
        const char* text = nullptr;
        unsigned length = 0;
        InterfaceCast<SolidEffect>(solid->Effect())
            ->InitalizeShaderSource(device->CreationParameters(), &text, length);
        // The length is passed, so the comparison does not depend on a terminating zero. Comparing
        // inside EXPECT_TRUE keeps a mismatch from printing two whole shader texts.
        EXPECT_TRUE(std::string_view(text, length) == expected);

        const AutoPtr<ADrawContext> context = new ADrawContext(device);
        context->ViewMatrix(nullptr);
        context->ProjMatrix(nullptr);
        DrawManager::DrawEffectPasses(*context, *solid, AutoPtr<SimpleMesh>(new SimpleMesh));
        const std::vector<std::string> calls = TakeCalls(device);
        EXPECT_THAT(calls, Contains("ActivateFloat3(gColor, 0, 1, 0)"));
        // Exactly one pass may begin, so a back end that skips the draw or repeats it fails.
        EXPECT_THAT(calls, Contains(HasSubstr("BeginPass")).Times(1));
    }
}

TEST_F(BuiltInEffects, AStockNameIsBuiltOncePerDeviceAndAnyOtherNever) {
    EffectCache& effects = CreateDiagDevice()->Caches().Effects();
    IRenderEffect* solid = effects.Acquire(VYR_NAME(L"Stock_Solid"));
    EXPECT_EQ(solid->ClassName(), VYR_NAME(L"Vyr.Devices.SolidEffect"));
    // The second request returns the same pointer, so the cache built the effect once. The name is
    // matched with its case: the small `s` in the next line finds nothing and gives null.
    EXPECT_EQ(effects.Acquire(VYR_NAME(L"Stock_Solid")), solid);
    EXPECT_EQ(effects.Acquire(VYR_NAME(L"Stock_solid")), nullptr);
}

} // namespace
} // namespace Vyr::Test
