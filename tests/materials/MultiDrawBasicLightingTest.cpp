// The multi-draw basic material's lighting as its Direct3D 11 text has it: its light record and functions are
// cut from the text and run in a probe stage whose light list the probe fills. It runs here, beside the other
// pictures of the library's OpenGL device, rather than in the program's own folder, whose pictures drive the
// driver directly.

#include "shaders/MultiDrawBasicMaterialTexts.h"
#include "support/PictureTest.h"
#include "support/PixelProbe.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace Vyr::Test {
namespace {

using namespace Devices;

using D3 = std::array<double, 3>;

struct ProbeLight {
    D3 color, specular, direction, position; ///< direction: towards the light
    std::array<double, 4> attenuation;       ///< constant, linear, quadratic, range
    std::array<double, 2> cone;              ///< cosines of the inner and the outer angle
};

double Dot3(const D3& a, const D3& b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

D3 Unit(const D3& a) {
    const double length = std::sqrt(Dot3(a, a));
    return {a[0] / length, a[1] / length, a[2] / length};
}

std::string Literal(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", value);
    std::string number = text;
    return number.find_first_of(".e") == std::string::npos ? number + ".0" : number;
}

std::string Float4(double x, double y, double z, double w) {
    return "float4(" + Literal(x) + ", " + Literal(y) + ", " + Literal(z) + ", " + Literal(w) + ")";
}

/// The text from the line that begins with `first` up to the one that begins with `end`.
std::string Cut(const std::string& first, const std::string& end) {
    const std::string text(kMultiDrawBasicMaterialTexts.direct3D11);
    const std::size_t begin = text.find(first), stop = text.find(end, begin);
    EXPECT_NE(begin, std::string::npos) << first;
    EXPECT_NE(stop, std::string::npos) << end;
    return begin == std::string::npos || stop == std::string::npos ? "" : text.substr(begin, stop - begin);
}

/// The text's light record and its functions of the lights, cut from it.
std::string LightingFunctions() {
    const std::string text(kMultiDrawBasicMaterialTexts.direct3D11);
    const std::size_t record = text.find("struct LightRecord {"), recordEnd = text.find("};", record);
    const std::size_t begin = text.find("// The diffuse and specular sums of the lights.");
    const std::size_t end = text.find("PixelInput VS_MultiDrawBasicMaterial", begin);
    EXPECT_NE(record, std::string::npos);
    EXPECT_NE(begin, std::string::npos);
    EXPECT_NE(end, std::string::npos);
    if (record == std::string::npos || begin == std::string::npos || end == std::string::npos) {
        return "";
    }
    // glslang lowers lit()'s specular term as N.H times the exponent; the probe gives it Direct3D's meaning.
    const std::string lit =
        "float4 ProbeLit(float nl, float nh, float m) {\n"
        "    return float4(1.0, max(nl, 0.0), nl < 0.0 || nh < 0.0 ? 0.0 : pow(nh, m), 1.0);\n"
        "}\n"
        "#define lit ProbeLit\n";
    return lit + text.substr(record, recordEnd + 2 - record) + "\n#define LIGHT_COUNT 8\n" +
           "static LightRecord gLightList[LIGHT_COUNT];\n"
           "static int gNumDirectionalLights;\n"
           "static int gNumPointLights;\n"
           "static int gNumSpotLights;\n" +
           text.substr(begin, end - begin);
}

class MultiDrawBasicLighting : public PictureTest {
protected:
    /// What the HLSL probe stage `PS_Probe` of `probe` draws into a float target of this size.
    Image RunProbe(const std::string& probe, int width, int height) {
        const AutoPtr<EffectInstance> instance =
            MakeInstance(PixelProbeEffect(HlslProbeAsGlsl(probe, "PS_Probe")));
        const AutoPtr<ATarget> target = MakeTarget(Objects::EFORMAT_R32G32B32A32_FLOAT, 1, width, height);
        RenderInto({target}, nullptr, [&] { Draw(MakeQuad(), instance); });
        return ReadBack(target);
    }
};

// Blinn-Phong through lit() per vertex: directional lights as they are, point and spot lights by the
// distance plus 1 and nothing beyond their range, spots between the cosines of their cone. The list holds 8
// records; counts beyond it are cut, the directional lights first.
TEST_F(MultiDrawBasicLighting, EachKindOfLightAddsItsBlinnPhongTerms) {
    const std::vector<ProbeLight> lights = {
        {{0.5, 0.4, 0.3}, {0.3, 0.3, 0.2}, Unit({0.2, -0.3, -1}), {}, {1, 0, 0, 1e30}, {}},
        {{0.6, 0.5, 0.4}, {0.4, 0.3, 0.2}, {}, {0.5, 0.2, -1.5}, {0.5, 0.25, 0.125, 10}, {}},
        {{0.3, 0.6, 0.5}, {0.2, 0.5, 0.4}, {}, {3, 0, -0.5}, {0.5, 0.25, 0.125, 2}, {}},
        {{0.7, 0.6, 0.2},
         {0.5, 0.4, 0.3},
         Unit({-0.1, -0.2, -1}),
         {0.1, 0.3, -2},
         {1, 0.1, 0.05, 10},
         {0.99, 0.9}},
        {{0.2, 0.3, 0.9},
         {0.1, 0.2, 0.6},
         Unit({0.3, 0.1, -1}),
         {0.2, 0.1, -1.5},
         {1, 0.1, 0.05, 10},
         {0.999, 0.995}},
    };
    const D3 N = Unit({0.1, 0.2, -1}), E = Unit({0.3, 0, -1}), P = {0.2, -0.1, 0.5};
    const double exponent = 12;
    const struct {
        int directional, point, spot;
        std::vector<int> records; ///< the lights in the list, in order
    } rows[] = {
        {1, 2, 2, {0, 1, 2, 3, 4}}, {1, 3, 9, {0, 1, 2, 1, 3, 4, 3, 4}}, {7, 4, 1, {0, 0, 0, 0, 0, 0, 0, 1}}};
    for (const auto& row : rows) {
        std::string fill;
        for (std::size_t i = 0; i < row.records.size(); ++i) {
            const ProbeLight& l = lights[static_cast<std::size_t>(row.records[i])];
            const std::string at = "    gLightList[" + std::to_string(i) + "].";
            fill += at + "color = " + Float4(l.color[0], l.color[1], l.color[2], 1) + ";\n" + at +
                    "ambientColor = " + Float4(0, 0, 0, 1) + ";\n" + at +
                    "specularColor = " + Float4(l.specular[0], l.specular[1], l.specular[2], 1) + ";\n" + at +
                    "direction = " + Float4(l.direction[0], l.direction[1], l.direction[2], 0) + ";\n" + at +
                    "position = " + Float4(l.position[0], l.position[1], l.position[2], 1) + ";\n" + at +
                    "attenuation = " +
                    Float4(l.attenuation[0], l.attenuation[1], l.attenuation[2], l.attenuation[3]) + ";\n" +
                    at + "cone = " + Float4(l.cone[0], l.cone[1], 0, 0) + ";\n";
        }
        const std::string probe = LightingFunctions() +
                                  "float4 PS_Probe(float4 position : SV_Position) : SV_Target {\n" + fill +
                                  "    gNumDirectionalLights = " + std::to_string(row.directional) +
                                  ";\n    gNumPointLights = " + std::to_string(row.point) +
                                  ";\n    gNumSpotLights = " + std::to_string(row.spot) +
                                  ";\n"
                                  "    LightSums sums = ComputeLighting(normalize(float3(0.1, 0.2, -1.0)), "
                                  "normalize(float3(0.3, 0.0, -1.0)), float3(0.2, -0.1, 0.5), 12.0);\n"
                                  "    return float4(position.x < 2.0 ? sums.diffuse : sums.specular, 1.0);\n"
                                  "}\n";
        const Image image = RunProbe(probe, 4, 4);

        D3 diffuse{}, specular{};
        const int count = static_cast<int>(row.records.size());
        const int pointStart = std::min(row.directional, 8), spotStart = std::min(pointStart + row.point, 8),
                  spotEnd = std::min(spotStart + row.spot, 8);
        for (int i = 0; i < std::min(spotEnd, count); ++i) {
            const ProbeLight& l = lights[static_cast<std::size_t>(row.records[static_cast<std::size_t>(i)])];
            D3 L = l.direction;
            double attenuation = 1;
            if (i >= pointStart) {
                const D3 toLight = {l.position[0] - P[0], l.position[1] - P[1], l.position[2] - P[2]};
                const double d = std::sqrt(Dot3(toLight, toLight)), md = d + 1;
                L = Unit(toLight);
                attenuation =
                    d > l.attenuation[3]
                        ? 0
                        : 1 / (l.attenuation[0] + l.attenuation[1] * md + l.attenuation[2] * md * md);
                if (i >= spotStart) {
                    attenuation *=
                        std::clamp((Dot3(L, l.direction) - l.cone[1]) / (l.cone[0] - l.cone[1]), 0.0, 1.0);
                }
            }
            const double nl = Dot3(N, L), nh = Dot3(N, Unit({E[0] + L[0], E[1] + L[1], E[2] + L[2]}));
            for (std::size_t c = 0; c < 3; ++c) {
                diffuse[c] += l.color[c] * std::max(nl, 0.0) * attenuation;
                specular[c] += l.specular[c] * (nl < 0 || nh < 0 ? 0 : std::pow(nh, exponent)) * attenuation;
            }
        }
        SCOPED_TRACE(testing::Message() << row.directional << " directional, " << row.point << " point, "
                                        << row.spot << " spot");
        for (std::size_t c = 0; c < 3; ++c) {
            EXPECT_NEAR(image.At(1, 1)[static_cast<int>(c)], diffuse[c], 1e-5) << "diffuse " << c;
            EXPECT_NEAR(image.At(3, 1)[static_cast<int>(c)], specular[c], 1e-5) << "specular " << c;
        }
    }
}

// The vertex stage lights the point in the world with its own record of the table, clamps the sum of the
// diffuse and specular terms, and hands on the clip position, the texture coordinate and the indices.
TEST_F(MultiDrawBasicLighting, TheVertexStageLightsThePointWithItsOwnRecord) {
    const std::string probe =
        Cut("struct MultiDrawBasicMaterial {", "// Directional lights first") +
        "static MultiDrawBasicMaterial gMaterials[2];\n"
        "static float4x4 gWorld = float4x4(1.0, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, "
        "0.0, "
        "1.0, 1.0);\n"
        "static float4x4 gWorldIT = float4x4(1.0, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0, "
        "0.0, "
        "0.0, 0.0, 1.0);\n"
        "static float4x4 gWorldViewProj = float4x4(0.5, 0.0, 0.0, 0.0, 0.0, 0.5, 0.0, 0.0, 0.0, 0.0, 0.5, "
        "0.0, "
        "0.0, 0.0, 0.0, 1.0);\n"
        "static float4x4 gViewInverse = float4x4(1.0, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0, "
        "0.0, 0.0, -3.0, 1.0);\n" +
        Cut("struct VertexInput {", "// The diffuse and specular sums of the lights.") + LightingFunctions() +
        Cut("PixelInput VS_MultiDrawBasicMaterial", "// Textures are chosen") +
        "float4 PS_Probe(float4 position : SV_Position) : SV_Target {\n"
        "    gMaterials[0] = (MultiDrawBasicMaterial)0;\n"
        "    gMaterials[1].TintColor = float4(1.0, 1.0, 1.0, 1.0);\n"
        "    gMaterials[1].DiffuseColor = float3(0.5, 0.25, 0.75);\n"
        "    gMaterials[1].Pad = 0.0;\n"
        "    gMaterials[1].SpecularColor = float3(0.2, 0.4, 0.6);\n"
        "    gMaterials[1].Glossiness = 8.0;\n"
        "    gLightList[0] = (LightRecord)0;\n"
        "    gLightList[0].color = float4(0.8, 0.7, 0.6, 1.0);\n"
        "    gLightList[0].specularColor = float4(1.0, 0.9, 0.8, 1.0);\n"
        "    gLightList[0].direction = float4(0.0, 0.6, -0.8, 0.0);\n"
        "    gNumDirectionalLights = 1;\n"
        "    gNumPointLights = 0;\n"
        "    gNumSpotLights = 0;\n"
        "    VertexInput input;\n"
        "    input.position = float3(0.2, -0.1, 0.5);\n"
        "    input.normal = float3(0.0, 0.0, -2.0);\n"
        "    input.uv = float2(0.375, 0.625);\n"
        "    input.materialIndex = 1;\n"
        "    input.textureIndex = 3;\n"
        "    input.renderState = 5;\n"
        "    PixelInput output = VS_MultiDrawBasicMaterial(input);\n"
        "    int row = int(position.x);\n"
        "    if (row == 0) return float4(output.color, 0.0);\n"
        "    if (row == 1) return output.position;\n"
        "    return float4(output.uv, float(output.materialIndex) + 10.0 * float(output.textureIndex),\n"
        "                  float(output.renderState));\n"
        "}\n";
    const Image image = RunProbe(probe, 3, 1);

    // The point moves by 1 along z in the world; the eye is at z = -3.
    const D3 P = {0.2, -0.1, 1.5}, N = {0, 0, -1}, L = {0, 0.6, -0.8};
    const D3 E = Unit({-P[0], -P[1], -3 - P[2]});
    const double nl = Dot3(N, L), nh = Dot3(N, Unit({E[0] + L[0], E[1] + L[1], E[2] + L[2]}));
    const double specular = nl < 0 || nh < 0 ? 0 : std::pow(nh, 8);
    const D3 light = {0.8, 0.7, 0.6}, lightSpecular = {1.0, 0.9, 0.8}, diffuse = {0.5, 0.25, 0.75},
             specularColor = {0.2, 0.4, 0.6};
    for (int c = 0; c < 3; ++c) {
        const std::size_t i = static_cast<std::size_t>(c);
        const double colour =
            std::clamp(light[i] * nl * diffuse[i] + lightSpecular[i] * specular * specularColor[i], 0.0, 1.0);
        EXPECT_NEAR(image.At(0, 0)[c], colour, 1e-5) << c;
    }
    const std::array<float, 4> clip = {0.1f, -0.05f, 0.25f, 1.0f}, passed = {0.375f, 0.625f, 31.0f, 5.0f};
    for (int c = 0; c < 4; ++c) {
        EXPECT_NEAR(image.At(1, 0)[c], clip[static_cast<std::size_t>(c)], 1e-6) << c;
        EXPECT_NEAR(image.At(2, 0)[c], passed[static_cast<std::size_t>(c)], 1e-6) << c;
    }
}

// The pixel stage tints the vertex's colour by its record and modulates it by the base texture of its index;
// an index outside the array draws the colour untextured. Texture 0 here is bound to nothing, which reads as
// black.
TEST_F(MultiDrawBasicLighting, ThePixelStageTintsTheColourAndReadsTheTextureOfItsIndex) {
    const std::string probe = Cut("struct MultiDrawBasicMaterial {", "// Directional lights first") +
                              "static MultiDrawBasicMaterial gMaterials[2];\n"
                              "#define TEXTURE_COUNT 2\n"
                              "Texture2D gBaseTextures[TEXTURE_COUNT];\n"
                              "SamplerState gBaseTextureSampler;\n" +
                              Cut("struct VertexInput {", "// The diffuse and specular sums of the lights.") +
                              Cut("// Textures are chosen", "technique11") +
                              "float4 PS_Probe(float4 position : SV_Position) : SV_Target {\n"
                              "    gMaterials[0] = (MultiDrawBasicMaterial)0;\n"
                              "    gMaterials[1] = (MultiDrawBasicMaterial)0;\n"
                              "    gMaterials[1].TintColor = float4(0.5, 0.25, 1.0, 0.75);\n"
                              "    PixelInput input = (PixelInput)0;\n"
                              "    input.color = float3(0.8, 0.6, 0.4);\n"
                              "    input.materialIndex = 1;\n"
                              "    int row = int(position.x);\n"
                              "    input.textureIndex = row == 0 ? -1 : row == 1 ? 2 : 0;\n"
                              "    return PS_MultiDrawBasicMaterial(input);\n"
                              "}\n";
    const Image image = RunProbe(probe, 3, 1);
    const Color tinted(0.8f * 0.5f, 0.6f * 0.25f, 0.4f, 1);
    for (int row = 0; row < 3; ++row) {
        const Color expected = row < 2 ? tinted : Color(0, 0, 0, 1);
        for (int c = 0; c < 4; ++c) {
            EXPECT_NEAR(image.At(row, 0)[c], expected[c], 1e-6f) << row << ", " << c;
        }
    }
}

} // namespace
} // namespace Vyr::Test
