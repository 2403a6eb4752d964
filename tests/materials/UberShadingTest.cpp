// The uber material's lighting model as its HLSL text has it: glslang compiles the text with a probe stage
// that calls its functions, spirv-cross turns it into GLSL, and the OpenGL driver runs it, one sample per
// float pixel. The sums and bounds are taken on the processor.

#include "materials/SorbelProbe.h"
#include "materials/UberLobes.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <tuple>

namespace Vyr::Test {
namespace {

using namespace Devices;

constexpr double kPi = 3.14159265358979323846;

class UberShading : public SorbelProbeTest {
protected:
    static constexpr int kWidth = 256;
    static constexpr int kHeight = 64;

    /// Runs `body`, which sees the pixel's `position` and returns a float4, after the material's Direct3D 12
    /// text over a kWidth x kHeight target.
    Image Probe(const std::string& body, const std::string& macros = "") {
        return DrawProbe(std::string(kSorbelTexts.direct3D12) +
                             "\nfloat4 PS_Probe(float4 position : SV_Position) : SV_Target {\n" + body +
                             "\n}\n",
                         macros, kWidth, kHeight);
    }

    /// The sum over the target of red times the cell of the grid of (cos theta, phi) that each pixel samples.
    static double HemisphereIntegral(const Image& image) {
        double sum = 0;
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                sum += image.At(x, y)[0];
            }
        }
        return sum * (1.0 / kWidth) * (2 * kPi / kHeight);
    }

    /// What `HemisphereIntegral` gives for the physically based Oren-Nayar lobe, over the same cells in
    /// double.
    static double OrenNayarAlbedo(double viewDegrees, double roughness) {
        const double r2 = roughness * roughness, a = 1 - 0.5 * r2 / (r2 + 0.33), b = 0.45 * r2 / (r2 + 0.09);
        const double view = viewDegrees * kPi / 180, nv = std::cos(view), sinView = std::sin(view);
        double sum = 0;
        for (int y = 0; y < kHeight; ++y) {
            const double phi = (y + 0.5) / kHeight * 2 * kPi;
            for (int x = 0; x < kWidth; ++x) {
                const double nl = (x + 0.5) / kWidth, sinLight = std::sqrt(1 - nl * nl);
                // The cosine between the projections of V and L on the surface.
                const double c = sinView > 0 ? std::max(std::cos(phi), 0.0) : 0;
                const double s = sinLight * sinView / (1e-7 + std::max(nl, nv));
                sum += nl * (a + b * c * s) / kPi;
            }
        }
        return sum * (1.0 / kWidth) * (2 * kPi / kHeight);
    }

    /// The light direction of the pixel: cos theta by column and phi by row, at the cells' centres.
    static std::string LightDirection() {
        return "    float mu = position.x / " + std::to_string(kWidth) +
               ".0;\n"
               "    float phi = position.y / " +
               std::to_string(kHeight) +
               ".0 * 6.28318531;\n"
               "    float s = sqrt(max(1.0 - mu * mu, 0.0));\n"
               "    float3 L = float3(s * cos(phi), s * sin(phi), mu);\n"
               "    float3 N = float3(0.0, 0.0, 1.0);\n";
    }

    static std::string ViewAt(double degrees) {
        const double a = degrees * kPi / 180;
        return "    float3 V = float3(" + Number(std::sin(a)) + ", 0.0, " + Number(std::cos(a)) + ");\n";
    }
};

TEST_F(UberShading, TheDiffuseLobesReflectWhatTheirFormulasGive) {
    // Lambert's physically based lobe integrates to 1 over the projected hemisphere.
    const double lambert = HemisphereIntegral(
        Probe(LightDirection() + "    return float4(AMLambert(saturate(dot(N, L)), true), 0.0, 0.0, 1.0);"));
    EXPECT_NEAR(lambert, 1.0, 1e-4);

    // Oren and Nayar's lobe equals Lambert's when smooth and mostly loses light as it roughens, but its
    // qualitative form is not energy-conserving either way: at roughness 0.2 seen at 80 or 85 degrees its
    // retro-reflection sends back 1.0066 and 1.011 of what it receives. The sums follow the formula in
    // double.
    for (const double view : {0.0, 60.0, 80.0, 85.0}) {
        for (const double roughness : {0.0, 0.2, 0.3, 0.6, 1.0}) {
            const double albedo =
                HemisphereIntegral(Probe(LightDirection() + ViewAt(view) +
                                         "    float NL = saturate(dot(N, L));\n"
                                         "    float NV = saturate(dot(N, V));\n"
                                         "    return float4(AMOrenNayar(" +
                                         Number(roughness) + ", N, V, L, NL, NV, true), 0.0, 0.0, 1.0);"));
            SCOPED_TRACE(testing::Message() << "view " << view << ", roughness " << roughness);
            EXPECT_NEAR(albedo, OrenNayarAlbedo(view, roughness), 1e-4);
        }
    }
    EXPECT_NEAR(OrenNayarAlbedo(80, 0.2), 1.0066, 5e-4);
    EXPECT_NEAR(OrenNayarAlbedo(85, 0.2), 1.011, 5e-4);
}

// Ward's lobes against their formulas for every light direction of the hemisphere, seen at 30 degrees: the
// isotropic lobe, and the anisotropic one sharper along the binormal by the anisotropy, each sharpness
// softened above 80.
TEST_F(UberShading, TheWardLobesFollowTheirFormulas) {
    const double view = 30 * kPi / 180;
    const UberLobes::V3 N = {0, 0, 1}, T = {1, 0, 0}, B = {0, 1, 0}, V = {std::sin(view), 0, std::cos(view)};
    for (const auto& [glossiness, anisotropy] :
         {std::pair(0.3, 1.0), std::pair(0.85, 1.0), std::pair(0.3, 2.5), std::pair(0.85, 0.05)}) {
        const bool isotropic = anisotropy == 1.0;
        const Image lobes =
            Probe(LightDirection() + ViewAt(30) + "    AMGeometry g = AMGeometryOf(N, V, L);\n" +
                  (isotropic ? "    return float4(AMWardIsotropic(N, g, " + Number(glossiness) +
                                   "), 0.0, 0.0, 1.0);"
                             : "    return float4(AMWardAnisotropic(float3(1.0, 0.0, 0.0), "
                               "float3(0.0, 1.0, 0.0), g, " +
                                   Number(glossiness) + ", " + Number(anisotropy) + "), 0.0, 0.0, 1.0);"));
        SCOPED_TRACE(testing::Message() << "glossiness " << glossiness << ", anisotropy " << anisotropy);
        for (int y = 0; y < kHeight; y += 3) {
            for (int x = 0; x < kWidth; x += 5) {
                const double mu = (x + 0.5) / kWidth, phi = (y + 0.5) / kHeight * 2 * kPi;
                const double s = std::sqrt(1 - mu * mu);
                const UberLobes::V3 L = {s * std::cos(phi), s * std::sin(phi), mu};
                const double expected =
                    isotropic ? UberLobes::WardIsotropic(N, L, V, glossiness)
                              : UberLobes::WardAnisotropic(N, T, B, L, V, glossiness, anisotropy);
                ASSERT_NEAR(lobes.At(x, y)[0], expected, 1e-4 + 1e-3 * expected) << x << ", " << y;
            }
        }
    }
}

// The white furnace: under an environment of radiance 1 in every direction a surface may send back at most 1.
TEST_F(UberShading, AMetalAndALayeredMaterialReflectAtMostWhatTheyReceive) {
    const struct {
        const char* name;
        bool metal;
        double specularLevel;
        double specularGrey;
        double transparency;
        const char* fresnel; // of NV
    } cases[] = {
        {"metal", true, 1.0, 1.0, 0.0, "AMFresnelSchlick(1.5, NV)"},
        {"grey metal", true, 0.8, 0.6, 0.0, "AMFresnelCustom(0.6, 1.0, NV)"},
        {"varnished layer", false, 1.0, 1.0, 0.0, "AMFresnelSchlick(1.5, NV)"},
        {"half-transparent layer", false, 0.5, 1.0, 0.5, "AMFresnelSchlick(1.4, NV)"},
        {"layer of custom reflectivity", false, 1.0, 0.9, 0.2, "AMFresnelCustom(0.04, 1.0, NV)"},
    };
    const char* kDiffuseColors[] = {"float3(1.0, 1.0, 1.0)", "float3(0.9, 0.6, 0.3)"};
    for (const auto& c : cases) {
        for (const char* diffuse : kDiffuseColors) {
            for (const double view : {0.0, 60.0, 80.0}) {
                const std::string body = ViewAt(view) +
                                         "    float NV = saturate(V.z);\n"
                                         "    AMSurface s;\n"
                                         "    s.emissive = float3(0.0, 0.0, 0.0);\n"
                                         "    s.ambientLevel = 0.0;\n"
                                         "    s.diffuseColor = " +
                                         std::string(diffuse) +
                                         ";\n"
                                         "    s.diffuseLevel = 1.0;\n"
                                         "    s.specularColor = " +
                                         Number(c.specularGrey) +
                                         " * float3(1.0, 1.0, 1.0);\n"
                                         "    s.specularLevel = " +
                                         Number(c.specularLevel) +
                                         ";\n"
                                         "    s.glossiness = 1.0;\n"
                                         "    s.transparencyColor = float3(1.0, 1.0, 1.0);\n"
                                         "    s.transparency = " +
                                         Number(c.transparency) +
                                         " * position.x / position.x;\n"
                                         "    s.cutout = 1.0;\n"
                                         "    s.metal = " +
                                         (c.metal ? "true" : "false") +
                                         ";\n"
                                         "    s.energyConservation = " +
                                         (c.metal ? "position.y < 0.0" : "position.y > 0.0") +
                                         ";\n"
                                         "    AMLighting l;\n"
                                         "    l.diffuse = float3(0.0, 0.0, 0.0);\n"
                                         "    l.specular = float3(0.0, 0.0, 0.0);\n"
                                         "    l.irradiance = float3(1.0, 1.0, 1.0);\n"
                                         "    l.environment = float3(1.0, 1.0, 1.0);\n"
                                         "    l.ambient = float3(0.0, 0.0, 0.0);\n"
                                         "    l.fresnel = " +
                                         c.fresnel +
                                         ";\n"
                                         "    float4 color = AMCombine(s, l, 1.0, false);\n"
                                         "    return float4(color.rgb * color.a, l.fresnel);";
                const Image image = Probe(body);
                const Color& pixel = image.At(3, 3);
                SCOPED_TRACE(testing::Message() << c.name << " on " << diffuse << ", view " << view);
                EXPECT_GT(pixel[3], 0.0) << "the Fresnel falloff";
                for (int i = 0; i < 3; ++i) {
                    EXPECT_LE(pixel[i], 1.0 + 0.005);
                    EXPECT_GE(pixel[i], 0.0);
                }
            }
        }
    }
}

struct Rgba {
    double r, g, b, a;
};

/// The blend table: each method of a first colour with a second one and a lerp factor.
Rgba Blended(int method, const Rgba& s, const Rgba& t, double f) {
    const auto lerp = [](double a, double b, double w) { return a + (b - a) * w; };
    switch (method) {
        case 1: return {s.r * t.r, s.g * t.g, s.b * t.b, s.a};
        case 2: return {s.r * t.a, s.r * t.a, s.r * t.a, s.r * t.a};
        case 3: return {lerp(s.r, t.r, t.a * f), lerp(s.g, t.g, t.a * f), lerp(s.b, t.b, t.a * f), s.a};
        case 4: return {lerp(s.r, t.r, t.a * t.a), lerp(s.g, t.g, t.a * t.a), lerp(s.b, t.b, t.a * t.a), s.a};
        case 5: {
            const double v = lerp(s.r, (t.r + t.g + t.b) / 3, f);
            return {v, v, v, v};
        }
        case 6: return {s.r * t.r, s.g * t.g, s.b * t.b, s.a * t.a};
        case 7: return {s.r, s.g, s.b, s.a * t.a};
        case 8: {
            const auto mix = [&](double x, double y) {
                const double m = x < 0.5 ? 2 * x * y : 1 - 2 * (1 - x) * (1 - y);
                const double r = lerp(x, m, 0.5);
                return lerp(r, y * r, 0.5);
            };
            return {mix(s.r, t.r), mix(s.g, t.g), mix(s.b, t.b), s.a};
        }
        default: return s;
    }
}

// Scalars blend by the two methods of their own and are otherwise left as they are, in the upper half.
TEST_F(UberShading, ColoursBlendByTheirMethods) {
    // Method by column, from 0 to 9 (an unknown one); the colours and the factor by the column's tens.
    const Image image = Probe(
        "    int method = int(position.x) % 10;\n"
        "    float k = floor(position.x / 10.0);\n"
        "    float4 first = float4(frac(k * 0.37), frac(k * 0.53), frac(k * 0.71), frac(k * 0.29));\n"
        "    float4 second = float4(frac(k * 0.61), frac(k * 0.17), frac(k * 0.83), frac(k * 0.47));\n"
        "    if (position.y < 32.0) {\n"
        "        return float4(AMBlendScalar(method, first.r, second, frac(k * 0.41)), 0.0, 0.0, 1.0);\n"
        "    }\n"
        "    return AMBlendColor(method, first, second, frac(k * 0.41));");
    const auto frac = [](double v) { return v - std::floor(v); };
    for (int x = 0; x < kWidth; ++x) {
        const double k = std::floor(x / 10.0);
        const Rgba s{frac(k * 0.37), frac(k * 0.53), frac(k * 0.71), frac(k * 0.29)};
        const Rgba t{frac(k * 0.61), frac(k * 0.17), frac(k * 0.83), frac(k * 0.47)};
        const Rgba expected = Blended(x % 10, s, t, frac(k * 0.41));
        const Color& got = image.At(x, 7);
        const double want[4] = {expected.r, expected.g, expected.b, expected.a};
        for (int i = 0; i < 4; ++i) {
            EXPECT_NEAR(got[i], want[i], 1e-5)
                << "method " << x % 10 << ", column " << x << ", component " << i;
        }
        const bool scalar = x % 10 == 2 || x % 10 == 5;
        EXPECT_NEAR(image.At(x, 40)[0], scalar ? expected.r : s.r, 1e-5) << "scalar, column " << x;
    }
}

// The Direct3D 12 text's vertex stage hands the texture coordinates on with a third component of 0, and
// zero coordinates when its variant reads none.
TEST_F(UberShading, TheDirect3D12VertexStageHandsOnTheTextureCoordinates) {
    for (const bool mapped : {true, false}) {
        const Image image = Probe(std::string("    VS_INPUT vertex = (VS_INPUT)0;\n") +
                                      (mapped ? "    vertex.uv = float2(0.25, 0.75);\n" : "") +
                                      "    VS_OUTPUT varyings = VS_UberSorbel(vertex);\n"
                                      "    return float4(varyings.uv, 1.0);",
                                  mapped ? "-DUVCLIP" : "");
        const Color expected = mapped ? Color(0.25f, 0.75f, 0.0f, 1.0f) : Color(0.0f, 0.0f, 0.0f, 1.0f);
        EXPECT_EQ(image.At(5, 5), expected) << (mapped ? "mapped" : "without coordinates");
    }
}

TEST_F(UberShading, TheAlphaTestComparesWithinItsTolerance) {
    // The comparison by column, the alpha by row around the reference 0.5.
    const Image image = Probe(
        "    int function = int(position.x) % 10;\n"
        "    float alpha = 0.5 + (floor(position.y) - 32.0) * 4e-6;\n"
        "    return float4(AMPassesAlphaTest(function, alpha, 0.5) ? 1.0 : 0.0, alpha, 0.0, 1.0);");
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < 10; ++x) {
            const Color& got = image.At(x, y);
            const double a = got[1], d = a - 0.5;
            const bool less = d<-1e-5, greater = d> 1e-5;
            const bool passes[] = {true,  false, less, !less && !greater, !greater, greater, less || greater,
                                   !less, true,  true};
            // Alphas this close to the tolerance's edge are left to the rounding of either side.
            if (std::abs(std::abs(d) - 1e-5) > 1e-6) {
                EXPECT_EQ(got[0] != 0, passes[x]) << "function " << x << ", alpha " << a;
            }
        }
    }
}

// Chebyshev's bounds of an exponential variance map, for a pixel just behind the occluder that the moments
// were made from: the single map of the cone-tracing passes floors both variances by their warped depths, a
// light's own map floors the negative one by a constant. Under the first factors the negative warp gives the
// bound, under the second the positive one.
TEST_F(UberShading, ExponentialVarianceBoundsFloorTheirVariances) {
    const auto chebyshev = [](double d, double m1, double m2, double floor) {
        const double variance = std::max(m2 - m1 * m1, floor);
        return std::max(d <= m1 ? 1.0 : 0.0, variance / (variance + (d - m1) * (d - m1)));
    };
    const double occluder = 0.2;
    for (const auto& [cx, cy, depth] : {std::tuple(2.0, 3.0, 0.3), std::tuple(5.0, 0.5, 0.25)}) {
        SCOPED_TRACE(testing::Message() << "factors " << cx << ", " << cy);
        const double m[] = {std::exp(cx * occluder), std::exp(2 * cx * occluder), -std::exp(-cy * occluder),
                            std::exp(-2 * cy * occluder)};
        const double positive = std::exp(cx * depth), negative = -std::exp(-cy * depth);
        const double a = chebyshev(positive, m[0], m[1], 1e-3 * positive * positive);
        const double b = chebyshev(negative, m[2], m[3], 1e-3 * negative * negative);
        const double single = std::min(a, b);
        const double own = std::min(a, chebyshev(negative, m[2], m[3], 1e-6));

        const std::string arguments = Number(depth) + " + 0.0 * position.x, float4(" + Number(m[0]) + ", " +
                                      Number(m[1]) + ", " + Number(m[2]) + ", " + Number(m[3]) +
                                      "), float2(" + Number(cx) + ", " + Number(cy) + ")";
        const Image image = Probe("    return float4(AMSingleExponentialVariance(" + arguments +
                                  "), AMLightExponentialVariance(" + arguments + "), 0.0, 1.0);");
        const Color& got = image.At(3, 3);
        EXPECT_NEAR(got[0], single, 1e-4 * single + 1e-7);
        EXPECT_NEAR(got[1], own, 1e-4 * own + 1e-7);
        if (cx == 2.0) {
            EXPECT_GT(std::abs(single - own), 1e-3) << "the two floors give two bounds here";
        } else {
            EXPECT_LT(a * 10, b) << "the positive warp bounds it here";
        }
    }
}

TEST_F(UberShading, TheThreeEnergiesSumToOne) {
    // Specular level by column, transparency by row, a specular colour and Fresnel falloff that vary too.
    const Image image = Probe(
        "    float ks = position.x / 256.0;\n"
        "    float t = position.y / 64.0;\n"
        "    float3 cs = float3(frac(position.x * 0.37), frac(position.y * 0.71), 0.5);\n"
        "    float fresnel = frac((position.x + position.y) * 0.13);\n"
        "    AMEnergies e = AMEnergiesOf(ks, cs, fresnel, t, false);\n"
        "    return float4(e.reflected + e.transmitted + e.diffuse, e.reflected, e.transmitted, e.diffuse);");
    double lowest = 1, highest = 0;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const Color& e = image.At(x, y);
            EXPECT_NEAR(e[0], 1.0, 1e-6) << x << ", " << y;
            lowest = std::min<double>(lowest, e[3]);
            highest = std::max<double>(highest, e[1]);
        }
    }
    EXPECT_LT(lowest, 0.5) << "the samples reach a diffuse layer that gets little";
    EXPECT_GT(highest, 0.3) << "and a coat that reflects much";
}

TEST_F(UberShading, ASurfaceThatLetsAllLightThroughKeepsAFiniteColour) {
    // Cone tracing with energy conservation, full transparency and no Fresnel falloff leave no alpha.
    const Image image = Probe(
        "    AMSurface s;\n"
        "    s.emissive = float3(0.0, 0.0, 0.0);\n"
        "    s.ambientLevel = 1.0;\n"
        "    s.diffuseColor = float3(0.5, 0.5, 0.5);\n"
        "    s.diffuseLevel = 1.0;\n"
        "    s.specularColor = float3(1.0, 1.0, 1.0);\n"
        "    s.specularLevel = 1.0;\n"
        "    s.glossiness = 1.0;\n"
        "    s.transparencyColor = float3(1.0, 1.0, 1.0);\n"
        "    s.transparency = position.x / position.x;\n"
        "    s.cutout = 1.0;\n"
        "    s.metal = false;\n"
        "    s.energyConservation = true;\n"
        "    AMLighting l;\n"
        "    l.diffuse = float3(0.2, 0.2, 0.2);\n"
        "    l.specular = float3(0.3, 0.3, 0.3);\n"
        "    l.irradiance = float3(0.1, 0.1, 0.1);\n"
        "    l.environment = float3(0.4, 0.4, 0.4);\n"
        "    l.ambient = float3(0.1, 0.1, 0.1);\n"
        "    l.fresnel = 0.0 * position.y;\n"
        "    return AMCombine(s, l, 1.0, true);");
    const Color& pixel = image.At(5, 5);
    EXPECT_EQ(pixel[3], 0.0f);
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(std::isfinite(pixel[i])) << i;
        EXPECT_EQ(pixel[i], 0.0f) << "no light is reflected: " << i;
    }
}

/// One record of the many-light buffer.
struct ManyLightRecord {
    std::array<double, 3> color;
    double intensity;
    std::array<double, 3> position;
    unsigned type;
    std::array<double, 3> direction;
    unsigned flags;
    int iesIndex;
    std::array<double, 2> textureOffset, textureScale;
    std::array<std::array<double, 4>, 4> columns;
};

std::string Vector(const double* v, int n) {
    std::string text = "float" + std::to_string(n) + "(";
    for (int i = 0; i < n; ++i) {
        text += Number(v[i]) + (i + 1 < n ? ", " : ")");
    }
    return text;
}

/// Replaces the first `from` of the text by `to`; fails where there is none.
testing::AssertionResult ReplaceFirst(std::string& text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    if (at == std::string::npos) {
        return testing::AssertionFailure() << "not in the text: " << from;
    }
    text.replace(at, from.size(), to);
    return testing::AssertionSuccess();
}

/// The material's Direct3D 11 text without its techniques, each of `replacements` made once where it stands.
testing::AssertionResult EditedText(std::string& text,
                                    std::initializer_list<std::pair<std::string, std::string>> replacements) {
    text = kSorbelTexts.direct3D11;
    text.resize(std::min(text.find("technique11"), text.size()));
    for (const auto& [from, to] : replacements) {
        if (testing::AssertionResult replaced = ReplaceFirst(text, from, to); !replaced) {
            return replaced;
        }
    }
    return testing::AssertionSuccess();
}

// Each record of the many-light buffer at a pixel: photometric lights by the inverse square of their
// distance in light space, the diffuse one by the cosine, the spot by its cone above, within and below it,
// the web by its profile (a formula of the probe's own in place of the atlas); the simple directional light
// along its direction with its own specular colour, the point and spot lights by their falloff terms and
// nothing beyond 100000; the flags switch the two terms and a shadowed light starts in shadow.
TEST_F(UberShading, EachRecordOfTheManyLightBufferReachesThePixelAsItsKindFallsOff) {
    const std::array<double, 3> p = {0.5, -0.25, 1.0}, above = {1.5, 2.0, 3.0}, far = {2e5, 0.0, 0.0};
    const double length = std::sqrt(0.36 + 0.36 + 0.25);
    const std::array<double, 3> down = {-0.6 / length, -0.6 / length, -0.5 / length};
    const std::array<std::array<double, 4>, 4> frame = {
        {{2.0, 0.0, 0.1, -0.5}, {0.1, 1.0, 0.0, 0.2}, {0.0, 0.2, 0.5, -1.0}, {0.0, 0.0, 0.0, 1.0}}};
    const std::array<std::array<double, 4>, 4> simple = {
        {{0.1, 0.2, 0.3, 0.0}, {0.7, 0.5, 0.3, 0.0}, {0.5, 0.25, 0.125, 0.0}, {0.99, 0.5, 0.0, 0.0}}};
    const auto photometric = [&](unsigned type, unsigned flags, std::array<double, 2> offset) {
        return ManyLightRecord{{0.9, 0.6, 0.3}, 3.0, above, type, down, flags, 2, offset, {0.5, 0.25}, frame};
    };
    const auto simpleLight = [&](unsigned kind, unsigned flags, const std::array<double, 3>& at) {
        return ManyLightRecord{{0.4, 0.8, 0.6}, 1.0, at, kind << 16, down, flags, 0, {0, 0}, {0, 0}, simple};
    };
    // Without falloff, so that only the range decides.
    const auto steady = [&](const std::array<double, 3>& at) {
        ManyLightRecord light = simpleLight(2, 3, at);
        light.columns[2] = {0.5, 0.0, 0.0, 0.0};
        return light;
    };
    const ManyLightRecord records[] = {
        photometric(1, 3, {0, 0}),      photometric(2, 1, {0, 0}),       photometric(3, 7, {0.8, 0.5}),
        photometric(3, 3, {0.97, 0.9}), photometric(3, 3, {0.99, 0.96}), photometric(4, 2, {0.125, 0.0625}),
        simpleLight(1, 3, above),       simpleLight(2, 1, above),        steady(far),
        steady({5e4, 0.0, 0.0}),        simpleLight(3, 6, above),
    };
    const auto expected = [&](const ManyLightRecord& r) {
        std::array<double, 3> toLight{}, l{};
        double d2 = 0;
        for (int i = 0; i < 3; ++i) {
            toLight[i] = r.position[i] - p[i];
            d2 += toLight[i] * toLight[i];
        }
        const double d = std::sqrt(d2);
        for (int i = 0; i < 3; ++i) {
            l[i] = toLight[i] / d;
        }
        const unsigned simpleKind = r.type >> 16, kind = r.type & 0xffff;
        std::array<double, 3> diffuse = r.color;
        std::array<double, 3> specular =
            simpleKind ? std::array<double, 3>{r.columns[1][0], r.columns[1][1], r.columns[1][2]} : r.color;
        const double cosine = -(l[0] * r.direction[0] + l[1] * r.direction[1] + l[2] * r.direction[2]);
        double attenuation = 1;
        if (kind >= 1 && kind <= 4) {
            const double v[4] = {p[0], p[1], p[2], 1};
            double local[3] = {};
            for (int j = 0; j < 3; ++j) {
                for (int i = 0; i < 4; ++i) {
                    local[j] += r.columns[j][i] * v[i];
                }
            }
            const double dl2 = local[0] * local[0] + local[1] * local[1] + local[2] * local[2];
            attenuation = r.intensity / dl2;
            const double c = std::clamp(cosine, 0.0, 1.0);
            if (kind == 2) {
                attenuation *= c;
            } else if (kind == 3) {
                const auto [x, y] = r.textureOffset;
                attenuation *= c > x   ? std::pow(c, std::log(0.5) / std::log(x))
                               : c < y ? 0.0
                                       : 0.5 * (c - y) / (x - y);
            } else if (kind == 4) {
                const double dl = std::sqrt(dl2), dir[3] = {local[0] / dl, local[1] / dl, local[2] / dl};
                double longitude = std::atan2(dir[1], -dir[0]) / (2 * kPi) + 1;
                longitude -= std::floor(longitude);
                const double s = r.textureOffset[0] + r.textureScale[0] * std::acos(dir[2]) / kPi;
                const double t = r.textureOffset[1] + r.textureScale[1] * (1 - longitude);
                attenuation *= 0.25 + s + 0.5 * t + 0.125 * r.iesIndex;
            }
        } else if (simpleKind == 2 || simpleKind == 3) {
            const auto& a = r.columns[2];
            const double m = d + 1;
            attenuation = d > 100000 ? 0.0 : 1 / (a[0] + m * (a[1] + m * a[2]) + 0.000001);
            if (simpleKind == 3) {
                const double low = r.columns[3][1], high = r.columns[3][0];
                const double t = std::clamp((cosine - low) / (high - low), 0.0, 1.0);
                attenuation *= t * t * (3 - 2 * t);
            }
        }
        if (simpleKind == 1) {
            l = {-r.direction[0], -r.direction[1], -r.direction[2]};
        }
        for (int i = 0; i < 3; ++i) {
            diffuse[i] *= attenuation * ((r.flags & 1) ? 1 : 0);
            specular[i] *= attenuation * ((r.flags & 2) ? 1 : 0);
        }
        const double shadow = (r.flags & 4) ? 0.0 : 1.0;
        return std::array<std::array<double, 4>, 3>{{{diffuse[0], diffuse[1], diffuse[2], shadow},
                                                     {specular[0], specular[1], specular[2], shadow},
                                                     {l[0], l[1], l[2], shadow}}};
    };
    std::string recordsText = "LightInfo ProbeRecord(uint i) {\n    LightInfo r = (LightInfo)0;\n";
    for (std::size_t i = 0; i < std::size(records); ++i) {
        const ManyLightRecord& r = records[i];
        recordsText += "    if (i == " + std::to_string(i) + "u) {\n" +
                       "        r.color = " + Vector(r.color.data(), 3) + ";\n" +
                       "        r.intensity = " + Number(r.intensity) + ";\n" +
                       "        r.position = " + Vector(r.position.data(), 3) + ";\n" +
                       "        r.type = " + std::to_string(r.type) + "u;\n" +
                       "        r.direction = " + Vector(r.direction.data(), 3) + ";\n" +
                       "        r.flags = " + std::to_string(r.flags) + "u;\n" +
                       "        r.iesIndex = " + std::to_string(r.iesIndex) + ";\n" +
                       "        r.textureOffset = " + Vector(r.textureOffset.data(), 2) + ";\n" +
                       "        r.textureScale = " + Vector(r.textureScale.data(), 2) + ";\n";
        for (int c = 0; c < 4; ++c) {
            recordsText +=
                "        r.columns[" + std::to_string(c) + "] = " + Vector(r.columns[c].data(), 4) + ";\n";
        }
        recordsText += "    }\n";
    }
    recordsText += "    return r;\n}\n";
    std::string text;
    ASSERT_TRUE(EditedText(
        text, {{"StructuredBuffer<LightInfo> gLightInfoArray : LightInfoArray;", recordsText},
               {"gLightInfoArray[i]", "ProbeRecord(i)"},
               {"gLightInfoArray.GetDimensions(count, stride);",
                "count = " + std::to_string(std::size(records)) + "u;\n    stride = 144u;"},
               {"Texture2DArray gIESArray : IESArray;",
                "struct ProbeAtlas {\n"
                "    float4 SampleLevel(SamplerState unused, float3 uvw, float lod) {\n"
                "        return float4(0.25 + uvw.x + 0.5 * uvw.y + 0.125 * uvw.z, 0.0, 0.0, 0.0);\n"
                "    }\n"
                "};\n"
                "static ProbeAtlas gIESArray;\n"}}));
    text +=
        "float4 PS_Probe(float4 position : SV_Position) : SV_Target {\n"
        "    int column = int(position.x);\n"
        "    int record = column / 3;\n"
        "    AMLight light = AMManyLight(uint(record), " +
        Vector(p.data(), 3) +
        ");\n"
        "    int term = column - 3 * record;\n"
        "    return float4(term == 0 ? light.diffuse : term == 1 ? light.specular : light.L, light.shadow);\n"
        "}\n";
    const Image pixels = DrawProbe(text, "-DMANY_LIGHT", static_cast<int>(3 * std::size(records)), 1);
    for (std::size_t i = 0; i < std::size(records); ++i) {
        const auto terms = expected(records[i]);
        for (int term = 0; term < 3; ++term) {
            for (int c = 0; c < 4; ++c) {
                const double value = terms[static_cast<std::size_t>(term)][static_cast<std::size_t>(c)];
                EXPECT_NEAR(pixels.At(static_cast<int>(3 * i) + term, 0)[c], value,
                            1e-5 + 1e-4 * std::abs(value))
                    << "record " << i << ", term " << term << ", component " << c;
            }
        }
    }
}

/// The four-tap comparison of a shadow map whose stored depth at `uv` is u + v / 4, as the material filters
/// it at `depth`; a negative value where a tap or the filter's weights lie too close to a step to tell.
double FilteredShadow(float u, float v, float depth, float e) {
    double taps[4];
    const float at[4][2] = {{u, v}, {u + e, v}, {u, v + e}, {u + e, v + e}};
    for (int k = 0; k < 4; ++k) {
        const float stored = at[k][0] + 0.25f * at[k][1];
        if (std::abs(stored - depth) < 1e-3f) {
            return -1;
        }
        taps[k] = depth <= stored ? 1.0 : 0.0;
    }
    const double fx = u / e - std::floor(u / e), fy = v / e - std::floor(v / e);
    if (std::min({fx, 1 - fx, fy, 1 - fy}) < 1e-3) {
        return -1;
    }
    return (taps[0] + (taps[1] - taps[0]) * fx) * (1 - fy) + (taps[2] + (taps[3] - taps[2]) * fx) * fy;
}

/// Makes the first four samples of `tap` in the text read `ProbeShadowMap`, whose stored depth at `uv` is
/// u + v / 4, the formula that `FilteredShadow` compares with.
testing::AssertionResult ProbeShadowTaps(std::string& text, const std::string& tap) {
    const std::size_t map = text.find("float AMDepthTest(");
    if (map == std::string::npos) {
        return testing::AssertionFailure() << "no depth test";
    }
    text.insert(map,
                "float4 ProbeShadowMap(float2 uv, float lod) {\n"
                "    return float4(uv.x + 0.25 * uv.y, 0.0, 0.0, 0.0);\n}\n");
    for (int k = 0; k < 4; ++k) {
        const std::size_t at = text.find(tap);
        if (at == std::string::npos) {
            return testing::AssertionFailure() << "fewer than four taps: " << tap;
        }
        text.replace(at, tap.size(), "ProbeShadowMap(");
    }
    return testing::AssertionSuccess();
}

class UberShadows : public UberShading {
protected:
    /// Draws `shadow`, an expression of the point `P` that the probe spreads over x in -0.95..0.95 and y in
    /// -0.6..0.6 at depth 0.5, and compares each pixel with a map of eight texels filtered as
    /// `FilteredShadow` does; some points must be lit and some not.
    void ExpectFilteredShadow(std::string text, const std::string& shadow, const std::string& macros) {
        constexpr int width = 64, height = 16;
        text +=
            "float4 PS_Probe(float4 position : SV_Position) : SV_Target {\n"
            "    float3 P = float3(-0.95 + 1.9 * position.x / " +
            Number(width) + ", 0.6 - 1.2 * position.y / " + Number(height) + ", 0.5);\n    return float4(" +
            shadow + ", 0.0, 0.0, 1.0);\n}\n";
        const Image pixels = DrawProbe(text, macros, width, height);
        constexpr float e = 0.125f;
        int compared = 0, lit = 0;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                // The read-back's rows run down from the top; the probe's position counts from the bottom.
                const float px = -0.95f + 1.9f * (x + 0.5f) / width;
                const float py = 0.6f - 1.2f * (height - y - 0.5f) / height;
                const double expected =
                    FilteredShadow(px * 0.5f + 0.5f - 0.5f * e, -py * 0.5f + 0.5f - 0.5f * e, 0.5f, e);
                if (expected < 0) {
                    continue;
                }
                ++compared;
                lit += expected > 0.5;
                EXPECT_NEAR(pixels.At(x, y)[0], expected, 1e-3) << x << ", " << y;
            }
        }
        EXPECT_GT(compared, width * height / 2);
        EXPECT_GT(lit, 0);
        EXPECT_LT(lit, compared);
    }
};

// A light's own shadow map is looked up where the point falls in it, the map's rows running downwards, and
// filtered over four texels; the stored depth is a formula of the probe's in place of the map.
TEST_F(UberShadows, ALightsShadowMapIsReadWhereThePointFallsInIt) {
    std::string text;
    ASSERT_TRUE(EditedText(text, {{"int type = gUberShadowMapTypeArray[i];", "int type = 1;"},
                                  {"mul(float4(P, 1.0), gUberShadowmapXformArray[i])", "float4(P, 1.0)"},
                                  {"1.0 / max((float)gUberShadowMapSizeArray[i], 1.0)", "0.125"}}));
    ASSERT_TRUE(ProbeShadowTaps(text, "gUberShadowMapArray[i].SampleLevel(gUberShadowMapPointSampler, "));
    ExpectFilteredShadow(text, "AMShadowValue(0, P, float3(0.0, 0.0, 1.0), float3(0.0, 0.0, 0.0))",
                         "-DUBER_SHADOW -DDISCRETE_LIGHT");
}

/// Replaces every `from` of the text by `to`; fails where there is none.
testing::AssertionResult ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
    std::size_t at = text.find(from);
    if (at == std::string::npos) {
        return testing::AssertionFailure() << "not in the text: " << from;
    }
    for (; at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return testing::AssertionSuccess();
}

// A point outside a light's map, or beyond its depth range, is lit, whatever the map holds; a cube map is
// read by its kind: the sharp one by one depth test at the point's distance from the light, the variance one
// by Chebyshev's bound less the threshold. The maps are formulas of the probe's: the flat ones store depth 0,
// so that every point within them is in shadow; the cube stores 0.5 + x / 4 along the unit direction x, and
// 0.3 as the second moment, each at its top level only. The projections are homogeneous with w = 2.
TEST_F(UberShadows, APointOutsideItsMapIsLitAndACubeMapIsReadByItsKind) {
    std::string text;
    ASSERT_TRUE(EditedText(
        text, {{"int type = gUberShadowMapTypeArray[i];", "int type = gProbeType;"},
               {"float AMDepthTest(",
                "static int gProbeType;\n"
                "float4 ProbeFlatMap(float2 uv, float lod) {\n    return float4(lod, 0.0, 0.0, 0.0);\n}\n"
                "float4 ProbeCubeMap(float3 d, float lod) {\n"
                "    return float4(0.5 + 0.25 * normalize(d).x + lod, 0.3, 0.0, 0.0);\n}\n"
                "float AMDepthTest("},
               {"mul(float4(P, 1.0), gUberShadowmapXformArray[i])", "float4(2.0 * P, 2.0)"},
               {"mul(float4(P, 1.0), gUberCSMShadowMapXFormArray[4 * i + index])", "float4(2.0 * P, 2.0)"},
               {"1.0 / max((float)gUberShadowMapSizeArray[i], 1.0)", "0.125"},
               {"float threshold = gUberShadowMapThresholdArray[i];", "float threshold = 0.25;"},
               {"float border = gUberShadowMapBorderArray[i];", "float border = 0.0;"}}));
    for (const auto& [from, to] :
         {std::pair<std::string, std::string>{"gUberShadowMapRangeArray[i]", "float2(0.0, 4.0)"},
          {"gUberShadowMapArray[i].SampleLevel(gUberShadowMapPointSampler, ", "ProbeFlatMap("},
          {"gUberShadowMapArray[i].SampleLevel(gUberShadowMapLinearSampler, ", "ProbeFlatMap("},
          {"gUberCubeShadowMapArray[i].SampleLevel(gUberShadowMapPointSampler, ", "ProbeCubeMap("},
          {"gUberCubeShadowMapArray[i].SampleLevel(gUberShadowMapLinearSampler, ", "ProbeCubeMap("}}) {
        ASSERT_TRUE(ReplaceAll(text, from, to));
    }
    // The cube's variance bound, for the light at the origin and the range 0..4.
    const auto variance = [](const std::array<double, 3>& p) {
        const double distance = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
        const double m = 0.5 + 0.25 * p[0] / distance, D = distance / 4;
        const double v = std::max(0.3 - m * m, 1e-6);
        const double light = D <= m ? 1.0 : v / (v + (D - m) * (D - m));
        return std::clamp((light - 0.25) / 0.75, 0.0, 1.0);
    };
    const struct {
        int type;
        std::array<double, 3> p;
        double lit;
    } rows[] = {
        {1, {0.2, -0.1, 0.5}, 0}, {1, {1.5, 0.0, 0.5}, 1},   {1, {0.2, -1.5, 0.5}, 1},
        {1, {0.2, -0.1, 1.5}, 1}, {1, {0.2, -0.1, -1.5}, 1}, {2, {0.2, -0.1, 0.5}, 0},
        {2, {-1.5, 0.0, 0.5}, 1}, {2, {0.2, -0.1, 1.5}, 1},  {3, {0.0, 1.5, 0.5}, 1},
        {4, {0.0, -1.5, 0.5}, 1}, {5, {1.6, 0.0, 0.0}, 1},   {5, {0.0, 2.4, 0.0}, 0},
        {5, {-2.0, 0.0, 0.0}, 0}, {5, {0.0, 0.0, 0.8}, 1},   {6, {0.0, 2.4, 0.0}, variance({0.0, 2.4, 0.0})},
        {6, {1.6, 0.0, 0.0}, 1},  {8, {0.2, -0.1, 0.5}, 1},
    };
    text +=
        "float4 PS_Probe(float4 position : SV_Position) : SV_Target {\n    int column = int(position.x);\n"
        "    float3 P = float3(0.0, 0.0, 0.0);\n";
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        text += "    if (column == " + std::to_string(i) +
                ") {\n        gProbeType = " + std::to_string(rows[i].type) +
                ";\n        P = " + Vector(rows[i].p.data(), 3) + ";\n    }\n";
    }
    text +=
        "    return float4(AMShadowValue(0, P, float3(0.0, 0.0, 1.0), float3(0.0, 0.0, 0.0)), 0.0, 0.0, "
        "1.0);\n}\n";
    const int width = static_cast<int>(std::size(rows));
    const Image pixels = DrawProbe(text, "-DUBER_SHADOW -DDISCRETE_LIGHT", width, 1);
    for (int i = 0; i < width; ++i) {
        const auto& row = rows[static_cast<std::size_t>(i)];
        EXPECT_NEAR(pixels.At(i, 0)[0], row.lit, 1e-5)
            << "kind " << row.type << " at " << row.p[0] << ", " << row.p[1] << ", " << row.p[2];
    }
}

// The sharp shadow's map is read where the vertex stage put the point in light space.
TEST_F(UberShadows, ASharpShadowReadsItsMapWhereTheVertexStagePutThePoint) {
    std::string text;
    ASSERT_TRUE(EditedText(text, {{"mul(position, gShadowMapXForm)", "position"},
                                  {"1.0 / max((float)gShadowMapSize, 1.0)", "0.125"}}));
    ASSERT_TRUE(ProbeShadowTaps(text, "gShadowMap.SampleLevel(gShadowMapSampler, "));
    text +=
        "float AMProbeSharpShadow(float3 P) {\n"
        "    VS_INPUT vertex = (VS_INPUT)0;\n"
        "    vertex.position = P;\n"
        "    VS_OUTPUT varyings = VS_UberSorbel(vertex);\n"
        "    return AMSingleShadowValue(P, float3(0.0, 0.0, 1.0), varyings.lightSpace);\n"
        "}\n";
    ExpectFilteredShadow(text, "AMProbeSharpShadow(P)", "-DSHARP_SHADOW -DDISCRETE_LIGHT");
}

// The cascaded shadow takes the cascade of the point's depth along the view, by the four splits, and reads it
// in its own quarter of the map, through four blocks of a 7 x 7 grid of soft comparisons, each block the mean
// of nine bilinear taps. The cascades here scale and shift the point; the stored depth is a formula of the
// probe's in place of the map.
TEST_F(UberShadows, ACascadeIsReadInItsQuarterOfTheMapThroughSevenBySevenTaps) {
    constexpr int width = 64, height = 20;
    constexpr double e = 0.125;
    const double scale[4] = {0.8, 0.7, 0.6, 0.5}, shiftX[4] = {0.0, 0.05, 0.1, 0.15},
                 shiftY[4] = {0.0, -0.03, -0.06, -0.09};
    std::string cascades;
    for (int i = 0; i < 4; ++i) {
        // Homogeneous, with w = 2.
        cascades += std::string(i ? ", " : "") + "float4x4(" + Number(2 * scale[i]) +
                    ", 0.0, 0.0, 0.0, 0.0, " + Number(2 * scale[i]) + ", 0.0, 0.0, 0.0, 0.0, 2.0, 0.0, " +
                    Number(2 * shiftX[i]) + ", " + Number(2 * shiftY[i]) + ", 0.0, 2.0)";
    }
    std::string text;
    ASSERT_TRUE(EditedText(
        text,
        {{"UNIFORM float3 gViewDirection : ViewDirection = float3(0.0, 0.0, 1.0);",
          "UNIFORM float3 gProbeUnusedView : ViewDirection;\n#define gViewDirection float3(0.0, 0.0, 1.0)"},
         {"UNIFORM float4x4 gCSMLightViewProj[4] : CSMLightViewProj;",
          "UNIFORM float4x4 gProbeUnusedCascades[4] : CSMLightViewProj;\nstatic const float4x4 "
          "kProbeCascades[4] = {" +
              cascades + "};\n#define gCSMLightViewProj kProbeCascades"},
         {"UNIFORM float4 gCSMDepthSplits : CSMDepthSplits;",
          "UNIFORM float4 gProbeUnusedSplits : CSMDepthSplits;\n#define gCSMDepthSplits float4(0.2, 0.4, "
          "0.6, 0.8)"},
         {"UNIFORM float gCSMProjZSense : CSMProjZSense = 1.0;",
          "UNIFORM float gProbeUnusedSense : CSMProjZSense;\n#define gCSMProjZSense -1.0"},
         {"1.0 / max((float)gShadowMapSize, 1.0)", "0.125"}}));
    const std::string tap = "gShadowMap.SampleLevel(gShadowMapSampler, ";
    const std::size_t map = text.find("float AMDepthTest(");
    ASSERT_NE(map, std::string::npos);
    text.insert(map,
                "float4 ProbeShadowMap(float2 uv, float lod) {\n    return float4(uv.x + 0.25 * uv.y, 0.0, "
                "0.0, 0.0);\n}\n");
    ASSERT_TRUE(ReplaceAll(text, tap, "ProbeShadowMap("));
    // Five bands of rows, each a depth along the view, from the nearest cascade to beyond the last split.
    text +=
        "float4 PS_Probe(float4 position : SV_Position) : SV_Target {\n"
        "    float row = floor(position.y);\n"
        "    float3 P = float3(-0.95 + 1.9 * position.x / " +
        Number(width) +
        ", -0.6 + 1.2 * (fmod(row, 4.0) + 0.5) / 4.0, 0.5);\n"
        "    float3 V = float3(0.0, 0.0, 0.1 + 0.2 * floor(row / 4.0));\n"
        "    return float4(AMSingleShadowValue(P, V, float4(0.0, 0.0, 0.0, 1.0)), 0.0, 0.0, 1.0);\n}\n";
    const Image pixels = DrawProbe(text, "-DCASCADED_SHADOW -DDISCRETE_LIGHT", width, height);

    const auto soft = [](double stored, double z) { return std::clamp((stored - z) * 1000 + 1, 0.0, 1.0); };
    int lit = 0, dark = 0;
    for (int y = 0; y < height; ++y) {
        // The read-back's rows run down from the top; the probe's position counts from the bottom.
        const int row = height - 1 - y;
        const double depth = 0.1 + 0.2 * (row / 4);
        const int index = std::min((depth > 0.2) + (depth > 0.4) + (depth > 0.6) + (depth > 0.8), 3);
        for (int x = 0; x < width; ++x) {
            const double px = -0.95 + 1.9 * (x + 0.5) / width, py = -0.6 + 1.2 * (row % 4 + 0.5) / 4;
            const double nx = px * scale[index] + shiftX[index], ny = py * scale[index] + shiftY[index];
            const double u = nx * 0.25 + (index % 2 == 0 ? 0.25 : 0.75) - 0.5 * e,
                         v = -ny * 0.25 + (index < 2 ? 0.25 : 0.75) - 0.5 * e;
            const double fx = u / e - std::floor(u / e), fy = v / e - std::floor(v / e);
            double blocks = 0;
            bool edge = false;
            for (int block = 0; block < 4; ++block) {
                double sum = 0;
                for (int j = 0; j < 3; ++j) {
                    for (int i = 0; i < 3; ++i) {
                        const double au = u - 3 * e + e * ((block % 2) * 3 + i),
                                     av = v - 3 * e + e * ((block / 2) * 3 + j);
                        double taps[4];
                        for (int k = 0; k < 4; ++k) {
                            const double stored = au + e * (k % 2) + 0.25 * (av + e * (k / 2));
                            edge |= std::abs((stored - 0.5) * 1000 + 1 - 0.5) < 0.6;
                            taps[k] = soft(stored, 0.5);
                        }
                        sum += (taps[0] + (taps[1] - taps[0]) * fx) * (1 - fy) +
                               (taps[2] + (taps[3] - taps[2]) * fx) * fy;
                    }
                }
                blocks += std::clamp(sum * 0.11111, 0.0, 1.0);
            }
            const double expected = blocks / 4;
            if (edge || std::min({fx, 1 - fx, fy, 1 - fy}) < 1e-3) {
                continue;
            }
            lit += expected > 0.99;
            dark += expected < 0.01;
            EXPECT_NEAR(pixels.At(x, y)[0], expected, 1e-3) << x << ", " << y << ", cascade " << index;
        }
    }
    EXPECT_GT(lit, 20);
    EXPECT_GT(dark, 20);
}

// Each level of the voxel clipmap wraps the scene over its own extent, twice the last level's, of as many
// voxels as the level's resolution, and takes its voxel from its own slab of the volume; the volume here
// gives back the coordinates at which it is read. Beyond the tenth level there is nothing.
TEST_F(UberShading, EachClipmapLevelWrapsTheSceneOverItsOwnExtent) {
    constexpr int width = 64, levels = 10;
    constexpr double voxel = 0.25;
    std::string text;
    ASSERT_TRUE(EditedText(
        text, {{"UNIFORM float gLevel0VoxelSize : Level0VoxelSize = 0.1;",
                "UNIFORM float gProbeUnusedVoxelSize : Level0VoxelSize = 0.1;\n#define gLevel0VoxelSize " +
                    Number(voxel)},
               {"float4 AMClipmapLevel(",
                "float4 ProbeVoxels(float3 st, float lod) {\n    return float4(st, 1.0);\n}\nfloat4 "
                "AMClipmapLevel("}}));
    ASSERT_TRUE(ReplaceAll(text, "gVCTVoxelsTexture.SampleLevel(gVCTVoxelsSampler, ", "ProbeVoxels("));
    // The point runs along x by column; each row is a level.
    text +=
        "float4 PS_Probe(float4 position : SV_Position) : SV_Target {\n"
        "    float3 q = float3(position.x * 1.37, 5.3, 2.9);\n"
        "    return AMClipmapLevel(q, int(position.y), float3(1.0, 0.0, 0.0), int3(0, 0, 0));\n"
        "}\n";
    const Image pixels = DrawProbe(text, "-DVCT_CONETRACING", width, levels + 1);
    for (int x = 0; x < width; ++x) {
        EXPECT_EQ(pixels.At(x, 0), Color(0, 0, 0, 0)) << "beyond the last level, column " << x;
    }
    const double volume[3] = {780, 130, 916};
    for (int level = 0; level < levels; ++level) {
        const int r = 128 >> std::max(0, level - 5);
        const double start = level < 6 ? 1 + 130.0 * level : 1 + 2.0 * level + 128 * 7 - (128 >> (level - 6));
        const double extent = voxel * r * std::exp2(level);
        for (int x = 0; x < width; ++x) {
            const double q[3] = {(x + 0.5) * 1.37, 5.3, 2.9}, offset[3] = {1, 1, start};
            // The read-back's rows run down from the top; the probe's position counts from the bottom.
            const Color& got = pixels.At(x, levels - level);
            for (int c = 0; c < 3; ++c) {
                const double wrapped = q[c] / extent - std::floor(q[c] / extent);
                if (std::min(wrapped, 1 - wrapped) * r < 1e-3) {
                    continue;
                }
                EXPECT_NEAR(got[c], (wrapped * r + offset[c]) / volume[c], 1e-5)
                    << "level " << level << ", column " << x << ", axis " << c;
            }
        }
    }
}

/// Makes the uniform `name` of the text stand for `value` wherever it is read.
testing::AssertionResult PinUniform(std::string& text, const std::string& name, const std::string& value) {
    const std::size_t at = text.find(" " + name + " :");
    const std::size_t line = at == std::string::npos ? at : text.find('\n', at);
    if (line == std::string::npos) {
        return testing::AssertionFailure() << "no uniform " << name;
    }
    text.insert(line + 1, "#define " + name + " " + value + "\n");
    text.replace(at + 1, name.size(), "gProbeUnused" + name.substr(1));
    return testing::AssertionSuccess();
}

/// Pins each uniform of `pins`, a range of (name, value), in its order.
template <typename Pins = std::initializer_list<std::pair<std::string, std::string>>>
testing::AssertionResult PinUniforms(std::string& text, const Pins& pins) {
    for (const auto& [name, value] : pins) {
        if (testing::AssertionResult pinned = PinUniform(text, name, value); !pinned) {
            return pinned;
        }
    }
    return testing::AssertionSuccess();
}

/// Declares `AMProbeLight`, whose `fields` set the members of its `light`, ahead of `before` and after
/// `declarations`, and makes it the light of every pass of the discrete lights' loop.
testing::AssertionResult InstallProbeLight(std::string& text, const std::string& fields,
                                           const std::string& declarations = "",
                                           const std::string& before = "float AMDepthTest(") {
    const testing::AssertionResult declared =
        ReplaceFirst(text, before,
                     declarations + "AMLight AMProbeLight() {\n    AMLight light = (AMLight)0;\n" + fields +
                         "    return light;\n}\n" + before);
    return declared ? ReplaceFirst(text, "AMLight light = AMDiscreteLight(i, P);",
                                   "AMLight light = AMProbeLight();")
                    : declared;
}

/// Makes every read of cone tracing's voxels, environment and dither give nothing.
testing::AssertionResult SilenceConeTracing(std::string& text) {
    if (testing::AssertionResult declared = ReplaceFirst(
            text, "float AMDepthTest(",
            "float4 AMProbeNothing(float3 at, float lod) {\n    return float4(0.0, 0.0, 0.0, 0.0);\n}\n"
            "float4 AMProbeNothing(float2 at, float lod) {\n    return float4(0.0, 0.0, 0.0, 0.0);\n}\n"
            "float AMDepthTest(");
        !declared) {
        return declared;
    }
    for (const char* tap : {"gVCTVoxelsTexture.SampleLevel(gVCTVoxelsSampler, ",
                            "gVCTEnvTexture.SampleLevel(gVCTVoxelsSampler, ",
                            "gVCTDitherTexture.SampleLevel(gVCTDitherSampler, "}) {
        if (testing::AssertionResult replaced = ReplaceAll(text, tap, "AMProbeNothing("); !replaced) {
            return replaced;
        }
    }
    return testing::AssertionSuccess();
}

// The geometry pass of cone tracing writes the specular part as the level times the Fresnel term times the
// specular colour, channel by channel: a coloured specular gives the white one's colour times that colour.
TEST_F(UberShading, TheConeTracingGeometryPassScalesTheSpecularByItsColour) {
    std::string text;
    ASSERT_TRUE(EditedText(text, {{"int lightCount = AMLightCount();", "int lightCount = 1;"}}));
    ASSERT_TRUE(InstallProbeLight(text,
                                  "    light.specular = float3(1.0, 1.0, 1.0);\n"
                                  "    light.L = normalize(float3(0.3, 0.2, 1.0));\n"
                                  "    light.shadow = 1.0;\n",
                                  "static float3 gProbeSpecularColor;\n", "PS_OUTPUT PS_AdvanceMaterial("));
    ASSERT_TRUE(PinUniforms(text, {{"gSpecularColor", "gProbeSpecularColor"},
                                   {"gSpecularLevel", "0.75"},
                                   {"gSpecularGlossiness", "0.5"},
                                   {"gIndexOfRefraction", "1.5"}}));
    // Nothing comes from the voxels: only the light's specular term is left.
    ASSERT_TRUE(SilenceConeTracing(text));
    // The first column is white, the second coloured.
    text +=
        "float4 PS_Probe(float4 position : SV_Position) : SV_Target {\n"
        "    gProbeSpecularColor = position.x < 1.0 ? float3(1.0, 1.0, 1.0) : float3(0.5, 0.25, 0.8);\n"
        "    VS_OUTPUT input = (VS_OUTPUT)0;\n"
        "    input.worldNormal = float3(0.0, 0.0, 1.0);\n"
        "    input.view = normalize(float3(-0.2, 0.1, 1.0));\n"
        "    return float4(PS_AdvanceMaterial(input).color.rgb, 1.0);\n"
        "}\n";
    const Image pixels =
        DrawProbe(text, "-DVCT_CONETRACING_G_PASS -DCOMPUTE_SPECULAR -DDISCRETE_LIGHT -DFACE_FORWARD", 2, 1);
    const Color& white = pixels.At(0, 0);
    const Color& coloured = pixels.At(1, 0);
    const double colour[3] = {0.5, 0.25, 0.8};
    for (int c = 0; c < 3; ++c) {
        EXPECT_GT(white[c], 1e-3) << c;
        EXPECT_NEAR(coloured[c], white[c] * colour[c], 1e-5 + 1e-4 * white[c]) << c;
    }
}

// Each of the three single shadows darkens the first discrete light, and every light of the many-light buffer
// that casts a shadow, by the shadow's value lerped towards 1 as the density falls; a light of the buffer
// that casts none stays as it is. The shadow's value is 0.25 here, and only the light's diffuse term is
// drawn.
TEST_F(UberShading, TheSingleShadowDarkensTheLightsThatCastIt) {
    for (const char* shadow : {"SHARP_SHADOW", "CASCADED_SHADOW", "EXPONENTIAL_VARIANCE_SHADOW"}) {
        for (const bool many : {false, true}) {
            std::string text;
            ASSERT_TRUE(EditedText(
                text, {{"lerp(AMSingleShadowValue(P, V, lightSpace), 1.0,", "lerp(0.25, 1.0,"},
                       {"uint lightCount = AMManyLightCount();", "uint lightCount = 1u;"},
                       {"AMLight light = AMManyLight(i, P);", "AMLight light = AMProbeLight();"}}));
            ASSERT_TRUE(InstallProbeLight(text,
                                          "    light.diffuse = float3(0.8, 0.6, 0.4);\n"
                                          "    light.L = normalize(float3(0.3, 0.2, 1.0));\n"
                                          "    light.shadow = gProbeLightShadow;\n",
                                          "static float gProbeDensity;\nstatic float gProbeLightShadow;\n"));
            ASSERT_TRUE(PinUniforms(text, {{"gUberShadowDensity", "gProbeDensity"},
                                           {"gDiffuseColor", "float3(1.0, 1.0, 1.0)"},
                                           {"gDiffuseLevel", "1.0"}}));
            // By column: no density, a light that casts the shadow; full density, the same; full density, a
            // light that casts none.
            text +=
                "float4 PS_Probe(float4 position : SV_Position) : SV_Target {\n"
                "    int column = int(position.x);\n"
                "    gProbeDensity = column == 0 ? 0.0 : 1.0;\n"
                "    gProbeLightShadow = column == 2 ? 1.0 : 0.0;\n"
                "    VS_OUTPUT input = (VS_OUTPUT)0;\n"
                "    input.worldNormal = float3(0.0, 0.0, 1.0);\n"
                "    input.view = float3(0.0, 0.0, 1.0);\n"
                "    return float4(PS_AdvanceMaterial(input).color.rgb, 1.0);\n"
                "}\n";
            const std::string macros = std::string("-D") + shadow + (many ? " -DMANY_LIGHT" : "") +
                                       " -DDISCRETE_LIGHT -DCOMPUTE_SPECULAR";
            const Image pixels = DrawProbe(text, macros, 3, 1);
            const double NL = 1 / std::sqrt(0.09 + 0.04 + 1), light[3] = {0.8, 0.6, 0.4};
            for (int c = 0; c < 3; ++c) {
                const std::string where = std::string(shadow) + (many ? ", many lights" : ", one light");
                EXPECT_NEAR(pixels.At(0, 0)[c], NL * light[c], 1e-5) << where << ", " << c;
                EXPECT_NEAR(pixels.At(1, 0)[c], 0.25 * NL * light[c], 1e-5) << where << ", " << c;
                EXPECT_NEAR(pixels.At(2, 0)[c], (many ? 1.0 : 0.25) * NL * light[c], 1e-5)
                    << where << ", a light that casts none, " << c;
            }
        }
    }
}

// Each discrete light at a pixel, by its place in the array: the directional lights along their direction,
// then the point lights by their falloff terms and nothing beyond 100000, then the spot lights also by
// their cone, full within the inner one and smoothly less towards the outer; the lights counted are those of
// the three kinds, at most eight.
TEST_F(UberShading, EachDiscreteLightReachesThePixelAsItsKindFallsOff) {
    using V3 = std::array<double, 3>;
    const V3 p = {0.5, -0.25, 1.0};
    const auto unit = [](const V3& v) {
        const double length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
        return V3{v[0] / length, v[1] / length, v[2] / length};
    };
    const V3 above = {1.5, 2.0, 3.0}, toAbove = unit({1.0, 2.25, 2.0});
    // A direction at the cosine c to the way towards the light above.
    const auto tilted = [&](double c) {
        const V3 across = unit({toAbove[1], -toAbove[0], 0.0});
        const double s = std::sqrt(1 - c * c);
        return V3{c * toAbove[0] + s * across[0], c * toAbove[1] + s * across[1],
                  c * toAbove[2] + s * across[2]};
    };
    const struct {
        V3 color, specular, direction, position;
        std::array<double, 4> atten;
        std::array<double, 2> cone;
    } lights[] = {
        {{0.9, 0.6, 0.3}, {0.2, 0.4, 0.8}, unit({1.0, 2.0, 2.0}), {}, {}, {}},
        {{0.4, 0.8, 0.6}, {0.7, 0.5, 0.3}, {}, above, {0.5, 0.25, 0.125, 0.0}, {}},
        {{0.4, 0.8, 0.6}, {0.7, 0.5, 0.3}, {}, {2e5, 0.0, 0.0}, {0.5, 0.0, 0.0, 0.0}, {}},
        {{0.3, 0.5, 0.9}, {0.6, 0.6, 0.2}, toAbove, above, {0.25, 0.5, 0.0, 0.0}, {0.95, 0.8}},
        {{0.3, 0.5, 0.9}, {0.6, 0.6, 0.2}, tilted(0.875), above, {0.25, 0.5, 0.0, 0.0}, {0.95, 0.8}},
    };
    constexpr int kinds[] = {0, 1, 1, 2, 2};
    std::string text;
    ASSERT_TRUE(EditedText(text, {{"UNIFORM UberLight gLightArray[LIGHT_COUNT] : LightArray;",
                                   "UNIFORM UberLight gProbeUnusedLights[LIGHT_COUNT] : LightArray;"}}));
    std::string records =
        "static int gProbeDirCount = 1;\nstatic int gProbePointCount = 2;\n"
        "static int gProbeSpotCount = 2;\nUberLight ProbeLight(int i) {\n"
        "    UberLight r = (UberLight)0;\n";
    for (std::size_t i = 0; i < std::size(lights); ++i) {
        const auto& l = lights[i];
        records += "    if (i == " + std::to_string(i) + ") {\n        r.Color = float4(" +
                   Vector(l.color.data(), 3) + ", 1.0);\n        r.SpecColor = float4(" +
                   Vector(l.specular.data(), 3) + ", 1.0);\n        r.Dir = float4(" +
                   Vector(l.direction.data(), 3) + ", 0.0);\n        r.Pos = float4(" +
                   Vector(l.position.data(), 3) + ", 1.0);\n        r.Atten = " + Vector(l.atten.data(), 4) +
                   ";\n        r.Cone = float4(" + Vector(l.cone.data(), 2) + ", 0.0, 0.0);\n    }\n";
    }
    records += "    return r;\n}\nfloat AMDepthTest(";
    ASSERT_TRUE(ReplaceAll(text, "float AMDepthTest(", records));
    ASSERT_TRUE(ReplaceAll(text, "gLightArray[i]", "ProbeLight(i)"));
    ASSERT_TRUE(PinUniforms(text, {{"gDirLightCount", "gProbeDirCount"},
                                   {"gPointLightCount", "gProbePointCount"},
                                   {"gSpotLightCount", "gProbeSpotCount"}}));
    // Three columns a light, its diffuse and specular terms and its direction; then the count of the lights,
    // and the count when ten are given.
    const int width = static_cast<int>(3 * std::size(lights)) + 2;
    text +=
        "float4 PS_Probe(float4 position : SV_Position) : SV_Target {\n"
        "    int column = int(position.x);\n"
        "    if (column >= " +
        std::to_string(width - 2) +
        ") {\n"
        "        gProbeDirCount = column == " +
        std::to_string(width - 1) +
        " ? 4 : 1;\n"
        "        gProbePointCount = column == " +
        std::to_string(width - 1) +
        " ? 3 : 2;\n"
        "        gProbeSpotCount = column == " +
        std::to_string(width - 1) +
        " ? 3 : 2;\n"
        "        return float4(AMLightCount(), 0.0, 0.0, 1.0);\n"
        "    }\n"
        "    int record = column / 3;\n"
        "    AMLight light = AMDiscreteLight(record, " +
        Vector(p.data(), 3) +
        ");\n"
        "    int term = column - 3 * record;\n"
        "    return float4(term == 0 ? light.diffuse : term == 1 ? light.specular : light.L, light.shadow);\n"
        "}\n";
    const Image pixels = DrawProbe(text, "-DDISCRETE_LIGHT -DMULTIPLE_LIGHT", width, 1);
    for (std::size_t i = 0; i < std::size(lights); ++i) {
        const auto& l = lights[i];
        V3 L = l.direction;
        double attenuation = 1;
        if (kinds[i] > 0) {
            const V3 toLight = {l.position[0] - p[0], l.position[1] - p[1], l.position[2] - p[2]};
            const double d =
                std::sqrt(toLight[0] * toLight[0] + toLight[1] * toLight[1] + toLight[2] * toLight[2]);
            L = {toLight[0] / d, toLight[1] / d, toLight[2] / d};
            const double m = d + 1;
            attenuation =
                d > 100000
                    ? 0.0
                    : 1 / (l.atten[0] + m * (l.atten[1] + m * l.atten[2]) + (kinds[i] == 1 ? 1e-6 : 0));
            if (kinds[i] == 2) {
                const double c = L[0] * l.direction[0] + L[1] * l.direction[1] + L[2] * l.direction[2];
                const double t = std::clamp((c - l.cone[1]) / (l.cone[0] - l.cone[1]), 0.0, 1.0);
                attenuation *= t * t * (3 - 2 * t);
            }
        }
        for (int c = 0; c < 3; ++c) {
            const double expected[3] = {l.color[static_cast<std::size_t>(c)] * attenuation,
                                        l.specular[static_cast<std::size_t>(c)] * attenuation,
                                        L[static_cast<std::size_t>(c)]};
            for (int term = 0; term < 3; ++term) {
                EXPECT_NEAR(pixels.At(static_cast<int>(3 * i) + term, 0)[c], expected[term], 1e-5)
                    << "light " << i << ", term " << term << ", component " << c;
            }
        }
        EXPECT_EQ(pixels.At(static_cast<int>(3 * i), 0)[3], 1.0f) << "light " << i << " is unshadowed";
    }
    EXPECT_EQ(pixels.At(width - 2, 0)[0], 5.0f);
    EXPECT_EQ(pixels.At(width - 1, 0)[0], 8.0f);
}

// A light's own shadow darkens its diffuse term towards the shadow colour and its specular term towards
// nothing, by the shadow's value lerped towards 1 as the density falls; a light without a shadow map, or
// beyond the eight that have one, stays as it is. The shadow's value is 0.25 here.
TEST_F(UberShading, ALightsOwnShadowDarkensItTowardsTheShadowColour) {
    std::string text;
    ASSERT_TRUE(EditedText(text, {{"float AMDepthTest(", "static int gProbeShadowType;\nfloat AMDepthTest("},
                                  {"gUberShadowMapTypeArray[i] == 0", "gProbeShadowType == 0"},
                                  {"AMShadowValue(i, P, V, lightPosition)", "0.25"}}));
    ASSERT_TRUE(PinUniforms(text, {{"gUberShadowMapShadowDensity", "0.8"},
                                   {"gUberShadowMapShadowColor", "float3(0.1, 0.2, 0.3)"}}));
    // Two columns a case, the diffuse and the specular term: the first light with a map, the first without
    // one, the ninth with one.
    text +=
        "float4 PS_Probe(float4 position : SV_Position) : SV_Target {\n"
        "    int column = int(position.x);\n"
        "    int row = column / 2;\n"
        "    gProbeShadowType = row == 1 ? 0 : 1;\n"
        "    AMLight light = (AMLight)0;\n"
        "    light.diffuse = float3(0.9, 0.6, 0.3);\n"
        "    light.specular = float3(0.5, 0.7, 0.4);\n"
        "    light.shadow = 1.0;\n"
        "    AMShadowLight(row == 2 ? 8 : 0, float3(0.0, 0.0, 0.0), float3(0.0, 0.0, 1.0), "
        "float3(0.0, 0.0, 1.0), light);\n"
        "    return float4(column % 2 == 0 ? light.diffuse : light.specular, light.shadow);\n"
        "}\n";
    const Image pixels = DrawProbe(text, "-DUBER_SHADOW -DDISCRETE_LIGHT", 6, 1);
    const double diffuse[3] = {0.9, 0.6, 0.3}, specular[3] = {0.5, 0.7, 0.4}, shadow[3] = {0.1, 0.2, 0.3};
    const double s = 0.2 + 0.8 * 0.25;
    for (int row = 0; row < 3; ++row) {
        const bool shadowed = row == 0;
        for (int c = 0; c < 3; ++c) {
            EXPECT_NEAR(pixels.At(2 * row, 0)[c],
                        shadowed ? shadow[c] + (diffuse[c] - shadow[c]) * s : diffuse[c], 1e-6)
                << "case " << row << ", diffuse " << c;
            EXPECT_NEAR(pixels.At(2 * row + 1, 0)[c], shadowed ? specular[c] * s : specular[c], 1e-6)
                << "case " << row << ", specular " << c;
        }
        EXPECT_NEAR(pixels.At(2 * row, 0)[3], shadowed ? s : 1.0, 1e-6) << "case " << row;
    }
}

// The pixel stage turns a normal that faces away from the viewer towards it when the flag asks, and reads a
// vertex colour packed as a double word blue first.
TEST_F(UberShading, TheNormalTurnsToTheViewerAndAPackedVertexColourReadsBlueFirst) {
    std::string text;
    ASSERT_TRUE(EditedText(text, {}));
    ASSERT_TRUE(InstallProbeLight(text,
                                  "    light.diffuse = float3(0.8, 0.6, 0.4);\n"
                                  "    light.L = normalize(float3(0.3, 0.2, 1.0));\n"
                                  "    light.shadow = 1.0;\n",
                                  "static bool gProbeFlip;\nstatic bool gProbePacked;\n"));
    ASSERT_TRUE(PinUniforms(text, {{"gFlipBackFacingNormals", "gProbeFlip"},
                                   {"gVertexColorIsDword", "gProbePacked"},
                                   {"gDiffuseLevel", "1.0"}}));
    // By column: turned, the normal facing away; not turned; a packed colour, the normal facing the viewer.
    text +=
        "float4 PS_Probe(float4 position : SV_Position) : SV_Target {\n"
        "    int column = int(position.x);\n"
        "    gProbeFlip = column != 1;\n"
        "    gProbePacked = column == 2;\n"
        "    VS_OUTPUT input = (VS_OUTPUT)0;\n"
        "    input.worldNormal = float3(0.0, 0.0, column == 2 ? 1.0 : -1.0);\n"
        "    input.view = float3(0.0, 0.0, 1.0);\n"
        "    input.color = float4(0.2, 0.5, 0.9, 1.0);\n"
        "    return float4(PS_AdvanceMaterial(input).color.rgb, 1.0);\n"
        "}\n";
    const Image pixels = DrawProbe(text, "-DFACE_FORWARD -DDIFFUSE_COLOR_VERTEX -DDISCRETE_LIGHT", 3, 1);
    const double NL = 1 / std::sqrt(0.09 + 0.04 + 1), light[3] = {0.8, 0.6, 0.4}, colour[3] = {0.2, 0.5, 0.9};
    for (int c = 0; c < 3; ++c) {
        EXPECT_NEAR(pixels.At(0, 0)[c], NL * light[c] * colour[c], 1e-5) << "turned, " << c;
        EXPECT_NEAR(pixels.At(1, 0)[c], 0.0, 1e-6) << "facing away, " << c;
        EXPECT_NEAR(pixels.At(2, 0)[c], NL * light[c] * colour[2 - c], 1e-5) << "packed, " << c;
    }
}

// The voxelizing pass adds the colour, less the voxels' multiplier, times the coverage to the three faces of
// its voxel that the normal's signs choose, each face by the normal's part along its axis, in fixed point of
// 4096 parts shared by the samples, each part at most that share; the voxel is the point's place in a volume
// of 128 voxels a side that wraps the scene, and the colour's four parts pack two to a word. The buffer is a
// recording of the probe's in place of the device's.
TEST_F(UberShading, TheVoxelizingPassAddsTheColourToTheFacesOfItsVoxel) {
    std::string text;
    ASSERT_TRUE(EditedText(
        text, {{"float AMDepthTest(",
                "static uint gProbeIndex[3];\nstatic uint gProbeX[3];\nstatic uint gProbeY[3];\n"
                "static int gProbeStores = 0;\nfloat AMDepthTest("},
               {"InterlockedAdd(gVoxelizationBuffer[index].x, (u.r << 16) | u.g, ignored);",
                "gProbeIndex[gProbeStores] = index;\n    gProbeX[gProbeStores] = (u.r << 16) | u.g;"},
               {"InterlockedAdd(gVoxelizationBuffer[index].y, (u.b << 16) | u.a, ignored);",
                "gProbeY[gProbeStores] = (u.b << 16) | u.a;\n    gProbeStores += 1;"}}));
    ASSERT_TRUE(PinUniforms(text, {{"gVoxelizationVoxelWorldSize", "float3(0.25, 0.25, 0.25)"},
                                   {"gVoxelColorMultiplier", "2.0"},
                                   {"gVoxelMultiSample", "4.0"}}));
    // Two columns a store: the voxel's index and the first word's halves; the second word's halves and the
    // number of stores.
    text +=
        "float4 PS_Probe(float4 position : SV_Position) : SV_Target {\n"
        "    int column = int(position.x);\n"
        "    AMStoreVoxel(float3(-1.3, 2.7, 33.1), float3(0.6, -0.48, 0.64), float4(0.5, 0.25, 4.0, 1.0), "
        "0.8);\n"
        "    int k = column / 2;\n"
        "    return column % 2 == 0 ? float4(gProbeIndex[k], gProbeX[k] >> 16, gProbeX[k] & 0xffffu, 0.0)\n"
        "                           : float4(gProbeY[k] >> 16, gProbeY[k] & 0xffffu, gProbeStores, 0.0);\n"
        "}\n";
    const Image pixels = DrawProbe(text, "-DVCT_VOXELIZATION -DDISCRETE_LIGHT", 6, 1);
    // The voxel of (-1.3, 2.7, 33.1) in a volume 32 wide, one voxel in from the border.
    const int voxel[3] = {123, 11, 5};
    const int faces[3] = {0, 3, 4};
    const double weights[3] = {0.6, 0.48, 0.64};
    const double colour[4] = {0.5 / 2 * 0.8, 0.25 / 2 * 0.8, 4.0 / 2 * 0.8, 0.8};
    for (int k = 0; k < 3; ++k) {
        const double index = (voxel[2] * 130 + voxel[1]) * 780 + voxel[0] + 130 * faces[k];
        double parts[4];
        for (int c = 0; c < 4; ++c) {
            parts[c] = std::min(std::floor(colour[c] * weights[k] * 1024 + 0.5), 1024.0);
        }
        const Color& first = pixels.At(2 * k, 0);
        const Color& second = pixels.At(2 * k + 1, 0);
        EXPECT_EQ(first[0], index) << "face " << faces[k];
        EXPECT_EQ(first[1], parts[0]) << "red, face " << faces[k];
        EXPECT_EQ(first[2], parts[1]) << "green, face " << faces[k];
        EXPECT_EQ(second[0], parts[2]) << "blue, face " << faces[k];
        EXPECT_EQ(second[1], parts[3]) << "alpha, face " << faces[k];
        EXPECT_EQ(second[2], 3.0f);
    }
}

// The geometry pass of cone tracing also writes the normals, each of its x and y parts moved by the sign of
// its z, with 1 less the depth; the directly lit diffuse part, with the unbumped normal's y; and the two
// coefficients, the grey one of them as one number: the specular's red after the diffuse colour, the
// diffuse's red plus 2 after the specular colour, or, when neither is grey, the diffuse colour and the
// projection of the specular onto it, negated. Nothing comes from the voxels.
TEST_F(UberShading, TheConeTracingGeometryPassWritesItsNormalsDiffuseAndCoefficients) {
    std::string text;
    ASSERT_TRUE(EditedText(text, {{"int lightCount = AMLightCount();", "int lightCount = 1;"}}));
    ASSERT_TRUE(InstallProbeLight(text,
                                  "    light.diffuse = float3(0.8, 0.6, 0.4);\n"
                                  "    light.specular = float3(1.0, 1.0, 1.0);\n"
                                  "    light.L = normalize(float3(0.3, 0.2, 1.0));\n"
                                  "    light.shadow = 1.0;\n",
                                  "static float3 gProbeDiffuseColor;\nstatic float3 gProbeSpecularColor;\n"));
    ASSERT_TRUE(SilenceConeTracing(text));
    ASSERT_TRUE(
        PinUniforms(text, {{"gSpecularColor", "gProbeSpecularColor"},
                           {"gDiffuseColor", "gProbeDiffuseColor"},
                           {"gDiffuseLevel", "0.8"},
                           {"gSpecularLevel", "0.75"},
                           {"gSpecularGlossiness", "0.5"},
                           {"gIndexOfRefraction", "1.5"},
                           {"gViewProjection",
                            "float4x4(1.0, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 0.0, 0.5, 0.0, 0.0, "
                            "0.0, 0.25, 2.0)"}}));
    // By column: the normals of a normal towards the viewer and of one away from it; the diffuse part; the
    // coefficients of a white highlight, of a grey diffuse colour, and of neither.
    text +=
        "float4 PS_Probe(float4 position : SV_Position) : SV_Target {\n"
        "    int column = int(position.x);\n"
        "    bool grey = column == 4;\n"
        "    gProbeDiffuseColor = grey ? float3(0.5, 0.5, 0.5) : float3(0.9, 0.5, 0.25);\n"
        "    gProbeSpecularColor = column == 3 ? float3(1.0, 1.0, 1.0) : float3(0.5, 0.25, 0.8);\n"
        "    VS_OUTPUT input = (VS_OUTPUT)0;\n"
        "    input.worldNormal = column == 0   ? float3(0.3, -0.2, 0.9)\n"
        "                        : column == 1 ? float3(0.3, -0.2, -0.9)\n"
        "                                      : float3(0.0, 0.0, 1.0);\n"
        "    input.worldPosition = float3(0.2, 0.1, 0.4);\n"
        "    input.view = normalize(float3(-0.2, 0.1, 1.0));\n"
        "    PS_OUTPUT output = PS_AdvanceMaterial(input);\n"
        "    return column < 2 ? output.normals : column == 2 ? output.diffuse : output.coefficients;\n"
        "}\n";
    const Image pixels =
        DrawProbe(text, "-DVCT_CONETRACING_G_PASS -DCOMPUTE_SPECULAR -DDISCRETE_LIGHT -DFACE_FORWARD", 6, 1);
    const auto near = [](const Color& got, const std::array<double, 4>& expected, const char* what) {
        for (int c = 0; c < 4; ++c) {
            EXPECT_NEAR(got[c], expected[static_cast<std::size_t>(c)], 1e-5) << what << ", " << c;
        }
    };
    // 1 less the depth 0.45 / 2 of the point.
    const double depth = 1 - 0.225;
    for (int column = 0; column < 2; ++column) {
        const double z = column == 0 ? 0.9 : -0.9, length = std::sqrt(0.09 + 0.04 + 0.81),
                     sign = z > 0 ? 1 : -1;
        const double x = 0.3 / length + sign, y = -0.2 / length + sign;
        near(pixels.At(column, 0), {x, y, x, depth}, column == 0 ? "normals towards" : "normals away");
    }
    const double NL = 1 / std::sqrt(0.09 + 0.04 + 1), light[3] = {0.8, 0.6, 0.4};
    const double coloured[3] = {0.9, 0.5, 0.25};
    near(pixels.At(2, 0),
         {0.8 * coloured[0] * NL * light[0], 0.8 * coloured[1] * NL * light[1],
          0.8 * coloured[2] * NL * light[2], 1.0},
         "diffuse");
    // Schlick's term at the view's cosine to the normal.
    const double f0 = 0.04, NV = 1 / std::sqrt(0.04 + 0.01 + 1);
    const double fresnel = f0 + (1 - f0) * std::pow(1 - NV, 5), level = 0.75 * fresnel;
    const double dc[3] = {0.8 * 0.9, 0.8 * 0.5, 0.8 * 0.25}, sc[3] = {level * 0.5, level * 0.25, level * 0.8};
    near(pixels.At(3, 0), {dc[0], dc[1], dc[2], level}, "a white highlight");
    near(pixels.At(4, 0), {sc[0], sc[1], sc[2], 0.8 * 0.5 + 2}, "a grey diffuse colour");
    const double projection = -(dc[0] * sc[0] + dc[1] * sc[1] + dc[2] * sc[2]) /
                              (dc[0] * dc[0] + dc[1] * dc[1] + dc[2] * dc[2] + 0.001);
    near(pixels.At(5, 0), {dc[0], dc[1], dc[2], projection}, "neither grey");
}

// The vertex stage places an instance by its own matrix, the normal by that matrix's cofactors, kept
// outwards under a mirroring, before the world's; it looks towards the camera for a local viewer and against
// the view's direction for any other; it moves the clip depth by the depth priority, measures the distances
// to the clipping planes that there are, and carries the placed point into the shadow map's space. Tangent
// and binormal go by the world's matrix, and the texture coordinates as they come.
TEST_F(UberShading, TheVertexStagePlacesTheInstanceAndMeasuresItsClipDistances) {
    std::string text;
    ASSERT_TRUE(EditedText(text, {{"UNIFORM float4 gClippingPlanes[8] : ClippingPlanes;",
                                   "UNIFORM float4 gProbeUnusedPlanes[8] : ClippingPlanes;\n"
                                   "static const float4 gClippingPlanes[8] = {float4(1.0, 0.0, 0.0, -0.5), "
                                   "float4(0.0, 1.0, 0.0, 1.0), float4(0.0, 0.0, -1.0, 2.0), "
                                   "float4(5.0, 5.0, 5.0, 5.0), float4(5.0, 5.0, 5.0, 5.0), "
                                   "float4(5.0, 5.0, 5.0, 5.0), float4(5.0, 5.0, 5.0, 5.0), "
                                   "float4(5.0, 5.0, 5.0, 5.0)};"},
                                  {"float AMDepthTest(", "static bool gProbeLocal;\nfloat AMDepthTest("}}));
    ASSERT_TRUE(PinUniforms(
        text,
        {{"gWorld",
          "float4x4(2.0, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 0.0, 0.5, 0.0, 1.0, 2.0, 3.0, 1.0)"},
         {"gWorldInverseTranspose",
          "float4x4(0.5, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 0.0, 2.0, 0.0, 0.0, 0.0, 0.0, 1.0)"},
         {"gWorldViewProjection",
          "float4x4(1.0, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 0.0, 1.0, 0.5, 0.0, 0.0, 0.0, 1.0)"},
         {"gShadowMapXForm",
          "float4x4(0.5, 0.0, 0.0, 0.0, 0.0, 0.5, 0.0, 0.0, 0.0, 0.0, 0.5, 0.0, 0.25, 0.25, 0.25, 1.0)"},
         {"gWorldCameraPosition", "float3(2.0, 0.0, 5.0)"},
         {"gViewDirection", "float3(0.0, 0.6, -0.8)"},
         {"gLocalViewer", "gProbeLocal"},
         {"gDepthPriority", "0.125"},
         {"gClippingPlaneCount", "3"}}));
    const auto drawn = [&](const std::string& body, const std::string& macros, int width) {
        const std::string probe = text +
                                  "float4 PS_Probe(float4 position : SV_Position) : SV_Target {\n"
                                  "    int column = int(position.x);\n"
                                  "    gProbeLocal = column != 3;\n"
                                  "    VS_INPUT vertex = (VS_INPUT)0;\n"
                                  "    vertex.position = float3(0.5, -0.25, 1.0);\n"
                                  "    vertex.normal = float3(0.0, 0.6, 0.8);\n" +
                                  body + "}\n";
        return DrawProbe(probe, macros, width, 1);
    };
    // The instance swaps x and y, doubling the new x, and moves by a half: a mirroring.
    const Image placed = drawn(
        "    vertex.instance0 = float4(0.0, 1.0, 0.0, 0.0);\n"
        "    vertex.instance1 = float4(2.0, 0.0, 0.0, 0.0);\n"
        "    vertex.instance2 = float4(0.0, 0.0, 1.0, 0.0);\n"
        "    vertex.instance3 = float4(0.5, 0.5, 0.5, 1.0);\n"
        "    VS_OUTPUT o = VS_UberSorbel(vertex);\n"
        "    return column == 0   ? float4(o.worldPosition, 1.0)\n"
        "           : column == 1 ? float4(o.worldNormal, 0.0)\n"
        "           : column < 4  ? float4(o.view, 0.0)\n"
        "           : column == 4 ? o.position\n"
        "           : column == 5 ? o.clip0\n"
        "           : column == 6 ? o.clip1\n"
        "                         : o.lightSpace;\n",
        "-DINSTANCED -DCLIPPING -DSHARP_SHADOW -DDISCRETE_LIGHT", 8);
    // The placed point is (0, 1, 1.5), in the world (1, 3, 3.75); the placed normal is (0.3, 0, 0.8) made
    // unit, by the inverse transpose of the instance's matrix.
    const double n = std::sqrt(0.09 + 0.64);
    const struct {
        const char* what;
        std::array<double, 4> expected;
    } columns[] = {
        {"the world position", {1.0, 3.0, 3.75, 1.0}},
        {"the world normal", {0.3 / n * 0.5, 0.0, 0.8 / n * 2, 0.0}},
        {"towards the camera", {1.0, -3.0, 1.25, 0.0}},
        {"against the view", {0.0, -0.6, 0.8, 0.0}},
        {"the clip position", {0.0, 1.0, 1.5 - 1.75 * 0.125, 1.75}},
        {"the first four clip distances", {0.5, 4.0, -1.75, 1.0}},
        {"the last four clip distances", {1.0, 1.0, 1.0, 1.0}},
        {"the shadow map's space", {0.25, 0.75, 1.0, 1.0}},
    };
    for (int x = 0; x < 8; ++x) {
        for (int c = 0; c < 4; ++c) {
            EXPECT_NEAR(placed.At(x, 0)[c], columns[x].expected[static_cast<std::size_t>(c)], 1e-5)
                << columns[x].what << ", " << c;
        }
    }
    const Image framed = drawn(
        "    vertex.tangent = float3(1.0, 0.5, 0.0);\n"
        "    vertex.binormal = float3(0.0, 0.5, 1.0);\n"
        "    vertex.uv = float2(0.25, 0.75);\n"
        "    VS_OUTPUT o = VS_UberSorbel(vertex);\n"
        "    return column == 0   ? float4(o.tangent, 0.0)\n"
        "           : column == 1 ? float4(o.binormal, 0.0)\n"
        "                         : float4(o.uv, 0.0, 0.0);\n",
        "-DBUMPMAP -DDISCRETE_LIGHT", 3);
    EXPECT_EQ(framed.At(0, 0), Color(2.0f, 0.5f, 0.0f, 0.0f)) << "the tangent";
    EXPECT_EQ(framed.At(1, 0), Color(0.0f, 0.5f, 0.5f, 0.0f)) << "the binormal";
    EXPECT_EQ(framed.At(2, 0), Color(0.25f, 0.75f, 0.0f, 0.0f)) << "the texture coordinates";
}

// Each source of the diffuse colour, the transparency colour and the cut-out reaches the lit colour of one
// light, and the diffuse lobe is Lambert's, a pi-th of it when physically based, or Oren and Nayar's for a
// rough surface; half the transparency takes a quarter of the alpha.
TEST_F(UberShading, EachSourceOfAChannelReachesTheLitColour) {
    using V3 = std::array<double, 3>;
    const auto unit = [](const V3& v) {
        const double length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
        return V3{v[0] / length, v[1] / length, v[2] / length};
    };
    const V3 L = unit({0.3, 0.2, 1.0}), V = unit({-0.2, 0.1, 1.0}), light = {0.8, 0.6, 0.4};
    const V3 diffuse = {0.3, 0.6, 0.9}, extra = {0.9, 0.5, 0.25}, vertex = {0.2, 0.7, 0.4},
             literal = {0.1, 0.2, 0.3};
    const double NL = L[2], NV = V[2];
    // Oren and Nayar's qualitative lobe at the roughness 0.5, with N = z.
    const double r2 = 0.25, A = 1 - 0.5 * r2 / (r2 + 0.33), B = 0.45 * r2 / (r2 + 0.09);
    const double s = std::sqrt((1 - NL * NL) * (1 - NV * NV)) / (1e-7 + std::max(NL, NV));
    const double c = std::clamp(
        (V[0] * L[0] + V[1] * L[1]) / std::sqrt((V[0] * V[0] + V[1] * V[1]) * (L[0] * L[0] + L[1] * L[1])),
        0.0, 1.0);
    const double rough = NL * (A + B * c * s);
    const auto half = [](const V3& a, const V3& b) {
        return V3{(a[0] + b[0]) / 2, (a[1] + b[1]) / 2, (a[2] + b[2]) / 2};
    };
    const struct {
        const char* name;
        std::string macros;
        std::vector<std::pair<std::string, std::string>> pins;
        V3 colour;
        double lobe, alpha;
    } rows[] = {
        {"the literal diffuse colour", "", {}, diffuse, NL, 0.5},
        {"physically based", "", {{"gUsePhysicallyBasedDiffuse", "true"}}, diffuse, NL / 3.14159265, 0.5},
        {"rough", "-DCOMPUTE_ROUGHNESS", {}, diffuse, rough, 0.5},
        {"the extra colour", "-DDIFFUSE_COLOR_EXTRA", {}, extra, NL, 0.5},
        {"a literal transparency colour",
         "",
         {{"gTransparencyLevel", "0.5"}},
         half(diffuse, literal),
         NL,
         0.375},
        {"the extra transparency colour",
         "-DTRANSPARENCY_COLOR_EXTRA",
         {{"gTransparencyLevel", "0.5"}},
         half(diffuse, extra),
         NL,
         0.375},
        {"the vertex transparency colour",
         "-DTRANSPARENCY_COLOR_VERTEX",
         {{"gTransparencyLevel", "0.5"}},
         half(diffuse, vertex),
         NL,
         0.375},
        {"the diffuse colour as the transparency colour",
         "-DDIFFUSE_AS_TRANSPARENT",
         {{"gTransparencyLevel", "0.5"}},
         diffuse,
         NL,
         0.375},
        {"the vertex alpha as the cut-out",
         "-DCUTOUT_OPACITY -DCUTOUT_OPACITY_VERTEX_ALPHA",
         {},
         diffuse,
         NL,
         0.5 * 0.6},
    };
    for (const auto& row : rows) {
        std::string text;
        ASSERT_TRUE(EditedText(text, {}));
        ASSERT_TRUE(InstallProbeLight(text,
                                      "    light.diffuse = float3(0.8, 0.6, 0.4);\n"
                                      "    light.L = normalize(float3(0.3, 0.2, 1.0));\n"
                                      "    light.shadow = 1.0;\n"));
        std::map<std::string, std::string> pins = {{"gDiffuseLevel", "1.0"},
                                                   {"gDiffuseColor", "float3(0.3, 0.6, 0.9)"},
                                                   {"gExtraColorAndAlpha", "float4(0.9, 0.5, 0.25, 0.5)"},
                                                   {"gTransparencyColor", "float3(0.1, 0.2, 0.3)"},
                                                   {"gDiffuseRoughness", "0.5"},
                                                   {"gUsePhysicallyBasedDiffuse", "false"}};
        for (const auto& [name, value] : row.pins) {
            pins[name] = value;
        }
        ASSERT_TRUE(PinUniforms(text, pins)) << row.name;
        text +=
            "float4 PS_Probe(float4 position : SV_Position) : SV_Target {\n"
            "    VS_OUTPUT input = (VS_OUTPUT)0;\n"
            "    input.worldNormal = float3(0.0, 0.0, 1.0);\n"
            "    input.view = float3(-0.2, 0.1, 1.0);\n"
            "#ifdef REQUIRE_VERTEX_COLOR\n"
            "    input.color = float4(0.2, 0.7, 0.4, 0.6);\n"
            "#endif\n"
            "    return PS_AdvanceMaterial(input).color;\n"
            "}\n";
        const Color pixel = DrawProbe(text, row.macros + " -DDISCRETE_LIGHT", 1, 1).At(0, 0);
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(
                pixel[i],
                row.colour[static_cast<std::size_t>(i)] * row.lobe * light[static_cast<std::size_t>(i)], 1e-5)
                << row.name << ", " << i;
        }
        EXPECT_NEAR(pixel[3], row.alpha, 1e-6) << row.name;
    }
}

} // namespace
} // namespace Vyr::Test
