// The uber material's program drawn whole: a device that claims Direct3D 11 compiles the variant of a
// material and records the values that the effect sends it; glslang and spirv-cross turn the same text under
// the same macros into GLSL, which the OpenGL device draws with the recorded values. The picture must match
// the shading formulas computed here.

#include "materials/UberLobes.h"
#include "materials/UberSupport.h"
#include "shaders/SorbelTexts.h"
#include "support/HlslOnOpenGL.h"
#include "support/PictureTest.h"
#include "support/StockEffects.h"
#include "vyr/draw/DrawManager.h"
#include "vyr/fragments/GraphicScheme.h"
#include "vyr/lights/LightInstance.h"
#include "vyr/materials/UberAdvancedMaterialEffect.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <optional>

namespace Vyr::Test {
namespace {

using namespace Devices;
using Uber = UberAdvancedMaterialEffectInstance;

using V3 = std::array<double, 3>;

double Dot(const V3& a, const V3& b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

V3 Normalized(const V3& a) {
    const double length = std::sqrt(Dot(a, a));
    return {a[0] / length, a[1] / length, a[2] / length};
}

class UberPictures : public PictureTest {
protected:
    UberPictures() : PictureTest(16, 16) {}

    /// The macros and the values that the effect sends the variant for a draw in one directional light.
    RecordedVariant Record(const std::function<void(Uber&)>& configure, const vec3<float>& lightDirection) {
        DiagnosticSetup setup{.className = DeviceNames::Dx11()};
        const AutoPtr<AVirtualDevice> diag = CreateDiagDevice(setup);
        const AutoPtr<Uber> uber = NewStockInstance<Uber>(diag, L"Stock_UberAdvancedMaterial");
        configure(*uber);
        const AutoPtr<ADrawContext> context = new ADrawContext(diag);
        context->ViewMatrix(nullptr);
        context->ProjMatrix(nullptr);
        AddLight(*context, lightDirection);
        return RecordVariant(diag, *context, *uber);
    }

    static void AddLight(ADrawContext& context, const vec3<float>& direction) {
        const AutoPtr<LightInstance> light = new LightInstance(ELightType::Directional, false);
        light->LightProperties().Color({0.8f, 0.7f, 0.6f});
        light->LightProperties().AmbientColor({0.2f, 0.1f, 0.3f});
        light->LightProperties().SpecularColor({1.0f, 0.9f, 0.8f});
        light->LightProperties().Direction(direction);
        context.ActiveGraphicScheme().AddInstance(light);
    }

    /// Draws the variant on the OpenGL device with the material's recorded values, into the fixture's depth
    /// target if `depth`.
    Image DrawVariant(const std::vector<std::string>& macros, const std::vector<Activation>& values,
                      const vec3<float>& lightDirection, bool depth = false) {
        const HlslOnOpenGL text(kSorbelTexts.direct3D11, macros, "VS_UberSorbel", "PS_AdvanceMaterial");
        EXPECT_TRUE(text.Ok()) << text.Log();
        const AutoPtr<EffectInstance> instance = MakeInstance(text.Effect());
        SetMaterialValues(*instance, values);
        mContext->ActiveGraphicScheme().RemoveAllInstances();
        AddLight(*mContext, lightDirection);
        const AutoPtr<ATarget> target = MakeTarget(Objects::EFORMAT_R32G32B32A32_FLOAT);
        RenderInto({target}, depth ? mDepthTarget.Get() : nullptr, [&] { Draw(MakeQuad(), instance); });
        return ReadBack(target);
    }
};

TEST_F(UberPictures, AMaterialInOneLightMatchesItsFormulas) {
    const vec3<float> direction(0.6f, 0.0f, 0.8f);
    // The surface is seen head on, where a custom reflectivity is its value at the normal.
    const struct {
        const char* name;
        bool phong;
        double specularLevel; ///< as the highlight takes it
        std::vector<std::string> macros;
        std::function<void(Uber&)> more = {};
        std::optional<double> reflectivity = {};
        bool metal = false;
        double transparency = 0; ///< towards the colour (0.25, 0.5, 1)
    } cases[] = {
        {"diffuse", false, 0.0, {"FACE_FORWARD", "DISCRETE_LIGHT"}},
        {"Ward", false, 0.8, {"FACE_FORWARD", "COMPUTE_SPECULAR", "DISCRETE_LIGHT"}},
        {"Blinn-Phong", true, 0.8, {"FACE_FORWARD", "COMPUTE_SPECULAR", "PHONG_SPECULAR", "DISCRETE_LIGHT"}},
        {"a level lerped towards the second by the lerp factor",
         false,
         0.8 + (0.2 - 0.8) * 0.25,
         {"FACE_FORWARD", "COMPUTE_SPECULAR", "DISCRETE_LIGHT"},
         [](Uber& uber) {
             uber.SpecularLevel(FloatSource(0.8f));
             uber.SpecularLevel2(FloatSource(0.2f));
             uber.LerpFactor(FloatSource(0.25f));
             uber.SpecularLevelBlendMethod(Uber::LerpFloatToMap);
         }},
        {"a custom reflectivity lerped towards the second",
         false,
         0.8,
         {"FACE_FORWARD", "COMPUTE_SPECULAR", "CUSTOM_REFLECTIVITY", "DISCRETE_LIGHT"},
         [](Uber& uber) {
             uber.CustomReflectivity(true);
             uber.CustomReflectivityAtNormalAngle(FloatSource(0.3f));
             uber.CustomReflectivityAtNormalAngle2(FloatSource(0.6f));
             uber.CustomReflectivityAtGrazingAngle(FloatSource(0.9f));
             uber.ReflectivityAtNormalAngleBlendMethod(Uber::LerpFloatToMap);
             uber.LerpFactor(FloatSource(0.25f));
         },
         0.3 + (0.6 - 0.3) * 0.25},
        {"a transparent metal",
         true,
         0.8,
         {"FACE_FORWARD", "COMPUTE_SPECULAR", "PHONG_SPECULAR", "DISCRETE_LIGHT"},
         [](Uber& uber) {
             uber.HighlightType(Uber::BlinnPhong);
             uber.SpecularIsMetal(true);
             uber.TransparencyLevel(FloatSource(0.4f));
             uber.TransparencyColor(ColorSource(vec3<float>(0.25f, 0.5f, 1.0f)));
         },
         {},
         true,
         0.4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto configure = [&](Uber& uber) {
            uber.DiffuseColor(ColorSource(vec3<float>(0.9f, 0.5f, 0.25f)));
            uber.DiffuseLevel(FloatSource(0.75f));
            uber.EmissiveColor({0.05f, 0.1f, 0.0f});
            uber.AmbientLevel(0.5f);
            uber.SpecularLevel(FloatSource(static_cast<float>(c.specularLevel)));
            uber.SpecularColor(ColorSource(vec3<float>(0.5f, 0.75f, 1.0f)));
            uber.SpecularGlossiness(FloatSource(0.5f));
            uber.HighlightType(c.phong ? Uber::BlinnPhong : Uber::Ward);
            uber.IndexOfRefraction(2.5f);
            if (c.more) {
                c.more(uber);
            }
        };
        const auto [macros, values] = Record(configure, direction);
        EXPECT_EQ(macros, c.macros);
        const Image picture = DrawVariant(macros, values, direction);

        const auto recorded = [&values = values](const char* name) {
            for (const Activation& value : values) {
                if (value.name == name) {
                    return V3{value.numbers[0], value.numbers[1], value.numbers[2]};
                }
            }
            ADD_FAILURE() << "no " << name;
            return V3{};
        };
        // The quad's normal faces the viewer, who looks along the view direction; the light reaches the
        // quad at cos 0.8. The ambient colour is the light's.
        const V3 view = recorded("gViewDirection");
        const V3 la = recorded("gUberAmbientColor");
        EXPECT_EQ(la, (V3{0.2f, 0.1f, 0.3f}));
        const V3 N = {0, 0, -1}, V = {-view[0], -view[1], -view[2]}, L = Normalized({-0.6, 0, -0.8});
        const double NL = Dot(N, L), NV = Dot(N, V);
        const V3 cd = {0.9, 0.5, 0.25}, cs = {0.5, 0.75, 1.0}, light = {0.8, 0.7, 0.6},
                 shine = {1.0, 0.9, 0.8};
        const V3 emissive = {0.05, 0.1, 0.0};
        const double ks = c.specularLevel;
        const double f0 = std::pow((2.5 - 1) / (2.5 + 1), 2);
        for (const auto& [x, y] : {std::pair{2, 2}, std::pair{8, 8}, std::pair{13, 5}}) {
            const double fresnel = c.reflectivity ? *c.reflectivity
                                   : ks > 0       ? f0 + (1 - f0) * std::pow(1 - NV, 5)
                                                  : 0.5;
            const double lobe = ks == 0   ? 0
                                : c.phong ? UberLobes::BlinnPhong(N, L, V, 0.5)
                                          : UberLobes::WardIsotropic(N, L, V, 0.5);
            // Energy conservation gives the diffuse layer what the coat does not reflect and the surface
            // does not let through; a transparent surface takes its transparency colour and is lit more, a
            // metal reflects in its own colour and less diffusely.
            const double t = c.transparency;
            const double reflected = ks * (cs[0] + cs[1] + cs[2]) / 3 * fresnel;
            const double transmitted = 0.8 * t * (1 - reflected), alpha = 1 - transmitted;
            const double luminance = 0.212671 * cs[0] + 0.715160 * cs[1] + 0.072169 * cs[2];
            const double kd = 0.75 * (c.metal ? 1 - luminance * ks * fresnel : 1) * (1 - t) + t;
            const V3 ct = {0.25, 0.5, 1.0};
            const Color& pixel = picture.At(x, y);
            for (int i = 0; i < 3; ++i) {
                const double color = cd[i] + (ct[i] - cd[i]) * t;
                const double diffuse =
                    (kd * color * NL * light[i] + 0.5 * color * la[i]) * (1 - reflected - transmitted);
                const double specular = ks * fresnel * (c.metal ? color * cs[i] : cs[i]) * lobe * shine[i];
                EXPECT_NEAR(pixel[i], emissive[i] + (diffuse + specular) / alpha, 2e-4)
                    << x << ", " << y << ", " << i;
            }
            EXPECT_NEAR(pixel[3], alpha, 1e-6);
        }
    }
}

TEST_F(UberPictures, ACutoutOfOneHundredthSurvivesAndLessIsDiscarded) {
    const vec3<float> direction(0, 0, 1);
    for (const float cutout : {0.01f, 0.009f}) {
        const auto [macros, values] = Record(
            [&](Uber& uber) {
                uber.CutoutOpacity(FloatSource(cutout));
                uber.SpecularLevel(FloatSource(0.0f));
            },
            direction);
        EXPECT_EQ(macros, (std::vector<std::string>{"FACE_FORWARD", "DISCRETE_LIGHT", "CUTOUT_OPACITY"}));
        const Image picture = DrawVariant(macros, values, direction);
        const Color& pixel = picture.At(8, 8);
        if (cutout == 0.01f) {
            EXPECT_NEAR(pixel[3], 0.01, 1e-6);
            EXPECT_GT(pixel[0], 0.1f);
        } else {
            EXPECT_EQ(pixel, Color(0, 0, 0, 0)) << "the background";
        }
    }
}

// What the scene and the tint do to the lit colour: the unlit scale weighs the emissive and ambient terms,
// the extra colour's alpha scales the alpha or, when it overrides, replaces all of it but the cut-out, and
// the tint multiplies colour and alpha.
TEST_F(UberPictures, TheUnlitScaleTheExtraAlphaAndTheTintActOnTheLitColour) {
    const vec3<float> direction(0.6f, 0.0f, 0.8f);
    const V3 cd = {0.9, 0.5, 0.25}, emissive = {0.05, 0.1, 0.0}, la = {0.2, 0.1, 0.3};
    const auto opaque = [](Uber& uber) {
        uber.DiffuseColor(ColorSource(vec3<float>(0.9f, 0.5f, 0.25f)));
        uber.DiffuseLevel(FloatSource(0.75f));
        uber.EmissiveColor({0.05f, 0.1f, 0.0f});
        uber.AmbientLevel(0.5f);
        uber.SpecularLevel(FloatSource(0.0f));
    };
    const auto drawn = [&](const std::function<void(Uber&)>& configure) {
        const auto [macros, values] = Record(configure, direction);
        return DrawVariant(macros, values, direction).At(8, 8);
    };
    const Color plain = drawn(opaque);
    ASSERT_NEAR(plain[3], 1.0, 1e-6);

    mContext->UnlitScale(0.5f);
    const Color unlit = drawn(opaque);
    mContext->UnlitScale(1.0f);
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(unlit[i], plain[i] - 0.5 * (emissive[i] + 0.5 * cd[i] * la[i]), 2e-4) << "unlit, " << i;
    }

    const Color tinted = drawn([&](Uber& uber) { opaque(uber), uber.TintColor({0.5f, 0.25f, 1.0f, 0.5f}); });
    EXPECT_NEAR(tinted[0], plain[0] * 0.5, 2e-4);
    EXPECT_NEAR(tinted[1], plain[1] * 0.25, 2e-4);
    EXPECT_NEAR(tinted[2], plain[2], 2e-4);
    EXPECT_NEAR(tinted[3], 0.5, 1e-6);

    // A transparent surface's own alpha is below 1, which an overriding extra alpha replaces.
    const auto transparent = [&](Uber& uber) { opaque(uber), uber.TransparencyLevel(FloatSource(0.5f)); };
    const Color through = drawn(transparent);
    ASSERT_LT(through[3], 0.95f);
    mContext->ExtraColorAndAlpha({1, 1, 1, 0.5f});
    const Color scaled = drawn(transparent);
    mContext->ExtraOverrideAlpha(true);
    const Color overridden = drawn(transparent);
    mContext->ExtraOverrideAlpha(false);
    mContext->ExtraColorAndAlpha({1, 1, 1, 1});
    EXPECT_NEAR(scaled[3], through[3] * 0.5, 1e-6);
    EXPECT_NEAR(overridden[3], 0.5, 1e-6);
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(scaled[i], through[i], 1e-6) << "the extra colour is not the diffuse colour here";
    }
}

// The context's depth priority moves the surface towards the viewer: clip z less w times the priority, which
// the device's clip depth, from -1 here, halves in the depth buffer.
TEST_F(UberPictures, TheDepthPriorityMovesTheSurfaceTowardsTheViewer) {
    const vec3<float> direction(0, 0, 1);
    const auto [macros, values] =
        Record([](Uber& uber) { uber.SpecularLevel(FloatSource(0.0f)); }, direction);
    for (const float priority : {0.0f, 1.0f / 16}) {
        mContext->DepthPriority(static_cast<int>(priority * (1 << 20)));
        DrawVariant(macros, values, direction, true);
        EXPECT_NEAR(ReadBack(mDepthTarget).At(8, 8).x, 0.5 - priority / 2, 1e-6) << priority;
    }
}

} // namespace
} // namespace Vyr::Test
