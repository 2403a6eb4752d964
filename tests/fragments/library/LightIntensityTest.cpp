// The irradiance that the many-light loop takes from each record of the light buffer: the HLSL text of
// "GetLightIntensity" with its declarations, compiled by glslang and drawn by the OpenGL driver through a
// probe stage, one record per pixel. The atlas of light profiles is a structure of the probe that answers
// a sample with a formula of its coordinates, so that nothing needs binding. The values are worked out here.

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

using LightIntensity = PictureTest;

// Each kind of record at a point: the photometric lights by the inverse square of the distance in their
// own frame (the isotropic one as it is, the diffuse one by the cosine, the spot above, within and below
// its cone, the web by its profile), each term on only when its flag bit is; the directional light
// unattenuated along its direction, with its own specular colour; the point and spot lights by their
// falloff terms, nothing beyond 100000 units, the spot between its two cosines; a shadow bit clears the
// lit fraction.
TEST_F(LightIntensity, FollowsTheKindOfEachRecord) {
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

} // namespace
} // namespace Vyr::Test
