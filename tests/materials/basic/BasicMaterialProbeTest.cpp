// Steps of the basic material's Direct3D 10/11 text that no OpenGL text has: glslang compiles the text with a
// probe stage that calls its functions, spirv-cross turns it into GLSL, and the OpenGL driver runs it.

#include "materials/HlslLiterals.h"
#include "shaders/BasicMaterialTexts.h"
#include "support/PictureTest.h"
#include "support/PixelProbe.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <functional>
#include <regex>
#include <vector>

namespace Vyr::Test {
namespace {

using namespace Devices;

/// A uniform that the probe reads as a fixed value, since the probe binds no constants.
struct FixedUniform {
    std::string type, name, value;
};

/// The Direct3D 10/11 text up to its technique, changed by `edit`, followed by `probe`, under `macros`, as
/// GLSL for the device.
std::string ProbeThroughSpirv(const std::string& macros, const std::string& probe,
                              const std::vector<FixedUniform>& fixed = {},
                              const std::function<void(std::string&)>& edit = {}) {
    std::string text(kBasicMaterialTexts.direct3D10);
    text.resize(text.find("TECHNIQUE Main"));
    if (edit) {
        edit(text);
    }
    std::string statics;
    for (const FixedUniform& uniform : fixed) {
        const std::string declared = uniform.type + " " + uniform.name + " :";
        const std::size_t at = text.find(declared);
        EXPECT_NE(at, std::string::npos) << declared;
        if (at != std::string::npos) {
            text.replace(at, declared.size(), uniform.type + " " + uniform.name + "Unbound :");
        }
        statics += "static " + uniform.type + " " + uniform.name + " = " + uniform.value + ";\n";
    }
    return HlslProbeAsGlsl(statics + text + "\n" + probe, "PS_Probe", macros);
}

class BasicMaterialProbe : public PictureTest {
protected:
    static constexpr int kSize = 4;

    BasicMaterialProbe() : PictureTest(kSize, kSize) {}

    /// The colour that `body`, the body of a pixel stage returning a float4, gives at one pixel.
    vec4<float> Probe(const std::string& macros, const std::string& body,
                      const std::vector<FixedUniform>& fixed = {},
                      const std::function<void(std::string&)>& edit = {}) {
        const std::string probe =
            "float4 PS_Probe(float4 position : SV_Position) : SV_Target {\n" + body + "\n}\n";
        const AutoPtr<EffectInstance> instance =
            MakeInstance(PixelProbeEffect(ProbeThroughSpirv(macros, probe, fixed, edit)));
        const AutoPtr<ATarget> target = MakeTarget(Objects::EFORMAT_R32G32B32A32_FLOAT, 1, kSize, kSize);
        RenderInto({target}, nullptr, [&] { Draw(MakeQuad(), instance); });
        return ReadBack(target).At(1, 1);
    }
};

// The scene's light buffer is empty (none is bound): the ambient sum over no lights is no light, not 0 / 0.
TEST_F(BasicMaterialProbe, ManyLightsWithoutALightGiveNoAmbient) {
    const vec4<float> sums =
        Probe("-DMANY_LIGHT -DSPECULAR",
              "    LightSums s = ComputeLighting(float3(0.0, 0.0, 1.0), float3(0.0, 0.0, 1.0),\n"
              "                                  float3(0.0, 0.0, 0.0), 32.0);\n"
              "    float3 all = s.ambient + s.diffuse + s.specular;\n"
              "    return float4(all, isnan(s.ambient.x) ? 1.0 : 0.0);");
    EXPECT_EQ(sums.w, 0.0f) << "the ambient sum is not a number";
    EXPECT_EQ(sums.x, 0.0f);
    EXPECT_EQ(sums.y, 0.0f);
    EXPECT_EQ(sums.z, 0.0f);
}

// The cone-tracing geometry pass negates the normal on back faces only, and encodes it in
// the second target as its x and y plus the sign of its z.
TEST_F(BasicMaterialProbe, TheConeTracingGeometryPassTurnsOnlyTheNormalsOfBackFaces) {
    for (const bool isFrontFace : {true, false}) {
        const vec4<float> second =
            Probe("-DVCT_CONETRACING_G_PASS -DFLIP_BACKFACING_NORMALS -DLIGHT_DIRECTIONAL_SINGLE",
                  "    Varyings v = (Varyings)0;\n"
                  "    v.clipPosition = float4(0.0, 0.0, 0.5, 1.0);\n"
                  "    v.worldNormal = float3(0.6, 0.0, 0.8);\n"
                  "    MaterialTargets targets;\n"
                  "    ShadePixel(v, position.xy, " +
                      std::string(isFrontFace ? "true" : "false") +
                      ", targets);\n"
                      "    return targets.second;");
        SCOPED_TRACE(isFrontFace ? "front face" : "back face");
        const float sign = isFrontFace ? 1.0f : -1.0f;
        EXPECT_NEAR(second.x, sign * (0.6f + 1.0f), 1e-6f);
        EXPECT_NEAR(second.y, sign * 1.0f, 1e-6f);
        EXPECT_NEAR(second.z, second.x, 1e-6f);
    }
}

// With the diffuse colour taken from the extra colour, the geometry pass packs half of that colour as the
// diffuse coefficient; without a specular colour the fourth target keeps it as it is, beside a zero.
TEST_F(BasicMaterialProbe, TheConeTracingGeometryPassPacksHalfTheExtraColourAsTheDiffuseCoefficient) {
    const vec4<float> fourth =
        Probe("-DVCT_CONETRACING_G_PASS -DDIFFUSE_EXTRA_COLOR -DLIGHT_DIRECTIONAL_SINGLE",
              "    Varyings v = (Varyings)0;\n"
              "    v.clipPosition = float4(0.0, 0.0, 0.5, 1.0);\n"
              "    v.worldNormal = float3(0.0, 0.0, 1.0);\n"
              "    MaterialTargets targets;\n"
              "    ShadePixel(v, position.xy, true, targets);\n"
              "    return targets.fourth;",
              {{"float4", "gExtraColorAndAlpha", "float4(0.5, 0.25, 0.8, 1.0)"}});
    EXPECT_NEAR(fourth.x, 0.25f, 1e-6f);
    EXPECT_NEAR(fourth.y, 0.125f, 1e-6f);
    EXPECT_NEAR(fourth.z, 0.4f, 1e-6f);
    EXPECT_EQ(fourth.w, 0.0f);
}

// With a specular colour the fourth target packs both coefficients: a coloured specular beside a grey
// diffuse keeps the specular and puts the diffuse's red plus 2 in alpha; two colours keep the diffuse and
// the negated ratio of their dot products; a grey specular keeps the diffuse beside the specular's red. The
// first target's alpha is the gloss of the specular power.
TEST_F(BasicMaterialProbe, TheConeTracingGeometryPassPacksASpecularCoefficientBesideTheDiffuse) {
    const std::string body =
        "    Varyings v = (Varyings)0;\n"
        "    v.clipPosition = float4(0.0, 0.0, 0.5, 1.0);\n"
        "    v.worldNormal = float3(0.0, 0.0, 1.0);\n"
        "    MaterialTargets targets;\n"
        "    ShadePixel(v, position.xy, true, targets);\n";
    const struct {
        std::array<float, 3> extra, specular;
        std::array<float, 4> packed;
    } rows[] = {
        {{0.5f, 0.5f, 0.5f}, {0.8f, 0.4f, 0.2f}, {0.8f, 0.4f, 0.2f, 2.25f}},
        {{0.5f, 0.25f, 0.8f},
         {0.8f, 0.4f, 0.2f},
         {0.25f, 0.125f, 0.4f,
          -(0.25f * 0.8f + 0.125f * 0.4f + 0.4f * 0.2f) /
              (0.25f * 0.25f + 0.125f * 0.125f + 0.4f * 0.4f + 0.001f)}},
        // Within 2 / 255 of its mean (by 0.33 a channel) a colour counts as grey.
        {{0.5f, 0.25f, 0.8f}, {0.5f, 0.504f, 0.5f}, {0.25f, 0.125f, 0.4f, 0.5f}},
    };
    const auto literal = [](const std::array<float, 3>& c) {
        return std::to_string(c[0]) + ", " + std::to_string(c[1]) + ", " + std::to_string(c[2]);
    };
    for (const auto& row : rows) {
        const std::vector<FixedUniform> fixed = {
            {"float4", "gExtraColorAndAlpha", "float4(" + literal(row.extra) + ", 1.0)"},
            {"float3", "gSpecColor", "float3(" + literal(row.specular) + ")"},
            {"float", "gGlossiness", "30.0"}};
        const std::string macros =
            "-DVCT_CONETRACING_G_PASS -DDIFFUSE_EXTRA_COLOR -DSPECULAR -DLIGHT_DIRECTIONAL_SINGLE";
        const vec4<float> fourth = Probe(macros, body + "    return targets.fourth;", fixed);
        SCOPED_TRACE(literal(row.extra) + " and " + literal(row.specular));
        for (int c = 0; c < 4; ++c) {
            EXPECT_NEAR(fourth[c], row.packed[static_cast<std::size_t>(c)], 1e-5f) << c;
        }
        // 1 - sqrt(2 / (30 + 2))
        EXPECT_NEAR(Probe(macros, body + "    return targets.first;", fixed).w, 0.75f, 1e-6f);
    }
}

// An instance places the vertex by its four rows and turns its normal by its three normal rows; a simple
// instance scales and then offsets it. The point keeps the weight 1.
TEST_F(BasicMaterialProbe, AnInstancePlacesTheVertexByItsRows) {
    const std::string read =
        "    VertexInput input = (VertexInput)0;\n"
        "    input.inPosition = float3(0.5, -0.25, 1.0);\n"
        "    input.inNormal = float3(1.2, 0.0, 1.6);\n"
        "#ifndef SIMPLE_INSTANCED_DRAW\n"
        "    input.inInstanceRow0 = float4(1.0, 0.0, 0.0, 0.0);\n"
        "    input.inInstanceRow1 = float4(0.0, 0.0, 1.0, 0.0);\n"
        "    input.inInstanceRow2 = float4(0.0, -1.0, 0.0, 0.0);\n"
        "    input.inInstanceRow3 = float4(10.0, 0.0, 0.0, 1.0);\n"
        "    input.inNormalRow0 = float3(1.0, 0.0, 0.0);\n"
        "    input.inNormalRow1 = float3(0.0, 0.0, 1.0);\n"
        "    input.inNormalRow2 = float3(0.0, -1.0, 0.0);\n"
        "#else\n"
        "    input.inInstanceScale = float4(2.0, 3.0, 4.0, 0.0);\n"
        "    input.inInstanceOffset = float4(1.0, 1.0, 1.0, 0.0);\n"
        "#endif\n"
        "    SurfacePoint p = ReadVertex(input);\n";
    const std::string macros = "-DINSTANCED -DLIGHT_DIRECTIONAL_SINGLE";
    const struct {
        std::string what, macros, value;
        std::array<float, 4> expected;
    } rows[] = {
        // Turned a quarter about x and moved by 10 along x.
        {"the position", macros, "p.position", {10.5f, -1.0f, -0.25f, 1.0f}},
        {"the normal", macros, "float4(p.normal, 0.0)", {0.6f, -0.8f, 0.0f, 0.0f}},
        {"a simple instance's position",
         macros + " -DSIMPLE_INSTANCED_DRAW",
         "p.position",
         {2.0f, 0.25f, 5.0f, 1.0f}},
    };
    for (const auto& row : rows) {
        const vec4<float> got = Probe(row.macros, read + "    return " + row.value + ";");
        for (int c = 0; c < 4; ++c) {
            EXPECT_NEAR(got[c], row.expected[static_cast<std::size_t>(c)], 1e-6f) << row.what << ", " << c;
        }
    }
}

// The point-sprite geometry stage turns a point into one strip of four corners from the top left, the
// point's size in pixels apart and scaled by its w. The stage writes into a stream of the probe's own, which
// keeps the corners that it is given.
TEST_F(BasicMaterialProbe, APointSpriteIsAStripOfFourCornersAroundThePoint) {
    const auto recording = [](std::string& text) {
        text = std::regex_replace(text, std::regex(R"(TriangleStream<RasterVertex>)"), "SpriteStream");
        text = std::regex_replace(text, std::regex(R"(stream\.Append\()"), "Append(stream, ");
        text = std::regex_replace(text, std::regex(R"(stream\.RestartStrip\(\))"), "RestartStrip(stream)");
        const std::string branch = "#elif defined(POINT_SPRITE)\n";
        const std::size_t at = text.find(branch);
        ASSERT_NE(at, std::string::npos);
        text.insert(at + branch.size(),
                    "struct SpriteStream {\n"
                    "    uint appended, strips;\n"
                    "    float4 corners[4];\n"
                    "};\n"
                    "void Append(inout SpriteStream stream, RasterVertex v) {\n"
                    "    if (stream.appended < 4) stream.corners[stream.appended] = v.position;\n"
                    "    stream.appended += 1;\n"
                    "}\n"
                    "void RestartStrip(inout SpriteStream stream) { stream.strips += 1; }\n");
    };
    // Half of 8 pixels on a screen of 64 by 32, at w = 2, is 0.25 across and 0.5 up in clip space.
    const float expected[4][2] = {{-0.15f, 0.3f}, {0.35f, 0.3f}, {-0.15f, -0.7f}, {0.35f, -0.7f}};
    for (int corner = 0; corner < 4; ++corner) {
        const vec4<float> sprite = Probe(
            "-DPOINT_SPRITE -DLIGHT_DIRECTIONAL_SINGLE",
            "    RasterVertex centre[1];\n"
            "    centre[0].varyings = (Varyings)0;\n"
            "    centre[0].varyings.clipPosition = float4(0.1, -0.2, 0.5, 2.0);\n"
            "    centre[0].position = centre[0].varyings.clipPosition;\n"
            "    SpriteStream stream = (SpriteStream)0;\n"
            "    GS_PointSprite(centre, stream);\n"
            "    return float4(stream.corners[" +
                std::to_string(corner) + "].xy, stream.appended, stream.strips);",
            {{"float", "gPointSize", "8.0"}, {"float2", "gScreenSize", "float2(64.0, 32.0)"}}, recording);
        SCOPED_TRACE(corner);
        EXPECT_NEAR(sprite.x, expected[corner][0], 1e-6f);
        EXPECT_NEAR(sprite.y, expected[corner][1], 1e-6f);
        EXPECT_EQ(sprite.z, 4.0f);
        EXPECT_EQ(sprite.w, 1.0f);
    }
}

// The variance shadow lets through Chebyshev's bound of the moments: all the light at or before their mean,
// beyond it variance / (variance + distance squared), with the variance kept above a thousandth of the depth
// squared.
TEST_F(BasicMaterialProbe, AVarianceShadowPassesChebyshevsBound) {
    const vec4<float> bounds = Probe("-DEXPONENTIAL_VARIANCE_SHADOW -DLIGHT_DIRECTIONAL_SINGLE",
                                     "    return float4(ChebyshevUpperBound(float2(0.5, 0.29), 0.4),\n"
                                     "                  ChebyshevUpperBound(float2(0.5, 0.29), 0.8),\n"
                                     "                  ChebyshevUpperBound(float2(0.5, 0.25), 0.6), 1.0);");
    EXPECT_EQ(bounds.x, 1.0f);
    EXPECT_NEAR(bounds.y, 0.04 / (0.04 + 0.3 * 0.3), 1e-5);
    EXPECT_NEAR(bounds.z, 0.00036 / (0.00036 + 0.1 * 0.1), 1e-5);
}

// The patch stages split every edge and the inside alike: a PN triangle by the geometry's level of detail, a
// Bezier patch by eight times that level, at most 64.
TEST_F(BasicMaterialProbe, PatchesAreSplitByTheLevelOfDetail) {
    const struct {
        const char* macros;
        const char* factors;
        std::array<float, 4> expected;
    } rows[] = {
        {"-DTESSELLATION -DPNTRIANGLES",
         "float4(f.edges[0], f.edges[1], f.edges[2], f.inside)",
         {3, 3, 3, 3}},
        {"-DTESSELLATION -DBEZIER -DQUADRICBEZIER",
         "float4(f.edges[0], f.edges[1], f.edges[2], f.edges[3])",
         {24, 24, 24, 24}},
        {"-DTESSELLATION -DBEZIER -DCUBICBEZIER",
         "float4(f.inside[0], f.inside[1], 0.0, 0.0)",
         {24, 24, 0, 0}},
    };
    for (const auto& row : rows) {
        const vec4<float> factors = Probe(std::string(row.macros) + " -DLIGHT_DIRECTIONAL_SINGLE",
                                          "    TessellationFactors f = PatchConstant_BasicMaterial();\n"
                                          "    return " +
                                              std::string(row.factors) + ";",
                                          {{"float", "gGeomLOD", "3.0"}});
        SCOPED_TRACE(row.factors);
        for (int c = 0; c < 4; ++c) {
            EXPECT_EQ(factors[c], row.expected[static_cast<std::size_t>(c)]) << c;
        }
    }
    // Beyond eight, a Bezier patch is split 64 times.
    EXPECT_EQ(Probe("-DTESSELLATION -DBEZIER -DQUADRICBEZIER -DLIGHT_DIRECTIONAL_SINGLE",
                    "    return PatchConstant_BasicMaterial().edges[0].xxxx;", {{"float", "gGeomLOD", "9.0"}})
                  .x,
              64.0f);
}

// A flat PN triangle takes its coordinates from the bounding box: u along x, and v along y only when the box
// is flat in z; an axis is scaled by one over its squared length, and an axis that stays unused gives 0.
TEST_F(BasicMaterialProbe, AFlatPNTriangleMapsItsCoordinatesOverTheBoundingBox) {
    using B3 = std::array<float, 3>;
    const auto planar = [](const B3& low, const B3& high, const B3& p) {
        const B3 s = {high[0] - low[0], high[1] - low[1], high[2] - low[2]};
        B3 uAxis = {s[0], 0, 0}, vAxis = {0, 0, 0};
        if (s[0] < 1e-4f && s[1] > 1e-4f) {
            uAxis = {0, s[1], 0};
        } else if (s[2] < 1e-4f && s[1] > 1e-4f) {
            vAxis = {0, s[1], 0};
        }
        const auto along = [&](const B3& axis, float scale) {
            const float squared = axis[0] * axis[0] + axis[1] * axis[1] + axis[2] * axis[2];
            const float divisor = squared > 0 ? squared : 1;
            float sum = 0;
            for (std::size_t i = 0; i < 3; ++i) {
                sum += (p[i] - low[i]) * axis[i] / divisor * scale;
            }
            return sum;
        };
        return std::array<float, 2>{along(uAxis, s[0]), along(vAxis, s[1])};
    };
    const struct {
        const char* what;
        B3 low, high, p;
    } rows[] = {
        {"flat in z", {-1, -1, 0.5f}, {1, 3, 0.5f}, {0.5f, -0.5f, 0.5f}},
        {"flat in z, unit sides", {0, 0, 0}, {1, 1, 0}, {0.25f, 0.75f, 0}},
        {"a box of three sides", {0, 0, 0}, {2, 3, 0.5f}, {1.5f, 2, 0.25f}},
        {"flat in y", {1, 0, 1}, {1.5f, 0, 3}, {1.25f, 0, 2}},
    };
    const auto f3 = [](const B3& v) {
        return "float3(" + std::to_string(v[0]) + ", " + std::to_string(v[1]) + ", " + std::to_string(v[2]) +
               ")";
    };
    for (const auto& row : rows) {
        const auto box = [&](std::string& text) {
            const std::string declared = "float4 gBoundingBox[2] :";
            const std::size_t at = text.find(declared);
            ASSERT_NE(at, std::string::npos);
            text.replace(at, declared.size(), "float4 gBoundingBoxUnbound[2] :");
            text.insert(0, "static const float4 gBoundingBox[2] = {float4(" + f3(row.low) +
                               ", 1.0), float4(" + f3(row.high) + ", 1.0)};\n");
        };
        const vec4<float> uv = Probe("-DTESSELLATION -DPNTRIANGLES -DLIGHT_DIRECTIONAL_SINGLE",
                                     "    return float4(BoxPlanarUV(" + f3(row.p) + "), 0.0, 1.0);", {}, box);
        const std::array<float, 2> expected = planar(row.low, row.high, row.p);
        SCOPED_TRACE(row.what);
        EXPECT_NEAR(uv.x, expected[0], 1e-5f);
        EXPECT_NEAR(uv.y, expected[1], 1e-5f);
    }
}

// The stream-out stage streams each corner's model position, normal and coordinates, in order, as one
// triangle. The stage writes into a stream of the probe's own, which keeps what it is given.
TEST_F(BasicMaterialProbe, StreamOutWritesEachCornerOnce) {
    const auto recording = [](std::string& text) {
        text = std::regex_replace(text, std::regex(R"(TriangleStream<StreamedVertex>)"), "CornerStream");
        text = std::regex_replace(text, std::regex(R"(stream\.Append\()"), "Append(stream, ");
        text = std::regex_replace(text, std::regex(R"(stream\.RestartStrip\(\))"), "RestartStrip(stream)");
        const std::string stage = "[maxvertexcount(3)]\nvoid GS_StreamOut(";
        const std::size_t at = text.find(stage);
        ASSERT_NE(at, std::string::npos);
        text.insert(at,
                    "struct CornerStream {\n"
                    "    uint appended, strips;\n"
                    "    StreamedVertex corners[3];\n"
                    "};\n"
                    "void Append(inout CornerStream stream, StreamedVertex v) {\n"
                    "    if (stream.appended < 3) stream.corners[stream.appended] = v;\n"
                    "    stream.appended += 1;\n"
                    "}\n"
                    "void RestartStrip(inout CornerStream stream) { stream.strips += 1; }\n");
    };
    const std::string corners =
        "    SurfacePoint corners[3];\n"
        "    for (int i = 0; i < 3; ++i) {\n"
        "        corners[i] = EmptySurfacePoint();\n"
        "        corners[i].position = float4(i, 2.0 * i + 1.0, -i, 1.0);\n"
        "        corners[i].normal = float3(0.0, i, 1.0);\n"
        "        corners[i].uv = float2(0.25 * i, 1.0 - 0.25 * i);\n"
        "    }\n"
        "    CornerStream stream = (CornerStream)0;\n"
        "    GS_StreamOut(corners, stream);\n";
    for (int corner = 0; corner < 3; ++corner) {
        const std::string k = std::to_string(corner);
        const std::string macros = "-DTESSELLATION -DPNTRIANGLES -DSTREAMOUT -DLIGHT_DIRECTIONAL_SINGLE";
        const vec4<float> position =
            Probe(macros, corners + "    return float4(stream.corners[" + k + "].position, stream.appended);",
                  {}, recording);
        const vec4<float> rest = Probe(macros,
                                       corners + "    StreamedVertex v = stream.corners[" + k +
                                           "];\n    return float4(v.normal.y, v.uv, stream.strips);",
                                       {}, recording);
        SCOPED_TRACE(corner);
        const float i = static_cast<float>(corner);
        EXPECT_EQ(position.x, i);
        EXPECT_EQ(position.y, 2 * i + 1);
        EXPECT_EQ(position.z, -i);
        EXPECT_EQ(position.w, 3.0f);
        EXPECT_EQ(rest.x, i);
        EXPECT_EQ(rest.y, 0.25f * i);
        EXPECT_EQ(rest.z, 1 - 0.25f * i);
        EXPECT_EQ(rest.w, 1.0f);
    }
}

// A vertex for the rasterizer carries its clip position, its varyings and the distances to the clip planes
// in use, and 1 for the others; the PN-triangle domain stage, which does not clip, gives 1 for every plane.
// The vertex starts at zero here, so that a distance left unwritten cannot come out as 1 by chance.
TEST_F(BasicMaterialProbe, ARasterVertexCarriesTheDistancesOfThePlanesInUse) {
    const auto planes = [](std::string& text) {
        const std::string local = "RasterVertex vertex;\n    vertex.position = varyings.clipPosition;";
        const std::size_t start = text.find(local);
        ASSERT_NE(start, std::string::npos);
        text.replace(start, local.find(';') + 1, "RasterVertex vertex = (RasterVertex)0;");
        const std::string declared = "float4 gClippingPlanes[MAX_CLIP_PLANES] :";
        const std::size_t at = text.find(declared);
        ASSERT_NE(at, std::string::npos);
        text.replace(at, declared.size(), "float4 gClippingPlanesUnbound[MAX_CLIP_PLANES] :");
        text.insert(
            0,
            "static const float4 gClippingPlanes[8] = {float4(1.0, 0.0, 0.0, 0.5),\n"
            "    float4(0.0, 2.0, 0.0, 0.0), float4(0.0, 0.0, 1.0, 0.0), float4(0.0, 0.0, 1.0, 0.0),\n"
            "    float4(0.0, 0.0, 1.0, 0.0), float4(0.0, 0.0, 1.0, 0.0), float4(0.0, 0.0, 1.0, 0.0),\n"
            "    float4(0.0, 0.0, 1.0, 0.0)};\n");
    };
    const struct {
        const char* clips;
        const char* member;
        std::array<float, 4> expected;
    } rows[] = {
        {"true", "clipDistances.planes0To3", {0.75f, -0.5f, 1, 1}},
        {"true", "clipDistances.planes4To7", {1, 1, 1, 1}},
        {"false", "clipDistances.planes0To3", {1, 1, 1, 1}},
        {"false", "clipDistances.planes4To7", {1, 1, 1, 1}},
        {"false", "position", {0.5f, -0.5f, 0.25f, 2}},
        {"false", "varyings.clipPosition", {0.5f, -0.5f, 0.25f, 2}},
    };
    for (const auto& row : rows) {
        const vec4<float> distances = Probe("-DCLIPPING -DLIGHT_DIRECTIONAL_SINGLE",
                                            "    Varyings v = (Varyings)0;\n"
                                            "    v.worldPosition = float3(0.25, -0.25, 4.0);\n"
                                            "    v.clipPosition = float4(0.5, -0.5, 0.25, 2.0);\n"
                                            "    return ToRaster(v, " +
                                                std::string(row.clips) + ")." + row.member + ";",
                                            {{"int", "gClippingPlaneCount", "2"}}, planes);
        SCOPED_TRACE(std::string(row.member) + (row.clips[0] == 't' ? ", clipping" : ", not clipping"));
        for (int c = 0; c < 4; ++c) {
            EXPECT_EQ(distances[c], row.expected[static_cast<std::size_t>(c)]) << c;
        }
    }
}

using V3 = std::array<double, 3>;

// The exponential variance shadow: fully lit beyond the border, else the lesser of Chebyshev's bounds of the
// positive and the negative warped depth, above the threshold and raised to the power. The moments here are
// a function of where the point falls in the map.
TEST_F(BasicMaterialProbe, AnExponentialVarianceShadowTakesTheLesserBound) {
    const auto moments = [](std::string& text) {
        const std::string lookup =
            "SAMPLE_2D(gShadowMapTex, gShadowMapSamp, ndc.xy * float2(0.5, -0.5) + 0.5)";
        const std::size_t at = text.find(lookup);
        ASSERT_NE(at, std::string::npos);
        text.replace(at, lookup.size(), "ProbeMoments(ndc.xy * float2(0.5, -0.5) + 0.5)");
        text.insert(
            0, "float4 ProbeMoments(float2 uv) { return float4(uv.x - 0.05, 0.3, -2.5, 5.9 + uv.y); }\n");
    };
    const auto bound = [](double m1, double m2, double e) {
        const double variance = std::max(m2 - m1 * m1, 0.001 * e * e), d = e - m1;
        return std::max(e <= m1 ? 1.0 : 0.0, variance / (variance + d * d));
    };
    const struct {
        std::array<double, 4> shadowPosition;
        double depth;
    } rows[] = {{{0.2, -0.4, 0.5, 2.0}, 1.5}, {{-0.6, 0.3, 0.5, 1.0}, 1.0}, {{1.9, 0.0, 0.5, 2.0}, 1.5}};
    for (const auto& row : rows) {
        const auto& s = row.shadowPosition;
        const double x = s[0] / s[3], y = s[1] / s[3];
        double expected = 1;
        if (std::max(std::abs(x), std::abs(y)) <= 0.9) {
            const double u = x * 0.5 + 0.5, v = -y * 0.5 + 0.5, D = 2 * row.depth / 4 - 1;
            const double light =
                std::min(bound(u - 0.05, 0.3, std::exp(2 * D)), bound(-2.5, 5.9 + v, -std::exp(-3 * D)));
            expected = std::pow(std::clamp((light - 0.02) / 0.98, 0.0, 1.0), 2);
        }
        const vec4<float> shadow = Probe(
            "-DEXPONENTIAL_VARIANCE_SHADOW -DLIGHT_DIRECTIONAL_SINGLE",
            "    float s = ExponentialVarianceShadow(" + Float4(row.shadowPosition) + ", float3(0.3, 0.1, " +
                Number(row.depth) + "));\n    return float4(s, s, s, 1.0);",
            {{"float4x4", "gEVSMShadowMapViewXf", "float4x4(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1)"},
             {"float2", "gEVSMRange", "float2(0.0, 4.0)"},
             {"float", "gEVSMBorder", "0.1"},
             {"float2", "gEVSMExpFactor", "float2(2.0, 3.0)"},
             {"float", "gEVSMThreshold", "0.02"},
             {"float", "gEVSMPower", "2.0"}},
            moments);
        EXPECT_NEAR(shadow.x, expected, 1e-5) << Float4(row.shadowPosition);
    }
}

double Dot(const V3& a, const V3& b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

V3 Normalized(const V3& v) {
    const double length = std::sqrt(Dot(v, v));
    return {v[0] / length, v[1] / length, v[2] / length};
}

/// One record of the scene's light buffer.
struct LightRecord {
    V3 color;
    double intensity;
    V3 position;
    unsigned type;
    V3 direction;
    unsigned flags;
    int textureIndex;
    std::array<double, 2> textureOffset;
    std::array<double, 2> textureScale;
    std::array<std::array<double, 4>, 4> rows;
};

constexpr unsigned kSimpleDirectional = 65536, kSimplePoint = 131072, kSimpleSpot = 196608;

/// What the stand-in of the photometric atlas answers at a coordinate and layer.
double AtlasSample(double u, double v, double layer) {
    return 0.25 + u + 0.5 * v + 0.125 * layer;
}

struct Sums {
    V3 ambient, diffuse, specular;
};

/// The sums of the buffer's lights at `p`, with normal `n`, eye vector `e` and exponent `exponent`.
Sums ExpectedSums(const std::vector<LightRecord>& lights, const V3& p, const V3& n, const V3& e,
                  double exponent) {
    constexpr double kPi = 3.141592654;
    Sums sums{};
    for (const LightRecord& light : lights) {
        V3 l = Normalized({light.position[0] - p[0], light.position[1] - p[1], light.position[2] - p[2]});
        const double along = -Dot(l, light.direction);
        V3 ambient = light.color, specularColor = light.color;
        double attenuation = 1;
        if (light.type >= 1 && light.type <= 4) {
            const std::array<double, 4> v = {p[0] - light.position[0], p[1] - light.position[1],
                                             p[2] - light.position[2], 1};
            V3 local{};
            for (int j = 0; j < 3; ++j) {
                for (int i = 0; i < 4; ++i) {
                    local[j] += v[i] * light.rows[i][j];
                }
            }
            const double d = std::sqrt(Dot(local, local));
            attenuation = light.intensity / (d * d);
            if (light.type == 2) {
                attenuation *= std::clamp(along, 0.0, 1.0);
            }
            if (light.type == 3) {
                const auto [half, cut] = light.textureOffset;
                attenuation *= along > half
                                   ? std::pow(std::clamp(along, 0.0, 1.0), std::log(0.5) / std::log(half))
                               : along < cut ? 0.0
                                             : 0.5 * (along - cut) / (half - cut);
            }
            if (light.type == 4) {
                const V3 s = {local[0] / d, local[1] / d, local[2] / d};
                const double latitude = std::acos(s[2]) / kPi;
                double longitude = std::atan2(s[1], -s[0]) / (2 * kPi);
                longitude += longitude < 0 ? 1 : 0;
                attenuation *= AtlasSample(light.textureOffset[0] + light.textureScale[0] * latitude,
                                           light.textureOffset[1] + light.textureScale[1] * (1 - longitude),
                                           light.textureIndex);
            }
        } else {
            const auto& a = light.rows[2];
            ambient = {light.rows[0][0], light.rows[0][1], light.rows[0][2]};
            specularColor = {light.rows[1][0], light.rows[1][1], light.rows[1][2]};
            if (light.type == kSimpleDirectional) {
                l = {-light.direction[0], -light.direction[1], -light.direction[2]};
            } else {
                const V3 toLight = {light.position[0] - p[0], light.position[1] - p[1],
                                    light.position[2] - p[2]};
                const double d = std::sqrt(Dot(toLight, toLight));
                const double md = d + 1;
                attenuation = d > a[3] ? 0.0 : 1 / (a[0] + md * (a[1] + md * a[2]) + 0.000001);
                if (light.type == kSimpleSpot) {
                    const double low = light.rows[3][1], high = light.rows[3][0];
                    const double t = std::clamp((along - low) / (high - low), 0.0, 1.0);
                    attenuation *= t * t * (3 - 2 * t);
                }
                for (double& c : ambient) {
                    c *= attenuation;
                }
            }
        }
        const double nl = Dot(n, l);
        const double nh = Dot(n, Normalized({e[0] + l[0], e[1] + l[1], e[2] + l[2]}));
        const double diffuse = std::max(nl, 0.0);
        const double specular = nl < 0 || nh < 0 ? 0.0 : std::pow(std::max(nh, 0.0), exponent);
        for (int i = 0; i < 3; ++i) {
            sums.ambient[i] += ambient[i];
            sums.diffuse[i] += (light.flags & 1) ? light.color[i] * diffuse * attenuation : 0.0;
            sums.specular[i] += (light.flags & 2) ? specularColor[i] * specular * attenuation : 0.0;
        }
    }
    for (double& c : sums.ambient) {
        c = lights.empty() ? 0.0 : c / static_cast<double>(lights.size());
    }
    return sums;
}

/// The record as the text's structure, assigned field by field.
std::string RecordText(const LightRecord& light) {
    std::string text = "        r = (LightInfoRecord)0;\n";
    text += "        r.color = " + Float3(light.color) + ";\n";
    text += "        r.intensity = " + Number(light.intensity) + ";\n";
    text += "        r.position = " + Float3(light.position) + ";\n";
    text += "        r.type = " + std::to_string(light.type) + "u;\n";
    text += "        r.direction = " + Float3(light.direction) + ";\n";
    text += "        r.flags = " + std::to_string(light.flags) + "u;\n";
    text += "        r.textureIndex = " + std::to_string(light.textureIndex) + ";\n";
    text += "        r.textureOffset = float2(" + Number(light.textureOffset[0]) + ", " +
            Number(light.textureOffset[1]) + ");\n";
    text += "        r.textureScale = float2(" + Number(light.textureScale[0]) + ", " +
            Number(light.textureScale[1]) + ");\n";
    for (int i = 0; i < 4; ++i) {
        text += "        r.rows[" + std::to_string(i) + "] = " + Float4(light.rows[i]) + ";\n";
    }
    return text;
}

/// `text` with its one `from` replaced by `to`.
std::string ReplaceOnce(std::string text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    EXPECT_EQ(text.find(from, at + 1), std::string::npos) << from;
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

// Every record of the light buffer, by its kind: photometric lights by the inverse square of the distance in
// their own frame, the spot also by its cone (above the half-intensity cosine, between it and the cut-off,
// below the cut-off), the web by the atlas at its latitude and longitude; the simple lights by their
// falloff terms up to their range and the spot between its two cosines, with their own ambient and specular
// colours; each light's flags switch its diffuse and specular terms, and the ambient sum is the mean over
// the buffer. The buffer and the atlas are stand-ins of the probe, so that nothing needs binding.
TEST_F(BasicMaterialProbe, ManyLightsSumEachRecordOfTheBufferAsItsKindFallsOff) {
    const V3 p = {0.5, -0.25, 1.0}, n = Normalized({0.2, 0.3, 0.9}), e = Normalized({0.3, 0.1, 0.9});
    const double exponent = 8.0;
    const V3 above = {1.5, 2.0, 3.0}, down = Normalized({-0.6, -0.6, -0.5});
    const std::array<std::array<double, 4>, 4> frame = {
        {{2.0, 0.1, 0.0, 0.0}, {0.0, 1.0, 0.2, 0.0}, {0.0, 0.0, 0.5, 0.0}, {0.1, -0.2, 0.3, 1.0}}};
    const std::array<std::array<double, 4>, 4> simple = {
        {{0.1, 0.2, 0.3, 0.0}, {0.7, 0.5, 0.3, 0.0}, {0.5, 0.25, 0.125, 10.0}, {0.99, 0.5, 0.0, 1.0}}};
    const auto photometric = [&](unsigned type, unsigned flags, std::array<double, 2> offset) {
        return LightRecord{{0.9, 0.6, 0.3}, 3.0, above, type, down, flags, 2, offset, {0.5, 0.25}, frame};
    };
    const auto simpleLight = [&](unsigned type, unsigned flags, double range) {
        LightRecord light{{0.4, 0.8, 0.6}, 1.0, above, type, down, flags, 0, {0, 0}, {0, 0}, simple};
        light.rows[2][3] = range;
        return light;
    };
    const std::vector<std::vector<LightRecord>> sets = {
        {photometric(1, 3, {0, 0})},
        {photometric(2, 1, {0, 0})},
        {photometric(3, 3, {0.8, 0.5})},
        {photometric(3, 3, {0.97, 0.9})},
        {photometric(3, 3, {0.99, 0.96})},
        {photometric(4, 2, {0.125, 0.0625})},
        {simpleLight(kSimpleDirectional, 3, 0)},
        {simpleLight(kSimplePoint, 3, 10.0)},
        {simpleLight(kSimplePoint, 3, 2.0)},
        {simpleLight(kSimpleSpot, 3, 10.0)},
        {photometric(1, 2, {0, 0}), simpleLight(kSimpleDirectional, 1, 0),
         simpleLight(kSimplePoint, 0, 10.0)},
    };
    std::string records =
        "static int gProbeSet;\n"
        "uint ProbeCount() {\n";
    for (std::size_t s = 0; s < sets.size(); ++s) {
        records += "    if (gProbeSet == " + std::to_string(s) + ") return " +
                   std::to_string(sets[s].size()) + "u;\n";
    }
    records +=
        "    return 0u;\n}\n"
        "LightInfoRecord ProbeLight(uint i) {\n"
        "    LightInfoRecord r = (LightInfoRecord)0;\n";
    for (std::size_t s = 0; s < sets.size(); ++s) {
        for (std::size_t i = 0; i < sets[s].size(); ++i) {
            records += "    if (gProbeSet == " + std::to_string(s) + " && i == " + std::to_string(i) +
                       "u) {\n" + RecordText(sets[s][i]) + "    }\n";
        }
    }
    records += "    return r;\n}\n";
    std::string text(kBasicMaterialTexts.direct3D10);
    text.resize(text.find("TECHNIQUE Main"));
    text = ReplaceOnce(text, "StructuredBuffer<LightInfoRecord> LightInfo : LightInfoArray;", records);
    text =
        ReplaceOnce(text, "LightInfo.GetDimensions(count, stride);", "count = ProbeCount(); stride = 144u;");
    text = ReplaceOnce(text, "LightInfo[i]", "ProbeLight(i)");
    text = ReplaceOnce(text, "Texture2DArray<float> IESTexture : IESArray;",
                       "struct ProbeAtlas {\n"
                       "    float SampleLevel(SamplerState unused, float3 uvw, float lod) {\n"
                       "        return 0.25 + uvw.x + 0.5 * uvw.y + 0.125 * uvw.z;\n"
                       "    }\n"
                       "};\n"
                       "static ProbeAtlas IESTexture;\n");
    text +=
        "float4 PS_Probe(float4 position : SV_Position) : SV_Target {\n"
        "    int row = int(position.x);\n"
        "    gProbeSet = row / 3;\n"
        "    LightSums s = ComputeLighting(" +
        Float3(n) + ", " + Float3(e) + ", " + Float3(p) + ", " + Number(exponent) +
        ");\n"
        "    int term = row - 3 * gProbeSet;\n"
        "    return float4(term == 0 ? s.ambient : term == 1 ? s.diffuse : s.specular, 1.0);\n"
        "}\n";
    const AutoPtr<EffectInstance> instance =
        MakeInstance(PixelProbeEffect(HlslProbeAsGlsl(text, "PS_Probe", "-DMANY_LIGHT -DSPECULAR")));
    const int width = static_cast<int>(3 * sets.size());
    const AutoPtr<ATarget> target = MakeTarget(Objects::EFORMAT_R32G32B32A32_FLOAT, 1, width, 1);
    RenderInto({target}, nullptr, [&] { Draw(MakeQuad(), instance); });
    const Image pixels = ReadBack(target);
    for (std::size_t s = 0; s < sets.size(); ++s) {
        const Sums expected = ExpectedSums(sets[s], p, n, e, exponent);
        const V3* terms[] = {&expected.ambient, &expected.diffuse, &expected.specular};
        for (int term = 0; term < 3; ++term) {
            for (int c = 0; c < 3; ++c) {
                const double value = (*terms[term])[static_cast<std::size_t>(c)];
                EXPECT_NEAR(pixels.At(static_cast<int>(3 * s) + term, 0)[c], value,
                            1e-5 + 1e-4 * std::abs(value))
                    << "set " << s << ", term " << term << ", channel " << c;
            }
        }
    }
}

} // namespace
} // namespace Vyr::Test
