// Steps of the voxelize text, which only Direct3D 11 draws: glslang compiles the text with a probe stage that
// calls its functions, spirv-cross turns it into GLSL, and the OpenGL driver runs it, one case per pixel of a
// float target. The values are computed here from the formulas.

#include "materials/HlslLiterals.h"
#include "shaders/VoxelizeTexts.h"
#include "support/PictureTest.h"
#include "support/PixelProbe.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

namespace Vyr::Test {
namespace {

using namespace Devices;
using V3 = std::array<double, 3>;

struct Case {
    std::string expression; ///< A float4.
    std::array<double, 4> expected;
};

class VoxelizeProbe : public PictureTest {
protected:
    VoxelizeProbe() : PictureTest(4, 4) {}

    /// Each case drawn into a pixel of its own, after the probe's own `functions`, from the text changed by
    /// `edits` (each the first place of a text and what replaces it) under `macros`.
    void Expect(const std::vector<Case>& cases, const std::string& functions = "",
                const std::vector<std::pair<std::string, std::string>>& edits = {},
                const std::string& macros = "") {
        std::string text(kVoxelizeTexts.direct3D11);
        text.resize(text.find("technique10 Main"));
        for (const auto& [from, to] : edits) {
            const std::size_t at = text.find(from);
            EXPECT_NE(at, std::string::npos) << from;
            if (at != std::string::npos) {
                text.replace(at, from.size(), to);
            }
        }
        std::string body = "    int row = int(position.x);\n";
        for (std::size_t i = 0; i < cases.size(); ++i) {
            body += "    if (row == " + std::to_string(i) + ") return " + cases[i].expression + ";\n";
        }
        const std::string probe = functions +
                                  "float4 PS_Probe(float4 position : SV_Position) : SV_Target {\n" + body +
                                  "    return float4(-5.0, -5.0, -5.0, -5.0);\n}\n";
        const AutoPtr<EffectInstance> instance =
            MakeInstance(PixelProbeEffect(HlslProbeAsGlsl(text + "\n" + probe, "PS_Probe", macros)));
        const int count = static_cast<int>(cases.size());
        const AutoPtr<ATarget> target = MakeTarget(Objects::EFORMAT_R32G32B32A32_FLOAT, 1, count, 1);
        RenderInto({target}, nullptr, [&] { Draw(MakeQuad(), instance); });
        const Image pixels = ReadBack(target);
        for (int i = 0; i < count; ++i) {
            for (int c = 0; c < 4; ++c) {
                const double expected =
                    cases[static_cast<std::size_t>(i)].expected[static_cast<std::size_t>(c)];
                EXPECT_NEAR(pixels.At(i, 0)[c], expected, 1e-5 * std::max(1.0, std::abs(expected)))
                    << cases[static_cast<std::size_t>(i)].expression << ", component " << c;
            }
        }
    }
};

// A map's channel is read at the coordinates through its transform, tinted, and inverted on request; the
// alpha passes. The map here gives its coordinates as red and green.
TEST_F(VoxelizeProbe, AChannelIsReadThroughItsTransformTintedAndMaybeInverted) {
    const std::string call =
        "SampleChannel(gDiffuseColorMap, gDiffuseColorMapSampler, "
        "float4x4(2, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0.5, 0, 0, 1), float3(0.5, 2.0, 4.0), ";
    Expect({{call + "false, float2(0.25, 0.75))", {0.5, 1.5, 1.0, 0.5}},
            {call + "true, float2(0.25, 0.75))", {0.5, -0.5, 0.0, 0.5}}},
           "", {{"float4 color = map.Sample(state, at);", "float4 color = float4(at, 0.25, 0.5);"}});
}

// The overlay blend doubles the product of a channel below one half, and screens it above; the average is
// the mean of the channels.
TEST_F(VoxelizeProbe, OverlayAndAverageFollowTheirFormulas) {
    std::vector<Case> cases;
    for (const auto& [a, b] : {std::pair{V3{0.2, 0.6, 0.49}, V3{0.5, 0.3, 0.9}},
                               std::pair{V3{0.8, 0.1, 0.51}, V3{0.25, 0.75, 0.4}}}) {
        Case overlay{"float4(Overlay(" + Float3(a) + ", " + Float3(b) + "), Average(" + Float3(a) + "))", {}};
        for (int i = 0; i < 3; ++i) {
            overlay.expected[static_cast<std::size_t>(i)] =
                a[i] < 0.5 ? 2 * a[i] * b[i] : 1 - 2 * (1 - a[i]) * (1 - b[i]);
        }
        overlay.expected[3] = (a[0] + a[1] + a[2]) / 3;
        cases.push_back(overlay);
    }
    Expect(cases);
}

struct Light {
    unsigned type;
    V3 position;
    V3 direction;
    double intensity;
    std::array<double, 2> cone;    ///< The photometric spot's half-intensity cosine and cut-off.
    std::array<double, 4> falloff; ///< The simple lights' constant, linear and squared terms, and range.
    std::array<double, 2> spot;    ///< The simple spot's inner and outer cosine.
};

std::string Record(const Light& light) {
    const auto& f = light.falloff;
    return "LightInfoRecord r = (LightInfoRecord)0;\n"
           "        r.type = " +
           std::to_string(light.type) + "u;\n        r.position = " + Float3(light.position) +
           ";\n        r.direction = " + Float3(light.direction) +
           ";\n        r.intensity = " + Number(light.intensity) + ";\n        r.textureOffset = float2(" +
           Number(light.cone[0]) + ", " + Number(light.cone[1]) +
           ");\n"
           "        r.rows[0] = float4(1.0, 0.0, 0.0, 0.0);\n"
           "        r.rows[1] = float4(0.0, 1.0, 0.0, 0.0);\n"
           "        r.rows[2] = float4(" +
           Number(f[0]) + ", " + Number(f[1]) + ", " + Number(f[2]) + ", " + Number(f[3]) +
           ");\n"
           "        r.rows[3] = float4(" +
           Number(light.spot[0]) + ", " + Number(light.spot[1]) + ", 0.0, 1.0);\n";
}

double Smoothstep(double low, double high, double x) {
    const double t = std::clamp((x - low) / (high - low), 0.0, 1.0);
    return t * t * (3 - 2 * t);
}

// The direction towards each kind of light and its strength at the point: the photometric lights fall off
// with the square of the distance in the light's frame (here one that keeps distances), the spot also with
// its cone, above, within and below it; the simple point and spot lights with their falloff terms up to
// their range, the spot between its two cosines; a directional light is at full strength along its
// direction.
TEST_F(VoxelizeProbe, EachLightReachesThePointAsItsKindFallsOff) {
    constexpr unsigned kDirectional = 65536, kPoint = 131072, kSpot = 196608;
    const V3 p = {0.5, -0.25, 1.0};
    const V3 above = {1.5, 2.0, 0.0}, down = {-0.2, -0.9, 0.1};
    const Light lights[] = {
        {1, above, down, 3.0, {0.9, 0.5}, {0, 0, 1, 0}, {0, 0}},
        {2, above, down, 3.0, {0.9, 0.5}, {0, 0, 1, 0}, {0, 0}},
        {3, above, down, 3.0, {0.8, 0.5}, {0, 0, 1, 0}, {0, 0}},
        {3, above, down, 3.0, {0.95, 0.5}, {0, 0, 1, 0}, {0, 0}},
        {3, above, down, 3.0, {0.999, 0.99}, {0, 0, 1, 0}, {0, 0}},
        {kDirectional, above, down, 3.0, {0, 0}, {0, 0, 0, 0}, {0, 0}},
        {kPoint, above, down, 1.0, {0, 0}, {0.5, 0.25, 0.125, 10.0}, {0, 0}},
        {kPoint, above, down, 1.0, {0, 0}, {0.5, 0.25, 0.125, 2.0}, {0, 0}},
        {kSpot, above, down, 1.0, {0, 0}, {0.5, 0.25, 0.125, 10.0}, {0.99, 0.8}},
    };
    std::vector<Case> cases;
    std::string functions;
    for (const Light& light : lights) {
        V3 toLight{}, l{};
        double distance2 = 0;
        for (int i = 0; i < 3; ++i) {
            toLight[i] = light.position[i] - p[i];
            distance2 += toLight[i] * toLight[i];
        }
        const double d = std::sqrt(distance2);
        double along = 0; // the record's direction is taken as it stands
        for (int i = 0; i < 3; ++i) {
            l[i] = toLight[i] / d;
            along -= l[i] * light.direction[i];
        }
        double attenuation = 1;
        if (light.type <= 4) {
            attenuation = light.intensity / distance2;
            if (light.type == 2) {
                attenuation *= std::clamp(along, 0.0, 1.0);
            }
            if (light.type == 3) {
                const auto [half, cut] = light.cone;
                attenuation *= along > half  ? std::pow(along, std::log(0.5) / std::log(half))
                               : along < cut ? 0.0
                                             : 0.5 * (along - cut) / (half - cut);
            }
        } else if (light.type == kDirectional) {
            l = {-light.direction[0], -light.direction[1], -light.direction[2]};
        } else {
            const auto& f = light.falloff;
            const double md = d + 1;
            attenuation = d > f[3] ? 0.0 : 1 / (f[0] + md * (f[1] + md * f[2]) + 0.000001);
            if (light.type == kSpot) {
                attenuation *= Smoothstep(light.spot[1], light.spot[0], along);
            }
        }
        const std::string name = "Light" + std::to_string(cases.size());
        functions += "float4 " + name + "() {\n        " + Record(light) + "        return LightAt(r, " +
                     Float3(p) + ");\n}\n";
        cases.push_back({name + "()", {l[0], l[1], l[2], attenuation}});
    }
    Expect(cases, functions);
}

// The diffuse blend methods between the first colour and the second, which brings its alpha: a product, the
// first's red by the alpha, blends by the alpha and the factor or by the alpha squared, a grey blend by the
// factor, and the overlay mixed half way and tinted half way; the others keep the first colour.
TEST_F(VoxelizeProbe, EachBlendMethodMixesTheTwoColours) {
    const V3 first = {0.2, 0.6, 0.45}, second = {0.5, 0.3, 0.9}, tint = {0.5, 1.0, 0.75};
    const double alpha = 0.6, factor = 0.25;
    const auto mix = [](const V3& a, const V3& b, double t) {
        return V3{a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t, a[2] + (b[2] - a[2]) * t};
    };
    V3 product{}, overlay{}, tinted{};
    for (int i = 0; i < 3; ++i) {
        product[i] = first[i] * second[i];
        overlay[i] = first[i] < 0.5 ? 2 * first[i] * second[i] : 1 - 2 * (1 - first[i]) * (1 - second[i]);
    }
    const V3 mixed = mix(first, overlay, 0.5);
    for (int i = 0; i < 3; ++i) {
        tinted[i] = mixed[i] + (mixed[i] * tint[i] - mixed[i]) * 0.5;
    }
    const double grey = (second[0] + second[1] + second[2]) / 3;
    const V3 expected[] = {first,
                           product,
                           {first[0] * alpha, first[0] * alpha, first[0] * alpha},
                           mix(first, second, alpha * factor),
                           mix(first, second, alpha * alpha),
                           mix({first[0], first[0], first[0]}, {grey, grey, grey}, factor),
                           product,
                           first,
                           tinted,
                           first};
    std::vector<Case> cases;
    for (int method = 0; method < 10; ++method) {
        const V3& e = expected[method];
        cases.push_back({"BlendBy(" + std::to_string(method) + ")", {e[0], e[1], e[2], 0}});
    }
    const std::string functions =
        "float4 BlendBy(int method) {\n"
        "    probeBlendMethod = method;\n"
        "    return float4(Blend(" +
        Float3(first) + ", float4(" + Float3(second) + ", " + Number(alpha) + "), " + Number(factor) +
        "), 0.0);\n}\n";
    Expect(cases, functions,
           {{"float4 gTintColor : TintColor", "float4 gTintColorUnbound : TintColor"},
            {"// ---- The lights", "static int probeBlendMethod = 0;\nstatic float4 gTintColor = float4(" +
                                       Number(tint[0]) + ", " + Number(tint[1]) + ", " + Number(tint[2]) +
                                       ", 1.0);\n"},
            {"switch (gDiffuseBlendMethod)", "switch (probeBlendMethod)"}});
}

// A pixel adds its lit colour, scaled by the level, with the cut-out times the extra alpha as its alpha,
// tinted and weighted by its coverage, to the three faces of its voxel that its normal faces, each by the
// size of that component of the normal; the voxel is where the point falls in the volume, wrapped.
TEST_F(VoxelizeProbe, APixelAddsItsColourToTheFacesThatItsNormalFaces) {
    const V3 colour = {0.3, 0.6, 0.9}, lit = {0.5, 0.25, 1.0}, tint = {0.5, 1.0, 0.75};
    const double level = 2.0, cutout = 0.5, extraAlpha = 0.8, tintAlpha = 0.9, coverage = 0.75;
    const V3 normal = {0.48, -0.6, 0.64}; // of unit length
    std::array<double, 4> added{};
    for (int i = 0; i < 3; ++i) {
        added[static_cast<std::size_t>(i)] = level * colour[i] * lit[i] * tint[i] * coverage;
    }
    added[3] = cutout * extraAlpha * tintAlpha * coverage;
    std::vector<Case> cases;
    for (const double sign : {1.0, -1.0}) {
        for (int face = 0; face < 6; ++face) {
            // +x, -x, +y, -y, +z, -z
            const double toward = sign * normal[static_cast<std::size_t>(face / 2)] * (face % 2 ? -1 : 1);
            const double weight = std::max(toward, 0.0);
            cases.push_back({"VoxelFace(" + Number(sign) + ", " + std::to_string(face) + ")",
                             {added[0] * weight, added[1] * weight, added[2] * weight, added[3] * weight}});
        }
    }
    // The volume spans 128 voxels of 0.25: (1.3, -2.9, 40.1) lies in voxel (5, 116, 32).
    cases.push_back({"VoxelOf()", {5, 116, 32, 3}});
    const std::string functions =
        "void RunPixel(float sign) {\n"
        "    for (int i = 0; i < 6; ++i) probeFaces[i] = float4(0.0, 0.0, 0.0, 0.0);\n"
        "    probeCalls = 0;\n"
        "    VoxelVertex vertex = (VoxelVertex)0;\n"
        "    vertex.varyings.worldPosition = float3(1.3, -2.9, 40.1);\n"
        "    vertex.varyings.normal = sign * " +
        Float3({normal[0] * 3, normal[1] * 3, normal[2] * 3}) +
        ";\n"
        "    vertex.coverage = " +
        Number(coverage) +
        ";\n"
        "    PS_Voxelize(vertex);\n"
        "}\n"
        "float4 VoxelFace(float sign, int face) {\n"
        "    RunPixel(sign);\n"
        "    return probeFaces[face];\n"
        "}\n"
        "float4 VoxelOf() {\n"
        "    RunPixel(1.0);\n"
        "    return float4(float3(probeVoxel), float(probeCalls));\n"
        "}\n";
    // Values the probe fixes in place of the unbound constants.
    const auto fixed = [](const std::string& type, const std::string& name) {
        return std::pair<std::string, std::string>{type + " " + name + " :", type + " " + name + "Unbound :"};
    };
    const std::string statics =
        "static float3 gDiffuseColor = " + Float3(colour) +
        ";\nstatic float gDiffuseLevel = " + Number(level) +
        ";\nstatic float gCutoutOpacity = " + Number(cutout) +
        ";\nstatic float4 gExtraColorAndAlpha = float4(1.0, 1.0, 1.0, " + Number(extraAlpha) +
        ");\nstatic float4 gTintColor = float4(" + Number(tint[0]) + ", " + Number(tint[1]) + ", " +
        Number(tint[2]) + ", " + Number(tintAlpha) +
        ");\nstatic float gVoxelSize = 0.25;\n"
        "static float4 probeFaces[6];\nstatic int3 probeVoxel;\nstatic int probeCalls;\n";
    Expect(cases, functions,
           {fixed("float3", "gDiffuseColor"),
            fixed("float", "gDiffuseLevel"),
            fixed("float", "gCutoutOpacity"),
            fixed("float4", "gExtraColorAndAlpha"),
            fixed("float4", "gTintColor"),
            fixed("float", "gVoxelSize"),
            {"// ---- The lights", statics + "// ---- The lights"},
            // The lights and the volume are the probe's: a fixed light sum, and faces that it keeps.
            {"float3 SummedDiffuse(Varyings v, float3 N) {",
             "float3 SummedDiffuse(Varyings v, float3 N) {\n    return " + Float3(lit) +
                 ";\n}\nfloat3 SummedDiffuseOfTheScene(Varyings v, float3 N) {"},
            {"void AddToVoxel(int3 voxel, int face, float4 color) {",
             "void AddToVoxel(int3 voxel, int face, float4 color) {\n"
             "    probeFaces[face] += color;\n    probeVoxel = voxel;\n    ++probeCalls;\n}\n"
             "void AddToTheVolume(int3 voxel, int face, float4 color) {"}},
           "-DTINT_COLOR -DCUTOUT_OPACITY");
}

// The vertex stage places the point and its normal in the world, through the instance's rows first where
// there are some, and hands on the texture coordinate and the vertex colour, read as BGRA when it came as a
// 32-bit word.
TEST_F(VoxelizeProbe, TheVertexStagePlacesThePointAndHandsOnItsColour) {
    const std::string functions =
        "Varyings RunVertex(bool asWord) {\n"
        "    gVertexColorIsDword = asWord;\n"
        "    VertexInput input = (VertexInput)0;\n"
        "    input.position = float3(0.5, -0.25, 1.0);\n"
        "    input.normal = float3(1.2, 0.0, 1.6);\n"
        "    input.uv = float2(0.375, 0.625);\n"
        "    input.color = float4(0.2, 0.4, 0.6, 0.8);\n"
        "#ifdef INSTANCED\n"
        "    input.instanceRow0 = float4(1.0, 0.0, 0.0, 0.0);\n"
        "    input.instanceRow1 = float4(0.0, 0.0, 1.0, 0.0);\n"
        "    input.instanceRow2 = float4(0.0, -1.0, 0.0, 0.0);\n"
        "    input.instanceRow3 = float4(10.0, 0.0, 0.0, 1.0);\n"
        "#endif\n"
        "    return VS_UberSorbel(input);\n"
        "}\n";
    // The world scales by 2 and moves by (1, 2, 3); its normals turn a quarter about z.
    const std::vector<std::pair<std::string, std::string>> edits = {
        {"float4x4 gWorld : World;", "float4x4 gWorldUnbound : World;"},
        {"float4x4 gWorldInverseTranspose :", "float4x4 gWorldInverseTransposeUnbound :"},
        {"bool gVertexColorIsDword :", "bool gVertexColorIsDwordUnbound :"},
        {"// ---- The stages",
         "static float4x4 gWorld = float4x4(2.0, 0.0, 0.0, 0.0, 0.0, 2.0, 0.0, 0.0, 0.0, 0.0, 2.0, 0.0, 1.0, "
         "2.0, "
         "3.0, 1.0);\n"
         "static float4x4 gWorldInverseTranspose = float4x4(0.0, 1.0, 0.0, 0.0, -1.0, 0.0, 0.0, 0.0, 0.0, "
         "0.0, "
         "1.0, 0.0, 0.0, 0.0, 0.0, 1.0);\n"
         "static bool gVertexColorIsDword = false;\n"}};
    const std::string macros = "-DDIFFUSE_COLOR_VERTEX -DDIFFUSE_COLOR_MAP";
    Expect({{"RunVertex(false).color", {0.2, 0.4, 0.6, 0.8}},
            {"RunVertex(true).color", {0.6, 0.4, 0.2, 0.8}},
            {"float4(RunVertex(false).worldPosition, 1.0)", {2, 1.5, 5, 1}},
            {"float4(RunVertex(false).normal, 0.0)", {0, 0.6, 0.8, 0}},
            {"float4(RunVertex(false).uv, 0.0, 0.0)", {0.375, 0.625, 0, 0}},
            {"RunVertex(false).shadowPosition", {0, 0, 0, 1}}},
           functions, edits, macros);
    // An instance turned a quarter about x and moved by 10 along x.
    Expect({{"float4(RunVertex(false).worldPosition, 1.0)", {22, 0, 2.5, 1}},
            {"float4(RunVertex(false).normal, 0.0)", {0.8, 0.6, 0, 0}}},
           functions, edits, macros + " -DINSTANCED");
    // Without a colour or a map the point is white and has no texture coordinate.
    Expect({{"VS_UberSorbel((VertexInput)0).color", {1, 1, 1, 1}},
            {"float4(VS_UberSorbel((VertexInput)0).uv, 0.0, 0.0)", {0, 0, 0, 0}}},
           "", edits);
}

// The geometry stage draws a triangle along the axis that shows it largest, each corner through that axis's
// matrix, with the share of a voxel's footprint that it covers; a sliver below a twentieth of one is dropped.
// The stage writes into a stream of the probe's own, which keeps what it is given.
TEST_F(VoxelizeProbe, TheGeometryStageDrawsATriangleAlongItsLargestAxis) {
    const std::string functions =
        "float4 RunTriangle(float3 a, float3 b, float3 c) {\n"
        "    Varyings corners[3];\n"
        "    corners[0] = (Varyings)0;\n"
        "    corners[1] = (Varyings)0;\n"
        "    corners[2] = (Varyings)0;\n"
        "    corners[0].worldPosition = a;\n"
        "    corners[1].worldPosition = b;\n"
        "    corners[2].worldPosition = c;\n"
        "    VoxelStream stream = (VoxelStream)0;\n"
        "    GS_UberSorbelVoxelize(corners, stream);\n"
        "    return float4(stream.positions[0].x, stream.positions[2].y + stream.positions[2].z, "
        "stream.coverage,\n"
        "                  float(stream.appended) + 10.0 * float(stream.strips));\n"
        "}\n";
    // Axis k moves by 100 (k + 1) along x; a voxel's footprint is 0.5 squared over 2 samples, 0.125.
    const std::string matrices = "float4x4(1.0, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0, ";
    const std::vector<std::pair<std::string, std::string>> edits = {
        {"float4x4 gVoxelizationWVP[3] :", "float4x4 gVoxelizationWVPUnbound[3] :"},
        {"float gVoxelSize :", "float gVoxelSizeUnbound :"},
        {"int gVoxelMultiSample :", "int gVoxelMultiSampleUnbound :"},
        {"[maxvertexcount(3)]",
         "static float4x4 gVoxelizationWVP[3] = {" + matrices + "100.0, 0.0, 0.0, 1.0), " + matrices +
             "200.0, 0.0, 0.0, 1.0), " + matrices +
             "300.0, 0.0, 0.0, 1.0)};\n"
             "static float gVoxelSize = 0.5;\n"
             "static int gVoxelMultiSample = 2;\n"
             "struct VoxelStream {\n"
             "    uint appended, strips;\n"
             "    float4 positions[3];\n"
             "    float coverage;\n"
             "};\n"
             "void Append(inout VoxelStream stream, VoxelVertex v) {\n"
             "    if (stream.appended < 3) stream.positions[stream.appended] = v.position;\n"
             "    stream.coverage = v.coverage;\n"
             "    stream.appended += 1;\n"
             "}\n"
             "void RestartStrip(inout VoxelStream stream) { stream.strips += 1; }\n"
             "[maxvertexcount(3)]"},
        {"inout TriangleStream<VoxelVertex> output", "inout VoxelStream output"},
        {"output.Append(vertex);", "Append(output, vertex);"},
        {"output.RestartStrip();", "RestartStrip(output);"}};
    Expect(
        {// Facing z, half a unit: all of a voxel.
         {"RunTriangle(float3(0.0, 0.0, 0.0), float3(1.0, 0.0, 0.0), float3(0.0, 1.0, 0.0))",
          {300, 1, 1, 13}},
         // Facing x, 0.03: 0.24 of one.
         {"RunTriangle(float3(0.0, 0.0, 0.0), float3(0.0, 0.2, 0.0), float3(0.0, 0.0, 0.3))",
          {100, 0.3, 0.24, 13}},
         // Facing y, 0.025: 0.2 of one.
         {"RunTriangle(float3(0.0, 0.0, 0.0), float3(0.5, 0.0, 0.0), float3(0.0, 0.0, -0.1))",
          {200, -0.1, 0.2, 13}},
         // Larger along x than along y, and largest along z.
         {"RunTriangle(float3(0.0, 0.0, 0.0), float3(0.0, 1.0, 0.0), float3(3.0, 0.0, -1.0))",
          {300, -1, 1, 13}},
         // 0.005, a sliver.
         {"RunTriangle(float3(0.0, 0.0, 0.0), float3(0.1, 0.0, 0.0), float3(0.0, 0.1, 0.0))", {0, 0, 0, 0}}},
        functions, edits);
}

// A face of a voxel is a pair of words in the volume, after the faces before it in its row and a border on
// each side; a colour adds to it in fixed point, scaled down by the multiplier and split over the samples,
// as red and green in the first word and blue and alpha in the second, each at most the range.
TEST_F(VoxelizeProbe, AColourAddsToItsFaceOfTheVolumeInFixedPoint) {
    const std::string functions =
        "float4 VoxelAdd(int k) {\n"
        "    probeAdds = 0;\n"
        "    AddToVoxel(int3(5, 7, 9), 3, float4(0.1, 0.2, 0.6, 0.25));\n"
        "    uint value = probeValues[k];\n"
        "    return float4(float(probeAddresses[k]), float(value >> 16),\n"
        "                  float(value & 65535u), float(probeAdds));\n"
        "}\n";
    const std::vector<std::pair<std::string, std::string>> edits = {
        {"int gVoxelMultiSample :", "int gVoxelMultiSampleUnbound :"},
        {"float gVoxelColorMultiplier :", "float gVoxelColorMultiplierUnbound :"},
        {"RWByteAddressBuffer gVoxels : VCTVoxelsBuffer : register(u1);",
         "static int gVoxelMultiSample = 2;\n"
         "static float gVoxelColorMultiplier = 0.5;\n"
         "static uint probeAddresses[2];\n"
         "static uint probeValues[2];\n"
         "static int probeAdds = 0;\n"
         "void ProbeAdd(uint address, uint value, out uint original) {\n"
         "    if (probeAdds < 2) {\n"
         "        probeAddresses[probeAdds] = address;\n"
         "        probeValues[probeAdds] = value;\n"
         "    }\n"
         "    probeAdds += 1;\n"
         "    original = 0u;\n"
         "}\n"},
        {"gVoxels.InterlockedAdd(address * 8u, ", "ProbeAdd(address * 8u, "},
        {"gVoxels.InterlockedAdd(address * 8u + 4u, ", "ProbeAdd(address * 8u + 4u, "}};
    // Rows of 6 faces of 128 voxels and two borders, 780 words; the voxel (5, 7, 9) of face 3 is at
    // (5 + 1 + 3 * 130, 8, 10) of the volume. 2048 steps a sample: (0.2, 0.4, 1.2, 0.25) of them.
    const double address = 8.0 * (10 * 780 * 130 + 8 * 780 + 396);
    Expect({{"VoxelAdd(0)", {address, 410, 819, 2}}, {"VoxelAdd(1)", {address + 4, 2048, 512, 2}}}, functions,
           edits);
}

} // namespace
} // namespace Vyr::Test
