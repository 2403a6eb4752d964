// One advanced material drawn on the OpenGL device twice: on its fragment road, from its compiled graph, and,
// read back from that road's instance, on the uber road, whose HLSL text glslang and spirv-cross turn into
// GLSL for the driver. For a flat surface in one light the two pictures agree, and both are the material's
// shading computed here.

#include "materials/AdvancedSupport.h"
#include "materials/LitGraphs.h"
#include "materials/UberSupport.h"
#include "shaders/SorbelTexts.h"
#include "support/HlslOnOpenGL.h"
#include "support/PictureTest.h"
#include "vyr/draw/DrawManager.h"
#include "vyr/fragments/FragmentGraph.h"
#include "vyr/fragments/GraphicScheme.h"
#include "vyr/fragments/compiler/ShaderStageCompiler.h"
#include "vyr/lights/LightInstance.h"
#include "vyr/materials/AdvancedMaterial.h"
#include "vyr/materials/AdvancedMaterialEffect.h"
#include "vyr/materials/MaterialSources.h"
#include "vyr/materials/UberAdvancedMaterialEffect.h"
#include "vyr/objects/ClassFactory.h"
#include "vyr/objects/ObjModel.h"
#include "vyr/system/Sys.h"

#include <array>
#include <cmath>
#include <numbers>
#include <optional>

namespace Vyr::Test {
namespace {

using namespace Devices;
using Uber = UberAdvancedMaterialEffectInstance;

const vec3<float> kDirection(0.6f, 0.0f, 0.8f);
const vec3<float> kLight(0.8f, 0.7f, 0.6f);

class AdvancedPictures : public PictureTest {
protected:
    AdvancedPictures() : PictureTest(16, 16) { mContext->LocalViewerEnabled(false); }
    ~AdvancedPictures() override { Sys::EnableUberSorbelMaterial(false); }

    /// The material's graph lit by one distant light, compiled for the OpenGL device.
    AutoPtr<IRenderEffect> Compile(AdvancedMaterial& material) {
        const AutoPtr<AFragment> graph = AdvancedMaterialAccess::Graph(material);
        return LitEffect(*mDevice, *dynamic_cast<FragmentGraph*>(graph.Get()), "advanced");
    }

    /// The quad, and with `vertexColor` a colour stream that gives every corner that colour.
    AutoPtr<SimpleMesh> Quad(const std::optional<vec4<float>>& vertexColor) {
        if (!vertexColor) {
            return MakeQuad();
        }
        using U = EVertexFieldUsage;
        using T = EVertexFieldType;
        const vec4<float>& c = *vertexColor;
        return MeshOf(EPrimitiveType::TriangleList,
                      {{U::Position,
                        T::Float3,
                        {-1, 1, 0.5f, 1, 1, 0.5f, 1, -1, 0.5f, -1, 1, 0.5f, 1, -1, 0.5f, -1, -1, 0.5f}},
                       {U::Normal, T::Float3, {0, 0, -1}},
                       {U::TexCoord, T::Float2, {0, 0}},
                       {U::Color, T::Float4, {c.x, c.y, c.z, c.w}}});
    }

    Image FragmentRoad(AdvancedMaterial& material, const std::optional<vec4<float>>& vertexColor) {
        const AutoPtr<IRenderEffect> effect = Compile(material);
        EXPECT_TRUE(effect);
        const AutoPtr<EffectInstance> instance = AdvancedMaterialAccess::NewInstance(material, *effect);
        SetIf(instance.Get(), "IrradianceEnv", vec3<float>(0, 0, 0));
        SetIf(instance.Get(), "ambientIn", vec3<float>(0, 0, 0));
        SetIf(instance.Get(), "distantLight_intensity", 1.0f);
        SetIf(instance.Get(), "distantLight_color", kLight);
        SetIf(instance.Get(), "distantLight_specularColor", kLight);
        SetIf(instance.Get(), "distantLight_direction", kDirection);
        const AutoPtr<ATarget> target = MakeTarget(Objects::EFORMAT_R32G32B32A32_FLOAT);
        RenderInto({target}, nullptr, [&] { Draw(Quad(vertexColor), instance); });
        return ReadBack(target);
    }

    static void AddLight(ADrawContext& context) {
        const AutoPtr<LightInstance> light = new LightInstance(ELightType::Directional, false);
        light->LightProperties().Color(kLight);
        light->LightProperties().AmbientColor({0, 0, 0});
        light->LightProperties().SpecularColor(kLight);
        light->LightProperties().Direction(kDirection);
        context.ActiveGraphicScheme().AddInstance(light);
    }

    /// The uber instance of the material, drawn on a device that claims Direct3D 11, records its variant's
    /// macros and values; the OpenGL device draws the same variant with them.
    Image UberRoad(AdvancedMaterial& material, const std::optional<vec4<float>>& vertexColor) {
        DiagnosticSetup setup{.className = DeviceNames::Dx11()};
        const AutoPtr<AVirtualDevice> diag = CreateDiagDevice(setup);
        Sys::EnableUberSorbelMaterial(true);
        const AutoPtr<EffectInstance> made = material.ToEffectInstance(*diag);
        Sys::EnableUberSorbelMaterial(false);
        auto* uber = dynamic_cast<Uber*>(made.Get());
        EXPECT_TRUE(uber);
        if (!uber) {
            return Image(1, 1);
        }
        const AutoPtr<ADrawContext> context = new ADrawContext(diag);
        context->ViewMatrix(nullptr);
        context->ProjMatrix(nullptr);
        AddLight(*context);
        const auto [macros, values] = RecordVariant(diag, *context, *uber);
        const HlslOnOpenGL text(kSorbelTexts.direct3D11, macros, "VS_UberSorbel", "PS_AdvanceMaterial");
        EXPECT_TRUE(text.Ok()) << text.Log();
        const AutoPtr<EffectInstance> instance = MakeInstance(text.Effect());
        SetMaterialValues(*instance, values);
        mContext->ActiveGraphicScheme().RemoveAllInstances();
        AddLight(*mContext);
        const AutoPtr<ATarget> target = MakeTarget(Objects::EFORMAT_R32G32B32A32_FLOAT);
        RenderInto({target}, nullptr, [&] { Draw(Quad(vertexColor), instance); });
        return ReadBack(target);
    }

    /// Draws the material on its fragment road, and what that road's instance reads back into on the uber
    /// road, and compares three pixels of each with the expected colour, and alpha where one is given.
    void ExpectBothRoads(AdvancedMaterial& material, const std::array<double, 3>& expected,
                         std::optional<double> alpha = std::nullopt,
                         const std::optional<vec4<float>>& vertexColor = std::nullopt) {
        const Image fragments = FragmentRoad(material, vertexColor);
        const AutoPtr<EffectInstance> instance = material.ToEffectInstance(*mDevice);
        auto* advanced = dynamic_cast<AdvancedMaterialEffectInstance*>(instance.Get());
        ASSERT_TRUE(advanced);
        AdvancedMaterial back;
        ASSERT_TRUE(advanced->GetAdvancedMaterial(back));
        const Image uber = UberRoad(back, vertexColor);
        for (const auto& [x, y] : {std::pair{2, 2}, std::pair{8, 8}, std::pair{13, 5}}) {
            for (int i = 0; i < 3; ++i) {
                EXPECT_NEAR(fragments.At(x, y)[i], expected[i], 2e-4)
                    << "fragment road " << x << ", " << y << ", " << i;
                EXPECT_NEAR(uber.At(x, y)[i], expected[i], 2e-4)
                    << "uber road " << x << ", " << y << ", " << i;
            }
            if (alpha) {
                EXPECT_NEAR(fragments.At(x, y)[3], *alpha, 1e-6);
                EXPECT_NEAR(uber.At(x, y)[3], *alpha, 1e-6);
            }
        }
    }
};

// A diffuse material: Lambert's law for the light that reaches the quad at cos 0.8, the diffuse level, and
// the emission on top.
TEST_F(AdvancedPictures, BothRoadsDrawTheReadBackMaterialAsItsFormulas) {
    AdvancedMaterial material;
    material.DiffuseColor(ColorSource(vec3<float>(0.9f, 0.5f, 0.25f)));
    material.DiffuseLevel(0.75f);
    material.EmissiveColor({0.05f, 0.1f, 0.0f});
    material.SpecularLevel(FloatSource(0.0f));
    const double nl = 0.8, cd[] = {0.9, 0.5, 0.25}, light[] = {0.8, 0.7, 0.6}, emissive[] = {0.05, 0.1, 0.0};
    std::array<double, 3> expected;
    for (int i = 0; i < 3; ++i) {
        expected[i] = emissive[i] + 0.75 * cd[i] * nl * light[i];
    }
    ExpectBothRoads(material, expected, 1.0);
}

// A glossy material: the Ward lobe of the light's half vector and Schlick's falloff of the index of
// refraction, on top of the diffuse light, without energy conservation.
TEST_F(AdvancedPictures, BothRoadsDrawAGlossyMaterialAsItsFormulas) {
    AdvancedMaterial material;
    material.DiffuseColor(ColorSource(vec3<float>(0.5f, 0.5f, 0.5f)));
    material.SpecularColor(ColorSource(vec3<float>(1.0f, 0.8f, 0.6f)));
    material.SpecularLevel(FloatSource(0.5f));
    material.SpecularGlossiness(FloatSource(0.5f));
    material.IndexOfRefraction(2.0f);
    material.EnergyConservation(false);

    // The viewer looks down the normal; the light comes from kDirection.
    const double nl = 0.8, nv = 1.0;
    const double hx = 0.6, hz = 1.8, length = std::sqrt(hx * hx + hz * hz);
    const double nh = hz / length, p2 = (hx / length) * (hx / length);
    double g = std::pow(2.0, 8.0 * 0.5), ward = 0.0;
    for (const double w : {0.5, 1.0, 1.5}) {
        ward +=
            w * std::exp(-(g * g * p2) / (nh * nh)) * g * g / (4.0 * std::numbers::pi * std::sqrt(nl * nv));
        g /= 2.0;
    }
    ward *= nl;
    const double f0 = (2.0 - 1.0) / (2.0 + 1.0) * (2.0 - 1.0) / (2.0 + 1.0);
    const double fresnel = f0 + (1.0 - f0) * std::pow(1.0 - nv, 5.0);
    const double cs[] = {1.0, 0.8, 0.6}, light[] = {0.8, 0.7, 0.6};
    std::array<double, 3> expected;
    for (int i = 0; i < 3; ++i) {
        expected[i] = 0.5 * nl * light[i] + 0.5 * fresnel * cs[i] * ward * light[i];
    }
    ExpectBothRoads(material, expected);
}

// A diffuse colour taken from the vertices, which the vertex stage hands on to the pixels.
TEST_F(AdvancedPictures, BothRoadsDrawTheVertexColourAsTheDiffuseColour) {
    AdvancedMaterial material;
    material.DiffuseColor(ColorSource(ColorSource::SourceVertex));
    material.SpecularLevel(FloatSource(0.0f));
    const double nl = 0.8, cd[] = {0.3, 0.6, 0.9}, light[] = {0.8, 0.7, 0.6};
    std::array<double, 3> expected;
    for (int i = 0; i < 3; ++i) {
        expected[i] = cd[i] * nl * light[i];
    }
    ExpectBothRoads(material, expected, 1.0, vec4<float>(0.3f, 0.6f, 0.9f, 1.0f));
}

} // namespace
} // namespace Vyr::Test
