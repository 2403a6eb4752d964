// The keys, passes and setters of the five line effects, on devices that draw nothing.

#include "support/StockEffects.h"
#include "support/SystemFixture.h"
#include "vyr/draw/DrawContext.h"
#include "vyr/draw/DrawManager.h"
#include "vyr/effects/builtin/LineEffect.h"
#include "vyr/effects/builtin/StyledLineEffects.h"
#include "vyr/fragments/GraphicScheme.h"
#include "vyr/geometry/SimpleMesh.h"
#include "vyr/objects/math/Plane.h"

#include <functional>

namespace Vyr::Test {
namespace {

using namespace Devices;
using Curve = LineEffect::BezierCurveType;
using testing::ElementsAre;
using testing::SizeIs;

class LineEffects : public SystemTest {
protected:
    // Switches the device and then calls Reset, because the line and the context are both built
    // from mDevice and must not outlast a change of it. The class names are compared as pointers,
    // so pass one that DeviceNames returns.
    void UseDevice(UString* deviceClass) {
        mDevice = CreateDiagDevice(
            {.className = deviceClass, .nextGeneration = deviceClass == DeviceNames::Dx12()});
        Reset();
    }

    // Replaces the line and the context, so that settings from an earlier case cannot reach the
    // next one. It needs mDevice, so UseDevice must have run first.
    void Reset() {
        mLine = NewStockInstance<LineEffectInstance>(mDevice, L"Stock_Line");
        mContext = new ADrawContext(mDevice);
        mContext->ViewMatrix(nullptr);
        mContext->ProjMatrix(nullptr);
    }

    // Takes plain numbers so that a case can also pass values for which no cap or join is
    // expected: Widen(7, 9) must select LINECAP_NONE and LINEJOIN_NONE.
    void Widen(int cap, int join) {
        mLine->ExtrusionEnabled(true);
        mLine->UseShaderModel4(true);
        mLine->LineCap(static_cast<LineCapType>(cap));
        mLine->LineJoin(static_cast<LineJoinType>(join));
    }

    /// The calls of one draw that begin with the prefix.
    std::vector<std::string> Draw(const EffectInstance& instance, std::string_view prefix) {
        // The result is dropped on purpose: taking the calls here keeps those recorded before the
        // draw out of the list that is returned.
        TakeCalls(mDevice);
        DrawManager::DrawEffectPasses(*mContext, instance, AutoPtr<SimpleMesh>(new SimpleMesh));
        return TakeCalls(mDevice, prefix);
    }

    AVirtualDevice* mDevice = nullptr;
    AutoPtr<LineEffectInstance> mLine;
    AutoPtr<ADrawContext> mContext;
};

TEST_F(LineEffects, EachSettingCompilesTheVariantWithItsMacros) {
    const auto oit = [&](EOITMode mode) { mContext->ActiveGraphicScheme().OITMode(mode); };
    // The lambdas reach mLine and mContext through the fixture when they are called, so they act
    // on the objects that Reset has just made and not on those that existed when this table was
    // built.
    const std::pair<std::function<void()>, std::string> cases[] = {
        {[&] { mLine->Texture(new TextureInstance), mLine->UseDrawOrderZ(true); }, "TEXTURE, DRAW_ORDER_Z"},
        {[&] { mContext->ClippingPlanes(new XPlaneSet<float>(1)), oit(EOITMode::DepthPeelingPeel); },
         "CLIPPING"},
        {[&] { mLine->AntialiasEnabled(true), mLine->LineCap(LineCapType::Round); },
         "ANTIALIASING_SOLID_PASS, EXTRUSION_SM2, ANTIALIASING_SM2"},
        {[&] { mLine->AntialiasEnabled(true), mLine->ExtrusionEnabled(false), oit(EOITMode::LinkedList); },
         "LINKED_LIST_OIT"},
        {[&] { Widen(7, 9); }, "EXTRUSION_SM4, LINECAP_NONE, LINEJOIN_NONE"},
        {[&] { Widen(3, 4), mLine->AntialiasEnabled(true), mContext->TransparentPass(true); },
         "ANTIALIASING_GRADIENT_PASS, EXTRUSION_SM4, ANTIALIASING_SM4, LINECAP_SQUARE, LINEJOIN_DIAMOND"},
        {[&] { oit(EOITMode::WeightedProduct16Bit); }, "WEIGHTED_PRODUCT, TARGET_16BIT"},
        {[&] { mLine->BezierCurveEnabled(Curve::RationalQuadratic); },
         "TESSELLATION, BEZIER, RATIONALPATCHES, QUADRICBEZIER"}};
    UseDevice(DeviceNames::Dx11());
    for (const auto& [arrange, macros] : cases) {
        Reset();
        arrange();
        // ElementsAre with a single matcher demands exactly one compilation per draw. The pattern
        // ends with the closing bracket, so a further macro after the expected ones fails, as does
        // a different order.
        EXPECT_THAT(Draw(*mLine, "NewFXEffect"),
                    ElementsAre(testing::ContainsRegex("\\(\\w+, " + macros + "\\)")));
    }
}

TEST_F(LineEffects, CapsAndJoinsEachTakeAPassOnEveryBackEndWithGeometryStages) {
    for (UString* deviceClass : {DeviceNames::Dx10(), DeviceNames::Dx12()}) {
        UseDevice(deviceClass);
        // The bodies take one pass, and a cap or a join other than 0 adds one each: (1, 2) gives 3
        // passes, (0, 3) gives 2 and (0, 0) gives 1.
        for (const auto& [cap, join, passes] :
             {std::tuple(1, 2, 3), {0, 3, 2}, {2, 0, 2}, {0, 0, 1}, {1, 2, 3}}) {
            Widen(cap, join);
            EXPECT_THAT(Draw(*mLine, "BeginPass"), SizeIs(passes)) << cap << ", " << join;
        }
        // Reset drops the extrusion that the last Widen left on. A curve and a plain line then
        // take one pass each.
        Reset();
        mLine->BezierCurveEnabled(Curve::Cubic);
        EXPECT_THAT(Draw(*mLine, "BeginPass"), SizeIs(1));
        Reset();
        EXPECT_THAT(Draw(*mLine, "BeginPass"), SizeIs(1)) << "a plain line";
    }
}

TEST_F(LineEffects, SettersRespectTheDeviceAndTheirRanges) {
    UseDevice(DeviceNames::Dx11());
    // The level of detail is clamped and not refused: -3 becomes 0 and 40 becomes 15.
    mLine->Lod(-3);
    EXPECT_EQ(mLine->Lod(), 0);
    mLine->Lod(40);
    EXPECT_EQ(mLine->Lod(), 15);
    // The required level follows the current setting in both directions, so switching the curve
    // off must bring it back from 5.0 to 2.0.
    mLine->BezierCurveEnabled(Curve::Cubic);
    EXPECT_EQ(mLine->RequiredFeatureLevel(), EFeatureLevel::Level5_0);
    mLine->BezierCurveEnabled(Curve::None);
    EXPECT_EQ(mLine->RequiredFeatureLevel(), EFeatureLevel::Level2_0);

    // A device whose features stop at level 3.1. Here the setter for shader model 4 reports
    // failure through its result, and a list with adjacency is still answered unchanged after a
    // curve type has been set. A strip has no answer, which is None.
    AVirtualDevice* modest =
        CreateDiagDevice({.caps = {.features = ADeviceCaps::MinimalFeatures(EFeatureLevel::Level3_1)}});
    const auto line = NewStockInstance<LineEffectInstance>(modest, L"Stock_Line");
    EXPECT_FALSE(line->UseShaderModel4(true));
    line->BezierCurveEnabled(Curve::Cubic);
    EXPECT_EQ(line->RequiredPrimitiveType(EPrimitiveType::LineListAdjacency, nullptr),
              EPrimitiveType::LineListAdjacency);
    EXPECT_EQ(line->RequiredPrimitiveType(EPrimitiveType::LineStrip, nullptr), EPrimitiveType::None);
}

TEST_F(LineEffects, EachStyledLineIsTransparentAndSendsItsValuesOnEveryBackEnd) {
    for (UString* deviceClass : {DeviceNames::Null(), DeviceNames::Dx11(), DeviceNames::Dx12()}) {
        UseDevice(deviceClass);
        // One base name yields the three names checked below: SolidPolyline gives
        // Stock_SolidPolyline for the cache, Vyr.Devices.SolidPolylineEffect for the effect's
        // class and SolidPolylineEffectInstance for the instance's class.
        for (const std::wstring name :
             {L"SolidLineSegment", L"SolidPolyline", L"PatternedLineSegment", L"PatternedPolyline"}) {
            SCOPED_TRACE(ToUtf8(name) + " on " + ToUtf8(deviceClass->View()));
            IRenderEffect* effect = mDevice->Caches().Effects().Acquire(Intern(L"Stock_" + name));
            EXPECT_EQ(AutoPtr<IRenderEffect>(effect->CloneEffect(*mDevice))->ClassName(),
                      Intern(L"Vyr.Devices." + name + L"Effect"));
            EXPECT_EQ(effect->TextureCount(), name.starts_with(L"Patterned") ? 1 : 0);
            for (const EPrimitiveType lines : {EPrimitiveType::LineList, EPrimitiveType::LineListAdjacency}) {
                EXPECT_EQ(effect->RequiredPrimitiveType(lines, nullptr), lines);
            }
            EXPECT_EQ(effect->RequiredPrimitiveType(EPrimitiveType::TriangleList, nullptr),
                      EPrimitiveType::None);

            const AutoPtr<AStyledLineEffectInstance> line =
                static_cast<AStyledLineEffectInstance*>(effect->NewInstance());
            // Asks for an opaque line, yet the copy below must still call itself transparent. The
            // values set after this differ from one another, so one that reaches the wrong
            // parameter shows up, and the alpha of 7 shows that the colour is not clamped to 1.
            line->IsTransparent(false);
            line->LineColor({0.5f, 0.5f, 0.5f, 7});
            line->LineWidth(3);
            line->HalfFilterWidth(4);
            line->LeftCapType(5);
            line->RightCapType(6);
            // The checks and the draw use the copy, so they also prove that Clone carries the
            // values over.
            const AutoPtr<EffectInstance> copy = dynamic_cast<EffectInstance*>(line->Clone());
            EXPECT_EQ(copy->ClassName(), Intern(name + L"EffectInstance"));
            EXPECT_TRUE(copy->IsTransparent(*mContext, nullptr));
            // The prefix matches ActivateFloat4 as well as ActivateFloat, and other parameters may
            // be sent in the same draw, so the test asks for a superset and not for an exact list.
            EXPECT_THAT(
                Draw(*copy, "ActivateFloat"),
                testing::IsSupersetOf({"ActivateFloat4(gLineColor, 0.5, 0.5, 0.5, 7)",
                                       "ActivateFloat(gLineWidth, 3)", "ActivateFloat(gHalfFilterWidth, 4)",
                                       "ActivateFloat(gLeftCapType, 5)", "ActivateFloat(gRightCapType, 6)"}));
        }
    }
}

} // namespace
} // namespace Vyr::Test
