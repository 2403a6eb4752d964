// The light fragments that exist in HLSL only: the irradiance that the many-light loop takes from each record
// of the light buffer, and the cascaded exponential variance shadow. Each fragment's HLSL text with its
// declarations is compiled by glslang and drawn by the OpenGL driver through a probe stage, one case per
// pixel. Textures are structures of the probe that answer a sample with a formula of its coordinates, so
// that nothing needs binding. The values are worked out here.

#include "support/FragmentSweep.h"
#include "support/PixelProbe.h"
#include "support/Vectors.h"
#include "vyr/objects/ClassFactory.h"
#include "vyr/objects/ObjModel.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

namespace Vyr::Test {
namespace {

using namespace Devices;
using V4 = std::array<double, 4>;

constexpr unsigned kDirectional = 65536, kPoint = 131072, kSpot = 196608;

std::string Number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", value);
    std::string number = text;
    return number.find_first_of(".e") == std::string::npos ? number + ".0" : number;
}

std::string Float3(const V3& v) {
    return "float3(" + Number(v[0]) + ", " + Number(v[1]) + ", " + Number(v[2]) + ")";
}

std::string Float4(const V4& v) {
    return "float4(" + Number(v[0]) + ", " + Number(v[1]) + ", " + Number(v[2]) + ", " + Number(v[3]) + ")";
}

/// One record of the light buffer.
struct Record {
    unsigned type;
    unsigned flag;
    V3 color;
    double intensity;
    V3 position;
    V3 direction;
    int texID;
    std::array<double, 2> texOffset;
    std::array<double, 2> texScale;
    std::array<V4, 4> rows; ///< LightIWMat0 to LightIWMat3.
};

/// What the probe's atlas answers at a coordinate and slice.
double AtlasSample(double u, double v, double slice) {
    return 0.25 + u + 0.5 * v + 0.125 * slice;
}

/// The record's irradiance at `p`: diffuse, specular, direction towards the light, shadow fraction.
std::array<V4, 3> Irradiance(const Record& r, const V3& p) {
    constexpr double kPi = 3.141592654;
    const V3 toLight = Sub(r.position, p);
    const double d = std::sqrt(Dot(toLight, toLight));
    const V3 ld = Normalize(toLight);
    const V3 dir = Scale(r.direction, -1);
    const double c = Dot(ld, dir);
    V3 diffuse = r.color;
    V3 specular = r.type >= kDirectional ? V3{r.rows[1][0], r.rows[1][1], r.rows[1][2]} : r.color;
    V3 l = ld;
    if (r.type >= 1 && r.type <= 4) {
        const V3 local = Sub(p, r.position);
        V4 q{};
        for (int j = 0; j < 4; ++j) {
            q[j] = r.rows[0][j] * local[0] + r.rows[1][j] * local[1] + r.rows[2][j] * local[2] + r.rows[3][j];
        }
        const double dq = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2]);
        double a = r.intensity / (dq * dq);
        if (r.type == 2) {
            a *= std::clamp(c, 0.0, 1.0);
        } else if (r.type == 3) {
            const double t = std::clamp(c, 0.0, 1.0), x = r.texOffset[0], y = r.texOffset[1];
            a *= t > x ? std::pow(t, std::log(0.5) / std::log(x)) : t < y ? 0.0 : 0.5 * (t - y) / (x - y);
        } else if (r.type == 4) {
            const double latitude = std::acos(q[2] / dq) / kPi;
            double longitude = std::atan2(q[1] / dq, -q[0] / dq) / (2 * kPi);
            longitude += longitude < 0 ? 1 : 0;
            a *= AtlasSample(r.texOffset[0] + r.texScale[0] * latitude,
                             r.texOffset[1] + r.texScale[1] * (1 - longitude), r.texID);
        }
        diffuse = Scale(r.color, (r.flag & 1) ? a : 0.0);
        specular = Scale(r.color, (r.flag & 2) ? a : 0.0);
    } else if (r.type == kDirectional) {
        l = dir;
    } else if (r.type == kPoint || r.type == kSpot) {
        const double m = d + 1;
        const V3 a = {r.rows[2][0], r.rows[2][1], r.rows[2][2]};
        double atten = d > 100000 ? 0.0 : 1 / (a[0] + m * (a[1] + m * a[2]) + 0.000001);
        if (r.type == kSpot) {
            const double low = r.rows[3][1], high = r.rows[3][0];
            const double s = std::clamp((c - low) / (high - low), 0.0, 1.0);
            atten *= s * s * (3 - 2 * s);
        }
        diffuse = Scale(diffuse, atten);
        specular = Scale(specular, atten);
    }
    const double shadow = (r.flag & 4) ? 0.0 : 1.0;
    return {V4{diffuse[0], diffuse[1], diffuse[2], shadow}, V4{specular[0], specular[1], specular[2], shadow},
            V4{l[0], l[1], l[2], shadow}};
}

std::string RecordText(const Record& r) {
    std::string text = "    LightShadingData r = (LightShadingData)0;\n";
    text += "    r.Type = " + std::to_string(r.type) + "u;\n";
    text += "    r.Flag = " + std::to_string(r.flag) + "u;\n";
    text += "    r.Color = " + Float3(r.color) + ";\n";
    text += "    r.Intensity = " + Number(r.intensity) + ";\n";
    text += "    r.Position = " + Float3(r.position) + ";\n";
    text += "    r.Direction = " + Float3(r.direction) + ";\n";
    text += "    r.TexID = " + std::to_string(r.texID) + ";\n";
    text += "    r.TexOffset = float2(" + Number(r.texOffset[0]) + ", " + Number(r.texOffset[1]) + ");\n";
    text += "    r.TexScale = float2(" + Number(r.texScale[0]) + ", " + Number(r.texScale[1]) + ");\n";
    for (int i = 0; i < 4; ++i) {
        text += "    r.LightIWMat" + std::to_string(i) + " = " + Float4(r.rows[i]) + ";\n";
    }
    return text;
}

/// `text` with its one `from` replaced by `to`.
std::string ReplaceOnce(std::string text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

using HlslLightTexts = PictureTest;

// Each kind of record at a point: the photometric lights by the inverse square of the distance in their
// own frame (the isotropic one as it is, the diffuse one by the cosine, the spot above, within and below
// its cone, the web by its profile), each term on only when its flag bit is; the directional light
// unattenuated along its direction, with its own specular colour; the point and spot lights by their
// falloff terms, nothing beyond 100000 units, the spot between its two cosines; a shadow bit clears the
// lit fraction.
TEST_F(HlslLightTexts, FollowsTheKindOfEachRecord) {
    const V3 p = {0.5, -0.25, 1.0};
    const V3 above = {1.5, 2.0, 3.0}, down = Normalize({-0.6, -0.6, -0.5});
    const std::array<V4, 4> frame = {
        {{2.0, 0.0, 0.1, 0.0}, {0.1, 1.0, 0.0, 0.0}, {0.0, 0.2, 0.5, 0.0}, {0.1, -0.2, 0.3, 1.0}}};
    const std::array<V4, 4> simple = {
        {{0.1, 0.2, 0.3, 0.0}, {0.7, 0.5, 0.3, 0.0}, {0.5, 0.25, 0.125, 0.0}, {0.99, 0.5, 0.0, 0.0}}};
    const auto photometric = [&](unsigned type, unsigned flag, std::array<double, 2> offset) {
        return Record{type, flag, {0.9, 0.6, 0.3}, 3.0, above, down, 2, offset, {0.5, 0.25}, frame};
    };
    const auto simpleLight = [&](unsigned type, unsigned flag, const V3& position) {
        return Record{type, flag, {0.4, 0.8, 0.6}, 1.0, position, down, 0, {0, 0}, {0, 0}, simple};
    };
    const Record records[] = {
        photometric(1, 3, {0, 0}),       photometric(2, 1, {0, 0}),
        photometric(3, 2, {0.8, 0.5}),   photometric(3, 3, {0.97, 0.9}),
        photometric(3, 3, {0.99, 0.96}), photometric(4, 7, {0.125, 0.0625}),
        photometric(1, 0, {0, 0}),       simpleLight(kDirectional, 4, above),
        simpleLight(kPoint, 0, above),   simpleLight(kPoint, 0, {200000, 0, 0}),
        simpleLight(kSpot, 0, above),    simpleLight(5, 0, above),
    };
    const AutoPtr<ShadeFragment> fragment =
        ObjModel::Factory().CreateAs<ShadeFragment>(Intern(L"GetLightIntensity"));
    ASSERT_TRUE(fragment);
    const auto* form = dynamic_cast<SourceImplementation*>(
        fragment->Implementation(Intern(L"VyrRenderer"), Intern(L"HLSL"), 10.0f, 0.0f));
    ASSERT_TRUE(form);
    const std::vector<FragmentText> texts = TextsOf(*fragment, *form);
    ASSERT_EQ(texts.size(), 1u);
    std::string text = ReplaceOnce(texts[0].functions, "Texture2DArray<float> IESTexture : IESArray;",
                                   "struct ProbeAtlas {\n"
                                   "    float SampleLevel(SamplerState unused, float3 uvw, float lod) {\n"
                                   "        return 0.25 + uvw.x + 0.5 * uvw.y + 0.125 * uvw.z;\n"
                                   "    }\n"
                                   "};\n"
                                   "static ProbeAtlas IESTexture;\n");
    for (std::size_t i = 0; i < std::size(records); ++i) {
        text += "irradiance Record" + std::to_string(i) + "() {\n" + RecordText(records[i]) +
                "    return GetLightIntensity(" + Float3(p) + ", r);\n}\n";
    }
    text +=
        "float4 PS_Probe(float4 position : SV_Position) : SV_Target {\n"
        "    int column = int(position.x);\n"
        "    int record = column / 3;\n"
        "    irradiance e = (irradiance)0;\n";
    for (std::size_t i = 0; i < std::size(records); ++i) {
        text += "    if (record == " + std::to_string(i) + ") e = Record" + std::to_string(i) + "();\n";
    }
    text +=
        "    if (e.directDiffuseI.x != e.diffuseI.x || e.directSpecularI.y != e.specularI.y) {\n"
        "        return float4(-9.0, -9.0, -9.0, -9.0);\n"
        "    }\n"
        "    int term = column - 3 * record;\n"
        "    float3 v = term == 0 ? e.diffuseI : term == 1 ? e.specularI : e.L;\n"
        "    return float4(v, e.shadowFrac);\n"
        "}\n";
    const AutoPtr<EffectInstance> instance =
        MakeInstance(PixelProbeEffect(HlslProbeAsGlsl(text, "PS_Probe")));
    const int width = static_cast<int>(3 * std::size(records));
    const AutoPtr<ATarget> target = MakeTarget(Objects::EFORMAT_R32G32B32A32_FLOAT, 1, width, 1);
    RenderInto({target}, nullptr, [&] { Draw(MakeQuad(), instance); });
    const Image pixels = ReadBack(target);
    for (std::size_t i = 0; i < std::size(records); ++i) {
        const std::array<V4, 3> expected = Irradiance(records[i], p);
        for (int term = 0; term < 3; ++term) {
            for (int c = 0; c < 4; ++c) {
                const double value = expected[static_cast<std::size_t>(term)][static_cast<std::size_t>(c)];
                EXPECT_NEAR(pixels.At(static_cast<int>(3 * i) + term, 0)[c], value,
                            1e-5 + 1e-4 * std::abs(value))
                    << "record " << i << ", term " << term << ", component " << c;
            }
        }
    }
}

/// The mean and spread that the probe's shadow map stores at a coordinate, as exponential moments.
double StoredDepth(double u, double v) {
    return 0.3 + 0.2 * u + 0.1 * v;
}

double Chebyshev(double t, double m1, double m2, double minimum) {
    const double variance = std::max(m2 - m1 * m1, minimum);
    const double d = t - m1;
    return std::max(t <= m1 ? 1.0 : 0.0, variance / (variance + d * d));
}

using Matrix = std::array<double, 16>;

/// Row vector (p, 1) times a matrix given by rows.
V4 Times(const V3& p, const Matrix& m) {
    V4 out{};
    for (int j = 0; j < 4; ++j) {
        out[j] = p[0] * m[j] + p[1] * m[4 + j] + p[2] * m[8 + j] + m[12 + j];
    }
    return out;
}

std::string Float4x4(const Matrix& m) {
    std::string text = "float4x4(";
    for (int i = 0; i < 16; ++i) {
        text += Number(m[i]) + (i < 15 ? ", " : ")");
    }
    return text;
}

// The cascade is the number of splits that the view depth passes, at most 3; the receiver's depth in that
// cascade's light view, over its depth range, meets the exponential moments stored at its place in that
// cascade's quarter of the map, and light bleeding is cut below the threshold. Outside the cascade's border
// the point is lit.
TEST_F(HlslLightTexts, TheCascadedExponentialShadowReadsItsCascadesQuarter) {
    constexpr double kPositive = 2.0, kNegative = 1.0, kThreshold = 0.1, kBorder = 0.05;
    // The map's spread is wide but in a corner of the last cascade's quarter, where the variances' floors
    // decide; in a strip of that corner it is none at all.
    const auto spreadAt = [](double u, double v) {
        return u > 0.75 && v > 0.75 ? (u < 0.8 ? 0.0 : 0.0001) : 0.5;
    };
    constexpr int kSize = 64;
    const V4 splits = {1, 2, 3, 4};
    std::array<Matrix, 4> view{}, viewProj{};
    std::array<std::array<double, 2>, 4> ranges{};
    for (int k = 0; k < 4; ++k) {
        const double s = 1 + 0.1 * k;
        viewProj[k] = {s, 0, 0, 0, 0, s, 0, 0, 0, 0, 0.5, 0, 0.05 * k, -0.03 * k, 0.25, 1};
        view[k] = {1, 0, 0, 0, 0, 1, 0, 0, 0.1 * k, 0, 1 + 0.5 * k, 0, 0, 0, 0.2 * k, 1};
        ranges[k] = {0.1 * k, 2.0 + k};
    }
    const auto expected = [&](const V3& pw, double viewDepth) {
        int index = 0;
        for (int c = 0; c < 4; ++c) {
            index += viewDepth > splits[c] ? 1 : 0;
        }
        index = std::min(index, 3);
        const V4 pl = Times(pw, viewProj[index]);
        const V3 ndc = {pl[0] / pl[3], pl[1] / pl[3], pl[2] / pl[3]};
        for (const double c : ndc) {
            if (c - kBorder < -1 || c + kBorder > 1) {
                return 1.0;
            }
        }
        const double texel = 1.0 / kSize;
        const double u = 0.25 * ndc[0] + (index == 0 || index == 2 ? 0.25 : 0.75) - 0.5 * texel;
        const double v = -0.25 * ndc[1] + (index < 2 ? 0.25 : 0.75) - 0.5 * texel;
        const auto [low, high] = ranges[index];
        const double d = std::clamp((Times(pw, view[index])[2] - low) / (high - low), 0.0, 1.0);
        const double m = StoredDepth(u, v);
        const double p = std::exp(kPositive * m), n = -std::exp(-kNegative * m);
        const double tp = std::exp(kPositive * d), tn = -std::exp(-kNegative * d);
        const double spread = spreadAt(u, v);
        const double light = std::min(Chebyshev(tn, n, n * n + spread, 0.000001),
                                      Chebyshev(tp, p, p * p + spread, 0.001 * tp * tp));
        return std::clamp((light - kThreshold) / (1 - kThreshold), 0.0, 1.0);
    };
    const AutoPtr<ShadeFragment> fragment =
        ObjModel::Factory().CreateAs<ShadeFragment>(Intern(L"shadowCEVSM4"));
    ASSERT_TRUE(fragment);
    const auto* form = dynamic_cast<SourceImplementation*>(
        fragment->Implementation(Intern(L"VyrRenderer"), Intern(L"HLSL"), 10.0f, 0.0f));
    ASSERT_TRUE(form);
    const std::vector<FragmentText> texts = TextsOf(*fragment, *form);
    ASSERT_EQ(texts.size(), 1u);
    std::string text =
        "struct ProbeMap {\n"
        "    float4 Sample(SamplerState unused, float2 uv) {\n"
        "        float m = 0.3 + 0.2 * uv.x + 0.1 * uv.y;\n"
        "        float p = exp(" +
        Number(kPositive) +
        " * m);\n"
        "        float n = -exp(-" +
        Number(kNegative) +
        " * m);\n"
        "        float spread = uv.x > 0.75 && uv.y > 0.75 ? (uv.x < 0.8 ? 0.0 : 0.0001) : 0.5;\n"
        "        return float4(p, p * p + spread, n, n * n + spread);\n"
        "    }\n"
        "};\n" +
        ReplaceOnce(texts[0].functions, "Texture2D shadowMap", "ProbeMap shadowMap");
    // Points in each cascade, beyond the last split, outside a cascade's border and behind its far plane.
    std::vector<std::pair<V3, double>> cases = {
        {{0.13, -0.21, 1.0}, 0.5},  {{-0.37, 0.29, 1.0}, 1.5}, {{0.41, 0.07, 1.0}, 2.5},
        {{-0.19, -0.43, 1.0}, 3.5}, {{0.23, 0.33, 1.1}, 6.0},  {{0.9, 0.1, 0.5}, 3.5},
        {{0.1, 0.1, 1.6}, 0.5},     {{-0.97, 0.1, 1.0}, 0.5},
    };
    // Just behind the stored depth: in the tight corner the positive warp's floor decides the bound, in its
    // strip without spread the negative warp's fixed floor.
    for (const auto& [k, x, y, viewDepth, behind] :
         {std::tuple{3, 0.3, -0.3, 3.5, 0.01}, std::tuple{3, 0.0, -0.3, 3.5, 0.002}}) {
        const double s = 1 + 0.1 * k;
        const double u = 0.25 * (x * s + 0.05 * k) + 0.75 - 0.5 / kSize;
        const double v = -0.25 * (y * s - 0.03 * k) + (k < 2 ? 0.25 : 0.75) - 0.5 / kSize;
        const auto [low, high] = ranges[k];
        const double depth = (StoredDepth(u, v) + behind) * (high - low) + low;
        cases.push_back({{x, y, (depth - 0.2 * k) / (1 + 0.5 * k)}, viewDepth});
    }
    text +=
        "SamplerState gProbeSampler;\n"
        "float4 PS_Probe(float4 position : SV_Position) : SV_Target {\n"
        "    float4x4 view[4];\n"
        "    float4x4 viewProj[4];\n"
        "    float2 ranges[4];\n"
        "    ProbeMap map;\n";
    for (int k = 0; k < 4; ++k) {
        const std::string i = std::to_string(k);
        text += "    view[" + i + "] = " + Float4x4(view[k]) + ";\n    viewProj[" + i +
                "] = " + Float4x4(viewProj[k]) + ";\n    ranges[" + i + "] = float2(" + Number(ranges[k][0]) +
                ", " + Number(ranges[k][1]) + ");\n";
    }
    text += "    int row = int(position.x);\n";
    for (std::size_t r = 0; r < std::size(cases); ++r) {
        const auto& [pw, viewDepth] = cases[r];
        text += "    if (row == " + std::to_string(r) + ") return float4(" + texts[0].function + "(" +
                Float3(pw) + ", float3(0.0, 0.0, " + Number(viewDepth) + "), map, gProbeSampler, " +
                Float4(splits) + ", view, viewProj, " + Number(kBorder) + ", float2(" + Number(kPositive) +
                ", " + Number(kNegative) + "), " + Number(kThreshold) + ", " + std::to_string(kSize) +
                ", ranges), 0.0, 0.0, 0.0);\n";
    }
    text += "    return float4(-5.0, -5.0, -5.0, -5.0);\n}\n";
    const AutoPtr<EffectInstance> instance =
        MakeInstance(PixelProbeEffect(HlslProbeAsGlsl(text, "PS_Probe")));
    const int width = static_cast<int>(std::size(cases));
    const AutoPtr<ATarget> target = MakeTarget(Objects::EFORMAT_R32G32B32A32_FLOAT, 1, width, 1);
    RenderInto({target}, nullptr, [&] { Draw(MakeQuad(), instance); });
    const Image pixels = ReadBack(target);
    for (std::size_t r = 0; r < std::size(cases); ++r) {
        const double value = expected(cases[r].first, cases[r].second);
        EXPECT_NEAR(pixels.At(static_cast<int>(r), 0)[0], value, 1e-4) << "case " << r;
    }
}

} // namespace
} // namespace Vyr::Test
