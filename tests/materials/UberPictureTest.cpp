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
#include "vyr/textures/TextureInstance.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <optional>
#include <regex>
#include <set>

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

/// The effect text with each map that spirv-cross combined with its sampler declared as the device binds
/// maps: a texture, and a sampler of it, under their names in the material's text.
std::string WithMaps(std::string effect) {
    static const std::regex combined(R"(uniform sampler2D SPIRV_Cross_Combined(g\w+?)(\1Sampler);\n)");
    std::string declarations;
    std::set<std::string> declared;
    for (auto m = std::sregex_iterator(effect.begin(), effect.end(), combined); m != std::sregex_iterator();
         ++m) {
        const std::string map = (*m)[1], sampler = (*m)[2];
        if (declared.insert(map).second) {
            declarations += "uniform texture2D " + map + " : " + map.substr(1) + ";\nuniform sampler2D " +
                            sampler + " : " + sampler.substr(1) + " = sampler_state { Texture = <" + map +
                            ">; };\n";
        }
    }
    effect = std::regex_replace(effect, combined, "");
    effect = std::regex_replace(effect, std::regex(R"(SPIRV_Cross_Combined(g\w+?)(\1Sampler))"), "$2");
    return declarations + effect;
}

/// A map of the variant, by its name in the text, and its picture.
struct MapImage {
    std::string name;
    Image image;
};

class UberPictures : public PictureTest {
protected:
    UberPictures() : PictureTest(16, 16) {}

    /// The macros and the values that the effect sends the variant for a draw in one directional light, in a
    /// context that `scene` may set.
    RecordedVariant Record(const std::function<void(Uber&)>& configure, const vec3<float>& lightDirection,
                           const std::function<void(ADrawContext&)>& scene = {}) {
        DiagnosticSetup setup{.className = DeviceNames::Dx11()};
        const AutoPtr<AVirtualDevice> diag = CreateDiagDevice(setup);
        const AutoPtr<Uber> uber = NewStockInstance<Uber>(diag, L"Stock_UberAdvancedMaterial");
        configure(*uber);
        const AutoPtr<ADrawContext> context = new ADrawContext(diag);
        context->ViewMatrix(nullptr);
        context->ProjMatrix(nullptr);
        if (scene) {
            scene(*context);
        }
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
    /// The maps are drawn at their full size, unmoved, on the quad with a tangent frame.
    Image DrawVariant(const std::vector<std::string>& macros, const std::vector<Activation>& values,
                      const vec3<float>& lightDirection, bool depth = false,
                      const std::vector<MapImage>& maps = {}) {
        const HlslOnOpenGL text(kSorbelTexts.direct3D11, macros, "VS_UberSorbel", "PS_AdvanceMaterial");
        EXPECT_TRUE(text.Ok()) << text.Log();
        // Only the first target is drawn; the weights of order-independent transparency are not.
        const std::string effect =
            std::regex_replace(text.Effect(), std::regex(R"(\n\s*v_weight = [^;]*;)"), "");
        const AutoPtr<EffectInstance> instance = MakeInstance(WithMaps(effect));
        SetMaterialValues(*instance, values);
        ParameterValues& own = instance->Values();
        for (const MapImage& map : maps) {
            const int index = own.Parameters().IndexOfName(Intern(ToWide(map.name)));
            EXPECT_GE(index, 0) << map.name;
            const AutoPtr<TextureInstance> texture =
                new TextureInstance(MakeTexture(map.image, Objects::EFORMAT_R32G32B32A32_FLOAT));
            if (index >= 0) {
                own.AsTexture(index, texture.Get());
            }
            const int transform = own.Parameters().IndexOfName(Intern(ToWide(map.name + "Transform")));
            if (transform >= 0) {
                own.AsMatrix(transform, mat4<float>());
            }
        }
        mContext->ActiveGraphicScheme().RemoveAllInstances();
        AddLight(*mContext, lightDirection);
        const AutoPtr<ATarget> target = MakeTarget(Objects::EFORMAT_R32G32B32A32_FLOAT);
        RenderInto({target}, depth ? mDepthTarget.Get() : nullptr,
                   [&] { Draw(maps.empty() ? MakeQuad() : MakeFramedQuad(), instance); });
        return ReadBack(target);
    }
};

/// A map of one colour.
MapImage Plain(const char* name, const vec3<float>& color) {
    return {name, Image(4, 4, Color(color, 1))};
}

TEST_F(UberPictures, AMaterialInOneLightMatchesItsFormulas) {
    const vec3<float> direction(0.6f, 0.0f, 0.8f);
    const AutoPtr<TextureInstance> blank = new TextureInstance;
    // A map that the material tints and inverts.
    const AutoPtr<TextureInstance> turned = new TextureInstance;
    turned->Brightness({0.5f, 1.0f, 0.75f});
    turned->Invert(true);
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
        std::vector<MapImage> maps = {};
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
        // The same values from maps of one colour each, the diffuse one tinted and inverted.
        {"every colour and level from a map",
         false,
         0.8,
         {"DIFFUSE_COLOR_MAP", "FACE_FORWARD", "COMPUTE_SPECULAR", "DIFFUSE_LEVEL_MAP", "SPECULAR_COLOR_MAP",
          "SPECULAR_LEVEL_MAP", "SPECULAR_GLOSSINESS_MAP", "DISCRETE_LIGHT"},
         [&](Uber& uber) {
             uber.DiffuseColor(ColorSource(turned.Get()));
             uber.DiffuseLevel(FloatSource(blank.Get()));
             uber.SpecularColor(ColorSource(blank.Get()));
             uber.SpecularLevel(FloatSource(blank.Get()));
             uber.SpecularGlossiness(FloatSource(blank.Get()));
         },
         {},
         false,
         0,
         {Plain("gDiffuseColorMap", {0.2f, 0.5f, 1.0f}), Plain("gDiffuseLevelMap", {0.75f, 0.75f, 0.75f}),
          Plain("gSpecularColorMap", {0.5f, 0.75f, 1.0f}), Plain("gSpecularLevelMap", {0.7f, 0.8f, 0.9f}),
          Plain("gSpecularGlossinessMap", {0.5f, 0.5f, 0.5f})}},
        {"a mapped reflectivity lerped towards a second map by a mapped factor",
         false,
         0.8,
         {"FACE_FORWARD", "COMPUTE_SPECULAR", "CUSTOM_REFLECTIVITY", "F0_MAP", "DISCRETE_LIGHT",
          "LERP_FACTOR_MAP", "F02_MAP"},
         [&](Uber& uber) {
             uber.CustomReflectivity(true);
             uber.CustomReflectivityAtNormalAngle(FloatSource(blank.Get()));
             uber.CustomReflectivityAtNormalAngle2(FloatSource(blank.Get()));
             uber.CustomReflectivityAtGrazingAngle(FloatSource(0.9f));
             uber.ReflectivityAtNormalAngleBlendMethod(Uber::LerpFloatToMap);
             uber.LerpFactor(FloatSource(blank.Get()));
         },
         0.3 + (0.6 - 0.3) * 0.25,
         false,
         0,
         {Plain("gF0Map", {0.2f, 0.3f, 0.4f}), Plain("gF02Map", {0.6f, 0.6f, 0.6f}),
          Plain("gLerpFactorMap", {0.25f, 0.25f, 0.25f})}},
        {"a metal made transparent by maps",
         true,
         0.8,
         {"FACE_FORWARD", "COMPUTE_SPECULAR", "PHONG_SPECULAR", "TRANSPARENCY_COLOR_MAP",
          "TRANSPARENCY_LEVEL_MAP", "DISCRETE_LIGHT"},
         [&](Uber& uber) {
             uber.HighlightType(Uber::BlinnPhong);
             uber.SpecularIsMetal(true);
             uber.TransparencyLevel(FloatSource(blank.Get()));
             uber.TransparencyColor(ColorSource(blank.Get()));
         },
         {},
         true,
         0.4,
         {Plain("gTransparencyColorMap", {0.25f, 0.5f, 1.0f}),
          Plain("gTransparencyLevelMap", {0.4f, 0.4f, 0.4f})}},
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
        const Image picture = DrawVariant(macros, values, direction, false, c.maps);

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

// A normal map bends the normal along the tangent frame by the amount that the variant is sent, from its
// value or from its own map, whether it is the first bump or the second alone; a height map bends it by its
// slopes, the same either way.
TEST_F(UberPictures, BumpMapsBendTheNormalAlongTheTangentFrame) {
    const vec3<float> direction(0.6f, 0.0f, 0.8f);
    const AutoPtr<TextureInstance> blank = new TextureInstance;
    const auto diffuse = [](Uber& uber) {
        uber.DiffuseColor(ColorSource(vec3<float>(0.9f, 0.5f, 0.25f)));
        uber.DiffuseLevel(FloatSource(0.75f));
        uber.EmissiveColor({0.05f, 0.1f, 0.0f});
        uber.AmbientLevel(0.5f);
        uber.SpecularLevel(FloatSource(0.0f));
    };
    const auto sent = [](const std::vector<Activation>& values, const std::string& name) {
        for (const Activation& value : values) {
            if (value.name == name) {
                return static_cast<double>(value.numbers[0]);
            }
        }
        ADD_FAILURE() << "no " << name;
        return 0.0;
    };
    const V3 cd = {0.9, 0.5, 0.25}, light = {0.8, 0.7, 0.6}, la = {0.2, 0.1, 0.3}, emissive = {0.05, 0.1, 0};
    // The map's colour (0.8, 0.5, 0.9) is the normal (0.6, 0, 0.8) of the tangent frame.
    const Image normal(4, 4, Color(0.8f, 0.5f, 0.9f, 1.0f));
    for (const bool second : {false, true}) {
        for (const bool mappedAmount : {false, true}) {
            SCOPED_TRACE(testing::Message() << (second ? "second" : "first") << ", amount "
                                            << (mappedAmount ? "mapped" : "literal"));
            const std::string prefix = second ? "gBumpMap2" : "gBumpMap";
            const std::string amount = second ? "gBumpAmount2" : "gBumpAmount";
            const auto [macros, values] = Record(
                [&](Uber& uber) {
                    diffuse(uber);
                    const FloatSource a = mappedAmount ? FloatSource(blank.Get()) : FloatSource(50.0f);
                    if (second) {
                        uber.BumpMap2(blank);
                        uber.BumpMapIsNormal2(true);
                        uber.BumpAmount2(a);
                    } else {
                        uber.BumpMap(blank);
                        uber.BumpMapIsNormal(true);
                        uber.BumpAmount(a);
                    }
                },
                direction);
            std::vector<MapImage> maps = {{prefix, normal}};
            if (mappedAmount) {
                maps.push_back(Plain((amount + "Map").c_str(), {0.4f, 0.5f, 0.6f}));
            }
            const Color pixel = DrawVariant(macros, values, direction, false, maps).At(8, 8);
            const double a = mappedAmount ? sent(values, amount + "MapAdjust") * 0.5 : sent(values, amount);
            ASSERT_GT(a, 0.004);
            const V3 N = Normalized({0.6 * a, 0, -0.8});
            const double NL = std::max(Dot(N, Normalized({-0.6, 0, -0.8})), 0.0);
            for (int i = 0; i < 3; ++i) {
                EXPECT_NEAR(pixel[i], emissive[i] + 0.75 * cd[i] * NL * light[i] + 0.5 * cd[i] * la[i], 2e-4)
                    << i;
            }
        }
    }

    // Heights that rise by a third of a texel's step to the right and two thirds downwards: each pixel
    // samples a texel's centre and its neighbours', one texel on, as far as a pixel spans.
    const Image heights(16, 16, [](int x, int y) {
        const float h = static_cast<float>(x + 2 * y) / 48.0f;
        return Color(h, h, h, 1.0f);
    });
    for (const bool second : {false, true}) {
        SCOPED_TRACE(second ? "second heights" : "first heights");
        const auto [macros, values] = Record(
            [&](Uber& uber) {
                diffuse(uber);
                second ? uber.BumpMap2(blank) : uber.BumpMap(blank);
                second ? uber.BumpAmount2(FloatSource(50.0f)) : uber.BumpAmount(FloatSource(50.0f));
            },
            direction);
        const Image picture =
            DrawVariant(macros, values, direction, false, {{second ? "gBumpMap2" : "gBumpMap", heights}});
        const double a = sent(values, second ? "gBumpAmount2" : "gBumpAmount");
        const V3 N = Normalized({-a / 3, -2 * a / 3, -1});
        const double NL = std::max(Dot(N, Normalized({-0.6, 0, -0.8})), 0.0);
        for (int y = 2; y < 14; ++y) {
            for (int x = 2; x < 14; ++x) {
                for (int i = 0; i < 3; ++i) {
                    ASSERT_NEAR(picture.At(x, y)[i],
                                emissive[i] + 0.75 * cd[i] * NL * light[i] + 0.5 * cd[i] * la[i], 2e-4)
                        << x << ", " << y << ", " << i;
                }
            }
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

// The alpha test keeps a pixel whose alpha passes the context's comparison with its reference and discards
// the others: an opaque surface's alpha of 1 is greater than a half, and not less.
TEST_F(UberPictures, TheAlphaTestDiscardsWhatFailsTheContextsComparison) {
    const vec3<float> direction(0, 0, 1);
    for (const ECompare function : {ECompare::Greater, ECompare::Less}) {
        const auto scene = [&](ADrawContext& context) {
            context.AlphaTestEnabled(true);
            context.AlphaTestFunction(function);
            context.AlphaTestReference(0.5f);
        };
        const auto [macros, values] =
            Record([](Uber& uber) { uber.SpecularLevel(FloatSource(0.0f)); }, direction, scene);
        EXPECT_EQ(macros, (std::vector<std::string>{"FACE_FORWARD", "ALPHA_TEST", "DISCRETE_LIGHT"}));
        scene(*mContext);
        const Color pixel = DrawVariant(macros, values, direction).At(8, 8);
        mContext->AlphaTestEnabled(false);
        if (function == ECompare::Greater) {
            EXPECT_EQ(pixel[3], 1.0f);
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

// Order-independent transparency writes the colour weighed by its alpha: the average as it is, the product
// also by a weight that falls with the depth, 0.5 here, as the sixth power of what is left of it, within the
// range of a 32-bit or a 16-bit target.
TEST_F(UberPictures, OrderIndependentTransparencyWeighsTheColourByItsAlpha) {
    const vec3<float> direction(0.6f, 0.0f, 0.8f);
    const auto [macros, values] = Record(
        [](Uber& uber) {
            uber.DiffuseColor(ColorSource(vec3<float>(0.9f, 0.5f, 0.25f)));
            uber.SpecularLevel(FloatSource(0.0f));
            uber.TransparencyLevel(FloatSource(0.5f));
        },
        direction);
    const auto with = [&, &macros = macros](std::vector<std::string> more) {
        std::vector<std::string> all = macros;
        all.insert(all.end(), more.begin(), more.end());
        return all;
    };
    const Color plain = DrawVariant(macros, values, direction).At(8, 8);
    ASSERT_GT(plain[3], 0.1f);
    ASSERT_LT(plain[3], 0.9f);
    const double a = plain[3];
    const struct {
        const char* name;
        std::vector<std::string> macros;
        double weight;
    } rows[] = {
        {"average", {"WEIGHTED_AVERAGE"}, 1.0},
        {"product", {"WEIGHTED_PRODUCT"}, a * 1e20 / 64},
        {"product in 16 bits", {"WEIGHTED_PRODUCT", "TARGET_16BIT"}, a * 3000.0 / 64},
    };
    for (const auto& row : rows) {
        const Color pixel = DrawVariant(with(row.macros), values, direction).At(8, 8);
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(pixel[i] / row.weight, plain[i] * a, 1e-5) << row.name << ", " << i;
        }
        EXPECT_NEAR(pixel[3], a, 1e-6) << row.name;
    }
}

// The clip transform takes the texture coordinates into the unit square, and what falls outside it is not
// drawn: doubled, only the top left quarter stays.
TEST_F(UberPictures, TheUVClipDiscardsWhatItsTransformTakesOutOfTheUnitSquare) {
    const vec3<float> direction(0, 0, 1);
    const auto [macros, values] = Record(
        [](Uber& uber) {
            uber.SpecularLevel(FloatSource(0.0f));
            uber.UVClipFlag(true);
        },
        direction);
    EXPECT_EQ(macros, (std::vector<std::string>{"FACE_FORWARD", "UVCLIP", "DISCRETE_LIGHT"}));
    const HlslOnOpenGL text(kSorbelTexts.direct3D11, macros, "VS_UberSorbel", "PS_AdvanceMaterial");
    ASSERT_TRUE(text.Ok()) << text.Log();
    const AutoPtr<EffectInstance> instance = MakeInstance(text.Effect());
    SetMaterialValues(*instance, values);
    Set(instance.Get(), "gUVClipTransform", mat4<float>(2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1));
    mContext->ActiveGraphicScheme().RemoveAllInstances();
    AddLight(*mContext, direction);
    const AutoPtr<ATarget> target = MakeTarget(Objects::EFORMAT_R32G32B32A32_FLOAT);
    RenderInto({target}, nullptr, [&] { Draw(MakeQuad(), instance); });
    const Image picture = ReadBack(target);
    for (const auto& [x, y] :
         {std::pair{2, 2}, std::pair{6, 5}, std::pair{10, 2}, std::pair{2, 10}, std::pair{12, 13}}) {
        const bool kept = x < 8 && y < 8;
        EXPECT_EQ(picture.At(x, y)[3], kept ? 1.0f : 0.0f) << x << ", " << y;
    }
}

// The voxelizing pass colours its voxels with the directly lit diffuse colour alone: no emission, no ambient
// light and no highlight. Its pixel stage is drawn here after the ordinary vertex stage, without the geometry
// stage that turns each triangle to an axis, and its first target shows the colour.
TEST_F(UberPictures, TheVoxelizingPassDrawsOnlyTheDirectlyLitDiffuseColour) {
    const vec3<float> direction(0.6f, 0.0f, 0.8f);
    auto [macros, values] = Record(
        [](Uber& uber) {
            uber.DiffuseColor(ColorSource(vec3<float>(0.9f, 0.5f, 0.25f)));
            uber.DiffuseLevel(FloatSource(0.75f));
            uber.EmissiveColor({0.05f, 0.1f, 0.0f});
            uber.AmbientLevel(0.5f);
            uber.SpecularLevel(FloatSource(0.8f));
        },
        direction);
    macros.push_back("VCT_VOXELIZATION");
    const Color pixel = DrawVariant(macros, values, direction).At(8, 8);
    const V3 cd = {0.9, 0.5, 0.25}, light = {0.8, 0.7, 0.6};
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(pixel[i], 0.75 * cd[i] * 0.8 * light[i], 2e-4) << i;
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
