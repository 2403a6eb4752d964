// The multi-draw Sorbel program drawn whole by the OpenGL driver: glslang and spirv-cross turn its text into
// GLSL, and one multi-draw call draws three quads, each with the index of its own record. The table, the map
// lists and the lighting configuration are what the batch's system parameters send; the pixels must match
// the shading formulas of each material, computed here.

#include "fragments/Builders.h"
#include "materials/UberLobes.h"
#include "shaders/MultiDrawSorbelMaterialTexts.h"
#include "support/BareContext.h"
#include "support/RunCommand.h"
#include "support/ScratchFolder.h"
#include "support/StockEffects.h"
#include "support/SystemFixture.h"
#include "support/Vectors.h"
#include "vyr/buffers/MappedBuffer.h"
#include "vyr/buffers/VertexBuffer.h"
#include "vyr/draw/DrawContext.h"
#include "vyr/effects/parameters/Parameter.h"
#include "vyr/effects/parameters/ParameterActivation.h"
#include "vyr/effects/parameters/SystemShaderParameters.h"
#include "vyr/fragments/GraphicScheme.h"
#include "vyr/lights/IBLInstance.h"
#include "vyr/materials/MultiDrawMaterialEffects.h"
#include "vyr/materials/UberAdvancedMaterialEffect.h"
#include "vyr/objects/math/Matrix.h"
#include "vyr/system/caches/BufferCache.h"
#include "vyr/system/caches/CacheManager.h"
#include "vyr/system/caches/TextureCache.h"
#include "vyr/textures/Texture.h"
#include "vyr/textures/TextureInstance.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <optional>

namespace Vyr::Test {
namespace {

using namespace Devices;
using Uber = UberAdvancedMaterialEffectInstance;

constexpr double kPi = 3.14159265358979323846;
constexpr int kWidth = 24, kHeight = 8;

// llvmpipe has 32 texture units; the program's arrays are lowered to fit them.
const char* const kLoweredSizes = " -DMAX_COLOR_TEXTURES=4 -DMAX_BUMP_TEXTURES=2 -DMAX_SHADOW=2";

/// One stage of the text in GLSL 4.50, through SPIR-V; empty, with the tools' messages in `log`, on failure.
std::string CrossCompile(const ScratchFolder& folder, const char* stage, const char* entry,
                         std::string& log) {
    const std::string hlsl = ToUtf8(folder.Path("program.hlsl")), spirv = ToUtf8(folder.Path("stage.spv")),
                      glsl = ToUtf8(folder.Path("stage.glsl"));
    if (!RunCommand(std::string("glslangValidator -D -V --amb --aml -S ") + stage + " -e " + entry +
                        kLoweredSizes + " '" + hlsl + "' -o '" + spirv + "' > /dev/null && spirv-cross '" +
                        spirv + "' --version 450 --output '" + glsl + "'",
                    log)) {
        return {};
    }
    return folder.Read("stage.glsl");
}

/// A context of the test's own, current while it lives, that draws into a float colour target.
class Driver {
public:
    Driver() {
        if (!mContext) {
            return;
        }
        GLuint framebuffer = 0, colour = 0;
        glGenFramebuffers(1, &framebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        glGenRenderbuffers(1, &colour);
        glBindRenderbuffer(GL_RENDERBUFFER, colour);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA32F, kWidth, kHeight);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour);
        glViewport(0, 0, kWidth, kHeight);
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
    }

    explicit operator bool() const { return static_cast<bool>(mContext); }

    /// The byte offset of a program resource, such as a member of the globals' block.
    static GLint Offset(GLuint program, GLenum interface, const std::string& name,
                        GLenum property = GL_OFFSET) {
        const GLuint index = glGetProgramResourceIndex(program, interface, name.c_str());
        GLint value = -1;
        if (index != GL_INVALID_INDEX) {
            glGetProgramResourceiv(program, interface, index, 1, &property, 1, nullptr, &value);
        }
        return value;
    }

private:
    // Optimising this pixel stage takes llvmpipe minutes, and its cube-map lookups crash the optimiser;
    // unoptimised code computes the same values. It is read when the driver starts, in this process.
    static bool Unoptimised() { return setenv("GALLIVM_PERF", "nopt", 1) == 0; }

    const bool mUnoptimised = Unoptimised();
    const BareContext mContext;
};

/// The program's globals, laid out as its block has them.
class Globals {
public:
    explicit Globals(GLuint program) : mProgram(program) {
        const GLuint block = glGetProgramResourceIndex(program, GL_UNIFORM_BLOCK, "_Global");
        const GLenum size = GL_BUFFER_DATA_SIZE;
        GLint bytes = 0;
        glGetProgramResourceiv(program, GL_UNIFORM_BLOCK, block, 1, &size, 1, nullptr, &bytes);
        mBytes.resize(static_cast<std::size_t>(std::max(bytes, 0)));
    }

    /// Element `element` of a member, `bytes` long; false for a name that the block lacks.
    bool Put(const std::string& member, const void* data, std::size_t bytes, int element = 0) {
        const std::string name = "_Global." + member;
        const GLint offset = Driver::Offset(mProgram, GL_UNIFORM, name);
        const GLint stride = Driver::Offset(mProgram, GL_UNIFORM, name, GL_ARRAY_STRIDE);
        const std::size_t at = static_cast<std::size_t>(offset + element * std::max(stride, 0));
        if (offset < 0 || at + bytes > mBytes.size()) {
            return false;
        }
        std::memcpy(mBytes.data() + at, data, bytes);
        return true;
    }

    template <class T>
    bool Put(const std::string& member, const T& value, int element = 0) {
        return Put(member, &value, sizeof(T), element);
    }

    void Bind() const {
        GLuint buffer = 0;
        glGenBuffers(1, &buffer);
        glBindBuffer(GL_UNIFORM_BUFFER, buffer);
        glBufferData(GL_UNIFORM_BUFFER, static_cast<GLsizeiptr>(mBytes.size()), mBytes.data(),
                     GL_STATIC_DRAW);
        glBindBufferBase(GL_UNIFORM_BUFFER, 0, buffer);
    }

private:
    GLuint mProgram;
    std::vector<std::byte> mBytes;
};

/// What the batch's system parameters send, by semantic.
struct Sent : IParameterActivationTarget {
    using P = const AParameter&;
    static std::string Name(P parameter) {
        std::string name = ToUtf8(parameter.Semantic()->View());
        std::ranges::transform(name, name.begin(), [](unsigned char c) { return std::tolower(c); });
        return name;
    }
    void ActivateBool(P, bool) override {}
    void ActivateBoolArray(P, const bool*, int) override {}
    void ActivateInt(P p, int value) override { ints[Name(p)] = {value}; }
    void ActivateIntArray(P p, const int* values, int n) override {
        ints[Name(p)].assign(values, values + n);
    }
    void ActivateFloat(P, float) override {}
    void ActivateFloatArray(P, const float*, int) override {}
    void ActivateFloat2(P, const vec2<float>&) override {}
    void ActivateFloat2Array(P p, const vec2<float>* values, int n) override {
        float2s[Name(p)].assign(values, values + n);
    }
    void ActivateFloat3(P, const vec3<float>&) override {}
    void ActivateFloat3Array(P p, const vec3<float>* values, int n) override {
        float3s[Name(p)].assign(values, values + n);
    }
    void ActivateFloat4(P, const vec4<float>&) override {}
    void ActivateFloat4Array(P, const vec4<float>*, int) override {}
    void ActivateMatrix(P, const mat4<float>&) override {}
    void ActivateMatrixArray(P p, const mat4<float>* values, int n) override {
        matrices[Name(p)].assign(values, values + n);
    }
    void ActivateTexture(P, IBaseRaster*, bool, bool) override {}
    void ActivateTextureArray(P p, IBaseRaster* const* rasters, const bool*, const bool*, int n) override {
        textures[Name(p)].assign(rasters, rasters + n);
    }
    void ActivateSampler(P, ASamplerState*) override {}
    void ActivateStruct(P, const void*, int, int) override {}
    void ActivateStructArray(P, const void*, int) override {}
    void ActivateBufferSRV(P, IBuffer* value) override { buffer = value; }

    std::map<std::string, std::vector<int>> ints;
    std::map<std::string, std::vector<vec2<float>>> float2s;
    std::map<std::string, std::vector<vec3<float>>> float3s;
    std::map<std::string, std::vector<mat4<float>>> matrices;
    std::map<std::string, std::vector<IBaseRaster*>> textures;
    IBuffer* buffer = nullptr;
};

// The solid normal map of the bumped materials.
constexpr std::array<std::uint8_t, 4> kBumpTexel = {179, 77, 230, 255};

V3 Normalized(const V3& a) {
    const double length = std::sqrt(Dot(a, a));
    return {a[0] / length, a[1] / length, a[2] / length};
}

V3 Minus(const V3& a, const V3& b) {
    return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}

/// One material of the batch, and what the formulas need of it.
struct Material {
    const char* name;
    std::function<void(Uber&)> configure;
    V3 diffuse;
    bool mapped =
        false; ///< Reads the map, whose colour it changes; a diffuse of the map's colour reads it too.
    double diffuseLevel = 1, ambientLevel = 1;
    V3 emissive = {0, 0, 0};
    double roughness = 0;
    bool physicallyBased = false;
    double specularLevel = 0; ///< 0 computes no highlight.
    V3 specular = {0, 0, 0};
    double glossiness = 0;
    bool phong = false;
    double anisotropy = 1; ///< Of a Ward highlight, along the quad's bitangent (y) against its tangent (x).
    bool metal = false;
    double transparency = 0;
    V3 transparencyColor = {1, 1, 1};
    double indexOfRefraction = 1.4;
    std::optional<std::pair<double, double>> reflectivity =
        {}; ///< Custom, at normal and at grazing incidence.
    double cutout = 1;
    double bump = 0, bump2 = 0; ///< Amounts of the two normal-map layers, which both take the bump map.
    bool bumpExcludesDiffuse = false;
    std::optional<std::pair<double, double>> uvClip = {}; ///< Scale and offset of u; the rest passes.
    std::array<double, 4> tint = {1, 1, 1, 1};
};

/// A record of the light list; the program takes the directional lights first, then the point lights.
struct Light {
    enum Kind { Directional, Point, Spot } kind;
    V3 color, specular;
    V3 direction = {0, 0, 1};
    V3 position = {0, 0, 0};
    V3 attenuation = {1, 0, 0};
    std::array<double, 2> cone = {1, 1}; ///< Cosines: full intensity, cut-off.
    /// A shadow map of one texel, seen through identity transforms over the depth range 0 to 1; a cube map
    /// holds the distance from the light's position instead.
    enum Shadow {
        None = 0,
        PCF = 1,
        Cascaded = 2,
        Variance = 3,
        Exponential = 4,
        Cube = 5,
        CubeVariance = 6,
        CubeExponential = 7
    } shadow = None;
    std::array<std::uint8_t, 4> shadowTexel = {};
    /// Where set, the depth of the map's top left texel, which the other three do not share; such a map is
    /// read unfiltered and clamped at its edges.
    std::optional<std::uint8_t> cornerDepth = {};
    double threshold = 0;
    std::array<float, 2> range = {0, 1};     ///< The depths or distances that the map spans.
    std::array<float, 2> exponents = {0, 0}; ///< Of an exponential map's positive and negative warps.
    /// Of a cascaded map: the view depths that split the cascades, and each cascade's transform. The map is
    /// solid, so only the cascade and whether the point falls within it show.
    std::array<float, 4> splits = {};
    std::array<mat4<float>, 4> cascades = {};
};

/// The lights and the view of a picture; the lighting view is the reverse of the view direction.
struct Scene {
    std::vector<Light> lights;
    V3 viewDirection = {0, 0, 1};
    V3 shadowColor = {0, 0, 0};
    double shadowDensity = 1;
    /// The slices of the glossy environment, one solid colour each for exponents from 2 to 2048; none
    /// leaves it out.
    std::vector<std::array<std::uint8_t, 4>> glossSlices = {};
    /// The levels of a latitude-longitude radiance map, 2 by 1 texels and then 1 by 1, one solid colour each;
    /// none leaves it out.
    std::vector<std::array<std::uint8_t, 4>> radianceLevels = {};
    /// The radiance's top level as a solid cube map instead.
    bool radianceCube = false;
    /// The irradiance from a latitude-longitude map of the cube's colour instead of the cube.
    bool irradianceLatLong = false;
};

// The glossy environment's gain and reflection coefficient.
constexpr std::array<double, 3> kGlossGain = {1, 0.5, 2};
constexpr double kGlossCoefficient = 0.75;
// The radiance map's.
constexpr std::array<double, 3> kRadianceGain = {0.5, 1, 1.5};
constexpr double kRadianceCoefficient = 0.5;

/// The environment's light of a glossiness: the glossy slice whose exponent it picks, or else the radiance
/// map's top level; beyond the sharpest slice's exponent, 2048, the slice blends into the radiance over a
/// factor of four of the exponent.
V3 GlossOf(const Scene& scene, double glossiness) {
    V3 radiance = {0, 0, 0};
    if (!scene.radianceLevels.empty()) {
        const auto& texel = scene.radianceLevels[0];
        radiance = {kRadianceGain[0] * kRadianceCoefficient * texel[0] / 255,
                    kRadianceGain[1] * kRadianceCoefficient * texel[1] / 255,
                    kRadianceGain[2] * kRadianceCoefficient * texel[2] / 255};
    }
    if (scene.glossSlices.empty()) {
        return radiance;
    }
    const double logExponent = std::log2(3200 * std::pow(glossiness, 5));
    const double count = static_cast<double>(scene.glossSlices.size());
    const double level = (std::clamp(logExponent - 1, 0.0, 10.0) + 0.5) / count;
    const auto& texel = scene.glossSlices[static_cast<std::size_t>(std::min(level * count, count - 1))];
    const V3 gloss = {kGlossGain[0] * kGlossCoefficient * texel[0] / 255,
                      kGlossGain[1] * kGlossCoefficient * texel[1] / 255,
                      kGlossGain[2] * kGlossCoefficient * texel[2] / 255};
    const double toRadiance = scene.radianceLevels.empty() || logExponent <= 11
                                  ? 0
                                  : std::clamp(0.5 * (logExponent - 11), 0.0, 1.0);
    return {gloss[0] + (radiance[0] - gloss[0]) * toRadiance,
            gloss[1] + (radiance[1] - gloss[1]) * toRadiance,
            gloss[2] + (radiance[2] - gloss[2]) * toRadiance};
}

/// How much of a light reaches the point `Pw` at depth 0.5 in its shadow map, or at its distance from the
/// light in a cube map: 1 lit, 0 in shadow.
double Lit(const Light& light, const V3& Pw, const V3& viewDirection) {
    const double first = light.shadowTexel[0] / 255.0, second = light.shadowTexel[1] / 255.0;
    // Four tests of a map of two by two texels, a texel apart from (u, v), weighed by where it lies between
    // them; the top left texel may hold a depth of its own.
    const auto filtered = [&](double u, double v, double depth) {
        const auto test = [&](double tu, double tv) {
            const bool corner = light.cornerDepth && tu < 0.5 && tv < 0.5;
            return depth <= (corner ? *light.cornerDepth / 255.0 : first) ? 1.0 : 0.0;
        };
        const double texel = 0.5, fu = 2 * u - std::floor(2 * u), fv = 2 * v - std::floor(2 * v);
        const double top = test(u, v) + (test(u + texel, v) - test(u, v)) * fu,
                     bottom = test(u, v + texel) + (test(u + texel, v + texel) - test(u, v + texel)) * fu;
        return top + (bottom - top) * fv;
    };
    if (light.shadow == Light::Cascaded) {
        // The cascade of the view depth, through its transform; each takes a quarter of the map, from the top
        // left by rows.
        const double viewDepth = Dot(Minus(Pw, {0, 0, -5}), viewDirection);
        const int k = std::clamp(int(viewDepth > light.splits[0]) + int(viewDepth > light.splits[1]) +
                                     int(viewDepth > light.splits[2]) + int(viewDepth > light.splits[3]),
                                 0, 3);
        const float* m = light.cascades[static_cast<std::size_t>(k)].m;
        V3 Pn;
        for (int c = 0; c < 3; ++c) {
            Pn[static_cast<std::size_t>(c)] = Pw[0] * m[c] + Pw[1] * m[4 + c] + Pw[2] * m[8 + c] + m[12 + c];
        }
        if (std::ranges::any_of(Pn, [](double v) { return v < -1 || v > 1; })) {
            return 1;
        }
        const double qu = k % 2 == 0 ? 0.25 : 0.75, qv = k <= 1 ? 0.25 : 0.75;
        return filtered(Pn[0] * 0.25 + qu - 0.25, -Pn[1] * 0.25 + qv - 0.25, Pn[2]);
    }
    const V3 away = Minus(Pw, light.position);
    const bool cube = light.shadow >= Light::Cube;
    const double depth = std::clamp(
        ((cube ? std::sqrt(Dot(away, away)) : 0.5) - light.range[0]) / (light.range[1] - light.range[0]), 0.0,
        1.0);
    if (light.shadow == Light::Cube) {
        return depth <= first ? 1 : 0;
    }
    if (light.shadow == Light::PCF) {
        // From half a texel before the point.
        return filtered(Pw[0] * 0.5 + 0.25, -Pw[1] * 0.5 + 0.25, depth);
    }
    // Chebyshev's bound of the moments at a depth, with the variance kept above a least one.
    const auto chebyshev = [](double at, double mean, double square, double least) {
        const double variance = std::max(square - mean * mean, least), d = at - mean;
        return std::max(at <= mean ? 1.0 : 0.0, variance / (variance + d * d));
    };
    double bound = chebyshev(depth, first, second, 1e-6);
    if (light.shadow == Light::Exponential || light.shadow == Light::CubeExponential) {
        const double positive = std::exp(light.exponents[0] * depth),
                     negative = -std::exp(-light.exponents[1] * depth);
        bound =
            std::min(chebyshev(positive, first, second, 1e-3 * positive * positive),
                     chebyshev(negative, light.shadowTexel[2] / 255.0, light.shadowTexel[3] / 255.0, 1e-6));
    }
    return std::clamp((bound - light.threshold) / (1 - light.threshold), 0.0, 1.0);
}

double Smoothstep(double edge0, double edge1, double x) {
    const double t = std::clamp((x - edge0) / (edge1 - edge0), 0.0, 1.0);
    return t * t * (3 - 2 * t);
}

/// The pixel of a material at world position `Pw` on a quad that faces -z, lit by the scene's lights, the
/// irradiance `Ei` and the ambient colour `La`, with energy conservation; nullopt where it is discarded.
std::optional<std::array<double, 4>> Shade(const Material& m, const Scene& scene, const V3& Pw, double u,
                                           const V3& Ei, const V3& La) {
    const double clipped = m.uvClip ? m.uvClip->first * u + m.uvClip->second : 0.5;
    // The program compares the cut-out in single precision, where 0.01 is not below itself.
    if (clipped < 0 || clipped > 1 || static_cast<float>(m.cutout) < 0.01f) {
        return std::nullopt;
    }
    // The normal maps tilt the normal in the frame of the quad's tangent (x) and bitangent (y).
    const V3 n = {2 * kBumpTexel[0] / 255.0 - 1, 2 * kBumpTexel[1] / 255.0 - 1,
                  2 * kBumpTexel[2] / 255.0 - 1};
    const auto bumped = [&](const V3& N, double amount) {
        if (amount == 0) {
            return N;
        }
        const double a = amount * 0.01;
        return Normalized({a * n[0] + n[2] * N[0], a * n[1] + n[2] * N[1], n[2] * N[2]});
    };
    const V3 N1 = bumped({0, 0, -1}, m.bump), Ns = bumped(N1, m.bump2), N = m.bumpExcludesDiffuse ? N1 : Ns;
    const V3 V = Normalized({-scene.viewDirection[0], -scene.viewDirection[1], -scene.viewDirection[2]});
    const double r2 = m.roughness * m.roughness, a = m.roughness > 0 ? 1 - 0.5 * r2 / (r2 + 0.33) : 1,
                 b = m.roughness > 0 ? 0.45 * r2 / (r2 + 0.09) : 0;
    const bool highlight = m.specularLevel > 0;
    V3 Ld = {0, 0, 0}, Ls = {0, 0, 0};
    for (const Light& light : scene.lights) {
        V3 L = Normalized(light.direction);
        double scale = 1;
        if (light.kind != Light::Directional) {
            const V3 D = Minus(light.position, Pw);
            const double d = std::sqrt(Dot(D, D)), e = d + 1;
            const double falloff =
                light.attenuation[0] + e * (light.attenuation[1] + e * light.attenuation[2]);
            L = Normalized(D);
            scale = light.kind == Light::Point
                        ? 1 / (falloff + 0.000001)
                        : Smoothstep(light.cone[1], light.cone[0], Dot(L, light.direction)) / falloff;
        }
        const double NL = std::clamp(Dot(N, L), 0.0, 1.0), NV = std::clamp(Dot(N, V), 0.0, 1.0);
        const V3 vp = Minus(V, {NV * N[0], NV * N[1], NV * N[2]}),
                 lp = Minus(L, {NL * N[0], NL * N[1], NL * N[2]});
        const double projections = std::sqrt(Dot(vp, vp) * Dot(lp, lp));
        const double cosine = projections > 1e-12 ? std::clamp(Dot(vp, lp) / projections, 0.0, 1.0) : 0;
        const double q = std::sqrt((1 - NL * NL) * (1 - NV * NV)) / (0.0000001 + std::max(NL, NV));
        const double diffuse = NL * (a + b * cosine * q) * (m.physicallyBased ? 1 / kPi : 1);
        const double lobe = !highlight          ? 0
                            : m.phong           ? UberLobes::BlinnPhong(Ns, L, V, m.glossiness)
                            : m.anisotropy != 1 ? UberLobes::WardAnisotropic(Ns, {1, 0, 0}, {0, 1, 0}, L, V,
                                                                             m.glossiness, m.anisotropy)
                                                : UberLobes::WardIsotropic(Ns, L, V, m.glossiness);
        const double lit =
            light.shadow == Light::None
                ? 1
                : 1 - scene.shadowDensity + scene.shadowDensity * Lit(light, Pw, scene.viewDirection);
        for (int i = 0; i < 3; ++i) {
            const double shadowed =
                scene.shadowColor[i] + (scale * light.color[i] - scene.shadowColor[i]) * lit;
            Ld[i] += diffuse * shadowed;
            Ls[i] += lobe * scale * light.specular[i] * lit;
        }
    }
    const double grazing = std::pow(1 - std::clamp(Dot(Ns, V), 0.0, 1.0), 5);
    const double f0 = std::pow((m.indexOfRefraction - 1) / (m.indexOfRefraction + 1), 2);
    const double fresnel =
        !highlight       ? 0.5
        : m.reflectivity ? m.reflectivity->first + (m.reflectivity->second - m.reflectivity->first) * grazing
                         : f0 + (1 - f0) * grazing;
    const double ks = highlight ? m.specularLevel : 1;
    const V3 cs = highlight ? m.specular : V3{};
    // The light divides between the coat, what passes through and the diffuse layer; a transparent surface
    // takes its transparency colour and is lit more, a metal reflects in its own colour and less diffusely.
    const double t = m.transparency;
    const double reflected = ks * (cs[0] + cs[1] + cs[2]) / 3 * fresnel;
    const double transmitted = 0.8 * t * (1 - reflected), conserved = 1 - transmitted - reflected;
    const double luminance = 0.212671 * cs[0] + 0.715160 * cs[1] + 0.072169 * cs[2];
    const double kd = m.diffuseLevel * (m.metal ? 1 - luminance * ks * fresnel : 1) * (1 - t) + t;
    const double alpha = 1 - transmitted;
    const V3 Es = highlight ? GlossOf(scene, m.glossiness) : V3{};
    std::array<double, 4> color{};
    for (std::size_t i = 0; i < 3; ++i) {
        const double cd = m.diffuse[i] + (m.transparencyColor[i] - m.diffuse[i]) * t;
        const double shine = m.metal ? cd * cs[i] : cs[i];
        color[i] = (m.emissive[i] + ((m.ambientLevel * La[i] + kd * (Ld[i] + Ei[i])) * cd * conserved +
                                     ks * fresnel * shine * (Ls[i] + Es[i])) /
                                        alpha) *
                   m.tint[i];
    }
    color[3] = alpha * m.cutout * m.tint[3];
    return color;
}

// A solid colour map and a solid irradiance cube, exact in eight bits.
constexpr std::array<std::uint8_t, 4> kMapTexel = {51, 102, 204, 255};
constexpr std::array<std::uint8_t, 4> kCubeTexel = {26, 51, 38, 255};

/// A texture of the kind whose every texel is `texel`, on the unit.
void SolidTexture(GLenum kind, GLint unit, const std::array<std::uint8_t, 4>& texel) {
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
    glBindTexture(kind, texture);
    std::vector<std::uint8_t> texels;
    for (int i = 0; i < 4; ++i) {
        texels.insert(texels.end(), texel.begin(), texel.end());
    }
    const std::vector<GLenum> faces =
        kind == GL_TEXTURE_CUBE_MAP
            ? std::vector<GLenum>{GL_TEXTURE_CUBE_MAP_POSITIVE_X, GL_TEXTURE_CUBE_MAP_NEGATIVE_X,
                                  GL_TEXTURE_CUBE_MAP_POSITIVE_Y, GL_TEXTURE_CUBE_MAP_NEGATIVE_Y,
                                  GL_TEXTURE_CUBE_MAP_POSITIVE_Z, GL_TEXTURE_CUBE_MAP_NEGATIVE_Z}
            : std::vector<GLenum>{kind};
    for (const GLenum face : faces) {
        glTexImage2D(face, 0, GL_RGBA8, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    }
    glTexParameteri(kind, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(kind, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
}

class MultiDrawSorbelPicture : public DeviceTest {
protected:
    MultiDrawSorbelPicture() : DeviceTest(DiagnosticSetup{.className = DeviceNames::Dx11()}) {}

    /// What one system parameter sends for the batch.
    void Activate(const EffectInstance& batch, const wchar_t* semantic, Sent& target) {
        const AutoPtr<ADrawContext> context = new ADrawContext(mDevice);
        context->ActiveEffectInstance(&batch);
        const AutoPtr<AParameter> parameter = new AParameter(Intern(semantic), EParameterType::Int);
        parameter->Semantic(Intern(semantic));
        ASSERT_TRUE(Sys::ShaderParameters().UpdateParameter(*parameter));
        const AParameter* sent = parameter;
        parameter->ActivationFunction()(*context, sent, nullptr, 0, &target);
    }

    /// The solid colour map that materials may take as their diffuse colour.
    const AutoPtr<TextureInstance> mMap = [&] {
        const TextureAttribute attribute{
            .width = 2, .height = 2, .format = EFORMAT_R8G8B8A8_UNORM, .access = EAccessFlags::ReadWrite};
        AutoPtr<ASimpleTexture> raster;
        mDevice->Caches().Textures().Acquire(attribute, nullptr, EResizeMethod::Default, raster);
        return AutoPtr<TextureInstance>(new TextureInstance(raster));
    }();
    const AutoPtr<TextureInstance> mBumpMap = [&] {
        const TextureAttribute attribute{
            .width = 4, .height = 4, .format = EFORMAT_R8G8B8A8_UNORM, .access = EAccessFlags::ReadWrite};
        AutoPtr<ASimpleTexture> raster;
        mDevice->Caches().Textures().Acquire(attribute, nullptr, EResizeMethod::Default, raster);
        return AutoPtr<TextureInstance>(new TextureInstance(raster));
    }();
    const V3 mMapColor = {kMapTexel[0] / 255.0, kMapTexel[1] / 255.0, kMapTexel[2] / 255.0};
    /// What the map gives as a single value.
    const double mMapAverage = (mMapColor[0] + mMapColor[1] + mMapColor[2]) / 3;
    const V3 mAmbient = {0.2f, 0.1f, 0.3f};
    const V3 mIrradiance = {kCubeTexel[0] / 255.0, 0.5 * kCubeTexel[1] / 255.0, 2.0 * kCubeTexel[2] / 255.0};

    /// Draws one quad a material side by side in one multi-draw call, lit by the scene and by the irradiance
    /// cube, and compares every pixel with `Shade`.
    void Draw(const std::vector<Material>& materials, const Scene& scene);
};

void MultiDrawSorbelPicture::Draw(const std::vector<Material>& materials, const Scene& scene) {
    const int quads = static_cast<int>(materials.size());
    // The batch, its table in a buffer of the device, and what its bindings send.
    const AutoPtr<MultiDrawSorbelMaterialEffectInstance> batch =
        NewStockInstance<MultiDrawSorbelMaterialEffectInstance>(mDevice, L"Stock_MultiDrawSorbelMaterial");
    std::vector<AutoPtr<Uber>> ubers;
    bool mapped = false, bumpy = false;
    for (const Material& material : materials) {
        ubers.push_back(NewStockInstance<Uber>(mDevice, L"Stock_UberAdvancedMaterial"));
        material.configure(*ubers.back());
        mapped = mapped || material.mapped || material.diffuse == mMapColor;
        bumpy = bumpy || material.bump != 0;
        EXPECT_EQ(batch->AddSourceEffect(ubers.back()), std::ssize(ubers) - 1);
    }
    const int words = batch->MaterialSize() / 4;
    const std::vector<float> zeros(static_cast<std::size_t>(words), 0.0f);
    const AutoPtr<AVertexBuffer> tableBuffer =
        mDevice->Caches().Buffers().Acquire(nullptr, words, words, zeros.data(), EResourceUsage::Default,
                                            EAccessFlags::ReadWrite, EBufferState::System);
    batch->MaterialBuffer(tableBuffer);
    // The scheme's irradiance is a cube map, which the batch finds when it computes its key.
    AutoPtr<ASimpleTexture> cubeRaster;
    mDevice->Caches().Textures().Acquire({.width = 4, .height = 4, .format = EFORMAT_R8G8B8A8_UNORM}, nullptr,
                                         EResizeMethod::Default, cubeRaster);
    cubeRaster->EnvMapType(EEnvMapType::Cube);
    const AutoPtr<TextureInstance> cube = new TextureInstance(cubeRaster);
    AutoPtr<ShadeFragment> irradiance = MakeFragment("irradiance", {}, {});
    AddInput(*irradiance, "tex", EType::Texture2)->AsTexture(cube);
    const AutoPtr ibl = new IBLInstance;
    ibl->IrradianceShader(irradiance);
    const AutoPtr<ADrawContext> lit = new ADrawContext(mDevice);
    lit->ActiveGraphicScheme().AddInstance(ibl);
    batch->ComputeSpecializationKey(lit);
    Sent sent;
    for (const wchar_t* semantic :
         {L"MultiDrawSorbelMaterialArray", L"MultiDrawSorbelColorTextureArray",
          L"MultiDrawSorbelColorTransformArray", L"MultiDrawSorbelColorBrightnessArray",
          L"MultiDrawSorbelColorInvertArray", L"IBLConfig", L"MultiDrawSorbelBumpTextureArray",
          L"MultiDrawSorbelBumpTransformArray", L"MultiDrawSorbelBumpMapOffsetArray",
          L"MultiDrawSorbelBumpMapInvertArray"}) {
        Activate(*batch, semantic, sent);
    }
    ASSERT_EQ(sent.buffer, tableBuffer.Get());
    ASSERT_EQ(sent.textures["multidrawsorbelcolortexturearray"],
              mapped ? std::vector<IBaseRaster*>{mMap->TheTexture()} : std::vector<IBaseRaster*>{});
    ASSERT_EQ(sent.textures["multidrawsorbelbumptexturearray"],
              bumpy ? std::vector<IBaseRaster*>{mBumpMap->TheTexture()} : std::vector<IBaseRaster*>{});
    ASSERT_EQ(sent.ints["iblconfig"], std::vector<int>{2}) << "irradiance from a cube";
    std::vector<std::byte> table(static_cast<std::size_t>(batch->MaterialSize()));
    {
        const MappedStream stream(tableBuffer, 0, EAccessFlags::Read);
        ASSERT_TRUE(stream);
        std::memcpy(table.data(), stream.Data(), table.size());
    }

    // The program on the driver.
    const ScratchFolder folder;
    std::string text(kMultiDrawSorbelMaterialTexts.direct3D11);
    text.resize(text.find("technique11"));
    folder.Write("program.hlsl", text);
    std::string log;
    const std::string vertex = CrossCompile(folder, "vert", "VS_MultiDrawSorbel", log);
    const std::string pixel = CrossCompile(folder, "frag", "PS_MultiDrawSorbel", log);
    ASSERT_FALSE(vertex.empty() || pixel.empty()) << log;
    const Driver driver;
    ASSERT_TRUE(driver);
    const GLuint program = BareContext::Link({{GL_VERTEX_SHADER, vertex}, {GL_FRAGMENT_SHADER, pixel}}, log);
    ASSERT_NE(program, 0u) << log;
    glUseProgram(program);

    // The record that the program reads is the one that the batch writes.
    EXPECT_EQ(Driver::Offset(program, GL_BUFFER_VARIABLE, "gMaterials._data[0].EmissiveColor",
                             GL_TOP_LEVEL_ARRAY_STRIDE),
              336);
    for (const auto& [field, offset] : {std::pair("UVClipTransform", 224), std::pair("BlendMethod", 288),
                                        std::pair("TintColor", 304), std::pair("RenderConfig", 332)}) {
        EXPECT_EQ(Driver::Offset(program, GL_BUFFER_VARIABLE, std::string("gMaterials._data[0].") + field),
                  offset)
            << field;
    }
    GLuint materialBuffer = 0;
    glGenBuffers(1, &materialBuffer);
    glBindBuffer(GL_SHADER_STORAGE_BUFFER, materialBuffer);
    glBufferData(GL_SHADER_STORAGE_BUFFER, std::ssize(table), table.data(), GL_STATIC_DRAW);
    const GLuint materialBlock = glGetProgramResourceIndex(program, GL_SHADER_STORAGE_BLOCK, "gMaterials");
    ASSERT_NE(materialBlock, GL_INVALID_INDEX);
    glShaderStorageBlockBinding(program, materialBlock, 1);
    glBindBufferBase(GL_SHADER_STORAGE_BUFFER, 1, materialBuffer);

    // The camera looks along +z at quads whose normals face it; the lighting view is the scene's.
    Globals globals(program);
    const mat4<float> identity;
    for (const char* matrix : {"WorldGlobal", "WorldITGlobal", "WorldViewProj"}) {
        EXPECT_TRUE(globals.Put(matrix, identity)) << matrix;
    }
    const auto single = [](const V3& v, float w = 0) {
        return vec4<float>(float(v[0]), float(v[1]), float(v[2]), w);
    };
    const auto three = [](const V3& v) { return vec3<float>(float(v[0]), float(v[1]), float(v[2])); };
    EXPECT_TRUE(globals.Put("cameraPosition", vec3<float>(0, 0, -5)));
    EXPECT_TRUE(globals.Put("viewDirection", three(scene.viewDirection)));
    // The glossy environment is the scene's; the rest is what the batch sends.
    constexpr int kIrradianceLatLongBit = 1, kIrradianceCubeBit = 2, kGlossBit = 4, kRadianceLatLongBit = 8,
                  kRadianceCubeBit = 16;
    const int irradianceBit = scene.irradianceLatLong ? kIrradianceLatLongBit : kIrradianceCubeBit;
    const int radianceBit = scene.radianceCube ? kRadianceCubeBit : kRadianceLatLongBit;
    EXPECT_TRUE(globals.Put("IBL_Config", (sent.ints["iblconfig"].at(0) & ~kIrradianceCubeBit) |
                                              irradianceBit | (scene.glossSlices.empty() ? 0 : kGlossBit) |
                                              (scene.radianceLevels.empty() ? 0 : radianceBit)));
    EXPECT_TRUE(globals.Put("iblRadiance.EnvironmentRadianceMapTransform", identity));
    EXPECT_TRUE(globals.Put("iblRadiance.EnvironmentRadianceMapGain", three(kRadianceGain)));
    EXPECT_TRUE(globals.Put("iblRadiance.EnvironmentRadianceReflectionCoeff", float(kRadianceCoefficient)));
    EXPECT_TRUE(globals.Put("iblGloss.EnvironmentGlossyMapTransform", identity));
    EXPECT_TRUE(globals.Put("iblGloss.EnvironmentGlossyMapGain", three(kGlossGain)));
    EXPECT_TRUE(globals.Put("iblGloss.EnvironmentGlossyReflectionCoeff", float(kGlossCoefficient)));
    EXPECT_TRUE(globals.Put("iblGloss.EnvironmentGlossyMinExponent", 2));
    EXPECT_TRUE(globals.Put("iblGloss.EnvironmentGlossyMaxExponent", 2048));
    EXPECT_TRUE(globals.Put("iblGloss.EnvironmentGlossyExponentCount", int(scene.glossSlices.size())));
    EXPECT_TRUE(globals.Put("AmbientColor", three(mAmbient)));
    EXPECT_TRUE(globals.Put("UnlitScale", 1.0f));
    int counts[3] = {};
    for (std::size_t i = 0; i < scene.lights.size(); ++i) {
        const Light& light = scene.lights[i];
        ++counts[light.kind];
        const std::string record = "gLightList[" + std::to_string(i) + "].";
        EXPECT_TRUE(globals.Put(record + "Color", single(light.color, 1)));
        EXPECT_TRUE(globals.Put(record + "SpecColor", single(light.specular, 1)));
        EXPECT_TRUE(globals.Put(record + "Dir", single(light.direction)));
        EXPECT_TRUE(globals.Put(record + "Pos", single(light.position, 1)));
        EXPECT_TRUE(globals.Put(record + "Atten", single(light.attenuation)));
        EXPECT_TRUE(
            globals.Put(record + "Cone", vec4<float>(float(light.cone[0]), float(light.cone[1]), 0, 0)));
        if (light.shadow != Light::None) {
            const int element = static_cast<int>(i);
            EXPECT_TRUE(globals.Put("g_UberShadowMapTypeArray[0]", int(light.shadow), element));
            EXPECT_TRUE(globals.Put("g_UberShadowMapSizeArray[0]", 2, element));
            EXPECT_TRUE(globals.Put("g_UberShadowMapRangeArray[0]",
                                    vec2<float>(light.range[0], light.range[1]), element));
            EXPECT_TRUE(globals.Put("g_UberShadowMapThresholdArray[0]", float(light.threshold), element));
            EXPECT_TRUE(globals.Put("g_UberShadowMapExpFactorArray[0]",
                                    vec2<float>(light.exponents[0], light.exponents[1]), element));
            EXPECT_TRUE(globals.Put("g_UberShadowMapLightViewXFormArray[0]", identity, element));
            EXPECT_TRUE(globals.Put("g_UberShadowMapXFormArray[0]", identity, element));
            EXPECT_TRUE(globals.Put(
                "g_UberCSMDepthSplitsArray[0]",
                vec4<float>(light.splits[0], light.splits[1], light.splits[2], light.splits[3]), element));
            // The globals' matrices are column-major: a host matrix goes there transposed, as an effect
            // runtime hands it over, so that the program applies it to row vectors.
            for (int k = 0; k < 4; ++k) {
                EXPECT_TRUE(globals.Put("g_UberCSMShadowMapXFormArray[0]",
                                        Transpose(light.cascades[std::size_t(k)]), 4 * element + k));
            }
        }
    }
    EXPECT_TRUE(globals.Put("g_UberShadowMapShadowColor", three(scene.shadowColor)));
    EXPECT_TRUE(globals.Put("g_UberShadowMapShadowDensity", float(scene.shadowDensity)));
    EXPECT_TRUE(globals.Put("gNumDirectionalLights", counts[Light::Directional]));
    EXPECT_TRUE(globals.Put("gNumPointLights", counts[Light::Point]));
    EXPECT_TRUE(globals.Put("gNumSpotLights", counts[Light::Spot]));
    const vec3<float> irradianceGain(1.0f, 0.5f, 2.0f);
    EXPECT_TRUE(globals.Put("iblIrradiance.EnvironmentIrradianceMapTransform", identity));
    EXPECT_TRUE(globals.Put("iblIrradiance.EnvironmentIrradianceMapGain", irradianceGain));
    const auto& transforms = sent.matrices["multidrawsorbelcolortransformarray"];
    const auto& brightness = sent.float3s["multidrawsorbelcolorbrightnessarray"];
    const auto& invert = sent.ints["multidrawsorbelcolorinvertarray"];
    if (bumpy) {
        ASSERT_EQ(sent.matrices["multidrawsorbelbumptransformarray"].size(), 1u);
        ASSERT_EQ(sent.float2s["multidrawsorbelbumpmapoffsetarray"].size(), 1u);
        ASSERT_EQ(sent.ints["multidrawsorbelbumpmapinvertarray"], std::vector<int>{0});
        EXPECT_TRUE(
            globals.Put("gBumpTransformArray[0]", sent.matrices["multidrawsorbelbumptransformarray"][0]));
        EXPECT_TRUE(
            globals.Put("gBumpMapOffsetArray[0]", sent.float2s["multidrawsorbelbumpmapoffsetarray"][0]));
    }
    const std::size_t maps = mapped ? 1 : 0;
    ASSERT_EQ(std::pair(transforms.size(), brightness.size()), std::pair(maps, maps));
    ASSERT_EQ(invert.size(), maps);
    if (mapped) {
        EXPECT_TRUE(globals.Put("gColorTransformArray[0]", transforms[0]));
        EXPECT_TRUE(globals.Put("gColorBrightnessArray[0]", brightness[0]));
        EXPECT_TRUE(globals.Put("gColorInvertArray[0]", invert[0]));
    }
    globals.Bind();

    // Every sampler on a unit of its own, so that no unit serves two kinds; colour texture 0 is the map.
    GLint uniforms = 0, unit = 0, mapUnit = -1, cubeUnit = -1, bumpUnit = -1;
    std::vector<std::pair<int, GLint>> shadowUnits, cubeShadowUnits;
    GLint glossUnit = -1, radianceUnit = -1, radianceCubeUnit = -1, irradianceMapUnit = -1;
    glGetProgramiv(program, GL_ACTIVE_UNIFORMS, &uniforms);
    for (GLint i = 0; i < uniforms; ++i) {
        std::array<char, 256> name{};
        GLint size = 0;
        GLenum type = 0;
        glGetActiveUniform(program, static_cast<GLuint>(i), name.size(), nullptr, &size, &type, name.data());
        if (type != GL_SAMPLER_2D && type != GL_SAMPLER_3D && type != GL_SAMPLER_CUBE) {
            continue;
        }
        std::string base(name.data());
        base = base.substr(0, base.find('['));
        for (int k = 0; k < size; ++k, ++unit) {
            const std::string element = size > 1 ? base + "[" + std::to_string(k) + "]" : base;
            glUniform1i(glGetUniformLocation(program, element.c_str()), unit);
            if (base == "SPIRV_Cross_CombinedgColorMapArraygMultiDrawMapSamp" && k == 0) {
                mapUnit = unit;
            }
            if (base == "SPIRV_Cross_CombinedgBumpMapArraygMultiDrawMapSamp" && k == 0) {
                bumpUnit = unit;
            }
            // The shadow maps pair with the point and with the linear sampler, each pair an array of its own.
            if (base.starts_with("SPIRV_Cross_Combinedg_8_UberShadowMapArray") &&
                k < std::ssize(scene.lights)) {
                shadowUnits.emplace_back(k, unit);
            }
            if (base.starts_with("SPIRV_Cross_Combinedg_8_UberCubeShadowMapArray") &&
                k < std::ssize(scene.lights)) {
                cubeShadowUnits.emplace_back(k, unit);
            }
            if (base == "SPIRV_Cross_CombinedenvironmentGlossyMapenvironmentGlossyMapSampler") {
                glossUnit = unit;
            }
            if (base == "SPIRV_Cross_CombinedenvironmentRadianceLatLongMapenvironmentRadianceMapSampler") {
                radianceUnit = unit;
            }
            if (base == "SPIRV_Cross_CombinedenvironmentIrradianceCubeMapenvironmentIrradianceMapSampler") {
                cubeUnit = unit;
            }
            if (base == "SPIRV_Cross_CombinedenvironmentRadianceCubeMapenvironmentRadianceMapSampler") {
                radianceCubeUnit = unit;
            }
            if (base ==
                "SPIRV_Cross_CombinedenvironmentIrradianceLatLongMapenvironmentIrradianceMapSampler") {
                irradianceMapUnit = unit;
            }
        }
    }
    ASSERT_GE(std::min(mapUnit, cubeUnit), 0);
    ASSERT_LE(unit, 32);
    SolidTexture(GL_TEXTURE_2D, mapUnit, kMapTexel);
    SolidTexture(GL_TEXTURE_CUBE_MAP, cubeUnit, kCubeTexel);
    if (scene.irradianceLatLong) {
        ASSERT_GE(irradianceMapUnit, 0);
        SolidTexture(GL_TEXTURE_2D, irradianceMapUnit, kCubeTexel);
    }
    if (scene.radianceCube) {
        ASSERT_GE(radianceCubeUnit, 0);
        SolidTexture(GL_TEXTURE_CUBE_MAP, radianceCubeUnit, scene.radianceLevels.at(0));
    }
    if (!scene.glossSlices.empty()) {
        ASSERT_GE(glossUnit, 0);
        GLuint volume = 0;
        glGenTextures(1, &volume);
        glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(glossUnit));
        glBindTexture(GL_TEXTURE_3D, volume);
        glTexImage3D(GL_TEXTURE_3D, 0, GL_RGBA8, 1, 1, static_cast<GLsizei>(scene.glossSlices.size()), 0,
                     GL_RGBA, GL_UNSIGNED_BYTE, scene.glossSlices.data());
        glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        // The sharpest exponents read beyond the last slice, which holds them.
        glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_WRAP_R, GL_CLAMP_TO_EDGE);
    }
    if (!scene.radianceLevels.empty() && !scene.radianceCube) {
        ASSERT_GE(radianceUnit, 0);
        ASSERT_EQ(scene.radianceLevels.size(), 2u);
        GLuint map = 0;
        glGenTextures(1, &map);
        glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(radianceUnit));
        glBindTexture(GL_TEXTURE_2D, map);
        for (GLint level = 0; level < 2; ++level) {
            const auto& texel = scene.radianceLevels[static_cast<std::size_t>(level)];
            std::vector<std::uint8_t> texels(texel.begin(), texel.end());
            texels.insert(texels.end(), texel.begin(), texel.end());
            glTexImage2D(GL_TEXTURE_2D, level, GL_RGBA8, 2 >> level, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                         texels.data());
        }
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 1);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST_MIPMAP_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    }
    for (const auto& [light, shadowUnit] : cubeShadowUnits) {
        SolidTexture(GL_TEXTURE_CUBE_MAP, shadowUnit,
                     scene.lights[static_cast<std::size_t>(light)].shadowTexel);
    }
    for (const auto& [light, shadowUnit] : shadowUnits) {
        const Light& each = scene.lights[static_cast<std::size_t>(light)];
        SolidTexture(GL_TEXTURE_2D, shadowUnit, each.shadowTexel);
        if (each.cornerDepth) {
            std::array<std::uint8_t, 4> corner = each.shadowTexel;
            corner[0] = *each.cornerDepth;
            glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, corner.data());
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        }
    }
    if (bumpy) {
        ASSERT_GE(bumpUnit, 0);
        SolidTexture(GL_TEXTURE_2D, bumpUnit, kBumpTexel);
    }

    // The quads side by side in clip space, each carrying the index of its record.
    struct Vertex {
        float position[3], normal[3], tangent[3], bitangent[3], uv[2];
    };
    std::vector<Vertex> vertices;
    std::vector<GLint> indices;
    for (int q = 0; q < quads; ++q) {
        const float left = -1 + 2.0f * q / quads, right = -1 + 2.0f * (q + 1) / quads;
        for (const auto& [x, y] : {std::pair(left, -1.0f), std::pair(left, 1.0f), std::pair(right, -1.0f),
                                   std::pair(right, 1.0f)}) {
            vertices.push_back({{x, y, 0.5f}, {0, 0, -1}, {1, 0, 0}, {0, 1, 0}, {(x + 1) / 2, (1 - y) / 2}});
            indices.push_back(q);
        }
    }
    GLuint arrays = 0, buffers[2] = {};
    glGenVertexArrays(1, &arrays);
    glBindVertexArray(arrays);
    glGenBuffers(2, buffers);
    glBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
    glBufferData(GL_ARRAY_BUFFER, std::ssize(vertices) * sizeof(Vertex), vertices.data(), GL_STATIC_DRAW);
    const std::pair<const char*, std::size_t> fields[] = {{"input_Pm", offsetof(Vertex, position)},
                                                          {"input_Nm", offsetof(Vertex, normal)},
                                                          {"input_Tm", offsetof(Vertex, tangent)},
                                                          {"input_Bm", offsetof(Vertex, bitangent)},
                                                          {"input_U0", offsetof(Vertex, uv)}};
    for (const auto& [name, offset] : fields) {
        const GLint location = glGetAttribLocation(program, name);
        ASSERT_GE(location, 0) << name;
        glEnableVertexAttribArray(static_cast<GLuint>(location));
        glVertexAttribPointer(static_cast<GLuint>(location), name == std::string("input_U0") ? 2 : 3,
                              GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<const void*>(offset));
    }
    glBindBuffer(GL_ARRAY_BUFFER, buffers[1]);
    glBufferData(GL_ARRAY_BUFFER, std::ssize(indices) * sizeof(GLint), indices.data(), GL_STATIC_DRAW);
    const GLint indexLocation = glGetAttribLocation(program, "input_MaterialIndex");
    ASSERT_GE(indexLocation, 0);
    glEnableVertexAttribArray(static_cast<GLuint>(indexLocation));
    glVertexAttribIPointer(static_cast<GLuint>(indexLocation), 1, GL_INT, sizeof(GLint), nullptr);

    std::vector<GLint> firsts;
    const std::vector<GLsizei> sizes(static_cast<std::size_t>(quads), 4);
    for (int q = 0; q < quads; ++q) {
        firsts.push_back(4 * q);
    }
    glMultiDrawArrays(GL_TRIANGLE_STRIP, firsts.data(), sizes.data(), quads);
    std::vector<float> picture(4 * kWidth * kHeight);
    glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_FLOAT, picture.data());
    ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    // Every pixel against the formulas at its centre, which lies inside its quad.
    for (int x = 0; x < kWidth; ++x) {
        const Material& m = materials[static_cast<std::size_t>(x * quads / kWidth)];
        SCOPED_TRACE(m.name);
        for (int y = 0; y < kHeight; ++y) {
            const V3 Pw = {(x + 0.5) / kWidth * 2 - 1, (y + 0.5) / kHeight * 2 - 1, 0.5};
            const std::optional<std::array<double, 4>> expected =
                Shade(m, scene, Pw, (Pw[0] + 1) / 2, mIrradiance, mAmbient);
            const float* pixel = &picture[static_cast<std::size_t>(4 * (y * kWidth + x))];
            for (int i = 0; i < 4; ++i) {
                EXPECT_NEAR(pixel[i], expected ? (*expected)[static_cast<std::size_t>(i)] : 0, 2e-4)
                    << x << ", " << y << ", " << i << (expected ? "" : " (discarded)");
            }
        }
    }
}

TEST_F(MultiDrawSorbelPicture, EachDrawShowsItsOwnMaterial) {
    const std::vector<Material> materials = {
        {.name = "Lambert, no highlight",
         .configure =
             [](Uber& m) {
                 m.DiffuseColor(ColorSource(vec3<float>(0.9f, 0.5f, 0.25f)));
                 m.DiffuseLevel(FloatSource(0.75f));
                 m.AmbientLevel(0.5f);
                 m.EmissiveColor({0.05f, 0.1f, 0.0f});
                 m.SpecularLevel(FloatSource(0.0f));
             },
         .diffuse = {0.9, 0.5, 0.25},
         .diffuseLevel = 0.75,
         .ambientLevel = 0.5,
         .emissive = {0.05, 0.1, 0.0}},
        {.name = "Oren-Nayar and Ward, tinted",
         .configure =
             [](Uber& m) {
                 m.DiffuseColor(ColorSource(vec3<float>(0.2f, 0.6f, 0.3f)));
                 m.DiffuseRoughness(0.5f);
                 m.SpecularLevel(FloatSource(0.8f));
                 m.SpecularColor(ColorSource(vec3<float>(0.5f, 0.75f, 1.0f)));
                 m.SpecularGlossiness(FloatSource(0.5f));
                 m.HighlightType(Uber::Ward);
                 m.IndexOfRefraction(2.5f);
                 m.TintColor({1.0f, 0.5f, 0.75f, 1.0f});
             },
         .diffuse = {0.2, 0.6, 0.3},
         .roughness = 0.5,
         .specularLevel = 0.8,
         .specular = {0.5, 0.75, 1.0},
         .glossiness = 0.5,
         .indexOfRefraction = 2.5,
         .tint = {1, 0.5, 0.75, 1}},
        {.name = "mapped, physically based, Blinn-Phong with custom reflectivity",
         .configure =
             [&](Uber& m) {
                 m.DiffuseColor(ColorSource(mMap.Get()));
                 m.UsePhysicallyBasedDiffuse(true);
                 m.SpecularLevel(FloatSource(0.6f));
                 m.SpecularColor(ColorSource(vec3<float>(1.0f, 1.0f, 1.0f)));
                 m.SpecularGlossiness(FloatSource(0.25f));
                 m.HighlightType(Uber::BlinnPhong);
                 m.CustomReflectivity(true);
                 m.CustomReflectivityAtNormalAngle(FloatSource(0.3f));
                 m.CustomReflectivityAtGrazingAngle(FloatSource(0.9f));
             },
         .diffuse = mMapColor,
         .physicallyBased = true,
         .specularLevel = 0.6,
         .specular = {1, 1, 1},
         .glossiness = 0.25,
         .phong = true,
         .reflectivity = std::pair(0.3, 0.9)},
        {.name = "a transparent metal",
         .configure =
             [](Uber& m) {
                 m.DiffuseColor(ColorSource(vec3<float>(0.8f, 0.4f, 0.2f)));
                 m.SpecularLevel(FloatSource(0.7f));
                 m.SpecularColor(ColorSource(vec3<float>(0.9f, 0.6f, 0.3f)));
                 m.SpecularGlossiness(FloatSource(0.4f));
                 m.HighlightType(Uber::BlinnPhong);
                 m.SpecularIsMetal(true);
                 m.TransparencyLevel(FloatSource(0.4f));
                 m.TransparencyColor(ColorSource(vec3<float>(0.25f, 0.5f, 1.0f)));
             },
         .diffuse = {0.8, 0.4, 0.2},
         .specularLevel = 0.7,
         .specular = {0.9, 0.6, 0.3},
         .glossiness = 0.4,
         .phong = true,
         .metal = true,
         .transparency = 0.4,
         .transparencyColor = {0.25, 0.5, 1.0}},
        {.name = "a level and a reflectivity lerped towards their second values",
         .configure =
             [](Uber& m) {
                 m.DiffuseColor(ColorSource(vec3<float>(0.3f, 0.6f, 0.9f)));
                 m.SpecularLevel(FloatSource(0.8f));
                 m.SpecularLevel2(FloatSource(0.2f));
                 m.SpecularLevelBlendMethod(Uber::LerpFloatToMap);
                 m.LerpFactor(FloatSource(0.25f));
                 m.SpecularColor(ColorSource(vec3<float>(1.0f, 0.75f, 0.5f)));
                 m.SpecularGlossiness(FloatSource(0.5f));
                 m.HighlightType(Uber::Ward);
                 m.CustomReflectivity(true);
                 m.CustomReflectivityAtNormalAngle(FloatSource(0.3f));
                 m.CustomReflectivityAtNormalAngle2(FloatSource(0.6f));
                 m.CustomReflectivityAtGrazingAngle(FloatSource(0.9f));
                 m.ReflectivityAtNormalAngleBlendMethod(Uber::LerpFloatToMap);
             },
         .diffuse = {0.3, 0.6, 0.9},
         .specularLevel = 0.8 + (0.2 - 0.8) * 0.25,
         .specular = {1.0, 0.75, 0.5},
         .glossiness = 0.5,
         .reflectivity = std::pair(0.3 + (0.6 - 0.3) * 0.25, 0.9)},
        {.name = "a transparency that fades towards the second level",
         .configure =
             [](Uber& m) {
                 m.DiffuseColor(ColorSource(vec3<float>(0.6f, 0.3f, 0.1f)));
                 m.SpecularLevel(FloatSource(0.0f));
                 m.TransparencyLevel(FloatSource(0.2f));
                 m.TransparencyLevel2(FloatSource(0.6f));
                 m.TransparencyLevelFade(0.5f);
                 m.TransparencyLevelBlendMethod(Uber::LerpFloatToMap);
                 m.TransparencyColor(ColorSource(vec3<float>(0.25f, 0.5f, 1.0f)));
             },
         .diffuse = {0.6, 0.3, 0.1},
         .transparency = 0.2 + (0.6 - 0.2) * 0.5,
         .transparencyColor = {0.25, 0.5, 1.0}},
    };
    // One directional light at N.L 0.8, seen head on.
    const Scene scene{.lights = {{.kind = Light::Directional,
                                  .color = {0.8f, 0.7f, 0.6f},
                                  .specular = {1.0f, 0.9f, 0.8f},
                                  .direction = {0.6f, 0.0f, -0.8f}}}};
    Draw(materials, scene);
    // The second values may come from maps, through the blends of a single value.
    Draw({{.name = "a level lerped towards a map's and a reflectivity multiplied by another's",
           .configure =
               [&](Uber& m) {
                   m.DiffuseColor(ColorSource(mMap.Get()));
                   m.SpecularLevel(FloatSource(0.8f));
                   m.SpecularLevel2(FloatSource(mMap.Get()));
                   m.SpecularLevelBlendMethod(Uber::LerpFloatToMap);
                   m.LerpFactor(FloatSource(0.25f));
                   m.SpecularColor(ColorSource(vec3<float>(1.0f, 0.75f, 0.5f)));
                   m.SpecularGlossiness(FloatSource(0.5f));
                   m.HighlightType(Uber::Ward);
                   m.CustomReflectivity(true);
                   m.CustomReflectivityAtNormalAngle(FloatSource(0.3f));
                   m.CustomReflectivityAtNormalAngle2(FloatSource(mMap.Get()));
                   m.CustomReflectivityAtGrazingAngle(FloatSource(0.9f));
                   m.ReflectivityAtNormalAngleBlendMethod(Uber::MultiplyFloatAndMapAlpha);
               },
           .diffuse = mMapColor,
           .specularLevel = 0.8 + (mMapAverage - 0.8) * 0.25,
           .specular = {1.0, 0.75, 0.5},
           .glossiness = 0.5,
           .reflectivity = std::pair(0.3 * mMapAverage, 0.9)}},
         scene);
}

// A map's colour is scaled by its brightness, and then inverted where the map says so.
TEST_F(MultiDrawSorbelPicture, AMapsBrightnessAndInversionReachItsColour) {
    const vec3<float> brightness(0.5f, 0.75f, 0.25f);
    const V3 bright = {mMapColor[0] * brightness.x, mMapColor[1] * brightness.y, mMapColor[2] * brightness.z};
    mMap->Brightness(brightness);
    const auto lambert = [&](const char* name, const V3& diffuse) {
        return Material{.name = name,
                        .configure =
                            [&](Uber& m) {
                                m.DiffuseColor(ColorSource(mMap.Get()));
                                m.SpecularLevel(FloatSource(0.0f));
                            },
                        .diffuse = diffuse,
                        .mapped = true};
    };
    const Scene scene{.lights = {{.kind = Light::Directional,
                                  .color = {0.8f, 0.7f, 0.6f},
                                  .specular = {1.0f, 0.9f, 0.8f},
                                  .direction = {0.6f, 0.0f, -0.8f}}}};
    Draw({lambert("brightened", bright)}, scene);
    mMap->Invert(true);
    Draw({lambert("brightened and inverted", {1 - bright[0], 1 - bright[1], 1 - bright[2]})}, scene);
    mMap->Invert(false);
    mMap->Brightness({1, 1, 1});
}

// An anisotropic Ward highlight sharpens along the bitangent by the anisotropy; both sharpnesses are softened
// above 80, that along the tangent too, which a light in the plane of the bitangent and the normal shows in
// the lobe's scale.
TEST_F(MultiDrawSorbelPicture, AnAnisotropicHighlightSharpensAlongTheBitangent) {
    std::vector<Material> materials;
    for (const auto& [glossiness, anisotropy] : {std::pair(0.85, 0.05), std::pair(0.3, 2.0)}) {
        materials.push_back({.name = "anisotropic Ward",
                             .configure =
                                 [glossiness = glossiness, anisotropy = anisotropy](Uber& m) {
                                     m.DiffuseColor(ColorSource(vec3<float>(0.2f, 0.6f, 0.3f)));
                                     m.SpecularLevel(FloatSource(0.8f));
                                     m.SpecularColor(ColorSource(vec3<float>(0.5f, 0.75f, 1.0f)));
                                     m.SpecularGlossiness(FloatSource(float(glossiness)));
                                     m.HighlightType(Uber::Ward);
                                     m.Anisotropy(float(anisotropy));
                                 },
                             .diffuse = {0.2, 0.6, 0.3},
                             .specularLevel = 0.8,
                             .specular = {0.5, 0.75, 1.0},
                             .glossiness = glossiness,
                             .anisotropy = anisotropy});
    }
    Draw(materials, {.lights = {{.kind = Light::Directional,
                                 .color = {0.8f, 0.7f, 0.6f},
                                 .specular = {1.0f, 0.9f, 0.8f},
                                 .direction = {0.0f, 0.3f, -0.95f}}}});
}

// Point and spot lights fall off with the distance from each pixel, a view at a grazing angle raises the
// Fresnel term towards its grazing value, and the uv clip and the cut-out discard what they leave out.
TEST_F(MultiDrawSorbelPicture, LightsFallOffAndTheViewAndTheClipsReachEachPixel) {
    const std::vector<Material> materials = {
        {.name = "Oren-Nayar and Blinn-Phong, Schlick's term",
         .configure =
             [](Uber& m) {
                 m.DiffuseColor(ColorSource(vec3<float>(0.7f, 0.6f, 0.5f)));
                 m.DiffuseRoughness(0.3f);
                 m.SpecularLevel(FloatSource(0.5f));
                 m.SpecularColor(ColorSource(vec3<float>(1.0f, 1.0f, 1.0f)));
                 m.SpecularGlossiness(FloatSource(0.3f));
                 m.HighlightType(Uber::BlinnPhong);
                 m.IndexOfRefraction(1.5f);
             },
         .diffuse = {0.7f, 0.6f, 0.5f},
         .roughness = 0.3f,
         .specularLevel = 0.5,
         .specular = {1, 1, 1},
         .glossiness = 0.3f,
         .phong = true,
         .indexOfRefraction = 1.5},
        {.name = "mapped, Ward with custom reflectivity",
         .configure =
             [&](Uber& m) {
                 m.DiffuseColor(ColorSource(mMap.Get()));
                 m.SpecularLevel(FloatSource(0.75f));
                 m.SpecularColor(ColorSource(vec3<float>(0.875f, 0.75f, 0.625f)));
                 m.SpecularGlossiness(FloatSource(0.375f));
                 m.HighlightType(Uber::Ward);
                 m.CustomReflectivity(true);
                 m.CustomReflectivityAtNormalAngle(FloatSource(0.25f));
                 m.CustomReflectivityAtGrazingAngle(FloatSource(0.75f));
             },
         .diffuse = mMapColor,
         .specularLevel = 0.75,
         .specular = {0.875, 0.75, 0.625},
         .glossiness = 0.375,
         .reflectivity = std::pair(0.25, 0.75)},
        {.name = "Ward with a reflectivity at the normal angle from a map",
         .configure =
             [&](Uber& m) {
                 m.DiffuseColor(ColorSource(mMap.Get()));
                 m.SpecularLevel(FloatSource(0.75f));
                 m.SpecularColor(ColorSource(vec3<float>(0.875f, 0.75f, 0.625f)));
                 m.SpecularGlossiness(FloatSource(0.375f));
                 m.HighlightType(Uber::Ward);
                 m.CustomReflectivity(true);
                 m.CustomReflectivityAtNormalAngle(FloatSource(mMap.Get()));
                 m.CustomReflectivityAtGrazingAngle(FloatSource(0.75f));
             },
         .diffuse = mMapColor,
         .specularLevel = 0.75,
         .specular = {0.875, 0.75, 0.625},
         .glossiness = 0.375,
         .reflectivity = std::pair(mMapAverage, 0.75)},
        {.name = "Ward with a reflectivity at the grazing angle from a map",
         .configure =
             [&](Uber& m) {
                 m.DiffuseColor(ColorSource(mMap.Get()));
                 m.SpecularLevel(FloatSource(0.75f));
                 m.SpecularColor(ColorSource(vec3<float>(0.875f, 0.75f, 0.625f)));
                 m.SpecularGlossiness(FloatSource(0.375f));
                 m.HighlightType(Uber::Ward);
                 m.CustomReflectivity(true);
                 m.CustomReflectivityAtNormalAngle(FloatSource(0.25f));
                 m.CustomReflectivityAtGrazingAngle(FloatSource(mMap.Get()));
             },
         .diffuse = mMapColor,
         .specularLevel = 0.75,
         .specular = {0.875, 0.75, 0.625},
         .glossiness = 0.375,
         .reflectivity = std::pair(0.25, mMapAverage)},
        {.name = "clipped to u from 0.58 to 0.66 and cut out at 0.01, which stays",
         .configure =
             [](Uber& m) {
                 m.DiffuseColor(ColorSource(vec3<float>(0.4f, 0.8f, 0.6f)));
                 m.SpecularLevel(FloatSource(0.0f));
                 m.CutoutOpacity(FloatSource(0.01f));
                 m.UVClipFlag(true);
                 mat4<float> clip = Vyr::Scale(vec3<float>(12.5f, 1, 1));
                 clip.m[12] = -7.25f;
                 m.UVClipTransform(clip);
             },
         .diffuse = {0.4f, 0.8f, 0.6f},
         .cutout = 0.01f,
         .uvClip = std::pair(12.5, -7.25)},
        {.name = "cut out at 0.009",
         .configure =
             [](Uber& m) {
                 m.DiffuseColor(ColorSource(vec3<float>(0.5f, 0.5f, 0.5f)));
                 m.CutoutOpacity(FloatSource(0.009f));
             },
         .diffuse = {0.5, 0.5, 0.5},
         .cutout = 0.009f},
    };
    const double grazing = 0.25; // N.V
    Draw(materials, {.lights = {{.kind = Light::Directional,
                                 .color = {0.3f, 0.3f, 0.3f},
                                 .specular = {0.5f, 0.5f, 0.5f},
                                 .direction = {0.6f, 0.0f, -0.8f}},
                                {.kind = Light::Point,
                                 .color = {0.6f, 0.5f, 0.4f},
                                 .specular = {0.8f, 0.8f, 0.8f},
                                 .position = {0.3f, 0.2f, -0.5f},
                                 .attenuation = {0.5f, 0.3f, 0.2f}},
                                {.kind = Light::Spot,
                                 .color = {0.9f, 0.8f, 0.7f},
                                 .specular = {1, 1, 1},
                                 .direction = {0, 0, -1},
                                 .position = {-0.2f, 0.0f, -0.7f},
                                 .attenuation = {1.0f, 0.1f, 0.05f},
                                 .cone = {0.98f, 0.85f}}},
                     .viewDirection = {-std::sqrt(1 - grazing * grazing), 0, grazing}});
}

// The diffuse colour of each blend method between two plain colours, which have alpha 1, at the factor f.
V3 Blended(Uber::BlendEnum method, const V3& c0, const V3& c1, double f) {
    const double average = (c1[0] + c1[1] + c1[2]) / 3;
    V3 c;
    for (std::size_t i = 0; i < 3; ++i) {
        const double overlay = c0[i] < 0.5 ? 2 * c0[i] * c1[i] : 1 - 2 * (1 - c0[i]) * (1 - c1[i]);
        const double mixed = (c0[i] + overlay) / 2;
        const bool multiply = method == Uber::MultiplyColorAndMap || method == Uber::MultiplyColors;
        c[i] = multiply                                   ? c0[i] * c1[i]
               : method == Uber::MultiplyFloatAndMapAlpha ? c0[0]
               : method == Uber::LerpColorToMap           ? c0[i] + (c1[i] - c0[i]) * f
               : method == Uber::LerpColorToMapAlpha      ? c1[i]
               : method == Uber::LerpFloatToMap           ? c0[0] + (average - c0[0]) * f
                                                          : (mixed + c1[i] * mixed) / 2;
    }
    return c;
}

TEST_F(MultiDrawSorbelPicture, EachDiffuseBlendMixesItsTwoColours) {
    // The tint's overlay takes each channel of the first colour below or above one half: the two tint rows
    // give every channel both.
    const V3 first = {0.25, 0.75, 0.5}, second = {0.625, 0.375, 0.875}, overTint = {0.75, 0.25, 0.375};
    const double factor = 0.25;
    std::vector<Material> materials;
    const struct {
        Uber::BlendEnum method;
        const char* name;
        V3 first;
    } methods[] = {{Uber::MultiplyColorAndMap, "multiply", first},
                   {Uber::MultiplyFloatAndMapAlpha, "red by alpha", first},
                   {Uber::LerpColorToMap, "lerp", first},
                   {Uber::LerpColorToMapAlpha, "lerp by alpha squared", first},
                   {Uber::LerpFloatToMap, "lerp red to average", first},
                   {Uber::MultiplyColors, "multiply with alpha", first},
                   {Uber::TintMix, "tint", first},
                   {Uber::TintMix, "tint, red above one half", overTint}};
    for (const auto& [method, name, c0] : methods) {
        const auto single = [](const V3& v) { return vec3<float>(float(v[0]), float(v[1]), float(v[2])); };
        materials.push_back({.name = name,
                             .configure =
                                 [=, method = method, c0 = c0](Uber& m) {
                                     m.DiffuseColor(ColorSource(single(c0)));
                                     m.DiffuseColor2(ColorSource(single(second)));
                                     m.LerpFactor(FloatSource(float(factor)));
                                     m.DiffuseBlendMethod(method);
                                     m.SpecularLevel(FloatSource(0.0f));
                                 },
                             .diffuse = Blended(method, c0, second, factor)});
    }
    Draw(materials, {.lights = {{.kind = Light::Directional,
                                 .color = {0.8f, 0.7f, 0.6f},
                                 .specular = {1.0f, 0.9f, 0.8f},
                                 .direction = {0.6f, 0.0f, -0.8f}}}});
}

// Two normal-map layers tilt the normal, and the diffuse lobe may keep to the first while the highlight and
// the Fresnel term take both.
TEST_F(MultiDrawSorbelPicture, NormalMapsTiltTheShadingNormals) {
    const auto material = [&](const char* name, float second, bool excludes) {
        return Material{.name = name,
                        .configure =
                            [=, this](Uber& m) {
                                m.DiffuseColor(ColorSource(vec3<float>(0.75f, 0.5f, 0.25f)));
                                m.SpecularLevel(FloatSource(0.5f));
                                m.SpecularColor(ColorSource(vec3<float>(1.0f, 1.0f, 1.0f)));
                                m.SpecularGlossiness(FloatSource(0.25f));
                                m.HighlightType(Uber::BlinnPhong);
                                m.BumpMap(mBumpMap);
                                m.BumpMapIsNormal(true);
                                m.BumpAmount(FloatSource(40.0f));
                                if (second != 0) {
                                    m.BumpMap2(mBumpMap);
                                    m.BumpMapIsNormal2(true);
                                    m.BumpAmount2(FloatSource(second));
                                }
                                m.BumpExcludesDiffuse(excludes);
                            },
                        .diffuse = {0.75, 0.5, 0.25},
                        .specularLevel = 0.5,
                        .specular = {1, 1, 1},
                        .glossiness = 0.25,
                        .phong = true,
                        .bump = 40,
                        .bump2 = second,
                        .bumpExcludesDiffuse = excludes};
    };
    Draw({material("one layer", 0, false), material("two layers", 100, false),
          material("two layers, the diffuse lobe under the first", 100, true)},
         {.lights = {{.kind = Light::Directional,
                      .color = {0.8f, 0.7f, 0.6f},
                      .specular = {1.0f, 0.9f, 0.8f},
                      .direction = {0.6f, 0.0f, -0.8f}}},
          .viewDirection = Normalized({-0.5, 0.25, 1})});
}

// Ten slices of the glossy environment, each of its own colour.
const std::vector<std::array<std::uint8_t, 4>> kGlossSlices = {
    {10, 20, 30, 255},    {40, 50, 60, 255},    {70, 80, 90, 255},    {100, 110, 120, 255},
    {130, 140, 150, 255}, {160, 170, 180, 255}, {190, 200, 210, 255}, {220, 230, 240, 255},
    {250, 240, 230, 255}, {200, 100, 50, 255}};

// The glossy environment lights the highlight through the slice that each glossiness picks. A
// percentage-closer map that holds a nearer depth puts the first light in shadow but for its top left texel,
// which lets it through, filtered between the texels; a variance map lets through what Chebyshev's bound
// allows above the threshold; the third light casts no shadow.
/// A Blinn-Phong material of this diffuse colour and glossiness, at half the specular level, in white.
Material GlossyBlinnPhong(const char* name, const V3& diffuse, float glossiness) {
    return Material{.name = name,
                    .configure =
                        [=](Uber& m) {
                            m.DiffuseColor(ColorSource(
                                vec3<float>(float(diffuse[0]), float(diffuse[1]), float(diffuse[2]))));
                            m.SpecularLevel(FloatSource(0.5f));
                            m.SpecularColor(ColorSource(vec3<float>(1.0f, 1.0f, 1.0f)));
                            m.SpecularGlossiness(FloatSource(glossiness));
                            m.HighlightType(Uber::BlinnPhong);
                        },
                    .diffuse = diffuse,
                    .specularLevel = 0.5,
                    .specular = {1, 1, 1},
                    .glossiness = glossiness,
                    .phong = true};
}

TEST_F(MultiDrawSorbelPicture, ShadowMapsDarkenTheirOwnLightsUnderAGlossyEnvironment) {
    const auto material = [](const char* name, float glossiness) {
        return GlossyBlinnPhong(name, {0.75, 0.75, 0.5}, glossiness);
    };
    const auto light = [](V3 direction, Light::Shadow shadow, std::array<std::uint8_t, 4> texel,
                          std::optional<std::uint8_t> corner = {}) {
        return Light{.kind = Light::Directional,
                     .color = {0.5f, 0.4f, 0.3f},
                     .specular = {0.75f, 0.75f, 0.75f},
                     .direction = direction,
                     .shadow = shadow,
                     .shadowTexel = texel,
                     .cornerDepth = corner,
                     .threshold = 0.25};
    };
    Draw({material("broad highlight", 0.25f), material("narrow highlight", 0.5f)},
         {.lights = {light({0.6f, 0, -0.8f}, Light::PCF, {64, 0, 0, 255}, 255),
                     light({0, 0.6f, -0.8f}, Light::Variance, {102, 51, 0, 255}),
                     light({-0.28f, 0, -0.96f}, Light::None, {})},
          .viewDirection = Normalized({0.25, 0.25, 1}),
          .shadowColor = {0.125f, 0.0625f, 0.25f},
          .shadowDensity = 0.75f,
          .glossSlices = kGlossSlices});
}

// A point light's cube shadow map holds the distance from the light: a pixel farther than the stored one lies
// in its shadow, compared as it is or, in a variance map, by Chebyshev's bound. An exponential variance map,
// plain or cube, bounds the light by the lesser of the bounds of the positively and the negatively warped
// depth.
TEST_F(MultiDrawSorbelPicture, CubeAndExponentialShadowMapsBoundTheirLight) {
    const Material lambert{.name = "Lambert",
                           .configure =
                               [](Uber& m) {
                                   m.DiffuseColor(ColorSource(vec3<float>(0.75f, 0.75f, 0.5f)));
                                   m.SpecularLevel(FloatSource(0.0f));
                               },
                           .diffuse = {0.75, 0.75, 0.5}};
    // The maps span the distances from 0.25 to 1.75. Within 111 / 255 of that lie 88 of the pixels, none
    // within 0.01 of it.
    const struct {
        Light::Shadow shadow;
        std::array<std::uint8_t, 4> texel;
    } rows[] = {{Light::Cube, {111, 60, 0, 255}},
                {Light::CubeVariance, {111, 60, 0, 255}},
                {Light::CubeExponential, {200, 250, 10, 20}},
                {Light::Exponential, {200, 250, 10, 20}}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.shadow);
        Draw({lambert}, {.lights = {{.kind = Light::Point,
                                     .color = {0.8f, 0.7f, 0.6f},
                                     .specular = {1, 1, 1},
                                     .position = {0, 0, 0},
                                     .shadow = row.shadow,
                                     .shadowTexel = row.texel,
                                     .threshold = 0.25,
                                     .range = {0.25f, 1.75f},
                                     .exponents = {1.0f, 2.0f}}},
                         .shadowColor = {0.125f, 0.0625f, 0.25f},
                         .shadowDensity = 0.75f});
    }
}

// A cascaded map takes the cascade of the pixel's view depth, from the splits, and lights what falls outside
// that cascade's cube; within, it reads the cascade's quarter of the map. Here the view depth is 5.5, by the
// splits the second or the third cascade's, which stretch x twice, or the fourth's, which lies beyond the
// point; the map's top left texel lets the light through.
TEST_F(MultiDrawSorbelPicture, ACascadedShadowTakesTheCascadeOfTheViewDepth) {
    const Material lambert{.name = "Lambert",
                           .configure =
                               [](Uber& m) {
                                   m.DiffuseColor(ColorSource(vec3<float>(0.75f, 0.75f, 0.5f)));
                                   m.SpecularLevel(FloatSource(0.0f));
                               },
                           .diffuse = {0.75, 0.75, 0.5}};
    mat4<float> beyond, stretched;
    beyond.m[12] = 10;
    stretched.m[0] = 2;
    for (const std::array<float, 4> splits : {std::array<float, 4>{1, 6, 7, 8}, {1, 2, 6, 8}, {1, 2, 3, 4}}) {
        SCOPED_TRACE(testing::Message() << splits[1] << ", " << splits[2]);
        Draw({lambert}, {.lights = {{.kind = Light::Directional,
                                     .color = {0.8f, 0.7f, 0.6f},
                                     .specular = {1, 1, 1},
                                     .direction = {0.6f, 0.0f, -0.8f},
                                     .shadow = Light::Cascaded,
                                     .shadowTexel = {64, 0, 0, 255},
                                     .cornerDepth = 255,
                                     .splits = splits,
                                     .cascades = {beyond, stretched, stretched, beyond}}},
                         .shadowColor = {0.125f, 0.0625f, 0.25f},
                         .shadowDensity = 0.75f});
    }
}

// Without a glossy environment the highlight reflects the radiance map, read at its top level: the level
// below holds another colour.
TEST_F(MultiDrawSorbelPicture, WithoutAGlossyEnvironmentTheHighlightReflectsTheRadianceMapsTopLevel) {
    Draw({{.name = "radiance",
           .configure =
               [](Uber& m) {
                   m.DiffuseColor(ColorSource(vec3<float>(0.5f, 0.5f, 0.75f)));
                   m.SpecularLevel(FloatSource(0.5f));
                   m.SpecularColor(ColorSource(vec3<float>(1.0f, 1.0f, 1.0f)));
                   m.SpecularGlossiness(FloatSource(0.5f));
                   m.HighlightType(Uber::BlinnPhong);
               },
           .diffuse = {0.5, 0.5, 0.75},
           .specularLevel = 0.5,
           .specular = {1, 1, 1},
           .glossiness = 0.5,
           .phong = true}},
         {.lights = {{.kind = Light::Directional,
                      .color = {0.5f, 0.4f, 0.3f},
                      .specular = {0.75f, 0.75f, 0.75f},
                      .direction = {0.6f, 0, -0.8f}}},
          .viewDirection = Normalized({0.25, 0.25, 1}),
          .radianceLevels = {{200, 100, 50, 255}, {20, 40, 60, 255}}});
}

// The irradiance may come from a latitude-longitude map and the radiance from a cube; a highlight sharper
// than the glossy environment's sharpest slice blends towards the radiance, one below it does not.
TEST_F(MultiDrawSorbelPicture, ASharpHighlightBlendsTheGlossyEnvironmentIntoTheRadianceCube) {
    const auto material = [](const char* name, float glossiness) {
        return GlossyBlinnPhong(name, {0.5, 0.5, 0.75}, glossiness);
    };
    Draw({material("within the slices", 0.5f), material("beyond the sharpest slice", 0.97f)},
         {.lights = {{.kind = Light::Directional,
                      .color = {0.5f, 0.4f, 0.3f},
                      .specular = {0.75f, 0.75f, 0.75f},
                      .direction = {0.6f, 0, -0.8f}}},
          .viewDirection = Normalized({0.25, 0.25, 1}),
          .glossSlices = kGlossSlices,
          .radianceLevels = {{200, 100, 50, 255}, {20, 40, 60, 255}},
          .radianceCube = true,
          .irradianceLatLong = true});
}

} // namespace
} // namespace Vyr::Test
