// The texture builder: value converters, 2-D and cube lookups, and the normal, bump, height and parallax
// maps.

#include "fragments/library/TextureFamilies.h"
#include "shaders/HeightMapText.h"
#include "vyr/fragments/BuiltInFragments.h"

#include <string>

namespace Vyr::Devices {

// Builds the texture builder's fragments once: a name check comes first, then each family runs in
// a fixed order. The families defined here describe a fragment's inputs and pair them with a
// shader body. A body that uses the texture words goes through Sampled, which expands it per form,
// while a body without lookups is given to Code as it stands. HeightMapText and Parallax produce
// the bodies that differ from their siblings in a few words only.
void CreateTextureShaderFragments() {
    using namespace FragmentLibrary;
    // tex2Vec is the first fragment of the first family and stands for the whole set, so renaming
    // it means changing the name here too.
    if (AlreadyBuilt("tex2Vec")) {
        return;
    }
    DefineTextureLookups();
    DefineReflections();
    DefineMaps();
    DefineGainAndSamplers();
    DefinePassThroughs();
    DefineGlossyBlends();
    DefineEnvironmentGraphs();
    DefineImportanceSampling();
}

} // namespace Vyr::Devices

namespace Vyr::Devices::FragmentLibrary {
namespace {

// Shared inputs. A fragment lists them in the order of its shader function's parameters, because
// the names need not agree: U0 arrives as uv and texTransform as m. Reordering one list without
// the other would pass the wrong values.
constexpr Param kMap = In("map", EType::Texture2).Own();
constexpr Param kSamp = In("samp", EType::Sampler).Own();
constexpr Param kBumpScale = In("bumpScale", EType::Float).Default(1.0f).Own();
constexpr Param kTw = In("Tw", EType::Float3).Var();
constexpr Param kBw = In("Bw", EType::Float3).Var();
constexpr Param kNw = In("Nw", EType::Float3).Var();
constexpr Param kHeightScaleBias = In("heightScaleBias", EType::Float2).Default(0.04f, -0.02f);

// The tint is applied before the inversion, and alpha escapes both: a channel of 0.25 with a tint
// of 0.5 becomes 0.125, or 0.875 when inverted.
constexpr std::string_view kTexture2Transform = R"(
float4 texture2Transform(TEX2(map, samp), float3 uv, float4x4 m, float3 tint, bool invert) {
    float4 c = SAMPLE2(map, samp, mul(float4(uv, 1.0), m).xy) * float4(tint, 1.0);
    return invert ? float4(1.0 - c.rgb, c.a) : c;
}
)";

// GLSL 2.0 can linearise an sRGB texel before the tint. No input supplies the switch, so the function that a
// generated call reaches is the five-argument one, which keeps the texel as it is.
constexpr std::string_view kTexture2TransformG2 = R"(
float SRGBToLinear(float c) {
    return c <= 0.04045 ? c / 12.92 : pow((c + 0.055) / 1.055, 2.4);
}
vec4 texture2Transform(sampler2D map, highp vec3 uv, mat4 m, vec3 tint, bool invert, bool linearize) {
    highp vec2 st = (m * vec4(uv, 1.0)).xy;
    vec4 c = texture2D(map, st);
    if (linearize) {
        c.rgb = vec3(SRGBToLinear(c.r), SRGBToLinear(c.g), SRGBToLinear(c.b));
    }
    c *= vec4(tint, 1.0);
    return invert ? vec4(1.0 - c.rgb, c.a) : c;
}
vec4 texture2Transform(sampler2D map, highp vec3 uv, mat4 m, vec3 tint, bool invert) {
    return texture2Transform(map, uv, m, tint, invert, false);
}
)";

} // namespace

std::string HeightMapText(const HeightMapForm& form) {
    // Blanks as wide as the text up to the first parameter, so that continuation lines align under
    // it: for heightMapTransform, 18 + 8 = 26. This affects only the layout of the shader text.
    const std::string pad(form.function.size() + std::string_view("float3 (").size(), ' ');
    return FillWords(kHeightMapText, {{"$function", form.function},
                                      {"$uv", form.uv},
                                      {"$m", form.transform},
                                      {"$scale", form.scaleType},
                                      {"$pad ", pad},
                                      {"$slopes", form.slopes},
                                      {"$tilt", form.tilt}});
}

namespace {

/// The parallax body, reading the height from one channel.
std::string Parallax(const char* name, const char* channel) {
    // The view vector, scaled by the height h, is added to coordinates that m has already
    // transformed. A later lookup with its own transform therefore applies that one on top. The z
    // of the result is Vt.z * h, not the z of uv.
    return std::string("float3 ") + name +
           "(TEX2(map, samp), float3 uv, float4x4 m, float3 Vt, float2 heightScaleBias) {\n"
           "    float2 st = mul(float4(uv, 1.0), m).xy;\n"
           "    float h = heightScaleBias.x * SAMPLE2(map, samp, st)." +
           channel +
           " + heightScaleBias.y;\n"
           "    return Vt * h + float3(st, 0.0);\n"
           "}\n";
}

} // namespace

FamilyDefaults TextureDefaults(const char* keyword) {
    return {.keyword = keyword, .forms = {EForm::H9, EForm::H10, EForm::G2, EForm::G3}};
}

void DefineTextureLookups() {
    Library lib(TextureDefaults());
    // Maps 0.5 to 0 and 0.75 to 0.5; the texel's alpha is dropped.
    lib.Fragment("tex2Vec", L"convert texture values 0..1 to vector vals, -1..+1")
        .Out(EType::Float3)
        .In(In("texVal", EType::Float4))
        .Code("float3 tex2Vec(float4 texVal) { return 2.0 * texVal.xyz - float3(1.0, 1.0, 1.0); }\n");
    // The inverse of tex2Vec on xyz: 0.5 goes back to 0.75. Alpha is fixed at 1, so the result can
    // serve directly as an output colour, as the vector test graphs use it.
    lib.Fragment("vec2Tex", L"convert vector values -1..1 to texture vals, 0..1")
        .Out(EType::Float4)
        .In(In("vecVal", EType::Float3))
        .Code(
            "float4 vec2Tex(float3 vecVal) { return float4(0.5 * (vecVal + float3(1.0, 1.0, 1.0)), 1.0); "
            "}\n");
    Sampled(lib.Fragment("texture2", L"sample a 2d texture at uv0, no transformation")
                .Out(EType::Float4)
                .In(kMap, kSamp, kU0),
            "float4 texture2(TEX2(map, samp), float3 uv) { return SAMPLE2(map, samp, uv.xy); }\n");
    // The GLSL 2.0 text must be set after Sampled, which gives every form the shared body, G2
    // included. It is already plain GLSL and skips the expansion.
    Sampled(
        lib.Fragment("texture2Transform", L"sample a 2d texture at uv0, scale/offset transformation")
            .Out(EType::Float4)
            .In(kMap, kSamp, kU0, kTexTransform, In("texTint", EType::Float3).Default(1.0f, 1.0f, 1.0f).Own(),
                In("texInvert", EType::Bool).Default(false).Own()),
        kTexture2Transform)
        .Code(EForm::G2, kTexture2TransformG2);
    // Each channel is a parabola around its own centre, cut off at 0 once the distance reaches 1 /
    // w. With the defaults that is 0.25: a value of 0.25 is pure red, 0.375 gives (0.75, 0.75, 0),
    // and both 0 and 1 are black.
    lib.Fragment("rainbow", L"generates a procedural rainbow texture over the range 0..1")
        .Out(EType::Float3)
        .In(In("value", EType::Float),
            In("rainbowParams", EType::Float4)
                .Default(0.25f, 0.5f, 0.75f, 4.0f)
                .Desc(L"first 3 params define r,g,b locs along 0..1 scale, default is r=.25, g=.5, b=.75. .w "
                      L"is blending shape factor"))
        .Code(R"(
float3 rainbow(float value, float4 p) {
    float3 x = p.w * (float3(value, value, value) - p.xyz);
    return saturate(float3(1.0, 1.0, 1.0) - x * x);
}
)");
    const Param cube = In("cube", EType::TextureCube).Own();
    const Param uvw = In("UVW", EType::Float3);
    // The fragment's name is also that of the GLSL function to which SAMPLECUBE expands in G2, so
    // the shader function has a different name, and Function must state it.
    Sampled(lib.Fragment("textureCube", L"sample a reflection cube texture at uvw")
                .Forms({EForm::H9, EForm::G2, EForm::H10, EForm::G3})
                .Out(EType::Float3)
                .In(cube, kSamp, uvw)
                .Function("sampleCubeTexture"),
            "float3 sampleCubeTexture(TEXCUBE(cube, samp), float3 uvw) { return SAMPLECUBE(cube, samp, "
            "uvw).rgb; }\n");
    // The bias is added to the mip level the sampler would choose, so positive values give a
    // blurrier result.
    Sampled(lib.Fragment("textureCubeBias", L"sample a cube texture at uvw with a mip bias")
                .Forms({EForm::H9, EForm::G2, EForm::H10, EForm::G3})
                .Out(EType::Float3)
                .In(cube, kSamp, uvw, In("mipBias", EType::Float).Own()),
            "float3 textureCubeBias(TEXCUBE(cube, samp), float3 uvw, float mipBias) {\n"
            "    return SAMPLECUBE_BIAS(cube, samp, uvw, mipBias).rgb;\n}\n");
}

void DefineMaps() {
    Library lib(TextureDefaults());
    // bumpScale stretches only the tangent-plane part. A decoded normal (0.6, 0, 0.8) with a scale
    // of 2 becomes (1.2, 0, 0.8), about (0.83, 0, 0.55) once normalized. A scale of 0 leaves the
    // direction of Nw, provided n.z is positive.
    Sampled(lib.Fragment("normalMapTransform", L"lookup the normal & transform from tangent to world space")
                .Out(EType::Float3)
                .In(kMap, kSamp, kU0, kTexTransform, kBumpScale, kTw, kBw, kNw),
            R"(
float3 normalMapTransform(TEX2(map, samp), float3 uv, float4x4 m, float bumpScale, float3 Tw, float3 Bw,
                          float3 Nw) {
    float3 n = 2.0 * SAMPLE2(map, samp, mul(float4(uv, 1.0), m).xy).xyz - float3(1.0, 1.0, 1.0);
    return normalize(bumpScale * (n.x * Tw + n.y * Bw) + n.z * Nw);
}
)");
    // A scale of 0 returns the direction of Nw, 1 that of bumpNw, and values above 1 exaggerate
    // the bump, since nothing clamps the blend.
    lib.Fragment("scaleNormalContribution", L"lerp between bumpN & N using bumpScale")
        .Out(EType::Float3)
        .In(In("bumpScale", EType::Float).Default(1.0f),
            In("bumpNw", EType::Float3).Default(1.0f, 1.0f, 1.0f), kNw)
        .Code(
            "float3 scaleNormalContribution(float bumpScale, float3 bumpNw, float3 Nw) {\n"
            "    return normalize(Nw + bumpScale * (bumpNw - Nw));\n}\n");
    // Unlike normalMapTransform, this takes the stored xy as signed offsets, without the 0..1 to
    // -1..1 step: a texel of 0, not 0.5, leaves the normal alone.
    Sampled(lib.Fragment("bumpMapTransform", L"lookup the bump map & offset the normal")
                .Forms({EForm::H9, EForm::G2, EForm::H10, EForm::G3})
                .Out(EType::Float3)
                .In(kMap, kSamp, kU0, kTexTransform, kBumpScale, kTw, kBw, kNw),
            R"(
float3 bumpMapTransform(TEX2(map, samp), float3 uv, float4x4 m, float bumpScale, float3 Tw, float3 Bw,
                        float3 Nw) {
    float2 d = bumpScale * SAMPLE2(map, samp, mul(float4(uv, 1.0), m).xy).xy;
    return normalize(Nw + d.x * Tw + d.y * Bw);
}
)");
    // The tilt expression is pasted into the shader as text, so it must use the name given as
    // slopes, here diff, and names that the template itself declares.
    Sampled(lib.Fragment("heightMapTransform", L"lookup the bump map & offset the normal")
                .Level(EFeatureLevel::Level3_0)
                .Out(EType::Float3)
                .In(kMap, kSamp, kU0, kTexTransform, kBumpScale,
                    In("bumpOffset", EType::Float2).Default(0.001f, 0.001f).Own(), kTw, kBw, kNw),
            HeightMapText({.function = "heightMapTransform",
                           .uv = "uv",
                           .transform = "m",
                           .scaleType = "float",
                           .slopes = "diff",
                           .tilt = "(diff.x * T + diff.y * B) * bumpScale"}));
    constexpr auto parallax = L"sample height map & compute parallax corrected texture coordinates";
    Sampled(lib.Fragment("parallaxTransform", parallax)
                .Out(EType::Float3)
                .In(kMap, kSamp, kU0, kTexTransform, In("Vt", EType::Float3).Var(), kHeightScaleBias.Own()),
            Parallax("parallaxTransform", "x"));
    // Reads the height from w, which leaves the map's xyz free for other data. The map, Vt and
    // heightScaleBias are declared without the Own or Var marks they carry in parallaxTransform,
    // so kMap cannot stand in here.
    Sampled(lib.Fragment("parallaxTransformw", parallax)
                .Out(EType::Float3)
                .In(In("map", EType::Texture2), kSamp, kU0, kTexTransform, In("Vt", EType::Float3),
                    kHeightScaleBias),
            Parallax("parallaxTransformw", "w"));
}

} // namespace Vyr::Devices::FragmentLibrary
