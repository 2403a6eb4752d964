/*
 * Draws stacks of effect instances through a layered effect and compares the pictures with ones
 * computed or drawn layer by layer. Picture binds two colour targets and a depth target, runs a
 * drawing, ends the active effect, checks that states and targets are as before and reads the
 * first target back. The LayeredWays tests run once through the instance and once pass by pass,
 * with the same expectations. The last tests need no picture and cover the layer list and the
 * answers given on behalf of the layers.
 */
#include "support/PictureTest.h"
#include "support/StockEffects.h"
#include "vyr/buffers/VertexFormat.h"
#include "vyr/draw/DrawManager.h"
#include "vyr/effects/builtin/GradientEffect.h"
#include "vyr/effects/builtin/LODEffectInstance.h"
#include "vyr/effects/builtin/LayeredEffect.h"
#include "vyr/fragments/GraphicScheme.h"
#include "vyr/states/OverrideDeviceState.h"

namespace Vyr::Test {
namespace {

using namespace Devices;
using Layers = std::vector<EffectInstance*>;

AutoPtr<LayeredEffectInstance> NewLayered(AVirtualDevice* device, const Layers& layers) {
    auto layered = NewStockInstance<LayeredEffectInstance>(device, L"Stock_Layered");
    for (EffectInstance* layer : layers) {
        // Unlike AddLayer, this takes empty entries.
        layered->Values().AddEffectInstance(0, layer);
    }
    return layered;
}

class LayeredPicture : public PictureTest {
protected:
    LayeredPicture() {
        mColorTarget = MakeTarget(EFORMAT_R32G32B32A32_FLOAT);
        // Yellow throughout, with just the opacity rising from left to right, so each column
        // blends by a different amount.
        mRamp->Color1({1, 1, 0, 0});
        mRamp->Color2({1, 1, 0, 1});
    }

    // The state has to stay set after the setter goes out of scope, as the drawing follows the
    // call. Picture compares depth states, so a test that changes the function within a picture
    // must set Less again before it ends.
    void UseDepthFunction(ECompare function) {
        StateSetter states(mDevice);
        states.DepthFunction(function);
        states.CommitNewStates();
    }

    /// Starts with a depth test that equal depths fail, and expects states and targets to end as they began.
    Image Picture(const Drawing& draw) {
        const auto bindings = [&] {
            return std::tuple(mDevice->RasterizerState(), mDevice->DepthStencilState(), mDevice->BlendState(),
                              mDevice->TargetCount(), mDevice->Target(0), mDevice->Target(1),
                              mDevice->DepthTarget());
        };
        RenderInto({mColorTarget, mSecondTarget}, mDepthTarget, [&] {
            UseDepthFunction(ECompare::Less);
            const auto before = bindings();
            draw();
            // An effect that is still active may hold states of its own, so it is ended before the
            // comparison.
            if (IRenderEffect* effect = mDevice->ActiveEffect()) {
                effect->Terminate();
            }
            EXPECT_EQ(bindings(), before);
        });
        return ReadBack(mColorTarget);
    }

    const AutoPtr<ATarget> mSecondTarget = MakeTarget(EFORMAT_R32G32B32A32_FLOAT);
    const AutoPtr<SimpleMesh> mQuad = MakeQuad();
    const AutoPtr<SolidEffectInstance> mRed = NewSolid(mDevice, {1, 0, 0, 0.8f});
    const AutoPtr<SolidEffectInstance> mBlue = NewSolid(mDevice, {0, 0, 1, 0.25f});
    const AutoPtr<GradientEffectInstance> mRamp =
        NewStockInstance<GradientEffectInstance>(mDevice, L"Stock_Gradient");
};

enum class EWay { ByInstance, ByPasses };

class LayeredWays : public LayeredPicture, public testing::WithParamInterface<EWay> {
protected:
    void DrawLayered(EffectInstance* layered) {
        if (GetParam() == EWay::ByInstance) {
            Draw(mQuad, layered);
        } else {
            DrawManager::DrawEffectPasses(*mContext, *layered, mQuad);
        }
    }

    Image PictureOf(EffectInstance* layered) {
        return Picture([&] { DrawLayered(layered); });
    }

    /// Red, under blue, under the ramp.
    Image ExpectedStack() const {
        // The top colour is multiplied by its alpha, and the bottom, alpha included, by what
        // remains. Red goes in unmultiplied because the first layer is not blended. Blue over red
        // gives (0.75, 0, 0.25) with alpha 0.25 + 0.75 * 0.8 = 0.85.
        const auto over = [](const Color& top, const Color& bottom) {
            return Color(top.xyz() * top.w, top.w) + bottom * (1 - top.w);
        };
        return Image(mWidth, mHeight, [&](int x, int) {
            return over({1, 1, 0, (x + 0.5f) / mWidth}, over({0, 0, 1, 0.25f}, {1, 0, 0, 0.8f}));
        });
    }
};

// The layers share the depth of one quad, so under Less those after the first would be rejected if
// the effect did not loosen the test for them. An empty entry between layers takes no part.
TEST_P(LayeredWays, LaterLayersAreBlendedOverTheFirstAtEqualDepth) {
    EXPECT_THAT(PictureOf(NewLayered(mDevice, {mRed, mBlue, mRamp})), SamePixels(ExpectedStack()));
    EXPECT_THAT(PictureOf(NewLayered(mDevice, {mRed, nullptr, mBlue, mRamp})), SamePixels(ExpectedStack()));
    // Under a test that equal depths fail the other way, too.
    const AutoPtr<EffectInstance> layered = NewLayered(mDevice, {mRed, mBlue, mRamp});
    EXPECT_THAT(Picture([&] {
                    UseDepthFunction(ECompare::NotEqual);
                    DrawLayered(layered);
                    UseDepthFunction(ECompare::Less);
                }),
                SamePixels(ExpectedStack()));
    // And under a reversed depth test.
    EXPECT_THAT(Picture([&] {
                    mDevice->ClearTargets(EClearFlags::Depth, kClear, 0);
                    UseDepthFunction(ECompare::Greater);
                    DrawLayered(layered);
                    UseDepthFunction(ECompare::Less);
                }),
                SamePixels(ExpectedStack()));
}

// A host that goes back to the first pass without finishing the passes gets the first pass's blending back;
// the effect answers the pass it is on.
TEST_F(LayeredPicture, TheFirstPassAgainPutsTheBlendingBack) {
    const AutoPtr<EffectInstance> layered = NewLayered(mDevice, {mRed, mBlue});
    Picture([&] {
        IRenderEffect& effect = *layered->Effect(*mDevice);
        effect.Activate(*mContext, false);
        layered->Apply(*mContext);
        ASSERT_EQ(effect.GetPassCount(*mContext), 2);
        effect.ActivatePass(*mContext, 0);
        // States are compared by address, so going back must bind the same state object, not
        // merely an equal one.
        const ABlendState* first = mDevice->BlendState();
        effect.ActivatePass(*mContext, 1);
        EXPECT_NE(mDevice->BlendState(), first);
        effect.ActivatePass(*mContext, 0);
        EXPECT_EQ(mDevice->BlendState(), first);
        effect.ActivatePass(*mContext, 1);
        EXPECT_NE(mDevice->BlendState(), first);
        EXPECT_EQ(effect.GetActivePass(*mContext), 1);
        effect.PassesFinished(*mContext);
    });
}

// Once the passes are done, the effect of every layer, the last one's too, has no active pass.
TEST_P(LayeredWays, EachLayersEffectEndsWithNoPassActive) {
    const AutoPtr<EffectInstance> layered = NewLayered(mDevice, {mRed, mRamp});
    Picture([&] {
        DrawLayered(layered);
        // Checked before Picture terminates the active effect, which might clear the pass by
        // itself. The casts give the list a single element type.
        for (EffectInstance* layer :
             {static_cast<EffectInstance*>(mRed), static_cast<EffectInstance*>(mRamp)}) {
            EXPECT_EQ(layer->Effect(*mDevice)->GetActivePass(*mContext), IRenderEffect::NO_PASS);
        }
    });
}

TEST_P(LayeredWays, StatesThatInstancesOverrideStayWithThem) {
    const AutoPtr<ABlendState> blend = static_cast<ABlendState*>(mDevice->DefaultBlendState()->Clone());
    blend->BlendFactor(kGreen, true);
    const auto earlier = NewSolid(mDevice);
    // Blue is left without an override, so one leaking from red would reach it. The ramp overrides
    // the blend state, yet still has to be blended over the layers below.
    for (EffectInstance* instance : Layers{earlier, mRed, mRamp}) {
        instance->OverrideState().BlendState(blend);
    }
    const auto layered = NewLayered(mDevice, {mRed, mBlue, mRamp});
    const Image picture = Picture([&] {
        Draw(MakeQuad(-1, -1, 1, 1, 0.9f), earlier);
        DrawLayered(layered);
    });
    EXPECT_THAT(picture, SamePixels(ExpectedStack()));
}

TEST_P(LayeredWays, ChangesOfTheLayersShowWithinAScene) {
    const auto layered = NewLayered(mDevice, {mRamp});
    const auto empty = NewLayered(mDevice, {});
    const Image picture = Picture([&] {
        DrawLayered(layered);
        // The list becomes red, blue, ramp between two draws of the same instance; a list
        // remembered from the first draw would show the ramp alone.
        layered->InsertLayer(0, mRed);
        layered->InsertLayer(1, mBlue);
        DrawLayered(layered);
    });
    EXPECT_THAT(picture, SamePixels(ExpectedStack()));

    const Image nothing = Picture([&] {
        // The full stack is drawn and wiped first, so that layers left over from it would show if
        // the empty instance drew them.
        DrawLayered(layered);
        mDevice->ClearTargets(EClearFlags::All, kClear);
        DrawLayered(empty);
    });
    EXPECT_THAT(nothing, AllPixels(kClear));
}

TEST_P(LayeredWays, EachTransparencyModeBlendsInItsOwnWay) {
    using enum EBlend;
    // The factors are source and destination for colour, then for alpha. WeightedProduct adds up
    // the colours and multiplies the target's alpha by 1 minus the layer's, so a layer of 0.25
    // keeps 0.75 of it.
    const std::pair<EOITMode, std::array<EBlend, 4>> cases[] = {
        {EOITMode::WeightedAverage, {One, One, One, One}},
        {EOITMode::WeightedProduct, {One, One, Zero, InvSourceAlpha}},
        {EOITMode::DepthPeelingInitSupportLayeredEffect, {SourceAlpha, InvSourceAlpha, One, InvSourceAlpha}}};
    const auto layered = NewLayered(mDevice, {mRed, mBlue});
    for (const auto& [mode, factors] : cases) {
        mContext->ActiveGraphicScheme().OITMode(mode);
        // Builds the same stack by hand: red as it comes, then blue with the mode's factors on
        // target 0 and with LessEqual, which lets its equal depth pass.
        const Image oneByOne = Picture([&, &factors = factors] {
            Draw(mQuad, mRed);
            StateSetter states(mDevice);
            states.CommitIfValid(false);
            states.DepthFunction(ECompare::LessEqual);
            states.SourceBlend(0, factors[0]);
            states.DestinationBlend(0, factors[1]);
            states.AlphaSourceBlend(0, factors[2]);
            states.AlphaDestinationBlend(0, factors[3]);
            states.SetBlendEnable(0, true);
            states.CommitNewStates();
            Draw(mQuad, mBlue);
            states.RestorePreviousState();
        });
        EXPECT_THAT(PictureOf(layered), SamePixels(oneByOne)) << ToBits(mode);
    }
}

TEST_P(LayeredWays, OnlyTheFirstLayerWritesThePeeledDepth) {
    mContext->ActiveGraphicScheme().OITMode(EOITMode::DepthPeelingInitSupportLayeredEffect);
    Picture([&] { Draw(mQuad, mRed); });
    const Image firstAlone = ReadBack(mSecondTarget);
    // Nearer, so that its depth would show.
    mBlue->UseDrawOrderZ(true);
    PictureOf(NewLayered(mDevice, {mRed, mBlue}));
    // Shows that blue did reach the colour target, so a missing layer is not what keeps the second
    // target unchanged.
    EXPECT_THAT(ReadBack(mColorTarget), AllPixels({0.75f, 0, 0.25f, 0.85f}));
    EXPECT_THAT(ReadBack(mSecondTarget), SamePixels(firstAlone));
}

TEST_P(LayeredWays, EachPeelGoesToTheTargetsThatAreBoundForIt) {
    mContext->ActiveGraphicScheme().OITMode(EOITMode::DepthPeelingInitSupportLayeredEffect);
    const auto layered = NewLayered(mDevice, {mRed, mBlue});
    const AutoPtr<ATarget> otherColor = MakeTarget(EFORMAT_R32G32B32A32_FLOAT);
    RenderInto({otherColor, mSecondTarget}, mDepthTarget, [&] {
        DrawLayered(layered);
        ATarget* const next[] = {mColorTarget, mSecondTarget};
        // Just the colour target changes between the draws. An effect that kept the targets of its
        // first draw would paint into otherColor again and leave mColorTarget cleared. Picture is
        // not used here because it expects the targets to end as they began.
        mDevice->SetTargets(2, next, mDepthTarget);
        mDevice->ClearTargets(EClearFlags::All, kClear);
        DrawLayered(layered);
    });
    EXPECT_THAT(ReadBack(mColorTarget), AllPixels({0.75f, 0, 0.25f, 0.85f}));
}

// The names go by position, so the order of the values has to match the lambda.
INSTANTIATE_TEST_SUITE_P(Drawn, LayeredWays, testing::Values(EWay::ByInstance, EWay::ByPasses),
                         [](const auto& info) { return info.index == 0 ? "ByInstance" : "ByPasses"; });

TEST_F(LayeredPicture, LayersMayBeLayeredOrHaveLevelsOfDetail) {
    const AutoPtr<LODEffectInstance> levels = new LODEffectInstance(*mDevice);
    // A lone instance is the nearest one for each level, so the picture does not depend on the
    // context's level.
    levels->AddEffectInstance(0, NewLayered(mDevice, {mRed, mBlue}));
    EXPECT_THAT(Picture([&] {
                    Draw(mQuad, NewLayered(mDevice, {levels, mRamp}));
                }),
                SamePixels(Picture([&] {
                    Draw(mQuad, NewLayered(mDevice, {mRed, mBlue, mRamp}));
                })));
}

TEST_F(LayeredPicture, ADecalTakesTwoDraws) {
    using Stage = EffectInstance::EVoxelConeTracingStage;
    const auto decal = NewLayered(mDevice, {mRed, mBlue});
    decal->IsDecal(true);
    decal->VoxelConeTracingStage(Stage::Voxelization);
    // Each draw paints one layer: first red as it is, then blue alone over the cleared target,
    // which gives 0.25 * 1 = 0.25. The decal itself carries over from one picture to the next
    // which layer is due.
    EXPECT_THAT(Picture([&] { Draw(mQuad, decal); }), AllPixels({1, 0, 0, 0.8f}));
    EXPECT_THAT(Picture([&] { Draw(mQuad, decal); }), AllPixels({0, 0, 0.25f, 0.25f}));
    EXPECT_EQ(decal->VoxelConeTracingStage(), Stage::None);

    // The second draw brings back the target of the peeled depth, which the first has left unbound.
    mContext->ActiveGraphicScheme().OITMode(EOITMode::DepthPeelingInitSupportLayeredEffect);
    decal->VoxelConeTracingStage(Stage::Voxelization);
    Picture([&] {
        Draw(mQuad, decal);
        EXPECT_EQ(mDevice->TargetCount(), 1);
        Draw(mQuad, decal);
    });
}

TEST_F(LayeredPicture, TheVertexFormatHasEveryLayersFieldsAtTheirWidest) {
    const auto wide = MakeInstance(R"(
        attribute vertexInS { vec3 position : POSITION; vec3 normal : NORMAL; vec3 uvw : TEXCOORD0; }
        attribute between { vec3 sum : TEXCOORD0; }
        attribute fragOutS { vec4 color; }
        GLSLShader VS { void main() { gl_Position = vec4(position, 1); VS_OUT.sum = normal + uvw; } }
        GLSLShader PS { void main() { color = vec4(PIX_IN.sum, 1); } }
        technique Main { pass P0 {
            VertexShader (in vertexInS, out between VS_OUT) = VS;
            PixelShader (in between PIX_IN, out fragOutS) = PS;
        } })");
    // Returns the address of a format after its temporary instance is gone, so formats must
    // outlive the instances that ask for them. Comparing addresses then tells a reused format from
    // a merged one.
    const auto formatOf = [&](const Layers& layers) {
        return &NewLayered(mDevice, layers)->RequiredVertexFormat(nullptr);
    };
    EXPECT_EQ(formatOf({})->FormatBits(), EVertexFormat::Position);
    // The wide format already has the fields that the ramp and the solid need, at least as wide,
    // so that very object is returned.
    EXPECT_EQ(formatOf({nullptr, wide, mRamp, mRed}), &wide->RequiredVertexFormat(nullptr));

    // Sizes count floats: position, normal and texture coordinates of 3 each make 9. The ramp
    // comes first with two coordinates, 3 + 2 = 5, so the merge has to widen that field and move
    // it behind the normal, from offset 3 to 6.
    const AVertexFormat& merged = *formatOf({mRamp, nullptr, wide});
    EXPECT_EQ(merged.Stride(), 9);
    EXPECT_EQ(merged.Offset(EVertexFieldUsage::Normal), 3);
    EXPECT_EQ(merged.Offset(TexCoordUsage(0)), 6);
    EXPECT_EQ(merged.Field(merged.IndexOf(TexCoordUsage(0))).FieldType(), EVertexFieldType::Float3);
    EXPECT_EQ(mRamp->RequiredVertexFormat(nullptr).Stride(), 5);
}

using LayeredInstances = DeviceTest;

TEST_F(LayeredInstances, TheListOfLayersIsEditedAndShared) {
    const auto a = NewSolid(mDevice), b = NewSolid(mDevice);
    const auto layered = NewLayered(mDevice, {a, b, a});
    // Both calls ignore null, so the list is still a, b, a. Removing a takes out its first entry
    // and leaves b, a, hence index 1.
    layered->AddLayer(nullptr);
    layered->InsertLayer(0, nullptr);
    EXPECT_FALSE(layered->Contains(nullptr));
    EXPECT_FALSE(layered->RemoveLayer(NewSolid(mDevice)));
    EXPECT_TRUE(layered->RemoveLayer(a));
    EXPECT_EQ(layered->IndexOfLayer(a), 1);

    layered->InitNestedEffectData(*layered->Effect());
    const AutoPtr<LayeredEffectInstance> copy = static_cast<LayeredEffectInstance*>(layered->Clone());
    ASSERT_NE(copy->EffectData(), nullptr) << "a copy has nested data of its own";
    EXPECT_NE(copy->EffectData(), layered->EffectData());
    // The copy has its own list of the same instances: clearing the original leaves b, a in the
    // copy, and dropping entry 0 leaves a.
    layered->ClearLayers();
    EXPECT_FALSE(layered->Contains(b));
    copy->RemoveLayerAt(0);
    EXPECT_EQ(copy->Layer(0), a.Get());
    EXPECT_EQ(copy->Effect()->ClassName(), VYR_NAME(L"Vyr.Devices.LayeredEffectInstance"));
}

TEST_F(LayeredInstances, AnswerForTheirLayersAndSkipEmptyEntries) {
    const auto clear = NewSolid(mDevice, {1, 1, 1, 0.5f}), opaque = NewSolid(mDevice);
    opaque->Texture(new TextureInstance);
    const auto layered = NewLayered(mDevice, {nullptr, clear});
    const AutoPtr<ADrawContext> context = new ADrawContext(mDevice);
    // The first layer that is not empty decides: here the clear one behind the empty entry, in the
    // next stack the opaque one.
    EXPECT_TRUE(layered->IsTransparent(*context, nullptr));
    EXPECT_FALSE(NewLayered(mDevice, {opaque, clear})->IsTransparent(*context, nullptr));
    EXPECT_GT(layered->SizeInMemory(EMemoryScope::All), clear->SizeInMemory(EMemoryScope::All));
    EXPECT_EQ(layered->TextureCount(), 1);

    const auto inner = NewLayered(mDevice, {clear});
    layered->AddLayer(inner);
    EXPECT_EQ(layered->TextureCount(), 2);
    inner->AddLayer(opaque);
    // The outer instance maps texture numbers to layers. A layer added to the nested instance goes
    // past it, so the map is discarded by hand.
    layered->InvalidateLayerMaps();
    // Numbers run through the layers in order: 0 belongs to clear, 1 to clear within inner, 2 to
    // opaque. Outside 0 to 2 the answer is null.
    EXPECT_EQ(layered->Texture(2), opaque->Texture());
    EXPECT_EQ(layered->Texture(3), nullptr);
    EXPECT_EQ(layered->Texture(-1), nullptr);
}

} // namespace
} // namespace Vyr::Test
