// The image-based lighting of the uber material as its HLSL text has it: the environment's functions are cut
// from the text and compiled with a probe stage whose maps are structures of the probe that answer each
// sample with where it was taken, so that no texture needs binding, and whose settings the probe writes. The
// directions, the lookups and the mixing of the glossy and the sharp reflection are followed on the
// processor.

#include "materials/SorbelProbe.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

namespace Vyr::Test {
namespace {

using namespace Devices;

constexpr double kPi = 3.14159265358979323846;
constexpr int kWidth = 64;
constexpr int kHeight = 128;

using V3 = std::array<double, 3>;

// The settings that the probe writes: a turn of the environment (rows, applied to row vectors) with a shift
// that directions do not take, its gains, and the glossy map's exponents.
constexpr double kTurn[9] = {0.8, 0.6, 0.0, -0.36, 0.48, 0.8, 0.48, -0.64, 0.6};
constexpr double kShift[3] = {0.5, -0.25, 2.0};
constexpr double kIrradianceGain = 0.5;
constexpr double kGlossGain = 0.8, kGlossCoefficient = 0.5, kMinExponent = 2.0, kMaxExponent = 256.0,
                 kExponentCount = 9.0;
constexpr double kRadianceGain = 0.7, kRadianceCoefficient = 0.6;

double Dot(const V3& a, const V3& b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

V3 Normalized(const V3& a) {
    const double length = std::sqrt(Dot(a, a));
    return {a[0] / length, a[1] / length, a[2] / length};
}

V3 Turned(const V3& v) {
    V3 r{};
    for (int j = 0; j < 3; ++j) {
        r[j] = v[0] * kTurn[j] + v[1] * kTurn[3 + j] + v[2] * kTurn[6 + j];
    }
    return Normalized(r);
}

/// The normal of a pixel, which the turn takes to a direction of a grid over the sphere: its column turns it
/// around the vertical axis, its row from the top to the bottom of the picture, whose rows the read-back
/// turns over. The first and last rows come within a degree of the poles.
V3 NormalAt(int x, int y) {
    const double phi = (x + 0.5) / kWidth * 2 * kPi, theta = (kHeight - y - 0.5) / kHeight * kPi;
    const V3 d = {std::sin(theta) * std::cos(phi), std::cos(theta), std::sin(theta) * std::sin(phi)};
    V3 N{};
    for (int i = 0; i < 3; ++i) {
        N[i] = d[0] * kTurn[3 * i] + d[1] * kTurn[3 * i + 1] + d[2] * kTurn[3 * i + 2];
    }
    return N;
}

/// The glossiness of a pixel, by its column.
double GlossinessAt(int x) {
    return 0.1 + 0.9 * (x + 0.5) / kWidth;
}

/// Longitude and latitude of a direction, the latitude kept off the poles if `clamp`.
std::array<double, 2> LatLong(const V3& d, bool clamp) {
    double latitude = -std::asin(std::clamp(d[1], -1.0, 1.0)) / kPi + 0.5;
    if (clamp) {
        latitude = std::clamp(latitude, 0.01, 0.99);
    }
    return {std::atan2(d[0], -d[2]) / (2 * kPi) + 0.5, latitude};
}

/// What the probe's maps answer: a flat map its coordinates, a cube its direction, the glossy volume its
/// coordinates and level.
V3 FlatSample(const std::array<double, 2>& st) {
    return {st[0], st[1], 0.25};
}

V3 CubeSample(const V3& d) {
    return {d[0] * 0.5 + 0.5, d[1] * 0.5 + 0.5, d[2] * 0.5 + 0.5};
}

V3 Scaled(const V3& v, double k) {
    return {v[0] * k, v[1] * k, v[2] * k};
}

V3 Irradiance(const V3& N, bool cube) {
    const V3 d = Turned(N);
    return Scaled(cube ? CubeSample(d) : FlatSample(LatLong(d, true)), kIrradianceGain);
}

V3 Radiance(const V3& R, bool cube) {
    const V3 d = Turned(R);
    return Scaled(cube ? CubeSample(d) : FlatSample(LatLong(d, false)), kRadianceGain * kRadianceCoefficient);
}

V3 Glossy(const V3& R, double exponent) {
    const std::array<double, 2> st = LatLong(Turned(R), true);
    const double lowest = std::log2(kMinExponent);
    const double level =
        (std::clamp(std::log2(exponent) - lowest, 0.0, std::log2(kMaxExponent) - lowest) + 0.5) /
        kExponentCount;
    return Scaled({st[0], st[1], level}, kGlossGain * kGlossCoefficient);
}

enum class Maps { Glossy, Radiance, GlossyAndRadiance, None };

/// The environment along the reflection of V about N, for the exponent of the glossiness.
V3 Environment(const V3& N, const V3& V, double glossiness, Maps maps, bool cube) {
    if (maps == Maps::None) {
        return {0, 0, 0};
    }
    const double exponent = std::max(3200 * std::pow(glossiness, 5.0), 1e-6);
    const double vn = Dot(V, N);
    const V3 R = {2 * vn * N[0] - V[0], 2 * vn * N[1] - V[1], 2 * vn * N[2] - V[2]};
    if (maps == Maps::Radiance) {
        return Radiance(R, cube);
    }
    V3 environment = Glossy(R, exponent);
    const double excess = std::log2(exponent) - std::log2(kMaxExponent);
    if (maps == Maps::GlossyAndRadiance && excess > 0) {
        const V3 sharp = Radiance(R, cube);
        const double w = std::clamp(0.5 * excess, 0.0, 1.0);
        for (int i = 0; i < 3; ++i) {
            environment[i] += (sharp[i] - environment[i]) * w;
        }
    }
    return environment;
}

/// The text's functions of image-based lighting, without the shadows that follow them.
std::string EnvironmentFunctions() {
    return SorbelSection("// ---- Image-based lighting", "// ---- Shadows of the discrete lights");
}

class UberEnvironment : public SorbelProbeTest {
protected:
    UberEnvironment() : SorbelProbeTest(4, 4) {}

    /// Runs `body`, which sees the pixel's normal `N`, the view `V` and the glossiness `g`, under `macros`.
    Image Probe(const std::string& macros, const std::string& body) {
        std::string turn;
        for (int i = 0; i < 9; ++i) {
            turn += Number(kTurn[i]) + (i % 3 == 2 ? ", 0.0" : "") + ", ";
        }
        for (const double shift : kShift) {
            turn += Number(shift) + ", ";
        }
        const std::string probe =
            macros +
            "#define AM_PI 3.14159265\n"
            "struct IBLIrradianceSettings { float4x4 transform; float gain; };\n"
            "struct IBLGlossSettings { float4x4 transform; float gain; float reflectionCoefficient;\n"
            "    float minExponent; float maxExponent; float exponentCount; };\n"
            "struct IBLRadianceSettings { float4x4 transform; float gain; float reflectionCoefficient; };\n"
            "static IBLIrradianceSettings gIBLIrradiance;\n"
            "static IBLGlossSettings gIBLGloss;\n"
            "static IBLRadianceSettings gIBLRadiance;\n"
            "struct ProbeFlat {\n"
            "    float4 Sample(SamplerState unused, float2 st) { return float4(st, 0.25, 1.0); }\n"
            "};\n"
            "struct ProbeCube {\n"
            "    float4 Sample(SamplerState unused, float3 d) { return float4(d * 0.5 + 0.5, 1.0); }\n"
            "};\n"
            "struct ProbeVolume {\n"
            "    float4 Sample(SamplerState unused, float3 stl) { return float4(stl, 1.0); }\n"
            "};\n"
            "#ifdef IBL_IRRADIANCE_CUBE\n"
            "static ProbeCube gEnvironmentIrradianceMap;\n"
            "#else\n"
            "static ProbeFlat gEnvironmentIrradianceMap;\n"
            "#endif\n"
            "#ifdef IBL_RADIANCE_CUBE\n"
            "static ProbeCube gEnvironmentRadianceMap;\n"
            "#else\n"
            "static ProbeFlat gEnvironmentRadianceMap;\n"
            "#endif\n"
            "static ProbeVolume gEnvironmentGlossyMap;\n"
            "SamplerState gEnvironmentIrradianceMapSampler;\n"
            "SamplerState gEnvironmentRadianceMapSampler;\n"
            "SamplerState gEnvironmentGlossyMapSampler;\n" +
            EnvironmentFunctions() +
            "float4 PS_Probe(float4 position : SV_Position) : SV_Target {\n"
            "    float4x4 turn = float4x4(" +
            turn +
            "1.0);\n"
            "    gIBLIrradiance.transform = turn;\n"
            "    gIBLIrradiance.gain = " +
            Number(kIrradianceGain) +
            ";\n"
            "    gIBLGloss.transform = turn;\n"
            "    gIBLGloss.gain = " +
            Number(kGlossGain) +
            ";\n"
            "    gIBLGloss.reflectionCoefficient = " +
            Number(kGlossCoefficient) +
            ";\n"
            "    gIBLGloss.minExponent = " +
            Number(kMinExponent) +
            ";\n"
            "    gIBLGloss.maxExponent = " +
            Number(kMaxExponent) +
            ";\n"
            "    gIBLGloss.exponentCount = " +
            Number(kExponentCount) +
            ";\n"
            "    gIBLRadiance.transform = turn;\n"
            "    gIBLRadiance.gain = " +
            Number(kRadianceGain) +
            ";\n"
            "    gIBLRadiance.reflectionCoefficient = " +
            Number(kRadianceCoefficient) +
            ";\n"
            "    float phi = position.x / " +
            Number(kWidth) +
            " * 2.0 * AM_PI;\n"
            "    float theta = position.y / " +
            Number(kHeight) +
            " * AM_PI;\n"
            "    float3 N = mul((float3x3)turn, float3(sin(theta) * cos(phi), cos(theta), sin(theta) * "
            "sin(phi)));\n"
            "    float3 V = normalize(float3(0.3, 0.2, 0.9));\n"
            "    float g = 0.1 + 0.9 * position.x / " +
            Number(kWidth) + ";\n" + body + "\n}\n";
        return DrawProbe(probe, "", kWidth, kHeight);
    }

    /// Compares every pixel with `expected`, but where a longitude lies at the seam of the flat maps.
    static void ExpectPixels(const Image& image, const std::function<V3(const V3& N, double g)>& expected,
                             const std::function<bool(const V3& N)>& atSeam) {
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                const V3 N = NormalAt(x, y);
                if (atSeam(N)) {
                    continue;
                }
                const V3 want = expected(N, GlossinessAt(x));
                for (int i = 0; i < 3; ++i) {
                    ASSERT_NEAR(image.At(x, y)[i], want[i], 2e-4) << x << ", " << y << ", component " << i;
                }
            }
        }
    }
};

const V3 kView = Normalized({0.3, 0.2, 0.9});

/// Whether a direction's longitude lies so near the seam of a flat map that the driver's rounding may put it
/// on either side.
bool NearSeam(const V3& d) {
    const double longitude = LatLong(d, false)[0];
    return longitude < 2e-3 || longitude > 1 - 2e-3;
}

V3 Reflected(const V3& N) {
    const double vn = Dot(kView, N);
    return {2 * vn * N[0] - kView[0], 2 * vn * N[1] - kView[1], 2 * vn * N[2] - kView[2]};
}

// The irradiance looks the turned normal up, in a cube or in a flat map whose latitude keeps off the poles,
// times its gain.
TEST_F(UberEnvironment, TheIrradianceLooksUpTheTurnedNormal) {
    for (const bool cube : {false, true}) {
        SCOPED_TRACE(cube ? "cube" : "flat");
        const Image image = Probe(cube ? "#define IBL_IRRADIANCE_CUBE\n" : "#define IBL_IRRADIANCE_LATLONG\n",
                                  "    return float4(AMIrradiance(N), 1.0);");
        ExpectPixels(
            image, [&](const V3& N, double) { return Irradiance(N, cube); },
            [&](const V3& N) { return !cube && NearSeam(Turned(N)); });
    }
}

// The environment follows the reflection of the view: the glossy volume at the level of the glossiness's
// exponent, the sharp map alone, or the sharp map taking over from the glossy one as the exponent passes the
// volume's highest; with neither map, nothing.
TEST_F(UberEnvironment, TheReflectionTakesTheGlossyVolumeOrTheSharpMapByTheExponent) {
    const struct {
        const char* name;
        const char* macros;
        Maps maps;
        bool cube;
    } rows[] = {
        {"glossy", "#define IBL_GLOSS\n", Maps::Glossy, false},
        {"sharp, flat", "#define IBL_RADIANCE_LATLONG\n", Maps::Radiance, false},
        {"sharp, cube", "#define IBL_RADIANCE_CUBE\n", Maps::Radiance, true},
        {"glossy and flat", "#define IBL_GLOSS\n#define IBL_RADIANCE_LATLONG\n", Maps::GlossyAndRadiance,
         false},
        {"glossy and cube", "#define IBL_GLOSS\n#define IBL_RADIANCE_CUBE\n", Maps::GlossyAndRadiance, true},
        {"none", "", Maps::None, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const Image image = Probe(row.macros, "    return float4(AMEnvironment(N, V, g), 1.0);");
        ExpectPixels(
            image, [&](const V3& N, double g) { return Environment(N, kView, g, row.maps, row.cube); },
            [&](const V3& N) { return NearSeam(Turned(Reflected(N))); });
    }
    // The glossiest columns do reach past the volume's highest exponent.
    EXPECT_GT(3200 * std::pow(GlossinessAt(kWidth - 1), 5.0), 4 * kMaxExponent);
    EXPECT_LT(3200 * std::pow(GlossinessAt(0), 5.0), kMinExponent);
}

} // namespace
} // namespace Vyr::Test
