// The shadow-map filters, each the lit fraction of the shaded point from a light's map, and the projected
// texture of a light.

#include "fragments/library/SurfaceFamilies.h"
#include "shaders/ShadowChebyshevText.h"
#include "shaders/ShadowExponentialText.h"

namespace Vyr::Devices::FragmentLibrary {
namespace {

// Builds the shader text of each shadow filter from templates and registers the filters as
// fragments. The templates use placeholder words for the map's parameters, reads and coordinates;
// ForMap turns these into one form's HLSL or GLSL, while the cascade, variance and cube builders
// add what their filters need around it. DefineShadowFilters is the way in: for each filter it
// lists the inputs in the order of the shader function's parameters and supplies the text for each
// form. The templates spell shadowMap and shadowSamp outright, so these constants must keep those
// names. Outside the map's projection the 2-D shadow filters return 1.0, fully lit.
constexpr Param kMap = In("shadowMap", EType::Texture2).Own();
constexpr Param kCubeMap = In("shadowMap", EType::TextureCube).Own();
constexpr Param kSampler = In("shadowSamp", EType::Sampler).Own();
constexpr Param kPl = In("Pl", EType::Float4);
constexpr Param kPw = In("Pw", EType::Float3);
// The filters divide by it to get the width of a texel, so it must not be zero: 512 gives 1/512.
constexpr Param kMapSize = In("shadowMapSize", EType::Int).Default(512).Own();
// Subtracted from the receiver's depth so that a lit surface does not shadow itself through
// rounding. With a receiver at 0.5 and 0.49997 in the map, the comparison uses 0.49995 and finds
// it lit; without the bias it would be dark.
constexpr Param kShadowBias = In("shadowBias", EType::Float).Default(0.00005f).Own();
constexpr Param kThreshold = In("threshold", EType::Float).Sem("threshold");

// The same four forms as kFromHLSL9 with the two HLSL ones swapped; CodeEach adds the texts in the
// list's order.
constexpr auto kFromHLSL10 = {EForm::H10, EForm::H9, EForm::G2, EForm::G3};
constexpr auto kFromHLSL9 = {EForm::H9, EForm::H10, EForm::G2, EForm::G3};

// Level0 reads the top mip explicitly and so needs no screen-space derivatives, which are
// unreliable in loops and behind varying branches. It changes only the 2-D reads of the later HLSL
// form; H9 and GLSL read the same way for both values.
enum class ERead { Sample, Level0 };

/// The depth `z` compared with the four taps of the map about `uv`, `texelSz` apart, blended bilinearly
/// over a map of `size` texels: the lit fraction.
constexpr std::string_view kCompareTaps = R"(float a = step(z, READ(uv).x);
    float b = step(z, READ(uv + float2(texelSz, 0.0)).x);
    float c = step(z, READ(uv + float2(0.0, texelSz)).x);
    float d = step(z, READ(uv + float2(texelSz, texelSz)).x);
    float2 f = frac(size * uv);
    return lerp(lerp(a, b, f.x), lerp(c, d, f.x), f.y);)";

/// A body in the shared dialect with the words of the map:
/// `MAP` the map's parameters; `READ(uv)` a read of the 2-D map, `READ_CUBE(dir)` of the cube map;
/// `MAP_UV` the map coordinates of `ndc`, whose v grows downwards in HLSL and upwards in GLSL;
/// `COMPARE_TAPS` the lit fraction of the four compared taps.
std::string ForMap(std::string_view body, EForm form, ERead read, bool cube) {
    std::string text(body);
    constexpr std::string_view kTapsWord = "COMPARE_TAPS";
    // Must run before the READ pass, because the inserted taps hold READ calls of their own. The
    // search restarts at the same place and still ends, since the inserted text lacks the word.
    for (auto at = text.find(kTapsWord); at != std::string::npos; at = text.find(kTapsWord, at)) {
        text.replace(at, kTapsWord.size(), kCompareTaps);
    }
    // Rewrites each call as `open`, the untouched argument and `close`. Words inside the argument,
    // such as MAP_UV, are left for the later passes.
    const auto replaceCalls = [&](std::string_view word, std::string_view open, std::string_view close) {
        for (auto at = text.find(word); at != std::string::npos; at = text.find(word, at)) {
            // The argument runs to the matching parenthesis.
            std::size_t end = at + word.size();
            // Depth starts at 1 because `word` already includes the opening parenthesis, and `end`
            // stops just past the matching one. A template with unbalanced parentheses would run
            // off the text.
            for (int depth = 1; depth > 0; ++end) {
                depth += (text[end] == '(') - (text[end] == ')');
            }
            // For READ(MAP_UV) at 0, `end` is 12 and the word is 5 long, so 12 - 1 - 0 - 5 = 6
            // characters are taken: MAP_UV.
            const std::string argument = text.substr(at + word.size(), end - 1 - at - word.size());
            const std::string call = std::string(open) + argument + std::string(close);
            text.replace(at, end - at, call);
            // Goes on behind the inserted call, so a READ nested in another's argument would stay
            // unexpanded; the templates must not nest them.
            at += call.size();
        }
    };
    const bool h9 = form == EForm::H9, hlsl = IsHLSL(form);
    // Cube reads take no account of `read`: they use the implicit level in every form.
    if (cube) {
        replaceCalls("READ_CUBE(",
                     h9     ? "texCUBE(shadowSamp, "
                     : hlsl ? "shadowMap.Sample(shadowSamp, "
                            : "textureCube(shadowMap, ",
                     ")");
    }
    replaceCalls("READ(",
                 h9                              ? "tex2D(shadowSamp, "
                 : hlsl && read == ERead::Level0 ? "shadowMap.SampleLevel(shadowSamp, "
                 : hlsl                          ? "shadowMap.Sample(shadowSamp, "
                                                 : "texture2D(shadowMap, ",
                 hlsl && !h9 && read == ERead::Level0 ? ", 0)" : ")");
    const char* type = cube ? "TextureCube" : "Texture2D";
    // HLSL passes a texture and a sampler, GLSL one combined sampler. H9 reads through the sampler
    // alone but keeps both parameters, so callers can pass the same pair in either HLSL form.
    const std::string map = !hlsl ? std::string(cube ? "samplerCube shadowMap" : "sampler2D shadowMap")
                                  : std::string(type) + " shadowMap, " +
                                        (h9 ? (cube ? "samplerCUBE" : "sampler") : "SamplerState") +
                                        " shadowSamp";
    // The upper left corner, ndc (-1, 1), becomes (0, 0) in HLSL and (0, 1) in GLSL.
    for (auto at = text.find("MAP_UV"); at != std::string::npos; at = text.find("MAP_UV", at)) {
        const char* uv = hlsl ? "float2(0.5 * ndc.x + 0.5, -0.5 * ndc.y + 0.5)" : "(0.5 * ndc.xy + 0.5)";
        text.replace(at, 6, uv);
    }
    // Looks for the word with its comma but replaces only the three letters, so the comma still
    // parts the map from the next parameter. A template must therefore have a parameter after MAP.
    for (auto at = text.find("MAP,"); at != std::string::npos; at = text.find("MAP,", at)) {
        text.replace(at, 3, map);
        at += map.size();
    }
    return text;
}

/// The four taps about uv, blended bilinearly; `TAP(uv)` is what each tap yields.
std::string FourTaps(std::string_view name, std::string_view type, std::string_view tap) {
    // Moves uv back by half a texel, so that the fraction of size * uv is the weight between
    // neighbouring texel centres. At uv 0.5 on a 512 map, 256 - 0.5 = 255.5 gives a weight of 0.5,
    // an even mix of texels 255 and 256. Callers must pass uv without that shift.
    std::string text =
        std::string(type) + " " + std::string(name) +
        "(MAP, float2 uv, float texelSz, float size, float z) {\n" +
        "    uv -= float2(0.5 * texelSz, 0.5 * texelSz);\n" + "    " + std::string(type) + " a = TAP(uv);\n" +
        "    " + std::string(type) + " b = TAP(uv + float2(texelSz, 0.0));\n" + "    " + std::string(type) +
        " c = TAP(uv + float2(0.0, texelSz));\n" + "    " + std::string(type) +
        " d = TAP(uv + float2(texelSz, texelSz));\n" +
        "    float2 f = frac(size * uv);\n    return lerp(lerp(a, b, f.x), lerp(c, d, f.x), f.y);\n}\n";
    // The search is case-sensitive, so a helper whose name ends in Tap is not taken for the
    // placeholder again.
    for (auto at = text.find("TAP("); at != std::string::npos; at = text.find("TAP(", at)) {
        text.replace(at, 4, std::string(tap) + "(");
        at += tap.size();
    }
    return text;
}

// ---- texts ----------------------------------------------------------------------------------------------

constexpr std::string_view kPCF4 = R"(
float shadowPCF4(MAP, float4 Pl, int shadowMapSize) {
    float3 ndc = Pl.xyz / Pl.w;
    if (ndc.x < -1.0 || ndc.x > 1.0 || ndc.y < -1.0 || ndc.y > 1.0) {
        return 1.0;
    }
    float z = saturate(ndc.z);
    float size = float(shadowMapSize);
    float texelSz = 1.0 / size;
    float2 uv = MAP_UV - float2(0.5 * texelSz, 0.5 * texelSz);
    COMPARE_TAPS
}
)";

// The cascade's quarter of the atlas: 0 upper left, 1 upper right, 2 lower left, 3 lower right.
constexpr std::string_view kCSM4 = R"(
float shadowCSM4(float3 Pw, float3 Pv, MAP, float4 splits, float4x4 lightViewProj[4], int shadowMapSize,
                 float projZSense) {
    float viewDepth = Pv.z * projZSense;
    float4 beyond = float4(viewDepth > splits.x ? 1.0 : 0.0, viewDepth > splits.y ? 1.0 : 0.0,
                           viewDepth > splits.z ? 1.0 : 0.0, viewDepth > splits.w ? 1.0 : 0.0);
    int index = int(min(dot(beyond, float4(1.0, 1.0, 1.0, 1.0)), 3.0));
    float4 Pl = mul(float4(Pw, 1.0), lightViewProj[index]);
    float3 ndc = Pl.xyz / Pl.w;
    if (ndc.x < -1.0 || ndc.x > 1.0 || ndc.y < -1.0 || ndc.y > 1.0 || ndc.z < -1.0 || ndc.z > 1.0) {
        return 1.0;
    }
    float2 offset = float2((index == 0 || index == 2) ? 0.25 : 0.75, CASCADE_ROW);
    float size = float(shadowMapSize);
    float texelSz = 1.0 / size;
    float2 uv = CASCADE_UV + offset - float2(0.5 * texelSz, 0.5 * texelSz);
    float z = ndc.z;
    COMPARE_TAPS
}
)";

// Adds to ForMap the two words that only the cascade atlas uses; both depend on the direction of
// v.
std::string CascadeText(std::string_view body, EForm form) {
    std::string text = ForMap(body, form, ERead::Level0, false);
    const bool hlsl = IsHLSL(form);
    const auto put = [&](std::string_view word, std::string_view by) {
        for (auto at = text.find(word); at != std::string::npos; at = text.find(word, at)) {
            text.replace(at, word.size(), by);
        }
    };
    // For cascade 1 in HLSL the offset is (0.75, 0.25): ndc (-1, -1) lands on (0.5, 0.5) and (1,
    // 1) on (1, 0), the upper right quarter. In GLSL the rows swap because v grows upwards, and
    // the sign of y in CASCADE_UV changes with them.
    put("CASCADE_ROW", hlsl ? "index < 2 ? 0.25 : 0.75" : "index < 2 ? 0.75 : 0.25");
    put("CASCADE_UV", hlsl ? "float2(0.25 * ndc.x, -0.25 * ndc.y)" : "0.25 * ndc.xy");
    return text;
}

// Picks the cascade by counting the splits passed, as shadowCSM4 does, then filters depth measured
// along the light's view axis and scaled to that cascade's own range: with a range of (10, 50), a
// depth of 20 gives 0.25. The range's ends must differ, or the division fails. The atlas offsets
// are written for HLSL's v only, so this text suits no GLSL form.
constexpr std::string_view kCEVSM4 = R"(
float shadowCEVSM4(float3 Pw, float3 Pv, MAP, float4 splits, float4x4 lightView[4], float4x4 lightViewProj[4],
                   float border, float2 expFactor, float threshold, int shadowMapSize, float2 lightDepthRange[4]) {
    float4 beyond = float4(Pv.z > splits.x ? 1.0 : 0.0, Pv.z > splits.y ? 1.0 : 0.0, Pv.z > splits.z ? 1.0 : 0.0,
                           Pv.z > splits.w ? 1.0 : 0.0);
    int index = int(min(dot(beyond, float4(1.0, 1.0, 1.0, 1.0)), 3.0));
    float4 Pl = mul(float4(Pw, 1.0), lightViewProj[index]);
    float3 ndc = Pl.xyz / Pl.w;
    if (any(ndc - border < float3(-1.0, -1.0, -1.0)) || any(ndc + border > float3(1.0, 1.0, 1.0))) {
        return 1.0;
    }
    float2 offset = float2((index == 0 || index == 2) ? 0.25 : 0.75, index < 2 ? 0.25 : 0.75);
    float texelSz = 1.0 / float(shadowMapSize);
    float2 uv = float2(0.25 * ndc.x, -0.25 * ndc.y) + offset - float2(0.5 * texelSz, 0.5 * texelSz);
    float depthl = mul(float4(Pw, 1.0), lightView[index]).z;
    float2 r = lightDepthRange[index];
    float D = saturate((depthl - r.x) / (r.y - r.x));
    return reduceLightBleeding(exponentialShadow(D, READ(uv), expFactor, 0.000001), threshold);
}
)";

// The receiver's depth less the bias, as every single-tap comparison takes it.
constexpr std::string_view kPCF1 = R"(
float shadowPCF1(MAP, float4 Pl, float shadowBias) {
    float3 ndc = Pl.xyz / Pl.w;
    if (!(ndc.x > -1.0 && ndc.x < 1.0 && ndc.y > -1.0 && ndc.y < 1.0 && ndc.z > 0.0 && ndc.z < 1.0)) {
        return 1.0;
    }
    float z = ndc.z - shadowBias;
    return READ(MAP_UV).x < z ? 0.0 : 1.0;
}
)";

/// A variance filter: the bordered test, the moments and the test of the receiver's depth `Dl`.
std::string VarianceText(std::string_view name, bool exponential, bool fourTaps, EForm form) {
    // The exponential filter keeps four moments, the plain one only the first two channels, hence
    // the swizzle.
    const std::string moments = exponential ? "float4" : "float2";
    const std::string swizzle = exponential ? "" : ".xy";
    // Both kinds call reduceLightBleeding, so the Chebyshev text goes into each; the exponential
    // text joins it only when needed.
    std::string text(exponential ? Joined(kShadowChebyshevText, kShadowExponentialText)
                                 : std::string(kShadowChebyshevText));
    const std::string blend = std::string(name) + "Taps";
    if (fourTaps) {
        // The guard keeps the two helpers from being defined twice when the text occurs more than
        // once in a shader.
        std::string taps = "#ifndef " + std::string(name) + "_TAPS\n#define " + std::string(name) +
                           "_TAPS\n" + moments + " " + std::string(name) +
                           "Tap(MAP, float2 uv) { return READ(uv)" + swizzle + "; }\n" +
                           FourTaps(blend, moments, std::string(name) + "Tap") + "#endif\n";
        // The taps pass the map on.
        for (auto at = taps.find("Tap(uv"); at != std::string::npos; at = taps.find("Tap(uv", at + 1)) {
            // Only calls are changed: the helper's definition reads Tap(MAP and does not match.
            // HLSL passes texture and sampler on, GLSL the single sampler, in step with what MAP
            // expands to.
            taps.replace(at, 4, IsHLSL(form) ? "Tap(shadowMap, shadowSamp, " : "Tap(shadowMap, ");
        }
        text += taps;
    }
    // The border narrows the filtered area: with 0.1, points beyond 0.9 in x or y count as lit,
    // which keeps the blur from reaching over the map's edge. The last argument of the taps call
    // is 0.0 because blending moments compares no depth; the comparison comes afterwards, on the
    // blended result.
    text += "float " + std::string(name) + "(MAP, float4 Pl, float Dl, int shadowMapSize, float border, " +
            (exponential ? "float2 expFactor, " : "") + "float threshold) {\n" +
            "    float3 ndc = Pl.xyz / Pl.w;\n"
            "    if (ndc.x - border < -1.0 || ndc.x + border > 1.0 || ndc.y - border < -1.0 || ndc.y + "
            "border > 1.0) {\n"
            "        return 1.0;\n    }\n"
            "    float size = float(shadowMapSize);\n" +
            "    " + moments + " moments = " +
            (fourTaps ? blend + (IsHLSL(form) ? "(shadowMap, shadowSamp, " : "(shadowMap, ") +
                            "MAP_UV, 1.0 / size, size, 0.0)"
                      : "READ(MAP_UV)" + swizzle) +
            ";\n" +
            (exponential ? "    float light = exponentialShadow(Dl, moments, expFactor, 0.000001);\n"
                         : "    float light = chebyshevUpperBound(Dl, moments, 0.000001);\n") +
            "    return reduceLightBleeding(light, threshold);\n}\n";
    // Comes last, over the whole assembled text, because the helpers and the main function both
    // still hold MAP and READ.
    return ForMap(text, form, ERead::Sample, false);
}

// Maps the receiver's depth from 0..1 to -1..1 before the test, so 0.25 becomes -0.5; the map must
// have been written with the same mapping. `power` sharpens the result, and 1.0 leaves it
// unchanged.
constexpr std::string_view kWrapDepth = R"(
float expVarianceShadowWrapDepth(MAP, float4 Pl, float Dl, int shadowMapSize, float border, float2 expFactor,
                                 float power, float threshold) {
    float3 ndc = Pl.xyz / Pl.w;
    if (ndc.x - border < -1.0 || ndc.x + border > 1.0 || ndc.y - border < -1.0 || ndc.y + border > 1.0) {
        return 1.0;
    }
    float D = 2.0 * Dl - 1.0;
    float light = exponentialShadow(D, READ(MAP_UV), expFactor, -1.0);
    return pow(reduceLightBleeding(light, threshold), power);
}
)";

constexpr std::string_view kOmni = R"(
float shadowOmni(MAP, float3 Pw, float3 lightPosition, float2 range, int shadowMapSize) {
    float3 dir = Pw - lightPosition;
    float dist = saturate((length(dir) - range.x) / (range.y - range.x));
    return step(dist, READ_CUBE(dir).x);
}
)";

std::string CubeVarianceText(std::string_view name, bool exponential, EForm form) {
    // H10 takes a single read; the other forms blend four by hand.
    const bool fourTaps = form != EForm::H10;
    const std::string moments = exponential ? "float4" : "float2";
    const std::string swizzle = exponential ? "" : ".xy";
    std::string text(exponential ? Joined(kShadowChebyshevText, kShadowExponentialText)
                                 : std::string(kShadowChebyshevText));
    // The distance is taken before the direction is normalised; the other way round it would be
    // the same for every point.
    text += "float " + std::string(name) +
            "(MAP, float3 Pw, float3 lightPosition, float2 range, int shadowMapSize, " +
            (exponential ? "float border, float2 expFactor, " : "") + "float threshold) {\n" +
            "    float3 dir = Pw - lightPosition;\n"
            "    float dist = saturate((length(dir) - range.x) / (range.y - range.x));\n"
            "    dir = normalize(dir);\n";
    // The tap offsets are one over the map size, about 0.002 for 512, and are added to the
    // direction itself, so the direction must have unit length for them to keep their scale.
    if (fourTaps) {
        text +=
            "    float t = 1.0 / float(shadowMapSize);\n"
            "    " +
            moments + " a = READ_CUBE(dir)" + swizzle + ";\n" + "    " + moments +
            " b = READ_CUBE(dir + float3(-t, t, t))" + swizzle + ";\n" + "    " + moments +
            " c = READ_CUBE(dir + float3(t, -t, t))" + swizzle + ";\n" + "    " + moments +
            " d = READ_CUBE(dir + float3(t, t, -t))" + swizzle + ";\n" +
            "    float2 f = frac(float(shadowMapSize) * dir.xy);\n"
            "    " +
            moments + " moments = lerp(lerp(a, b, f.x), lerp(c, d, f.x), f.y);\n";
    } else {
        text += "    " + moments + " moments = READ_CUBE(dir)" + swizzle + ";\n";
    }
    text +=
        std::string(exponential ? "    float light = exponentialShadow(dist, moments, expFactor, 0.000001);\n"
                                : "    float light = chebyshevUpperBound(dist, moments, 0.000001);\n") +
        "    return reduceLightBleeding(light, threshold);\n}\n";
    return ForMap(text, form, ERead::Sample, true);
}

// Sixteen offsets within the unit square about the point, scaled by the search or filter radius.
// Braces enclose the list, as an HLSL initialiser needs; PCSSConstants removes them for GLSL.
constexpr std::string_view kPoissonDisk =
    "{float2(-0.94201624, -0.39906216), float2(0.94558609, -0.76890725), float2(-0.094184101, -0.92938870),\n"
    " float2(0.34495938, 0.29387760), float2(-0.91588581, 0.45771432), float2(-0.81544232, -0.87912464),\n"
    " float2(-0.38277543, 0.27676845), float2(0.97484398, 0.75648379), float2(0.44323325, -0.97511554),\n"
    " float2(0.53742981, -0.47373420), float2(-0.26496911, -0.41893023), float2(0.79197514, 0.19090188),\n"
    " float2(-0.24188840, 0.99706507), float2(-0.81409955, 0.91437590), float2(0.19984126, 0.78641367),\n"
    " float2(0.14383161, -0.14100790)}";

// Neither count may exceed the disk's 16 entries, since the loops use their counters as its index.
constexpr std::string_view kPCSSMacros = "#define cPCFSampleCount 16\n#define cBlockerSearchCount 16\n";

// The HLSL constants stand at file scope, where `static` is needed: without it they would be
// uniforms and their initialisers would be ignored. The GLSL ones are indented because they go
// inside the function.
std::string PCSSConstants(bool glsl) {
    const std::string qualifier = glsl ? "    const " : "static const ";
    std::string disk(kPoissonDisk);
    if (glsl) {
        // GLSL writes an array's type before its initialiser.
        disk = "float2[16](" + disk.substr(1, disk.size() - 2) + ")";
    }
    // cLightSzUV repeats the light's size and the frustum's width as numbers, so a change to
    // either must be made there too.
    return qualifier + "float cLightWorldSz = 0.5;\n" + qualifier + "float cLightFrustumWidth = 3.75;\n" +
           qualifier + "float cLightNearPlane = 9.5;\n" + qualifier + "float cLightSzUV = 0.5 / 3.75;\n" +
           qualifier + "float2 cPoissonDisk[16] = " + disk + ";\n";
}

// The receiver's depth less the bias: adding it made every lit surface its own blocker.
constexpr std::string_view kPCSS = R"(
float PCSS(MAP, float4 Pl, float shadowBias) {
LOCAL_CONSTANTS    float3 ndc = Pl.xyz / Pl.w;
    if (!(ndc.x > -1.0 && ndc.x < 1.0 && ndc.y > -1.0 && ndc.y < 1.0 && ndc.z > 0.0 && ndc.z < 1.0)) {
        return 1.0;
    }
    float2 uv = MAP_UV;
    float zSample = ndc.z - shadowBias;
    float searchRadius = cLightSzUV * (ndc.z - cLightNearPlane) / ndc.z;
    float blockerSum = 0.0;
    float blockers = 0.0;
    for (int i = 0; i < cBlockerSearchCount; ++i) {
        float depth = READ(uv + cPoissonDisk[i] * searchRadius).x;
        if (depth < zSample) {
            blockerSum += depth;
            blockers += 1.0;
        }
    }
    if (blockers == 0.0) {
        return 1.0;
    }
    float average = blockerSum / blockers;
    float penumbra = (ndc.z - average) / average;
    float filterRadius = penumbra * cLightSzUV * cLightNearPlane / ndc.z;
    float occluded = 0.0;
    for (int j = 0; j < cPCFSampleCount; ++j) {
        occluded += READ(uv + cPoissonDisk[j] * filterRadius).x < zSample ? 1.0 : 0.0;
    }
    return 1.0 - occluded / float(cPCFSampleCount);
}
)";

// The density blends from the incoming light to the map's colour: at 1.0 the colour replaces the
// light, at 0.25 a light of 1.0 and a colour of 0.2 give 0.8. Outside the projection the light
// passes unchanged.
constexpr std::string_view kGobo = R"(
irradiance gobo1(irradiance radianceIn, MAP, float4 Pl, float goboDensity) {
    float3 ndc = Pl.xyz / Pl.w;
    if (!(ndc.x > -1.0 && ndc.x < 1.0 && ndc.y > -1.0 && ndc.y < 1.0 && ndc.z > 0.0 && ndc.z < 1.0)) {
        return radianceIn;
    }
    float3 colour = READ(MAP_UV).rgb;
    irradiance result = radianceIn;
    result.diffuseI = lerp(radianceIn.diffuseI, colour, goboDensity);
    result.specularI = lerp(radianceIn.specularI, colour, goboDensity);
    return result;
}
)";

/// Each form's text from one function of the form, composed once for the thread.
template <class Text>
void CodeEach(Definition& definition, std::initializer_list<EForm> forms, Text text) {
    // The text function must depend on the form alone, since a text composed once serves later
    // calls as well.
    for (const EForm form : forms) {
        if (form != EForm::G3) {
            definition.Code(form, ComposedOnce(text, form));
        }
    }
    // The second GLSL form is given the text made for G2, whether or not the list names it. The
    // text functions are never asked for G3.
    definition.Code(EForm::G3, ComposedOnce(text, EForm::G2));
}

} // namespace

void DefineShadowFilters() {
    Library lib({.keyword = "light", .type = EFragmentType::Lighting, .forms = kFromHLSL10});
    // Registers the definition, so each block calls it last, after the inputs and all the texts
    // are in place.
    const auto shadowShader = [](Definition& definition) {
        definition.Register()->AddKeyword(Name("shadowShader"));
    };
    const Param border = In("border", EType::Float).Sem("border");
    const Param expFactor = In("expFactor", EType::Float2).Default(20.0f, 5.0f).Sem("expFactor");

    {
        Definition pcf4 = lib.Fragment("shadowPCF4", L"Computes shadow fraction using 4 samples.");
        pcf4.Out(EType::Float).In(kMap, kSampler, kPl, kMapSize);
        // The template clamps depth instead of rejecting it, so a point beyond the far plane is
        // compared at 1.0. Points exactly on the map's edge are still filtered, while shadowPCF1
        // counts them as lit.
        CodeEach(pcf4, kFromHLSL10, [](EForm f) { return ForMap(kPCF4, f, ERead::Level0, false); });
        shadowShader(pcf4);
    }
    {
        Definition csm =
            lib.Fragment("shadowCSM4", L"Computes shadow fraction using CSM with four sub-maps.");
        // The cascade index is the number of splits that the view depth exceeds, at most 3, so the
        // splits must ascend. With the defaults, a depth of 2.5 passes 1 and 2 and picks cascade
        // 2; a depth of 10 passes all four and is held at 3. projZSense flips the sign where view
        // depth is negative.
        csm.Out(EType::Float)
            .In(kPw, In("Pv", EType::Float3), kMap, kSampler,
                In("splits", EType::Float4).Default(1.0f, 2.0f, 3.0f, 4.0f).Sem("splits").Own(),
                LocaleDependent(In("lightViewProj", EType::Float4x4, 4).Sem("lightViewProj").Own()), kMapSize,
                In("projZSense", EType::Float).Default(1.0f).Sem("projectionzsense"));
        CodeEach(csm, kFromHLSL10, [](EForm f) { return CascadeText(kCSM4, f); });
        shadowShader(csm);
    }
    {
        Definition cevsm =
            lib.Fragment("shadowCEVSM4", L"Computes shadow fraction using CEVSM with four sub-maps.");
        // These inputs are declared afresh instead of using the shared constants, because here
        // they carry no semantics.
        cevsm.Forms({EForm::H10})
            .Out(EType::Float)
            .In(kPw, In("Pv", EType::Float3), kMap, kSampler,
                In("splits", EType::Float4).Default(1.0f, 2.0f, 3.0f, 4.0f).Own(),
                LocaleDependent(In("lightView", EType::Float4x4, 4).Own()),
                LocaleDependent(In("lightViewProj", EType::Float4x4, 4).Own()), In("border", EType::Float),
                In("expFactor", EType::Float2).Default(20.0f, 5.0f), In("threshold", EType::Float), kMapSize,
                In("lightDepthRanges", EType::Float2, 4).Own())
            .Code(ComposedOnce([] {
                // The helper functions must come before the template that calls them.
                return ForMap(Joined(Joined(kShadowChebyshevText, kShadowExponentialText), kCEVSM4),
                              EForm::H10, ERead::Sample, false);
            }));
        shadowShader(cevsm);
    }
    lib.Defaults({.keyword = "light", .type = EFragmentType::Lighting, .forms = kFromHLSL9});
    {
        Definition pcf1 = lib.Fragment("shadowPCF1", L"computes shadow fraction using a single sample");
        pcf1.Out(EType::Float).In(kMap, kSampler, kPl, kShadowBias);
        CodeEach(pcf1, kFromHLSL9, [](EForm f) { return ForMap(kPCF1, f, ERead::Sample, false); });
        shadowShader(pcf1);
    }
    {
        Definition variance = lib.Fragment(
            "varianceShadow", L"computes shadow fraction using a variance shadow map & 4 samples");
        variance.Out(EType::Float)
            .In(kMap, kSampler, kPl, In("Dl", EType::Float), kMapSize, border, kThreshold);
        // The last two arguments ask for four blended taps in every form but H10, which reads
        // once.
        CodeEach(variance, kFromHLSL9,
                 [](EForm f) { return VarianceText("varianceShadow", false, f != EForm::H10, f); });
        shadowShader(variance);
    }
    {
        Definition exponential = lib.Fragment(
            "expVarianceShadow", L"Computes shadow fraction using an exponential variance shadow map.");
        exponential.Level(EFeatureLevel::Level3_0)
            .Out(EType::Float)
            .In(kMap, kSampler, kPl, In("Dl", EType::Float), kMapSize, border, expFactor, kThreshold);
        CodeEach(exponential, kFromHLSL9,
                 [](EForm f) { return VarianceText("expVarianceShadow", true, f != EForm::H10, f); });
        shadowShader(exponential);
    }
    {
        Definition wrap = lib.Fragment(
            "expVarianceShadowWrapDepth",
            L"Computes shadow fraction using an exponential variance shadow map with wrapped depth value.");
        wrap.Level(EFeatureLevel::Level3_0)
            .Forms({EForm::H10})
            .Out(EType::Float)
            .In(kMap, kSampler, kPl, In("Dl", EType::Float), kMapSize, border, expFactor,
                In("power", EType::Float).Default(1.0f).Sem("power"), kThreshold)
            .Code(ComposedOnce([] {
                return ForMap(Joined(Joined(kShadowChebyshevText, kShadowExponentialText), kWrapDepth),
                              EForm::H10, ERead::Sample, false);
            }));
        shadowShader(wrap);
    }
    // The three cube filters below share the higher feature level, so it is set as a default here
    // and not on each one.
    lib.Defaults({.level = EFeatureLevel::Level3_0,
                  .keyword = "light",
                  .type = EFragmentType::Lighting,
                  .forms = kFromHLSL10});
    const Param lightPosition = LocaleDependent(In("lightPosition", EType::Float3).Own());
    const Param range = In("range", EType::Float2).Own().Sem("range");
    {
        Definition omni =
            lib.Fragment("shadowOmni", L"Computes shadow fraction for a point (omnidirectional) light.");
        omni.Out(EType::Float).In(kCubeMap, kSampler, kPw, lightPosition, range, kMapSize);
        // The final `true` selects the cube map's types and makes ForMap expand READ_CUBE.
        CodeEach(omni, kFromHLSL10, [](EForm f) { return ForMap(kOmni, f, ERead::Sample, true); });
        shadowShader(omni);
    }
    {
        Definition cube = lib.Fragment("varianceShadowCube",
                                       L"Computes shadow fraction for a point (omnidirectional) "
                                       L"light using a variance shadow map & 4 samples.");
        cube.Out(EType::Float).In(kCubeMap, kSampler, kPw, lightPosition, range, kMapSize, kThreshold);
        CodeEach(cube, kFromHLSL10, [](EForm f) { return CubeVarianceText("varianceShadowCube", false, f); });
        shadowShader(cube);
    }
    {
        Definition cube = lib.Fragment("expVarianceShadowCube",
                                       L"Computes shadow fraction for a point (omnidirectional) light "
                                       L"using a exponential variance shadow map & 4 samples.");
        // The border keeps the parameter list in step with the generated signature; it is declared
        // in place because it carries no semantic here.
        cube.Out(EType::Float)
            .In(kCubeMap, kSampler, kPw, lightPosition, range, kMapSize, In("border", EType::Float),
                expFactor, kThreshold);
        CodeEach(cube, kFromHLSL10,
                 [](EForm f) { return CubeVarianceText("expVarianceShadowCube", true, f); });
        shadowShader(cube);
    }
    // Leaves out the feature level, which ends the setting made for the cube filters.
    lib.Defaults({.keyword = "light", .type = EFragmentType::Lighting, .forms = kFromHLSL9});
    {
        Definition pcss = lib.Fragment(
            "shadowPCSS", L"computes shadow fraction using the percentage closer soft shadow technique");
        pcss.Out(EType::Float).In(kMap, kSampler, kPl, kShadowBias).Function("PCSS");
        const std::string hlslConstants = std::string(kPCSSMacros) + PCSSConstants(false);
        // HLSL gets macros and constants as one declaration. The declaration without a form holds
        // the macros alone, because the GLSL constants are written into the function body.
        pcss.Declare(EForm::H9, "PCSS Constants", hlslConstants)
            .Declare(EForm::H10, "PCSS Constants", hlslConstants)
            .Declare("PCSS Constants", kPCSSMacros);
        // The filter averages the depths of nearer texels and widens with the gap: a receiver at
        // 0.8 with blockers at 0.4 gives a penumbra of 1.0. Without blockers it returns lit before
        // the average could divide by zero. Of the 16 final taps, 4 dark ones give 0.75. Level0 is
        // asked for because the reads stand in loops.
        CodeEach(pcss, kFromHLSL9, [](EForm f) {
            std::string text = ForMap(kPCSS, f, ERead::Level0, false);
            // 15 is the length of the placeholder, which must stay in the template for find to
            // succeed. The constants end in a line break, so the first statement starts its own
            // line.
            text.replace(text.find("LOCAL_CONSTANTS"), 15, IsHLSL(f) ? "" : PCSSConstants(true));
            return text;
        });
        shadowShader(pcss);
    }
    {
        Definition gobo = lib.Fragment("gobo1", L"map a gobo texture onto the light's projection");
        // Returns a changed irradiance, not a lit fraction, and so does not take the shadowShader
        // keyword.
        gobo.Out(In(nullptr, EType::Struct).Struct("irradiance"))
            .In(In("radianceIn", EType::Struct).Struct("irradiance"), kMap, kSampler, kPl,
                In("goboDensity", EType::Float).Default(1.0f).Own());
        CodeEach(gobo, kFromHLSL9, [](EForm f) { return ForMap(kGobo, f, ERead::Sample, false); });
    }
}

} // namespace Vyr::Devices::FragmentLibrary
