// Steps of the voxelize text, which only Direct3D 11 draws: glslang compiles the text with a probe stage that
// calls its functions, spirv-cross turns it into GLSL, and the OpenGL driver runs it, one case per pixel of a
// float target. The values are computed here from the formulas.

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

std::string Number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", value);
    std::string number = text;
    return number.find_first_of(".e") == std::string::npos ? number + ".0" : number;
}

std::string Float3(const V3& v) {
    return "float3(" + Number(v[0]) + ", " + Number(v[1]) + ", " + Number(v[2]) + ")";
}

struct Case {
    std::string expression; ///< A float4.
    std::array<double, 4> expected;
};

class VoxelizeProbe : public PictureTest {
protected:
    VoxelizeProbe() : PictureTest(4, 4) {}

    /// Each case drawn into a pixel of its own, after the probe's own `functions`.
    void Expect(const std::vector<Case>& cases, const std::string& functions = "") {
        std::string text(kVoxelizeTexts.direct3D11);
        text.resize(text.find("technique10 Main"));
        std::string body = "    int row = int(position.x);\n";
        for (std::size_t i = 0; i < cases.size(); ++i) {
            body += "    if (row == " + std::to_string(i) + ") return " + cases[i].expression + ";\n";
        }
        const std::string probe = functions +
                                  "float4 PS_Probe(float4 position : SV_Position) : SV_Target {\n" + body +
                                  "    return float4(-5.0, -5.0, -5.0, -5.0);\n}\n";
        const AutoPtr<EffectInstance> instance =
            MakeInstance(PixelProbeEffect(HlslProbeAsGlsl(text + "\n" + probe, "PS_Probe")));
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

} // namespace
} // namespace Vyr::Test
