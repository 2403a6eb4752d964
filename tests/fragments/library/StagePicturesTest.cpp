// The lookups whose pixels depend on more than one texel or level: the height map's finite differences over
// the screen-space footprint, a cube lookup biased across mip levels, the exponent-indexed lat-long volume,
// and the importance-sampled specular lobe over a mip-mapped lat-long environment. Each runs its GLSL 3.0
// text on the OpenGL device and is compared pixel by pixel with the lookup computed in double.

#include "fragments/Builders.h"
#include "fragments/library/LookupSupport.h"
#include "support/FragmentSweep.h"
#include "support/Vectors.h"
#include "vyr/fragments/FragmentGraph.h"
#include "vyr/fragments/compiler/ShaderStageCompiler.h"
#include "vyr/objects/ClassFactory.h"
#include "vyr/objects/ObjModel.h"
#include "vyr/system/caches/CacheAccess.h"
#include "vyr/system/caches/CacheManager.h"
#include "vyr/system/caches/TextureCache.h"

#include <array>
#include <charconv>
#include <cmath>
#include <functional>
#include <optional>
#include <stdexcept>

namespace Vyr::Test {
namespace {

using namespace Devices;

using D4 = std::array<double, 4>;

/// (d, 0) times the matrix.
V3 Direction(const V3& d, const Matrix& m) {
    V3 out{};
    for (int c = 0; c < 3; ++c) {
        out[c] = d[0] * m[c] + d[1] * m[4 + c] + d[2] * m[8 + c];
    }
    return out;
}
/// The direction that the matrix carries onto `d`: the upper 3x3 of these matrices is orthogonal.
V3 Unturned(const V3& d, const Matrix& m) {
    return {Dot(d, {m[0], m[1], m[2]}), Dot(d, {m[4], m[5], m[6]}), Dot(d, {m[8], m[9], m[10]})};
}

/// The texel index that point sampling reads at coordinate `s` over `size` texels, clamped.
int TexelIndex(double s, int size) {
    return std::clamp(static_cast<int>(std::floor(s * size)), 0, size - 1);
}
/// How close `s` lies to a texel boundary, in texels.
double BoundaryDistance(double s, int size) {
    const double f = s * size - std::floor(s * size);
    return std::min(f, 1 - f);
}

/// The texels of one face or slice, row by row from the top left, and their mip levels as averages of
/// square blocks.
struct Texels {
    int width;
    int height;
    std::function<D4(int x, int y)> at;

    /// The texel (x, y) of level `level`: the average of its block of the top level.
    D4 Level(int level, int x, int y) const {
        const int side = 1 << level;
        D4 sum{};
        for (int j = 0; j < side; ++j) {
            for (int i = 0; i < side; ++i) {
                const D4 t = at(std::min(x * side + i, width - 1), std::min(y * side + j, height - 1));
                for (int c = 0; c < 4; ++c) {
                    sum[c] += t[c] / (side * side);
                }
            }
        }
        return sum;
    }
    std::vector<Color> Floats() const {
        std::vector<Color> out;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const D4 t = at(x, y);
                out.emplace_back(static_cast<float>(t[0]), static_cast<float>(t[1]), static_cast<float>(t[2]),
                                 static_cast<float>(t[3]));
            }
        }
        return out;
    }
};

/// An effect whose pixel stage holds the fragment's functions and sets ColorOut in `body`, which may read the
/// texture "Map" of `kind`, the texture coordinate `uv` (0, 0 at the top left) and `row`, the pixel's column.
std::string Effect(const std::string& kind, const std::string& functions, const std::string& body) {
    return "uniform texture" + kind + " MapTexture;\nuniform sampler" + kind +
           " Map = sampler_state { Texture = <MapTexture>; };\n"
           "attribute vertexInS { vec3 position : POSITION; vec2 uvIn : TEXCOORD0; }\n"
           "attribute varyings { vec2 uv; }\n"
           "attribute fragOutS { vec4 ColorOut; }\n"
           "uniform mat4 ToClip : WorldViewProjection;\n"
           "GLSLShader VS { void main() { gl_Position = ToClip * vec4(position, 1.0); uv = uvIn; } }\n"
           "GLSLShader PS {\n" +
           functions + "void main() {\n    int row = int(gl_FragCoord.x);\n" + body +
           "}\n}\n"
           "technique Main { pass P0 {\n"
           "    VertexShader (in vertexInS, out varyings) = VS;\n"
           "    PixelShader (in varyings, out fragOutS) = PS;\n"
           "} }\n";
}

/// The body that gives each pixel column the call of its row, as a colour.
std::string RowSelection(const FragmentText& text, const std::vector<std::string>& arguments) {
    std::string body;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        body += std::string(i ? "    else if" : "    if") + " (row == " + std::to_string(i) +
                ") {\n        ColorOut = " +
                AsFloat4(text.function + "(" + arguments[i] + ")", text.resultType, nullptr, false) +
                ";\n    }\n";
    }
    return body;
}

class StagePictures : public PictureTest {
protected:
    StagePictures() { mBackground = Color(-5, -5, -5, -5); }

    /// The GLSL 3.0 text of a registered fragment.
    static FragmentText GLSLOf(const char* name) {
        const AutoPtr<ShadeFragment> fragment =
            ObjModel::Factory().CreateAs<ShadeFragment>(Intern(ToWide(name)));
        if (!fragment) {
            throw std::runtime_error(std::string("no fragment ") + name);
        }
        const auto* form = dynamic_cast<SourceImplementation*>(
            fragment->Implementation(Intern(L"VyrRenderer"), Intern(L"GLSL"), 3.0f, 0.0f));
        if (!form) {
            throw std::runtime_error(std::string("no GLSL 3.0 form of ") + name);
        }
        return TextsOf(*fragment, *form).front();
    }

    AutoPtr<ASimpleTexture> Texture(const TextureAttribute& attribute, const std::vector<Color>& texels) {
        AutoPtr<ASimpleTexture> texture;
        EXPECT_EQ(
            mDevice->Caches().Textures().Acquire(attribute, texels.data(), EResizeMethod::Default, texture),
            ETextureResult::Success);
        return texture;
    }

    /// Draws the effect over a float target of this size with the texture read by `sampler`.
    Image Draw(const std::string& effect, IBaseRaster* texture, int width, int height,
               const char* sampler = "PointClamp") {
        const AutoPtr<EffectInstance> instance = MakeInstance(effect);
        SetTexture(instance, "MapTexture", texture);
        SetSampler(instance, "Map", sampler);
        const AutoPtr<ATarget> target = MakeTarget(EFORMAT_R32G32B32A32_FLOAT, 1, width, height);
        RenderInto({target}, nullptr, [&] { PictureTest::Draw(MakeQuad(), instance); });
        return ReadBack(target);
    }

    static void ExpectNear(const Color& got, const D4& expected, double tolerance, const std::string& where) {
        for (int i = 0; i < 4; ++i) {
            EXPECT_NEAR(got[i], expected[i], tolerance * std::max(1.0, std::abs(expected[i])))
                << where << ", component " << i;
        }
    }
};

// --- The height map -----------------------------------------------------------------------------------

constexpr int kHeightTexels = 16;

/// Heights that change by a different step in every texel; the colour's mean is the height.
D4 HeightTexel(int x, int y) {
    const double h = 0.3 + 0.02 * x + 0.03 * y + 0.01 * ((x * y) % 5);
    return {h + 0.1, h - 0.04, h - 0.06, 0.5};
}
double Height(double s, double t) {
    const D4 c = HeightTexel(TexelIndex(s, kHeightTexels), TexelIndex(t, kHeightTexels));
    return (c[0] + c[1] + c[2]) / 3;
}

// The finite differences step by the larger of the screen-space footprint of the transformed coordinate and
// the fragment's own offset, and the tangent frame follows the transform.
TEST_F(StagePictures, HeightMapsDifferentiateOverTheirFootprint) {
    const FragmentText text = GLSLOf("heightMapTransform");
    const Texels texels{kHeightTexels, kHeightTexels, HeightTexel};
    const AutoPtr<ASimpleTexture> texture =
        Texture({.width = kHeightTexels, .height = kHeightTexels, .format = EFORMAT_R32G32B32A32_FLOAT},
                texels.Floats());
    struct Case {
        const char* what;
        Matrix m;
        double bumpScale;
        std::array<double, 2> bumpOffset;
    };
    const Case cases[] = {
        {"a footprint of one texel", kIdentity, 1.5, {0.0001, 0.0001}},
        // u and v swapped, and a whole texel's shift: the tangent becomes the binormal.
        {"the offset", {0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0.0625, 0, 0, 1}, 0.75, {0.1, 0.15}},
        {"a footprint of half a texel",
         {0.5, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0.25, 0, 0, 1},
         2,
         {0.0001, 0.0001}},
    };
    const V3 tw = {2, 0, 0.2}, bw = {0.1, 0, -1.5}, nw = {0, 1.2, 0.1};
    constexpr int kSide = kHeightTexels;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string call = "    ColorOut = vec4(" + text.function + "(Map, vec3(uv, 0.0), " + Mat(c.m) +
                                 ", " + Number(c.bumpScale) + ", " + Vec2(c.bumpOffset[0], c.bumpOffset[1]) +
                                 ", " + Vec(tw) + ", " + Vec(bw) + ", " + Vec(nw) + "), 1.0);\n";
        const Image got = Draw(Effect("2D", text.functions, call), texture, kSide, kSide);
        // fwidth of a coordinate that is affine in the pixel: its change over one pixel across and one down.
        const double fx = (std::abs(c.m[0]) + std::abs(c.m[4])) / kSide;
        const double fy = (std::abs(c.m[1]) + std::abs(c.m[5])) / kSide;
        const double ox = std::max(fx, c.bumpOffset[0]), oy = std::max(fy, c.bumpOffset[1]);
        const V3 t = Normalize(Add(Add(Scale(tw, c.m[0]), Scale(bw, c.m[1])), Scale(nw, c.m[2])));
        const V3 b = Normalize(Add(Add(Scale(tw, c.m[4]), Scale(bw, c.m[5])), Scale(nw, c.m[6])));
        for (int y = 0; y < kSide; ++y) {
            for (int x = 0; x < kSide; ++x) {
                const double u = (x + 0.5) / kSide, v = (y + 0.5) / kSide;
                const double s = u * c.m[0] + v * c.m[4] + c.m[12], r = u * c.m[1] + v * c.m[5] + c.m[13];
                const double h0 = Height(s, r);
                const double dx = (h0 - Height(s + ox, r)) / ox, dy = (h0 - Height(s, r + oy)) / oy;
                const V3 n = Normalize(Add(nw, Scale(Add(Scale(t, dx), Scale(b, dy)), c.bumpScale)));
                ExpectNear(got.At(x, y), {n[0], n[1], n[2], 1}, 1e-5,
                           "pixel " + std::to_string(x) + ", " + std::to_string(y));
            }
        }
    }
    EXPECT_THAT(Messages(), testing::IsEmpty());
}

// --- The biased cube lookup --------------------------------------------------------------------------

constexpr int kFace = 8;

D4 CubeTexel(int face, int x, int y) {
    return {0.1 + 0.15 * face, (x + 0.5) / kFace, (y + 0.5) / kFace, 0.05 * ((x * 3 + y * 5 + face) % 17)};
}

// Over a face that the picture covers texel for texel, the implicit level is 0, so each bias reads its own
// level, rounded to the nearest, of the averaged chain. The direction need not be of unit length.
TEST_F(StagePictures, CubeLookupsAreBiasedByLevels) {
    const FragmentText text = GLSLOf("textureCubeBias");
    std::vector<Color> faces;
    for (int face = 0; face < 6; ++face) {
        const Texels texels{kFace, kFace, [face](int x, int y) { return CubeTexel(face, x, y); }};
        const std::vector<Color> floats = texels.Floats();
        faces.insert(faces.end(), floats.begin(), floats.end());
    }
    const AutoPtr<ASimpleTexture> cube = Texture({.width = kFace,
                                                  .height = kFace,
                                                  .format = EFORMAT_R32G32B32A32_FLOAT,
                                                  .mipLevels = TextureAttribute::kFullMipChain,
                                                  .type = ETextureType::Cube},
                                                 faces);
    // The faces +x and -z, each crossed from its top left to its bottom right as uv runs over the picture.
    const std::pair<int, const char*> faceDirections[] = {
        {0, "vec3(3.0, 3.0 - 6.0 * uv.y, 3.0 - 6.0 * uv.x)"},
        {5, "vec3(1.0 - 2.0 * uv.x, 1.0 - 2.0 * uv.y, -1.0)"}};
    for (const auto& [face, direction] : faceDirections) {
        const Texels texels{kFace, kFace, [face = face](int x, int y) { return CubeTexel(face, x, y); }};
        for (const auto& [bias, level] : {std::pair{0.0, 0}, std::pair{1.0, 1}, std::pair{1.3, 1},
                                          std::pair{2.0, 2}, std::pair{2.7, 3}}) {
            SCOPED_TRACE("face " + std::to_string(face) + ", bias " + Number(bias));
            const std::string call = "    ColorOut = vec4(" + text.function + "(Map, " + direction + ", " +
                                     Number(bias) + "), 1.0);\n";
            const Image got = Draw(Effect("Cube", text.functions, call), cube, kFace, kFace);
            for (int y = 0; y < kFace; ++y) {
                for (int x = 0; x < kFace; ++x) {
                    const D4 t = texels.Level(level, x >> level, y >> level);
                    ExpectNear(got.At(x, y), {t[0], t[1], t[2], 1}, 1e-6,
                               "pixel " + std::to_string(x) + ", " + std::to_string(y));
                }
            }
        }
    }
    EXPECT_THAT(Messages(), testing::IsEmpty());
}

// --- The lat-long volume -----------------------------------------------------------------------------

constexpr int kVolumeWidth = 8;
constexpr int kVolumeHeight = 4;
constexpr int kSlices = 8;

D4 VolumeTexel(int x, int y, int z) {
    return {(x + 0.5) / kVolumeWidth, (y + 0.5) / kVolumeHeight, (z + 0.5) / kSlices, 1};
}

// The reflected view picks the texel of the lat-long layout, its v clamped, and the exponent picks the
// slice: one doubling a slice from the least exponent, clamped to the greatest.
TEST_F(StagePictures, VolumeLookupsPickTheSliceOfTheirExponent) {
    const FragmentText text = GLSLOf("sampleLatLongVolumeReflect");
    std::vector<Color> texels;
    for (int z = 0; z < kSlices; ++z) {
        for (int y = 0; y < kVolumeHeight; ++y) {
            for (int x = 0; x < kVolumeWidth; ++x) {
                const D4 t = VolumeTexel(x, y, z);
                texels.emplace_back(static_cast<float>(t[0]), static_cast<float>(t[1]),
                                    static_cast<float>(t[2]), static_cast<float>(t[3]));
            }
        }
    }
    const AutoPtr<ASimpleTexture> volume = Texture({.width = kVolumeWidth,
                                                    .height = kVolumeHeight,
                                                    .depth = kSlices,
                                                    .format = EFORMAT_R32G32B32A32_FLOAT,
                                                    .type = ETextureType::Volume},
                                                   texels);
    struct Exponents {
        double exponent;
        int least, greatest, count;
    };
    const Exponents exponents[] = {{1, 1, 512, 8},    {3, 1, 512, 8}, {40, 1, 512, 8},   {1000, 1, 512, 8},
                                   {0.25, 1, 512, 8}, {40, 4, 64, 4}, {200, 2, 1024, 10}};
    const std::array<double, 2> centres[] = {
        {0.5625, 0.375}, {0.8125, 0.625}, {0.0625, 0.125}, {0.3125, 0.875}};
    std::vector<std::string> arguments;
    std::vector<D4> expected;
    const V3 n = Normalize({0.2, 0.9, -0.3});
    std::size_t k = 0;
    for (const Matrix& m : {kIdentity, kTurn}) {
        for (const auto& [u, v] : centres) {
            for (const Exponents& e : exponents) {
                // A lat-long direction a little off a texel's centre, reached by reflecting the view.
                const V3 world = Unturned(FromLatLong(u + 0.01 * (k % 3), v - 0.02), m);
                const V3 vw = Reflected(world, n);
                const auto uv = LatLong(Direction(Reflected(vw, n), m), 3.141592654);
                const double lo = std::log2(e.least), hi = std::log2(e.greatest);
                const double w = (std::clamp(std::log2(e.exponent) - lo, 0.0, hi - lo) + 0.5) / e.count;
                EXPECT_GT(BoundaryDistance(w, kSlices), 0.01) << "exponent " << e.exponent;
                const double kr = 0.5 + 0.125 * (k % 4);
                const D4 t = VolumeTexel(TexelIndex(uv[0], kVolumeWidth),
                                         TexelIndex(std::clamp(uv[1], 0.01, 0.99), kVolumeHeight),
                                         TexelIndex(w, kSlices));
                arguments.push_back("Map, " + Mat(m) + ", " + Number(kr) + ", " + Vec(vw) + ", " + Vec(n) +
                                    ", " + Number(e.exponent) + ", " + std::to_string(e.least) + ", " +
                                    std::to_string(e.greatest) + ", " + std::to_string(e.count));
                expected.push_back({kr * t[0], kr * t[1], kr * t[2], 0});
                ++k;
            }
        }
    }
    // Straight up reads the clamped first row.
    const V3 up = Normalize({0, 1, -0.001});
    arguments.push_back("Map, " + Mat(kIdentity) + ", 1.0, " + Vec(up) + ", " + Vec(up) + ", 1.0, 1, 512, 8");
    const D4 top = VolumeTexel(kVolumeWidth / 2, 0, 0);
    expected.push_back({top[0], top[1], top[2], 0});

    const int rows = static_cast<int>(arguments.size());
    const Image got = Draw(Effect("3D", text.functions, RowSelection(text, arguments)), volume, rows, 1);
    for (int row = 0; row < rows; ++row) {
        ExpectNear(got.At(row, 0), expected[static_cast<std::size_t>(row)], 2e-6,
                   "row " + std::to_string(row));
    }
    EXPECT_THAT(Messages(), testing::IsEmpty());
}

// --- Importance sampling -----------------------------------------------------------------------------

constexpr int kEnvironmentWidth = 32;
constexpr int kEnvironmentHeight = 16;
constexpr int kMaxLevel = 4;

D4 EnvironmentTexel(int x, int y) {
    return {0.2 + 0.7 * x / (kEnvironmentWidth - 1.0), 0.9 - 0.6 * y / (kEnvironmentHeight - 1.0),
            0.1 + 0.05 * ((x * 7 + y * 3) % 11), 1};
}

struct Lobe {
    int samples;
    double roughness;
    double anisotropy;
    double angle;
    V3 reflectance;
    V3 v;
    V3 n;
    V3 tu;
    V3 tv;
    Matrix transform;
};

/// The van der Corput radical inverse of i in base 2, over 32 bits.
double RadicalInverse(std::uint32_t bits) {
    std::uint32_t reversed = 0;
    for (int b = 0; b < 32; ++b) {
        reversed |= ((bits >> b) & 1u) << (31 - b);
    }
    return reversed * 2.3283064365386963e-10;
}

/// The lobe integrated as the sampler integrates it. A sample that lands too near a texel boundary or a
/// level's rounding point to be read the same in single precision is reported.
std::optional<V3> Integrate(const Lobe& lobe, const Texels& environment, std::string& doubtful) {
    constexpr double pi = 3.1415926;
    const double theta = lobe.anisotropy < 1e-10 ? 0 : -pi * lobe.angle;
    const V3 tu = Sub(Scale(lobe.tu, std::cos(theta)), Scale(lobe.tv, std::sin(theta)));
    const V3 tv = Add(Scale(lobe.tu, std::sin(theta)), Scale(lobe.tv, std::cos(theta)));
    const double aspect = std::sqrt(1 - 0.9 * lobe.anisotropy);
    const double ax = lobe.roughness * lobe.roughness / aspect, ay = lobe.roughness * lobe.roughness * aspect;
    const double a2 = std::max(ax * ax, ay * ay);
    const auto masking = [a2](double c) { return std::abs(c) < 1e-10 ? 1e10 : a2 * (1 / (c * c) - 1); };
    const auto smith = [](double x) { return 2 / (1 + std::sqrt(1 + x)); };
    const double nv = Dot(lobe.n, lobe.v);
    const double gv = masking(nv);
    V3 sum{};
    int count = 0;
    for (int i = 0; i < lobe.samples; ++i) {
        const double x = static_cast<double>(i) / lobe.samples,
                     y = RadicalInverse(static_cast<std::uint32_t>(i));
        const double coef = std::sqrt(y / (1 - y)), phi = 2 * 3.141592654 * x;
        const V3 h = Normalize(
            Add(Scale(Add(Scale(tu, ax * std::cos(phi)), Scale(tv, ay * std::sin(phi))), coef), lobe.n));
        const double vh = Dot(lobe.v, h);
        const V3 l = Sub(Scale(h, 2 * vh), lobe.v);
        const double nh = Dot(lobe.n, h), nl = Dot(lobe.n, l);
        if (!(nl >= 0 && nv > 0 && nh > 0)) {
            continue;
        }
        const double gl = masking(nl);
        double pdf = 0;
        if (ax > 0 && ay > 0) {
            const double f1 = Dot(h, tu) / ax, f2 = Dot(h, tv) / ay, f3 = f1 * f1 + f2 * f2 + nh * nh;
            const double d = f3 * f3 * ax * ay * vh * 4 * pi;
            pdf = d > 0 ? nh / d : 0;
        }
        const V3 lt = Direction(l, lobe.transform);
        const double u = 0.5 + std::atan2(lt[0], -lt[2]) / (2 * pi), v = 0.5 - std::asin(lt[1]) / pi;
        const double sx = 1.0 / kEnvironmentWidth, sy = 1.0 / kEnvironmentHeight;
        const double omega = std::abs(2 * sx * (std::cos(v + sy) - std::cos(v - sy)));
        const double level = std::clamp(pdf > 0 ? 0.3 * std::log2(1 / (lobe.samples * pdf * omega)) : 0.0,
                                        0.0, static_cast<double>(kMaxLevel));
        const int nearest = static_cast<int>(std::floor(level + 0.5));
        const int w = kEnvironmentWidth >> nearest, hgt = kEnvironmentHeight >> nearest;
        if (std::abs(level - std::floor(level) - 0.5) < 0.002 || BoundaryDistance(u, w) < 0.002 ||
            BoundaryDistance(v, hgt) < 0.002) {
            doubtful += " sample " + std::to_string(i) + " (level " + Number(level) + ", uv " + Number(u) +
                        ", " + Number(v) + ")";
        }
        const D4 c = environment.Level(nearest, TexelIndex(u, w), TexelIndex(v, hgt));
        const double g = smith(gl) * smith(gv);
        const double weight = g * vh / (nh * nv);
        if (weight >= 0) {
            for (int k = 0; k < 3; ++k) {
                const double f = lobe.reflectance[k] + (1 - lobe.reflectance[k]) * std::pow(1 - vh, 5);
                sum[k] += std::abs(c[k] * f * weight);
            }
            ++count;
        }
    }
    return count > 0 ? std::optional(Scale(sum, 1.0 / count)) : std::nullopt;
}

// Each counted sample of the anisotropic lobe reads the environment at the level that its density chooses,
// and the result is the mean of the weighted reads; a mirror lobe reads the reflection at the top level.
TEST_F(StagePictures, ImportanceSamplingAveragesItsLobeOverTheLevels) {
    const FragmentText text = GLSLOf("specularImportanceSamplingLatLong");
    const Texels environment{kEnvironmentWidth, kEnvironmentHeight, EnvironmentTexel};
    const AutoPtr<ASimpleTexture> texture = Texture({.width = kEnvironmentWidth,
                                                     .height = kEnvironmentHeight,
                                                     .format = EFORMAT_R32G32B32A32_FLOAT,
                                                     .mipLevels = TextureAttribute::kFullMipChain},
                                                    environment.Floats());
    const V3 n = Normalize({0.1, 0.95, -0.2});
    const V3 tu = Normalize({1, -0.1, 0.0});
    const V3 tuOrtho = Normalize(Sub(tu, Scale(n, Dot(tu, n))));
    const V3 tv = {n[1] * tuOrtho[2] - n[2] * tuOrtho[1], n[2] * tuOrtho[0] - n[0] * tuOrtho[2],
                   n[0] * tuOrtho[1] - n[1] * tuOrtho[0]};
    const V3 v = Normalize({0.3, 0.7, -0.6});
    const V3 f0 = {0.04, 0.5, 0.9};
    const Lobe lobes[] = {
        {0, 0.5, 0, 0, f0, v, n, tuOrtho, tv, kIdentity},
        {8, 0.5, 0, 0, f0, Normalize({0.3, -0.7, -0.6}), n, tuOrtho, tv, kIdentity}, // from below
        {4, 0, 0, 0, f0, v, n, tuOrtho, tv, kIdentity},                              // the mirror
        {16, 0.5, 0, 0.4, f0, v, n, tuOrtho, tv, kIdentity},
        {8, 0.4, 0.6, 0.3, f0, v, n, tuOrtho, tv, kTurn},
        {16, 0.7, 0.9, -0.2, f0, Normalize({-0.5, 0.6, 0.2}), n, tuOrtho, tv, kTurn},
        {12, 0.3, 0.3, 0.1, {1, 1, 1}, Normalize({0.6, 0.5, 0.4}), n, tuOrtho, tv, kIdentity},
    };
    std::vector<std::string> arguments;
    std::vector<D4> expected;
    for (const Lobe& lobe : lobes) {
        std::string doubtful;
        const std::optional<V3> sum = Integrate(lobe, environment, doubtful);
        EXPECT_EQ(doubtful, "") << "lobe " << arguments.size();
        expected.push_back(sum ? D4{(*sum)[0], (*sum)[1], (*sum)[2], 0} : D4{});
        arguments.push_back(std::to_string(lobe.samples) + ", Map, " +
                            Vec2(1.0 / kEnvironmentWidth, 1.0 / kEnvironmentHeight) + ", " +
                            Mat(lobe.transform) + ", " + Number(lobe.angle) + ", " + Vec(lobe.reflectance) +
                            ", " + Number(lobe.roughness) + ", " + Number(lobe.anisotropy) + ", " +
                            Vec(lobe.v) + ", " + Vec(lobe.n) + ", " + Vec(lobe.tu) + ", " + Vec(lobe.tv));
    }
    const int rows = static_cast<int>(arguments.size());
    const Image got = Draw(Effect("2D", text.functions, RowSelection(text, arguments)), texture, rows, 1);
    for (int row = 0; row < rows; ++row) {
        ExpectNear(got.At(row, 0), expected[static_cast<std::size_t>(row)], 2e-5,
                   "lobe " + std::to_string(row));
    }
    EXPECT_THAT(Messages(), testing::IsEmpty());
}

// The graph, compiled whole into a material, takes its view, tangent and binormal from the stage: the view
// from the eye at the origin towards each pixel's point of the sheet, the tangent frame from the mesh. Each
// pixel is the gained integral of its own view.
TEST_F(StagePictures, TheImportanceSamplingGraphGainsTheLobeOfEachPixel) {
    AutoPtr<FragmentGraph> graph = new FragmentGraph;
    graph->Name(Intern(L"material"));
    AutoPtr<AFragment> sampling =
        ObjModel::Factory().CreateAs<AFragment>(Intern(L"environmentSpecularImportanceSampling"));
    AutoPtr<AFragment> opaque = ObjModel::Factory().CreateAs<AFragment>(Intern(L"F3ToF4"));
    ASSERT_TRUE(sampling && opaque);
    graph->AddFragment(sampling);
    graph->AddFragment(opaque);
    FragmentGraph::Connect(sampling->Output(0), opaque->Input(0));
    graph->AddGraph(opaque->Output(0), false);
    ShaderStageCompiler compiler(*mDevice);
    ASSERT_TRUE(compiler.SetupShaderStages(graph->Output(0), nullptr, InternA("material")))
        << compiler.Errors().View();
    ASSERT_TRUE(compiler.Compile()) << compiler.Errors().View();
    const AutoPtr<IRenderEffect> effect = compiler.ToEffect(nullptr, 0);
    Dismantle(*graph);
    ASSERT_TRUE(effect) << compiler.FxFullSource().View();
    const AutoPtr<EffectInstance> instance = effect->NewInstance();

    const Texels environment{kEnvironmentWidth, kEnvironmentHeight, EnvironmentTexel};
    const AutoPtr<ASimpleTexture> texture = Texture({.width = kEnvironmentWidth,
                                                     .height = kEnvironmentHeight,
                                                     .format = EFORMAT_R32G32B32A32_FLOAT,
                                                     .mipLevels = TextureAttribute::kFullMipChain},
                                                    environment.Floats());
    const V3 n = Normalize({0.2, 0.3, -0.9});
    const V3 tu = Normalize(Sub({1, 0, 0}, Scale(n, n[0])));
    const V3 tv = {n[1] * tu[2] - n[2] * tu[1], n[2] * tu[0] - n[0] * tu[2], n[0] * tu[1] - n[1] * tu[0]};
    Lobe lobe{6, 0.45, 0.5, 0.2, {0.04, 0.5, 0.9}, {}, n, tu, tv, kTurn};
    const vec3<float> gain(0.5f, 1.5f, 1.0f);
    const auto f3 = [](const V3& v) {
        return vec3<float>(static_cast<float>(v[0]), static_cast<float>(v[1]), static_cast<float>(v[2]));
    };
    Set(instance, "numSamples", lobe.samples);
    SetTexture(instance, "importanceSamplingTex", texture);
    SetSampler(instance, "importanceSamplingSampler", "PointClamp");
    Set(instance, "importanceSamplingTexInvTextureSize",
        vec2<float>(1.0f / kEnvironmentWidth, 1.0f / kEnvironmentHeight));
    mat4<float> turn;
    for (int i = 0; i < 16; ++i) {
        turn.m[i] = static_cast<float>(kTurn[static_cast<std::size_t>(i)]);
    }
    Set(instance, "importanceSamplingTransform", turn);
    Set(instance, "tangentRotationAngle", static_cast<float>(lobe.angle));
    Set(instance, "reflect", f3(lobe.reflectance));
    Set(instance, "roughness", static_cast<float>(lobe.roughness));
    Set(instance, "anisotropy", static_cast<float>(lobe.anisotropy));
    Set(instance, "importanceSampling_gain", gain);

    std::vector<Channel> channels = {{EVertexFieldUsage::Position, EVertexFieldType::Float3, {}},
                                     {EVertexFieldUsage::Normal, EVertexFieldType::Float3, {}},
                                     {EVertexFieldUsage::Tangent, EVertexFieldType::Float3, {}},
                                     {EVertexFieldUsage::Binormal, EVertexFieldType::Float3, {}}};
    for (const auto& [x, y] : {std::pair{-1, 1}, {1, 1}, {1, -1}, {-1, 1}, {1, -1}, {-1, -1}}) {
        for (const float value : {float(x), float(y), 0.5f}) {
            channels[0].values.push_back(value);
        }
        for (std::size_t c = 0; c < 3; ++c) {
            channels[1].values.push_back(static_cast<float>(n[c]));
            channels[2].values.push_back(static_cast<float>(tu[c]));
            channels[3].values.push_back(static_cast<float>(tv[c]));
        }
    }
    const AutoPtr<SimpleMesh> sheet = MeshOf(EPrimitiveType::TriangleList, channels);
    constexpr int kSide = 16;
    const AutoPtr<ATarget> target = MakeTarget(EFORMAT_R32G32B32A32_FLOAT, 1, kSide, kSide);
    RenderInto({target}, nullptr, [&] {
        UseState("FillNoCull");
        PictureTest::Draw(sheet, instance);
    });
    const Image got = ReadBack(target);
    int compared = 0, lit = 0;
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
            const V3 point = {-1 + (x + 0.5) * 2 / kSide, 1 - (y + 0.5) * 2 / kSide, 0.5};
            lobe.v = Normalize(Scale(point, -1));
            std::string doubtful;
            const std::optional<V3> sum = Integrate(lobe, environment, doubtful);
            if (!doubtful.empty()) {
                continue;
            }
            ++compared;
            lit += sum ? 1 : 0;
            const V3 c = sum ? *sum : V3{};
            ExpectNear(got.At(x, y), {c[0] * gain.x, c[1] * gain.y, c[2] * gain.z, 1}, 2e-5,
                       "pixel " + std::to_string(x) + ", " + std::to_string(y));
        }
    }
    EXPECT_GT(compared, kSide * kSide * 3 / 4);
    EXPECT_GT(lit, kSide * kSide / 2);
    EXPECT_LT(lit, compared);
    EXPECT_THAT(Messages(), testing::IsEmpty());
}

} // namespace
} // namespace Vyr::Test
