// The texture builder's environment lookups along the reflection, the normal and the view, the gain, the
// pass-throughs, the gloss conversions and the blends of a glossy and a sharp environment.

#include "fragments/library/TextureFamilies.h"
#include "shaders/LatLongUVText.h"
#include "shaders/LogLuvText.h"
#include "shaders/ReflectedViewText.h"

namespace Vyr::Devices::FragmentLibrary {
namespace {

// Pairs shader text with input lists and hands each pair to a Library, one Library for each Define
// function. The constants below are inputs that several fragments share; With, ClampedLatLong and
// Hemisphere assemble text from common pieces, and the other texts stand inline. Inputs meet the
// parameters of the shader function by position, so a change to an In list needs the same change
// in the signature beside it. Where a transform is present it turns the direction before that
// becomes a cube direction or a UV pair. The Define functions share no mutable state and do not
// depend on each other's order.
constexpr Param kSamp = In("samp", EType::Sampler).Own();
// Directions enter the product as row vectors with w = 0, so a translation in the matrix has no
// effect on them. The identity default leaves a direction unchanged.
constexpr Param kTransform = In("transform", EType::Float4x4).Identity().Own();
constexpr Param kCube = In("cube", EType::TextureCube).Own();
constexpr Param kTex = In("tex", EType::Texture2).Own();
constexpr Param kReflectionCoeff = In("reflectionCoeff", EType::Float).Default(1.0f);
constexpr Param kVw = In("Vw", EType::Float3).Var();
constexpr Param kNw = In("Nw", EType::Float3).Var();
// With false the texel's rgb goes out as stored. With true decodeLogLuv needs the full float4,
// which is why the functions that take this flag keep the whole texel until the choice is made.
constexpr Param kIsLogLuv = In("isLogLuv", EType::Bool).Default(false);

// Shared code goes before each text that uses it, inside a guard, so that two fragments in one shader define
// it once: the snippets are files of shaders/.
std::string With(std::initializer_list<std::string_view> snippets, std::string_view body) {
    std::string text;
    for (const std::string_view snippet : snippets) {
        // The first character of a snippet is dropped without a test, so a snippet has to begin
        // with the line break of its raw string, or a character of code would be lost. An empty
        // snippet would make substr(1) throw std::out_of_range.
        text += snippet.substr(1);
    }
    // Here the line break is tested for, because both kinds of body arrive: raw strings open with
    // one, while the text from ClampedLatLong starts directly with its return type.
    return text += body.starts_with('\n') ? body.substr(1) : body;
}

/// A lat-long lookup along a direction that is normalised and kept off the poles.
std::string ClampedLatLong(const char* function, const char* direction) {
    // The direction is an expression pasted into the text, dir or -dir, so one body serves both
    // the normal and the view. Only v is clamped: 0.002 becomes 0.01, and u passes unchanged. The
    // concatenated string is a temporary that lives until With has copied it into its result.
    return With({kLatLongUVText},
                std::string("float3 ") + function +
                    "(TEX2(tex, samp), float4x4 transform, float3 dir) {\n"
                    "    float2 uv = latLongUV(normalize(mul(float4(" +
                    direction +
                    ", 0.0), transform).xyz));\n"
                    "    return SAMPLE2(tex, samp, float2(uv.x, clamp(uv.y, 0.01, 0.99))).rgb;\n}\n");
}

// Maps the half space above y = 0 to the whole texture; a direction below the horizon returns
// black before any lookup. Straight up, (0, 1, 0), gives v = 1 - 1 = 0 and the horizon gives v =
// 1. Around the y axis, +x lands at u = 0.5 and +z at 0.25 + 0.5 = 0.75. Both angles come from
// ratios, so the direction need not have unit length.
std::string Hemisphere(const char* function, const char* direction) {
    return std::string("float3 ") + function + "(TEX2(hemisphere, samp), float3 dir) {\n" +
           "    float3 d = " + direction +
           ";\n"
           "    if (d.y < 0.0) {\n"
           "        return float3(0.0, 0.0, 0.0);\n"
           "    }\n"
           "    float2 uv = float2(atan2(d.z, d.x) / 3.1415926 * 0.5 + 0.5,\n"
           "                       1.0 - atan2(d.y, sqrt(d.x * d.x + d.z * d.z)) / (3.1415926 / 2.0));\n"
           "    return SAMPLE2(hemisphere, samp, uv).rgb;\n}\n";
}

} // namespace

void DefineReflections() {
    Library lib(TextureDefaults());
    // Function names the entry point in the text, which differs from the fragment's name in its
    // capital letter; the two must change together. The lookup reads level 0 whatever the
    // screen-space footprint, and the coefficient scales the colour after decoding, not the packed
    // texel.
    Sampled(lib.Fragment("sampleCubeReflect",
                         L"sample a reflection cube texture in reflect direction, no Fresnel")
                .Keyword("texture", "specular")
                .Out(EType::Float3)
                .In(kCube, kSamp, kTransform, kReflectionCoeff, kVw, kNw, kIsLogLuv)
                .Function("SampleCubeReflect"),
            With({kLogLuvText, kReflectedViewText}, R"(
float3 SampleCubeReflect(TEXCUBE(cube, samp), float4x4 transform, float reflectionCoeff, float3 Vw, float3 Nw,
                         bool isLogLuv) {
    float4 texel = SAMPLECUBE_LOD0(cube, samp, mul(float4(reflectedView(Vw, Nw), 0.0), transform).xyz);
    return reflectionCoeff * (isLogLuv ? decodeLogLuv(texel) : texel.rgb);
}
)"));
    // Reading an explicit level needs no screen-space derivatives, which would jump where u wraps
    // from one edge of the map to the other and pick a far too small mip level along that seam.
    Sampled(lib.Fragment("sampleLatLongReflect",
                         L"sample a reflection lat-long texture in reflect direction, no Fresnel")
                .Keyword("texture", "specular")
                .Out(EType::Float3)
                .In(kTex, kSamp, kTransform, kReflectionCoeff, kVw, kNw)
                .Function("SampleLatLongReflect"),
            With({kLatLongUVText, kReflectedViewText}, R"(
float3 SampleLatLongReflect(TEX2(tex, samp), float4x4 transform, float reflectionCoeff, float3 Vw, float3 Nw) {
    float2 uv = latLongUV(mul(float4(reflectedView(Vw, Nw), 0.0), transform).xyz);
    return reflectionCoeff * SAMPLE2_LOD0(tex, samp, uv).rgb;
}
)"));
    // Head-on the factor is 1 and at grazing f0: looks that materials were tuned with depend on that.
    Sampled(
        lib.Fragment("reflectFresnelSharp",
                     L"sample a reflection cube texture in reflect direction, use Fresnel")
            .Keyword("texture", "specular")
            .Out(EType::Float3)
            .In(kCube, kSamp, kTransform, kReflectionCoeff, In("f0", EType::Float).Default(0.5f), kVw, kNw),
        R"(
float3 reflectFresnelSharp(TEXCUBE(cube, samp), float4x4 transform, float reflectionCoeff, float f0, float3 Vw,
                           float3 Nw) {
    float c = dot(Vw, Nw);
    float f = f0 + (1.0 - f0) * c * (c * c) * (c * c);
    float3 d = mul(float4(2.0 * c * Nw - Vw, 0.0), transform).xyz;
    return reflectionCoeff * f * SAMPLECUBE(cube, samp, d).rgb;
}
)");
    // Averages four biased taps: the reflected direction itself and three offsets along mutually
    // perpendicular unit vectors, added after the transform and so fixed in the cube's own space.
    // Less gloss widens the spread and raises the mip bias together. At the default gloss of 0.8
    // the bias is 0.3 * 8 * 0.2 = 0.48 and the spread 0.1 * 0.2 = 0.02. At gloss 1 both are 0, and
    // the four taps coincide in one plain lookup.
    Sampled(lib.Fragment("reflectGloss",
                         L"glossy sample a reflection cube texture in reflect direction, no Fresnel")
                .Forms({EForm::H9, EForm::G2, EForm::G3, EForm::H10})
                .Keyword("texture", "specular")
                .Out(EType::Float3)
                .In(kCube, kSamp, kTransform, kReflectionCoeff,
                    In("reflectionGloss", EType::Float).Default(0.8f), kVw, kNw),
            With({kReflectedViewText}, R"(
float3 reflectGloss(TEXCUBE(cube, samp), float4x4 transform, float reflectionCoeff, float reflectionGloss,
                    float3 Vw, float3 Nw) {
    float maxLevel = 8.0;
    float maxSpread = 0.1;
    float3 o0 = float3(-0.408248, 0.707106, 0.577350);
    float3 o1 = float3(-0.408248, -0.707106, 0.577350);
    float3 o2 = float3(0.816496, 0.0, 0.577350);
    float3 d = mul(float4(reflectedView(Vw, Nw), 0.0), transform).xyz;
    float bias = 0.3 * maxLevel * (1.0 - reflectionGloss);
    float r = maxSpread * (1.0 - reflectionGloss);
    float4 sum = SAMPLECUBE_BIAS(cube, samp, d, bias) + SAMPLECUBE_BIAS(cube, samp, d + r * o0, bias) +
                 SAMPLECUBE_BIAS(cube, samp, d + r * o1, bias) + SAMPLECUBE_BIAS(cube, samp, d + r * o2, bias);
    return 0.25 * reflectionCoeff * sum.rgb;
}
)"));
}

void DefineGainAndSamplers() {
    Library lib(TextureDefaults());
    // The product is taken per channel and not clamped, so a gain above 1 can push a channel past
    // 1. The default gain of white changes nothing, and an unconnected map yields black.
    lib.Fragment("adjustGain", L"Adjust gain of a texture")
        .Out(EType::Float3)
        .In(In("map", EType::Float3).Default(0.0f, 0.0f, 0.0f).Own(),
            In("gain", EType::Color).Default(1.0f, 1.0f, 1.0f).Own())
        .Code("float3 adjustGain(float3 map, float3 gain) { return map * gain; }\n");
    // The normal goes in without normalising, since a cube lookup depends only on direction. The
    // mip level follows the screen-space derivatives here, unlike the reflection lookup, which
    // reads level 0.
    Sampled(lib.Fragment("sampleCubeNormal", L"Sample a cube texture using the normal direction.")
                .Out(EType::Float3)
                .In(kCube, kSamp, kTransform, kNw, kIsLogLuv)
                .Function("SampleCubeNormal"),
            With({kLogLuvText}, R"(
float3 SampleCubeNormal(TEXCUBE(cube, samp), float4x4 transform, float3 Nw, bool isLogLuv) {
    float4 texel = SAMPLECUBE(cube, samp, mul(float4(Nw, 0.0), transform).xyz);
    return isLogLuv ? decodeLogLuv(texel) : texel.rgb;
}
)"));
    // Vw points from the surface towards the eye, as the mirror formula 2 * c * Nw - Vw in
    // reflectFresnelSharp implies, so it is negated to look onward, away from the eye.
    Sampled(lib.Fragment("sampleCubeView", L"Sample a cube texture using the view direction.")
                .Out(EType::Float3)
                .In(kCube, kSamp, kTransform, kVw)
                .Function("SampleCubeView"),
            "float3 SampleCubeView(TEXCUBE(cube, samp), float4x4 transform, float3 Vw) {\n"
            "    return SAMPLECUBE(cube, samp, mul(float4(-Vw, 0.0), transform).xyz).rgb;\n}\n");
    const Param hemisphere = In("hemisphere", EType::Texture2).Own();
    // There is no transform input, so the normal must already be in a space whose y axis points up
    // in the texture.
    Sampled(lib.Fragment("sampleHemisphereNormal", L"Sample a hemisphere texture using the normal direction.")
                .Forms({EForm::H9, EForm::H10, EForm::G3, EForm::G2})
                .Out(EType::Float3)
                .In(hemisphere, kSamp, kNw)
                .Function("SampleHemisphereNormal"),
            Hemisphere("SampleHemisphereNormal", "dir"));
    // The negation decides which half is visible: with the eye straight above the surface, Vw =
    // (0, 1, 0) becomes (0, -1, 0), which lies below the horizon and returns black.
    Sampled(lib.Fragment("sampleHemisphereView", L"Sample a hemisphere texture using the view direction.")
                .Forms({EForm::H9, EForm::H10, EForm::G3, EForm::G2})
                .Out(EType::Float3)
                .In(hemisphere, kSamp, kVw)
                .Function("SampleHemisphereView"),
            Hemisphere("SampleHemisphereView", "-dir"));
    Sampled(lib.Fragment("sampleLatLongNormal", L"Sample a Lat_Long texture using the normal direction.")
                .Out(EType::Float3)
                .In(kTex, kSamp, kTransform, kNw)
                .Function("SampleLatLongNormal"),
            ClampedLatLong("SampleLatLongNormal", "dir"));
    Sampled(lib.Fragment("sampleLatLongView", L"Sample a lat-long texture using the view direction.")
                .Out(EType::Float3)
                .In(kTex, kSamp, kTransform, kVw)
                .Function("SampleLatLongView"),
            ClampedLatLong("SampleLatLongView", "-dir"));
    // The depth axis of the volume holds one slice per doubling of the exponent, starting at
    // minExponent. With the defaults an exponent of 8 gives slice 3 and w = 3.5 / 8 = 0.4375; the
    // added half hits the centre of the slice, so that neighbours do not bleed in. Exponents below
    // minExponent stay on the first slice. Both bounds must be positive for their logarithms to be
    // finite.
    Sampled(lib.Fragment("sampleLatLongVolumeReflect",
                         L"sample a reflection Lat_Long volume texture in reflect direction, no Fresnel")
                .Keyword("texture", "specular")
                .Out(EType::Float3)
                .In(In("tex", EType::Texture3).Own(), kSamp, kTransform, kReflectionCoeff, kVw, kNw,
                    In("exponent", EType::Float).Default(1.0f), In("minExponent", EType::Int).Default(1),
                    In("maxExponent", EType::Int).Default(512), In("exponentCount", EType::Int).Default(8))
                .Function("SampleLatLongVolumeReflect"),
            With({kLatLongUVText, kReflectedViewText}, R"(
float3 SampleLatLongVolumeReflect(TEX3(tex, samp), float4x4 transform, float reflectionCoeff, float3 Vw,
                                  float3 Nw, float exponent, int minExponent, int maxExponent,
                                  int exponentCount) {
    float2 uv = latLongUV(mul(float4(reflectedView(Vw, Nw), 0.0), transform).xyz);
    float lo = log2(float(minExponent));
    float hi = log2(float(maxExponent));
    float slice = clamp(log2(exponent) - lo, 0.0, hi - lo);
    float w = (slice + 0.5) / float(exponentCount);
    return reflectionCoeff * SAMPLE3_LOD0(tex, samp, float3(uv.x, clamp(uv.y, 0.01, 0.99), w)).rgb;
}
)"));
}

void DefinePassThroughs() {
    Library lib(TextureDefaults("input"));
    // The normal is not renormalised on the way, so an interpolated one that has become shorter
    // than 1 stays so for whoever reads it.
    lib.Fragment("normalPassThrough",
                 L"It's used to pass normal to other fragments that share the same normal.")
        .Out(EType::Float3)
        .In(kNw)
        .Code("float3 normalPassThrough(float3 Nw) { return Nw; }\n");
    lib.Fragment("exponentPassThrough",
                 L"It's used to pass exponent to other fragments that share the same exponent.")
        .Out(EType::Float)
        .In(In("exponent", EType::Float))
        .Code("float exponentPassThrough(float exponent) { return exponent; }\n");
    // The three fragments that use this input call their parameter gloss, which works because
    // arguments are matched by position and not by name.
    const Param glossiness = In("SpecularGlossiness", EType::Float).Default(1.0f);
    lib.Fragment("glossPassThrough", L"Pass through gloss value to surface shader or lighting shader.")
        .Out(EType::Float)
        .In(glossiness)
        .Code("float glossPassThrough(float gloss) { return gloss; }\n");
    // Linear in gloss: 1 gives 2250 and 0.5 gives 1125. The factor 0.25 reflects the usual rule
    // that a Blinn-Phong exponent is about four times the Phong exponent of a similar highlight.
    lib.Fragment("glossBlinnPhongToPhongExponent", L"Convert glossiness to Phong exponent.")
        .Out(EType::Float)
        .In(glossiness)
        .Code("float glossBlinnPhongToPhongExponent(float gloss) { return 0.25 * (9000.0 * gloss); }\n");
    // The fifth power of gloss, built from the squared value to save multiplications. It gives
    // 3200 at gloss 1 but only 3200 / 32 = 100 at 0.5, so most of the range yields broad
    // highlights.
    lib.Fragment("glossWardToPhongExponent", L"Convert glossiness to Phong exponent.")
        .Out(EType::Float)
        .In(glossiness)
        .Code(R"(
float glossWardToPhongExponent(float gloss) {
    float g2 = gloss * gloss;
    return 3200.0 * g2 * g2 * gloss;
}
)");
}

void DefineGlossyBlends() {
    Library lib(TextureDefaults());
    const Param exponent = In("exponent", EType::Float).Default(1.0f);
    const Param glossy = In("glossyEnv", EType::Float3).Default(0.0f, 0.0f, 0.0f);
    const Param radiance = In("radianceEnv", EType::Float3).Default(0.0f, 0.0f, 0.0f);
    constexpr auto description = L"Pass through gloss value to surface shader or lighting shader.";
    // Fades from the glossy to the sharp environment over the two doublings above maxExponent.
    // With 512, m is 9: exponents up to 512 return the glossy colour, 1024 gives a blend of 0.5,
    // and from 2048 on the sharp colour stands alone. The blend starts at 0 where the early return
    // ends, so there is no step between them.
    lib.Fragment("blendGlossyRadianceEnv", description)
        .Out(EType::Float3)
        .In(exponent, In("maxExponent", EType::Int).Default(512), glossy, radiance)
        .Function("blendGlossyAndRadianceEnvironment")
        .Code(R"(
float3 blendGlossyAndRadianceEnvironment(float exponent, int maxExponent, float3 glossyEnv, float3 radianceEnv) {
    float t = log2(exponent);
    float m = log2(float(maxExponent));
    if (t <= m) {
        return glossyEnv;
    }
    float blend = clamp(0.5 * (t - m), 0.0, 1.0);
    return glossyEnv + blend * (radianceEnv - glossyEnv);
}
)");
    // Without a maxExponent input the weight grows linearly with the exponent itself: 512 already
    // gives 0.25, 1024 gives 0.5, and from 2048 on only the sharp environment remains.
    lib.Fragment("blendSingleGlossyRadianceEnv", description)
        .Out(EType::Float3)
        .In(exponent, glossy, radiance)
        .Function("blendGlossyAndRadianceCubeEnvironment")
        .Code(R"(
float3 blendGlossyAndRadianceCubeEnvironment(float exponent, float3 glossyEnv, float3 radianceEnv) {
    float s = clamp(exponent / 2048.0, 0.0, 1.0);
    return glossyEnv + s * (radianceEnv - glossyEnv);
}
)");
}

} // namespace Vyr::Devices::FragmentLibrary
