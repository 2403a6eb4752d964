// The advanced material's glossy and diffuse terms of voxel cone tracing, as its HLSL text has it: the
// clipmap's functions are cut from the text and compiled with a probe stage, whose volume is a structure of
// the probe that answers every sample with one value, or one for each level of the clipmap, so that no
// texture needs binding; the settings are constants of the probe. The march is followed on the processor.

#include "materials/SorbelProbe.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

namespace Vyr::Test {
namespace {

using namespace Devices;

constexpr float kVoxel = 0.1f;
constexpr float kMaxTrace = 4.0f;
constexpr float kMinCone = 5.0f;
constexpr float kJitter = 0.25f;
constexpr float kColorMultiplier = 2.0f;
const float kSky[3] = {0.2f, 0.4f, 0.6f};
// The clipmap's centre and the direction towards the viewer; the shaded point is the origin, on a floor
// facing +z.
const float kCenter[3] = {4.0f, 0.0f, 0.0f};
const float kView[3] = {0.6f, 0.0f, 0.8f};

/// The text's functions of the clipmap and its cones, without the voxelization that follows them.
std::string ConeFunctions() {
    return SorbelSection("// ---- The voxel clipmap of voxel cone tracing", "#ifdef VCT_VOXELIZATION");
}

struct Medium {
    float color[3];
    float alpha;
};

/// What the glossy term gives at glossiness `g` in a medium that is the same at every voxel of every level,
/// seen from kView over a floor at the origin: the cone opens from the smallest aperture to 60 degrees as the
/// surface roughens (as the fifth power of roughness), steps as far as it is wide, and gathers each step's
/// colour as far as the steps before it let light through; what it lets through at its end brings the sky.
/// The volume answers its first `emptySamples` samples with nothing; a cone narrower than 10 degrees that
/// has met six empty steps in a row goes on as a cone of 10 degrees, without gathering, until it meets the
/// medium, which it then samples again at the same place as the narrow cone. With `byLevel` the medium is
/// scaled by (1 + l) / 4 at level l, as the probe's volume answers it between two levels.
std::array<double, 3> GlossyTerm(float g, const Medium& medium, int emptySamples = 0, bool byLevel = false) {
    const float pi = 3.14f; // the text's own
    const float rough = 1.0f - g;
    const float aperture = (kMinCone + (60.0f - kMinCone) * std::pow(rough, 5.0f)) / 180.0f * pi;
    float k = std::tan(aperture / 2.0f);
    float fast = std::tan(5.0f / 180.0f * pi);
    const bool fastAllowed = k < fast;
    k = k / (1.0f - k);
    fast = fast / (1.0f - fast);
    // The reflected direction over the floor, and the start moved back along the floor by three voxels.
    const float d[3] = {-kView[0], -kView[1], kView[2]};
    const float start[3] = {-3.0f * kVoxel * d[0], -3.0f * kVoxel * d[1], 0.0f};
    const auto level = [](const float* q) {
        const float dx = kCenter[0] - q[0], dy = kCenter[1] - q[1], dz = kCenter[2] - q[2];
        return std::log2(std::sqrt(dx * dx + dy * dy + dz * dz) / (64.0f * kVoxel)) + 1.0f;
    };
    const float origin[3] = {0, 0, 0};
    const float startLevel = std::max(0.0f, level(origin));
    float s = 0, l = startLevel, through = 1, previous = 1;
    double gathered = 0; // in units of the medium's colour
    bool fastMode = false;
    int zeroRun = 0, samples = 0;
    for (int step = 0; step < 512 && previous > 0.05f && s < kMaxTrace; ++step) {
        const float radius = s * (fastMode ? fast : k);
        const float length = std::max(2.0f * radius, kVoxel * std::exp2(l));
        const float t = s + length * kJitter;
        const float q[3] = {start[0] + d[0] * t, start[1] + d[1] * t, start[2] + d[2] * t};
        const float mq = std::max(level(q), 0.01f);
        l = std::max(std::max(startLevel, std::log2(2.0f * radius / kVoxel)), mq);
        EXPECT_LT(mq, 6.0f);
        EXPECT_LT(l, byLevel ? 6.0f : 9.0f) << "a level that the probe cannot tell";
        // Three faces of the two levels around l.
        const bool zero = samples + 6 <= emptySamples;
        EXPECT_TRUE(zero || samples >= emptySamples) << "a step that is partly empty";
        samples += 6;
        if (!fastMode && !zero) {
            const float w = byLevel ? (1.0f + l) / 4.0f : 1.0f;
            gathered += previous * w;
            previous = through;
            through *= std::pow(1.0f - medium.alpha * w, 4.0f);
        } else if (!fastMode) {
            previous = through;
        }
        if (!fastMode || zero) {
            s += length;
        }
        zeroRun = zero ? zeroRun + 1 : 0;
        fastMode = fastAllowed && zero && zeroRun > 5;
    }
    const double tau = std::pow(std::clamp(through - 0.3, 0.0, 1.0) / 0.7, 4.0);
    const double strength = 1.0 - std::pow(rough, 4.0);
    std::array<double, 3> term;
    for (int i = 0; i < 3; ++i) {
        term[i] = strength * (gathered * kColorMultiplier * medium.color[i] + tau * 3.0 * kSky[i]);
    }
    return term;
}

struct DiffuseTerm {
    std::array<double, 3> color;
    double occlusion, transmittance;
};

/// What the indirect diffuse term gives at the origin under the unit normal `N` in a medium that is the same
/// at every voxel of every level: nine cones of 40 degrees, each turned to the side of the normal, start a
/// voxel of half a level below the finest one reached at the origin, step as far as they are wide, and gather
/// each step's colour as far as the steps before it let light through; the medium's opacity, weakened near
/// the start, stops them, and fades levels beyond 7. The sky comes through what the cones let through. The
/// medium is scaled by (1 + l) / 4 at level l, as the probe's volume answers it between two levels.
DiffuseTerm DiffuseCones(const float* N, const Medium& medium) {
    const float pi = 3.14f; // the text's own
    const float directions[9][3] = {
        {0.0f, -0.422f, 0.907f},   {0.366f, 0.211f, 0.907f},   {-0.366f, 0.211f, 0.907f},
        {-0.453f, 0.785f, 0.423f}, {0.453f, 0.785f, 0.423f},   {-0.906f, 0.0f, 0.423f},
        {0.906f, 0.0f, 0.423f},    {-0.453f, -0.785f, 0.423f}, {0.453f, -0.785f, 0.423f}};
    const auto dot = [](const float* a, const float* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; };
    const auto level = [](const float* q) {
        const float dx = kCenter[0] - q[0], dy = kCenter[1] - q[1], dz = kCenter[2] - q[2];
        return std::log2(std::sqrt(dx * dx + dy * dy + dz * dz) / (64.0f * kVoxel));
    };
    const float origin[3] = {0, 0, 0};
    const float startLevel = std::max(0.0f, level(origin) + 1.0f) - 0.5f;
    const float v = kVoxel * std::exp2(startLevel);
    const float widest = std::max({std::abs(N[0]), std::abs(N[1]), std::abs(N[2])});
    const float aperture = 40.0f / 180.0f * pi;
    const float solidAngle = 2.0f * pi * (1.0f - std::cos(20.0f / 180.0f * pi));
    const float k = 2.0f * std::tan(aperture / 2.0f);
    DiffuseTerm term{};
    double color = 0, weights = 0, transmitted = 0; // colour in units of the medium's
    for (const float* direction : directions) {
        const float length = std::sqrt(dot(direction, direction));
        const float f[3] = {direction[0] / length, direction[1] / length, direction[2] / length};
        const float facing = dot(f, N);
        const float sign = facing > 0 ? 1.0f : -1.0f;
        const float d[3] = {sign * f[0], sign * f[1], sign * f[2]};
        float s = 0.5f * kVoxel * std::exp2(startLevel);
        const float along = dot(d, N);
        float start[3];
        for (int i = 0; i < 3; ++i) {
            start[i] = 2.0f * v * N[i] / widest - 2.0f * s * (d[i] - along * N[i]);
        }
        float o = 0, T = 1, C = 0;
        for (int step = 0; step < 256 && o < 1 && s < kMaxTrace; ++step) {
            const float q[3] = {start[0] + s * d[0], start[1] + s * d[1], start[2] + s * d[2]};
            const float mq = std::max(level(q), 0.0f) + 1.0f;
            const float D = s * k;
            float l = std::log2(D / kVoxel);
            EXPECT_TRUE(l < 10 && mq < 5) << "a cone that leaves the clipmap";
            l = std::max(std::max(startLevel, l), mq);
            EXPECT_LT(l, 6.0f) << "a level that the probe cannot tell";
            const float fade = std::clamp((9.0f - l) / 2.0f, 0.0f, 1.0f) * (1.0f + l) / 4.0f;
            const float a = medium.alpha * fade;
            o += (1 - o) * a / (1 + s);
            C += T * kColorMultiplier * fade;
            T *= std::clamp(1.0f - a * (0.1f + 0.9f * std::clamp(0.1f * s, 0.0f, 1.0f)), 0.0f, 1.0f);
            s += std::max(D, 1e-4f);
        }
        const float c = std::abs(facing);
        const double through = std::pow(T, 4.0) * std::clamp(d[2] + 1.0, 0.0, 1.0);
        color += C * solidAngle * c * 4.0;
        term.occlusion += std::clamp(1.0 - o, 0.0, 1.0) * f[2];
        transmitted += through * c;
        weights += c;
    }
    term.occlusion /= weights;
    term.transmittance = transmitted / weights;
    for (int i = 0; i < 3; ++i) {
        term.color[i] = color / 9.0 * medium.color[i] + term.transmittance * kSky[i] * 0.1;
    }
    return term;
}

class GlossyCone : public SorbelProbeTest {
protected:
    GlossyCone() : SorbelProbeTest(4, 4) {}

    /// The glossy term at glossiness `g` in `medium`, drawn by the driver.
    std::array<double, 3> Draw(float g, const Medium& medium, int emptySamples = 0, bool byLevel = false) {
        const Image image =
            Probe("return float4(AMIndirectSpecular(float3(0.0, 0.0, 0.0), float3(0.0, 0.0, 1.0), " +
                      Float3(kView) + ", " + Number(g) + ", " + Number(kJitter) + "), 1.0);",
                  medium, emptySamples, byLevel);
        return {image.At(1, 1)[0], image.At(1, 1)[1], image.At(1, 1)[2]};
    }

    static std::string Float3(const float* v) {
        return "float3(" + Number(v[0]) + ", " + Number(v[1]) + ", " + Number(v[2]) + ")";
    }

    /// The picture of a pixel stage whose `body` calls the clipmap's functions, drawn by the driver. With
    /// `byLevel`, the volume answers the medium scaled by (1 + level) / 4 of the clipmap level that the
    /// sample reads (found from the depth at which the level starts, for levels up to 6).
    Image Probe(const std::string& body, const Medium& medium, int emptySamples = 0, bool byLevel = false,
                const float* center = kCenter) {
        const auto constant = [](const char* type, const char* name, const std::string& value) {
            return std::string("static const ") + type + " " + name + " = " + value + ";\n";
        };
        const auto float3 = Float3;
        const std::string probe =
            "#define VCT_CONETRACING\n" + constant("float3", "gClipmapCenterWorld", float3(center)) +
            constant("float", "gLevel0VoxelSize", Number(kVoxel)) +
            constant("float", "gMaxTraceDistance", Number(kMaxTrace)) +
            constant("float", "gMinSpecularCone", Number(kMinCone)) +
            constant("float", "gVoxelColorMultiplier", Number(kColorMultiplier)) +
            constant("bool", "gEnableVCTEnvTexture", "false") +
            constant("float3", "gSkyColor", float3(kSky)) +
            "static int gSamples = 0;\n"
            "struct ProbeVolume {\n"
            "    float4 SampleLevel(SamplerState unused, float3 st, float lod) {\n"
            "        gSamples += 1;\n"
            "        float w = " +
            (byLevel ? "(1.0 + floor((st.z * 916.0 - 1.0) / 130.0 + 0.005)) / 4.0" : "1.0") +
            ";\n"
            "        return gSamples <= " +
            std::to_string(emptySamples) + " ? float4(0.0, 0.0, 0.0, 0.0) : w * float4(" +
            float3(medium.color) + ", " + Number(medium.alpha) +
            ");\n"
            "    }\n"
            "};\n"
            "static ProbeVolume gVCTVoxelsTexture;\n"
            "SamplerState gVCTVoxelsSampler;\n"
            "TextureCube gVCTEnvTexture;\n" +
            ConeFunctions() + "float4 PS_Probe(float4 position : SV_Position) : SV_Target {\n" + body +
            "\n"
            "}\n";
        return DrawProbe(probe, "", 4, 4);
    }
};

// The three faces of the clipmap that a sample reads are weighed to a sum of 1, so that each step finds the
// medium as the volume answers it at the step's level, its colour scaled by the voxels' colour multiplier.
TEST_F(GlossyCone, GathersAlongAMarchAsWideAsTheGlossinessOpensIt) {
    const Medium clear{{0.01f, 0.02f, 0.03f}, 0.0f}, hazy{{0.05f, 0.04f, 0.03f}, 0.02f},
        dense{{0.1f, 0.2f, 0.3f}, 0.3f};
    const struct {
        float glossiness;
        Medium medium;
    } rows[] = {{1.0f, clear}, {0.7f, clear}, {0.4f, clear}, {0.2f, clear}, {0.05f, clear},
                {0.4f, hazy},  {0.2f, hazy},  {0.9f, dense}, {0.3f, dense}};
    for (const auto& row : rows) {
        const std::array<double, 3> expected = GlossyTerm(row.glossiness, row.medium, 0, true);
        const std::array<double, 3> drawn = Draw(row.glossiness, row.medium, 0, true);
        SCOPED_TRACE(testing::Message() << "glossiness " << row.glossiness << ", alpha " << row.medium.alpha);
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(drawn[i], expected[i], 1e-4 + 1e-4 * std::abs(expected[i])) << "channel " << i;
        }
    }
    // The aperture matters: a rougher surface's wider cone takes fewer, longer steps.
    EXPECT_GT(GlossyTerm(0.7f, clear)[0], GlossyTerm(0.2f, clear)[0] + 0.05);
}

// Across empty voxels a narrow cone hurries: after six empty steps it steps as a cone of 10 degrees and
// gathers nothing, and where it meets the medium it samples that place again as the narrow cone. A cone
// wider than 10 degrees never hurries. The march ends where the volume's answers are followed here.
TEST_F(GlossyCone, CrossesEmptyVoxelsAsAWiderConeAndSamplesTheMediumAgainWhereItMeetsIt) {
    const Medium hazy{{0.05f, 0.04f, 0.03f}, 0.02f}, dense{{0.1f, 0.2f, 0.3f}, 0.3f};
    const struct {
        float glossiness;
        Medium medium;
        int emptySteps;
    } rows[] = {{1.0f, dense, 8}, {1.0f, hazy, 12}, {0.4f, dense, 9}, {0.4f, hazy, 6}, {0.2f, dense, 8}};
    for (const auto& row : rows) {
        const int emptySamples = 6 * row.emptySteps;
        const std::array<double, 3> expected = GlossyTerm(row.glossiness, row.medium, emptySamples);
        const std::array<double, 3> drawn = Draw(row.glossiness, row.medium, emptySamples);
        SCOPED_TRACE(testing::Message() << "glossiness " << row.glossiness << ", alpha " << row.medium.alpha
                                        << ", empty steps " << row.emptySteps);
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(drawn[i], expected[i], 1e-4 + 1e-4 * std::abs(expected[i])) << "channel " << i;
        }
    }
}

// The diffuse term's nine cones open at 40 degrees whatever the surface; each gathers until its medium has
// let through too little, and the occlusion weighs what each cone left open by its height over the floor.
// Each step reads the level as wide as the cone there, but none finer than the origin's distance from the
// clipmap's centre allows.
TEST_F(GlossyCone, DiffuseConesOfFortyDegreesGatherTheMediumAroundTheNormal) {
    const Medium clear{{0.01f, 0.02f, 0.03f}, 0.0f}, hazy{{0.05f, 0.04f, 0.03f}, 0.02f},
        dense{{0.1f, 0.2f, 0.3f}, 0.3f};
    const float up[3] = {0.0f, 0.0f, 1.0f}, tilted[3] = {0.6f, 0.0f, 0.8f};
    const struct {
        const float* normal;
        Medium medium;
    } rows[] = {{up, clear}, {up, hazy}, {up, dense}, {tilted, hazy}, {tilted, dense}};
    for (const auto& row : rows) {
        const DiffuseTerm expected = DiffuseCones(row.normal, row.medium);
        // The left half of the picture shows the colour and the occlusion, the right the transmittance.
        const Image image = Probe(
            "    float transmittance;\n"
            "    float4 diffuse = AMIndirectDiffuse(float3(0.0, 0.0, 0.0), " +
                Float3(row.normal) +
                ", transmittance);\n"
                "    return position.x < 2.0 ? diffuse : float4(transmittance, 0.0, 0.0, 0.0);",
            row.medium, 0, true);
        SCOPED_TRACE(testing::Message() << "normal z " << row.normal[2] << ", alpha " << row.medium.alpha);
        const Color& left = image.At(1, 1);
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(left[i], expected.color[i], 1e-4 + 1e-4 * std::abs(expected.color[i]))
                << "channel " << i;
        }
        EXPECT_NEAR(left[3], expected.occlusion, 1e-4) << "occlusion";
        EXPECT_NEAR(image.At(3, 1)[0], expected.transmittance, 1e-4) << "transmittance";
    }
}

// A point beyond the clipmap's coarsest level gathers nothing from it: its cones end before their first step
// and bring the sky whole.
TEST_F(GlossyCone, APointBeyondTheClipmapSeesOnlyTheSky) {
    const Medium dense{{0.1f, 0.2f, 0.3f}, 0.3f};
    const float far[3] = {300.0f, 0.0f, 0.0f};
    const float g = 0.7f;
    const Image image = Probe(
        "    float transmittance;\n"
        "    float4 diffuse = AMIndirectDiffuse(float3(0.0, 0.0, 0.0), float3(0.0, 0.0, 1.0), "
        "transmittance);\n"
        "    float3 glossy = AMIndirectSpecular(float3(0.0, 0.0, 0.0), float3(0.0, 0.0, 1.0), " +
            Float3(kView) + ", " + Number(g) + ", " + Number(kJitter) +
            ");\n"
            "    return position.x < 2.0 ? diffuse : float4(glossy, transmittance);",
        dense, 0, false, far);
    const double strength = 1 - std::pow(1 - g, 4.0);
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(image.At(1, 1)[i], 0.1 * kSky[i], 1e-5) << "diffuse, channel " << i;
        EXPECT_NEAR(image.At(3, 1)[i], strength * 3.0 * kSky[i], 1e-5) << "glossy, channel " << i;
    }
    EXPECT_NEAR(image.At(1, 1)[3], 1.0, 1e-6) << "occlusion";
    EXPECT_NEAR(image.At(3, 1)[3], 1.0, 1e-6) << "transmittance";
}

} // namespace
} // namespace Vyr::Test
