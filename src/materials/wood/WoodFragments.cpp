// The wood figure, drawn in a wood space whose z axis is the trunk axis: a position is distorted by a curly
// pattern, by cosine fibre waves and by noise; its distance from the axis gives yearly rings, split into
// earlywood and latewood; pores and medullary rays, placed by an integer hash of their cells, darken the
// colour; latewood and pores lower the surface for the bump.
//
// Texts that more than one fragment needs (the earlywood ratio, the hash) are guarded, so that a shader that
// holds several of these fragments defines them once.

#include "vyr/materials/WoodFragments.h"

#include "materials/marvane/fragments/MarvaneFamily.h"
#include "shaders/EarlyWoodRatioText.h"
#include "shaders/WoodHash9Text.h"
#include "shaders/WoodHashText.h"

#include <cctype>
#include <string>

namespace Vyr::Devices {

using namespace MarvaneFragments;

namespace {

constexpr Param kPt = In("Pt", EType::Float3).Default(0.0f, 0.0f, 0.0f);
// Read by three fragments in different ways: as a shift of the position, a shift of the radius and
// a change of the colour's exponent.
constexpr Param kNoise = In("Noise", EType::Float).Default(0.0f);
constexpr Param kRadius = In("RadiusLength", EType::Float).Default(0.0f);
constexpr Param kLatewoodRatio = In("WoodLatewoodRatio_value", EType::Float).Default(0.0f);
// The thickness of one yearly ring in wood space; it turns the ring fractions into lengths.
constexpr Param kRingThickness = In("WoodRingThickness_value", EType::Float).Default(0.0f);
// Packed by RingFractions: x is the earlywood share, y its sharpened part, z the sharpened part of
// the latewood, and w is x + z.
constexpr Param kRingFractions = In("ringFractions", EType::Float4);
// Packed by FallAndRise: x is the width of the fall and y that of the rise, both as fractions of a
// ring.
constexpr Param kFallRise = In("fallRise", EType::Float2);
// Pixels per unit of wood space, as MinInverseUnitExtent computes it. It converts ring widths and
// pore radii to pixels.
constexpr Param kInvUnitExt = In("invUnitExt", EType::Float);
constexpr Param kEarlyRatioIn = In("EarlyWoodRatio", EType::Float).Default(0.0f);
constexpr Param kDiffAlbedo = In("DiffAlbedo", EType::Float3).Default(0.0f, 0.0f, 0.0f);
// The same name and type as in the 1-D noise fragment, so one permutation texture can feed both.
constexpr Param kPermTexture = In("inoise_perm_texture", EType::Texture1);
constexpr Param kPermSampler = In("inoise_perm_texture_sampler", EType::Sampler);
// The pore and ray functions take this value and do not read it. It can be fed by WoodUtilities,
// whose text holds the hash and the falloff.
constexpr Param kUtilityFuncs = In("WoodUtilityFuncs", EType::Float);

/// Texts one after the other.
std::string Join(std::string_view first, std::string_view second) {
    std::string text;
    // Both sizes are known, so the string is allocated once.
    text.reserve(first.size() + second.size());
    text.append(first).append(second);
    return text;
}

/// The HLSL text respelled for GLSL where the shared lowering leaves a word alone.
std::string GLSL(std::string text) {
    // The open bracket or the space belongs to each word, so a longer name that merely begins the
    // same way is left alone. GLSL's mod differs from fmod for negative operands; in the curly
    // pattern the angle is made non-negative first, so the two agree there.
    const std::pair<const char*, const char*> words[] = {
        {"fmod(", "mod("}, {"ddx(", "dFdx("}, {"ddy(", "dFdy("}, {"uint2(", "uvec2("}, {"uint2 ", "uvec2 "}};
    for (const auto& [from, to] : words) {
        for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at)) {
            // A match inside a longer identifier is not a word of its own and is left unchanged.
            // The cast is needed because isalnum is undefined for negative char values.
            const bool wordStart =
                at == 0 || !(std::isalnum(static_cast<unsigned char>(text[at - 1])) || text[at - 1] == '_');
            if (wordStart) {
                text.replace(at, std::string_view(from).size(), to);
                // The search goes on behind the replacement, so new text is not scanned again for
                // the same word.
                at += std::string_view(to).size();
            } else {
                ++at;
            }
        }
    }
    return text;
}

// ---- position, distortion and rings --------------------------------------------------------------------

// The curly pattern is sampled along the trunk, one column per sector of 45 degrees, each sector shifted by
// its own offset so that neighbouring sectors do not repeat.
constexpr const char* kCurlyBody = R"(
float3 DistortCurly(float3 Pt, float WoodCurlyScale, $CURLY_PARAMS) {
    float r = length(Pt.xy);
    if (r < 0.00001) {
        return Pt;
    }
    float theta0 = atan2(Pt.y, Pt.x);
    float theta = theta0 < 0.0 ? theta0 + 6.283185308 : theta0;
    float t = theta * 1.27323954;
    int idx0 = int(fmod(floor(t), 8.0));
    int idx1 = int(fmod(ceil(t), 8.0));
    float4 lowTable = float4(0.450572, 0.114598, 0.886043, 0.315119);
    float4 highTable = float4(0.216133, 0.306264, 0.685616, 0.317907);
    float offset0 = ((idx0 < 4 ? lowTable[idx0] : highTable[idx0 - 4]) - 0.5) * 100.0;
    float offset1 = ((idx1 < 4 ? lowTable[idx1] : highTable[idx1 - 4]) - 0.5) * 100.0;
    float w0 = SampleCurlyPattern($CURLY_ARGS, float2(Pt.z + offset0, r));
    float w1 = SampleCurlyPattern($CURLY_ARGS, float2(Pt.z + offset1, r));
    float w = lerp(w0, w1, frac(t));
    float rr = r - WoodCurlyScale * w * smoothstep(0.0, 1.0, 2.0 * r);
    return float3(rr * cos(theta0), rr * sin(theta0), Pt.z);
}
)";

// Builds the curly distortion for one form. The geometry is the same in every form; what differs
// is how the map is passed and sampled. SampleCurlyPattern reads mip level 0 explicitly, because
// the offsets jump from sector to sector and screen derivatives taken across such a border would
// select a much too coarse level.
std::string CurlyText(EForm form) {
    std::string sample, params, args;
    // The map's transform, tint and inversion, common to every form. They come after the texture
    // arguments, in the order of the fragment's inputs.
    const std::string rest = "float4x4 texTransform, float3 texTint, bool texInvert";
    if (form == EForm::H10) {
        params = "Texture2D curlyMap, SamplerState curlySampler, " + rest;
        args = "curlyMap, curlySampler, texTransform, texTint, texInvert";
        sample = R"(
float SampleCurlyPattern(Texture2D curlyMap, SamplerState curlySampler, float4x4 texTransform, float3 texTint,
                         bool texInvert, float2 uv) {
    float2 st = mul(float4(uv, 0.0, 1.0), texTransform).xy;
    float4 c = curlyMap.SampleLevel(curlySampler, st, 0.0) * float4(texTint, 1.0);
    if (texInvert) {
        c.rgb = float3(1.0, 1.0, 1.0) - c.rgb;
    }
    return c.r;
}
)";
    } else if (form == EForm::H9) {
        // The texture object is a parameter because the fragment lists it as an input; the
        // sampling itself goes through the sampler2D.
        params = "Texture2D curlyMap, sampler2D curlySampler, " + rest;
        args = "curlyMap, curlySampler, texTransform, texTint, texInvert";
        sample = R"(
float SampleCurlyPattern(Texture2D curlyMap, sampler2D curlySampler, float4x4 texTransform, float3 texTint,
                         bool texInvert, float2 uv) {
    float2 st = mul(float4(uv, 0.0, 1.0), texTransform).xy;
    float4 c = tex2Dlod(curlySampler, float4(st, 0.0, 0.0)) * float4(texTint, 1.0);
    if (texInvert) {
        c.rgb = float3(1.0, 1.0, 1.0) - c.rgb;
    }
    return c.r;
}
)";
    } else {
        // Both GLSL forms come here: one combined sampler and no separate sampler argument.
        params = "sampler2D curlyMap, " + rest;
        args = "curlyMap, texTransform, texTint, texInvert";
        sample = R"(
float SampleCurlyPattern(sampler2D curlyMap, float4x4 texTransform, float3 texTint, bool texInvert, float2 uv) {
    float2 st = mul(float4(uv, 0.0, 1.0), texTransform).xy;
    float4 c = textureLod(curlyMap, st, 0.0) * float4(texTint, 1.0);
    if (texInvert) {
        c.rgb = float3(1.0, 1.0, 1.0) - c.rgb;
    }
    return c.r;
}
)";
    }
    // The sampling function has to stand before the body that calls it. The same argument list is
    // filled into both calls, one for each neighbouring sector.
    const std::string text =
        Join(sample, FillWords(kCurlyBody, {{"$CURLY_PARAMS", params}, {"$CURLY_ARGS", args}}));
    // The HLSL texts are returned unchanged; the respelling covers the sampling function and the
    // body together.
    return form == EForm::H10 || form == EForm::H9 ? text : GLSL(text);
}

// Moves a point along its own radius by a sum of cosines of z. A point closer to the axis than
// 0.00001 is returned as it is, since its direction would need a division by almost zero. The
// shift fades in from the axis: linearly up to half strength at radius 0.75, then smoothly to full
// strength at 1.5. The two pieces meet, because the smooth curve also gives 0.5 at 0.5. The loop
// has a fixed count of four and tests the band number inside.
constexpr const char* kCosineRadial = R"(
float3 Distort3DCosineRadialDir(float3 Pt, int WoodFiberCosineBands_value, float4 WoodFiberCosineWeights_value,
                                float4 WoodFiberCosineFrequencies_value) {
    float radius = length(Pt.xy);
    if (radius < 0.00001) {
        return Pt;
    }
    float shift = 0.0;
    for (int i = 0; i < 4; ++i) {
        if (i < WoodFiberCosineBands_value) {
            shift += WoodFiberCosineWeights_value[i] * cos(WoodFiberCosineFrequencies_value[i] * Pt.z);
        }
    }
    float weight = saturate(radius / 1.5);
    if (weight >= 0.5) {
        weight = weight * weight * (3.0 - 2.0 * weight);
    }
    return float3(Pt.xy + (Pt.xy / radius) * shift * weight, Pt.z);
}
)";

// Direct3D 9 takes the bands as a float and weighs each band by whether it is in use.
constexpr const char* kCosineRadial9 = R"(
float3 Distort3DCosineRadialDir(float3 Pt, int WoodFiberCosineBands_value, float4 WoodFiberCosineWeights_value,
                                float4 WoodFiberCosineFrequencies_value) {
    float radius = length(Pt.xy);
    if (radius < 0.00001) {
        return Pt;
    }
    float4 used = step(float4(0.5, 1.5, 2.5, 3.5), float4(float(WoodFiberCosineBands_value), float(WoodFiberCosineBands_value),
                                                      float(WoodFiberCosineBands_value), float(WoodFiberCosineBands_value)));
    float shift = dot(used * WoodFiberCosineWeights_value, cos(WoodFiberCosineFrequencies_value * Pt.z));
    float weight = saturate(radius / 1.5);
    if (weight >= 0.5) {
        weight = weight * weight * (3.0 - 2.0 * weight);
    }
    return float3(Pt.xy + (Pt.xy / radius) * shift * weight, Pt.z);
}
)";

// Supersamples the ring across the pixel, up to 4 x 4 where the narrower transition spans a pixel or less. A
// ring without transitions spans no pixels: the count is clamped before it becomes an integer.
constexpr const char* kEarlyRatioAA = R"(
float ComputeEarlyWoodRatioAA(float RadiusLength, float WoodRingThickness_value, float4 ringFractions,
                              float2 fallRise, float invUnitExt) {
    float pixels = min(fallRise.x, fallRise.y) * WoodRingThickness_value * invUnitExt;
    int n = int(clamp(4.0 / pixels, 1.0, 4.0));
    float inv = 1.0 / float(n);
    float2 delta = float2(ddx(RadiusLength), ddy(RadiusLength)) * inv;
    float sum = 0.0;
    for (int j = 0; j < 4; ++j) {
        for (int i = 0; i < 4; ++i) {
            if (i < n && j < n) {
                sum += ComputeEarlyWoodRatio(RadiusLength + dot(float2(float(i), float(j)), delta),
                                             WoodRingThickness_value, ringFractions, fallRise);
            }
        }
    }
    return sum * inv * inv;
}
)";

// The parameters are those of the supersampling text, so the fragment has one list of inputs. This
// form takes a single sample and leaves invUnitExt unread.
constexpr const char* kEarlyRatioAA9 = R"(
float ComputeEarlyWoodRatioAA(float RadiusLength, float WoodRingThickness_value, float4 ringFractions,
                              float2 fallRise, float invUnitExt) {
    return ComputeEarlyWoodRatio(RadiusLength, WoodRingThickness_value, ringFractions, fallRise);
}
)";

constexpr const char* kMinInverseUnitExtent = R"(
float MinInverseUnitExtent(float3 Pt) {
    return 1.0 / max(length(ddx(Pt.xy)), length(ddy(Pt.xy)));
}
)";

// Registers the fragments that lead from a position to the earlywood ratio. The position may be
// distorted first; its distance from the axis, the ring fractions and the transition widths then
// go into the ratio.
void DefineRings(Library& lib) {
    // The trunk axis is z, so the length of x and y is the distance from the axis on which the
    // rings are based.
    lib.Fragment("GetXYLength", L"Get length for xy component.")
        .Out(EType::Float)
        .In(kPt)
        .Code("float GetXYLength(float3 Pt) { return length(Pt.xy); }\n");
    // Scaling z stretches what depends on the height along the trunk and leaves the distance from
    // the axis alone. Left at its default of 0, the factor collapses z to 0.
    lib.Fragment("ScaleZ", L"Scale the z component.")
        .Out(EType::Float3)
        .In(kPt, In("ZScale", EType::Float).Default(0.0f))
        .Code("float3 ScaleZ(float3 Pt, float ZScale) { return float3(Pt.xy, Pt.z * ZScale); }\n");
    // The angle is scaled by 8 / (2 pi). A point at 60 degrees has t = 1.33, so it mixes sector 1
    // and sector 2 with weight 0.33; their entries 0.114598 and 0.886043 shift the lookup along
    // the trunk by about -38.5 and 38.6. At t = 7.5 the upper index wraps to 0, which closes the
    // circle. The shift of the radius fades out towards the axis and is full from radius 0.5: a
    // pattern value of 1 with the default scale moves radius 1 to 0.75.
    lib.Fragment("DistortCurly", L"Distort using curly pattern.")
        .Out(EType::Float3)
        .In(kPt, In("WoodCurlyScale", EType::Float).Default(0.25f),
            In("WoodCurlyPattern_map", EType::Texture2), In("WoodCurlyPattern_samp", EType::Sampler),
            In("WoodCurlyPattern_texTransform", EType::Float4x4).Identity(),
            In("WoodCurlyPattern_texTint", EType::Float3).Default(1.0f, 1.0f, 1.0f),
            In("WoodCurlyPattern_texInvert", EType::Bool).Default(false))
        .Code(EForm::H10, CurlyText(EForm::H10))
        .Code(EForm::H9, CurlyText(EForm::H9))
        .Code(EForm::G2, CurlyText(EForm::G2))
        .Code(EForm::G3, CurlyText(EForm::G3));
    // The same noise is added to x and y, so the point moves along their diagonal: noise 0.1 takes
    // (1, 2, 3) to (1.1, 2.1, 3).
    lib.Fragment("Distort3DPerlin", L"Distort using perlin noise.")
        .Out(EType::Float3)
        .In(kPt, kNoise)
        .Code(
            "float3 Distort3DPerlin(float3 Pt, float Noise) { return float3(Pt.x + Noise, Pt.y + Noise, "
            "Pt.z); "
            "}\n");
    // The shared text uses none of the words that GLSL() respells, so it is passed as it is.
    // Direct3D 9 has its own text, which replaces the loop with a dot product over the four bands.
    lib.Fragment("Distort3DCosineRadialDir", L"Distort using cosine transformation.")
        .Out(EType::Float3)
        .In(kPt, In("WoodFiberCosineBands_value", EType::Int).Default(0),
            In("WoodFiberCosineWeights_value", EType::Float4).Default(0.0f, 0.0f, 0.0f, 0.0f),
            In("WoodFiberCosineFrequencies_value", EType::Float4).Default(0.0f, 0.0f, 0.0f, 0.0f))
        .Code(kCosineRadial)
        .Code(EForm::H9, kCosineRadial9);
    // Noise can push the radius below zero near the axis, so it is held at 0: radius 0.1 with
    // noise -0.3 gives 0.
    lib.Fragment("DistortRadiusLength", L"Distort the radius length using perlin noise.")
        .Out(EType::Float)
        .In(kRadius, kNoise)
        .Code(
            "float DistortRadiusLength(float RadiusLength, float Noise) { return max(RadiusLength + Noise, "
            "0.0); }\n");
    // A latewood ratio of 0.3 with both sharpness values at 0.5 gives (0.7, 0.35, 0.15, 0.85). The
    // component order is a contract with FallAndRise and with the ratio text.
    lib.Fragment("RingFractions", L"Compute the fractions of wood yearly ring.")
        .Out(EType::Float4)
        .In(kLatewoodRatio, In("WoodEarlywoodSharpness_value", EType::Float).Default(0.0f),
            In("WoodLatewoodSharpness_value", EType::Float).Default(0.0f))
        .Code(R"(
float4 RingFractions(float WoodLatewoodRatio_value, float WoodEarlywoodSharpness_value,
                     float WoodLatewoodSharpness_value) {
    float e = 1.0 - WoodLatewoodRatio_value;
    float late = WoodLatewoodSharpness_value * WoodLatewoodRatio_value;
    return float4(e, WoodEarlywoodSharpness_value * e, late, e + late);
}
)");
    // What the sharpened parts leave over is transition: (0.7, 0.35, 0.15, 0.85) with ratio 0.3
    // gives a fall of 0.35 and a rise of 0.15. A sharpness of 1 makes the width 0, which the
    // supersampling text allows for by clamping its sample count.
    lib.Fragment("FallAndRise", L"Compute the fall and rise part of the wood.")
        .Out(EType::Float2)
        .In(kLatewoodRatio, kRingFractions)
        .Code(R"(
float2 FallAndRise(float WoodLatewoodRatio_value, float4 ringFractions) {
    return float2(ringFractions.x - ringFractions.y, WoodLatewoodRatio_value - ringFractions.z);
}
)");
    // The body uses screen derivatives, whose names differ in GLSL, so those forms need the
    // respelled text.
    lib.Fragment("MinInverseUnitExtent", L"Compute the minimum screen space per unit at given position")
        .Out(EType::Float)
        .In(In("Pt", EType::Float3))
        .Code(kMinInverseUnitExtent)
        .Code(EForm::G2, GLSL(kMinInverseUnitExtent))
        .Code(EForm::G3, GLSL(kMinInverseUnitExtent));
    // GLSL() edits the string it is given, so each form receives a fresh copy of the shared text.
    lib.Fragment("ComputeEarlyWoodRatio", L"Compute the early wood ratio.")
        .Out(EType::Float)
        .In(kRadius, kRingThickness, kRingFractions, kFallRise)
        .Code(kEarlyWoodRatioText)
        .Code(EForm::G2, GLSL(std::string(kEarlyWoodRatioText)))
        .Code(EForm::G3, GLSL(std::string(kEarlyWoodRatioText)));
    // The plain ratio has to stand ahead of the function that calls it up to 16 times. With a
    // narrower transition of 0.15, ring thickness 0.5 and 20 pixels per unit, the transition
    // covers 1.5 pixels. Then 4 / 1.5 is cut to 2, so 2 x 2 samples half a pixel apart are summed
    // and divided by 4. From 2 pixels upwards the count falls further, and beyond that a single
    // sample remains once 4 / pixels is below 2.
    const std::string ratioAA = Join(kEarlyWoodRatioText, kEarlyRatioAA);
    lib.Fragment("ComputeEarlyWoodRatioAA", L"Compute the early wood ratio with anti-aliasing.")
        .Out(EType::Float)
        .In(kRadius, kRingThickness, kRingFractions, kFallRise, kInvUnitExt)
        .Code(ratioAA)
        .Code(EForm::H9, Join(kEarlyWoodRatioText, kEarlyRatioAA9))
        .Code(EForm::G2, GLSL(ratioAA))
        .Code(EForm::G3, GLSL(ratioAA));
}

// ---- colour, pores and rays ----------------------------------------------------------------------------

// The hash and the falloff that the pores and rays use are shaders/WoodHash.fxh, and WoodHash9.fxh under
// Direct3D 9.

// Each cell of the grid holds one pore at a hashed place; a point sums the falloff of the pores whose discs
// reach it.
constexpr std::string_view kPores = R"(
float Weight2DNeighborImpulses(float3 Pt, float WoodPoreRadius_value, float WoodPoreCellSize_value, float WoodWeight,
                               $PERM_PARAMS, float WoodUtilityFuncs) {
    if (WoodWeight <= 0.0) {
        return 0.0;
    }
    float R = WoodPoreRadius_value * WoodWeight;
    int2 left = int2(floor((Pt.xy - R) / WoodPoreCellSize_value));
    int2 right = int2(floor((Pt.xy + R) / WoodPoreCellSize_value));
    float invRsq = 1.0 / (R * R);
    float weight = 0.0;
    for (int j = left.y; j <= right.y; ++j) {
        for (int i = left.x; i <= right.x; ++i) {
            uint h = hashword(uint2(uint(i), uint(j)), 33u);
            float2 centre = float2((float(i) + float(h & 65535u) / 65535.0) * WoodPoreCellSize_value,
                                   (float(j) + float(h >> 16u) / 65535.0) * WoodPoreCellSize_value);
            float2 d = Pt.xy - centre;
            weight += wyvillsq(dot(d, d) * invRsq);
        }
    }
    return weight;
}
)";

// The loops have fixed bounds, and count says whether one or two cells per axis are in reach. Two
// cells cover the disc as long as its diameter is no larger than a cell. One hash gives both
// coordinates of the centre: 200 splits into 8 and 12, so the pore lies at 8 / 15 and 12 / 15 of
// its cell.
constexpr std::string_view kPores9 = R"(
float Weight2DNeighborImpulses(float3 Pt, float WoodPoreRadius_value, float WoodPoreCellSize_value, float WoodWeight,
                               Texture1D inoise_perm_texture, sampler1D inoise_perm_texture_sampler,
                               float WoodUtilityFuncs) {
    if (WoodWeight <= 0.0) {
        return 0.0;
    }
    float R = WoodPoreRadius_value * WoodWeight;
    float2 left = floor((Pt.xy - R) / WoodPoreCellSize_value);
    float2 right = floor((Pt.xy + R) / WoodPoreCellSize_value);
    float2 count = min(right - left, float2(1.0, 1.0)) + 1.0;
    float invRsq = 1.0 / (R * R);
    float weight = 0.0;
    for (int j = 0; j < 2; ++j) {
        for (int i = 0; i < 2; ++i) {
            if (float(i) < count.x && float(j) < count.y) {
                float2 cell = left + float2(float(i), float(j));
                float h = hashword(cell, inoise_perm_texture_sampler);
                float2 centre = (cell + float2(fmod(h, 16.0) / 15.0, floor(h / 16.0) / 15.0)) * WoodPoreCellSize_value;
                float2 d = Pt.xy - centre;
                weight += wyvillsq(dot(d, d) * invRsq);
            }
        }
    }
    return weight;
}
)";

// Rays run out from the axis in slices of the circle and in segments along it; a point is darkened by the
// rays of its slice in its own segment and in the nearer neighbouring one.
constexpr std::string_view kRays = R"(
float3 DarkenColorWithRays(float3 Pt, float3 DiffAlbedo, float WoodRaySegLengthZ_value, int WoodRayNumSlices_value,
                           float WoodRayEllipseRadiusRatio_value, float WoodRayEllipseRadius_value,
                           float WoodRayColorPower_value, $PERM_PARAMS, float WoodUtilityFuncs) {
    const float PI = 3.14159;
    float zs = Pt.z / WoodRaySegLengthZ_value;
    float s0 = floor(zs);
    float s1 = zs - s0 > 0.5 ? s0 + 1.0 : s0 - 1.0;
    float theta = atan2(Pt.y, Pt.x);
    float slices = float(WoodRayNumSlices_value);
    float slice = floor(((theta + PI) / (2.0 * PI)) * slices);
    if (slice == slices) {
        slice = slices - 1.0;
    }
    float radial = length(Pt.xy);
    float weight = 0.0;
    for (int k = 0; k < 2; ++k) {
        float s = k == 0 ? s0 : s1;
        $HASH_OFFSETS
        if (radial >= 5.0 * r1) {
            float angle = ((slice + r1) / slices) * 2.0 * PI - PI;
            float z0 = (s + offset) * WoodRaySegLengthZ_value;
            float3 d = float3(cos(angle), sin(angle), 0.0);
            float3 q = float3(Pt.x, Pt.y, (Pt.z - z0) / WoodRayEllipseRadiusRatio_value);
            float dist = length(cross(d, -q)) / length(d);
            weight += wyvillsq(dist * dist / (WoodRayEllipseRadius_value * WoodRayEllipseRadius_value));
        }
    }
    float e = (WoodRayColorPower_value - 1.0) * weight + 1.0;
    return pow(DiffAlbedo, float3(e, e, e));
}
)";

// Pasted into the loop of kRays, where slice and s are in scope. It must define r1 and offset as
// floats from 0 to 1, here from the low and high 16 bits of one hash. The conversion through int
// is there because slice and s are floats and s can be negative.
constexpr std::string_view kRayHash = R"(uint h = hashword(uint2(uint(int(slice)), uint(int(s))), 33u);
        float r1 = float(h & 65535u) / 65535.0;
        float offset = float(h >> 16u) / 65535.0;)";

// Defines the same two names for Direct3D 9 by splitting the hash into two base-16 digits, so each
// takes one of 16 steps.
constexpr std::string_view kRayHash9 = R"(float h = hashword(float2(slice, s), inoise_perm_texture_sampler);
        float r1 = fmod(h, 16.0) / 15.0;
        float offset = floor(h / 16.0) / 15.0;)";

// The integer hash of this form needs no texture, but the parameters stay in the signature because
// the fragment lists them as inputs.
constexpr std::string_view kPerm10 =
    "Texture1D inoise_perm_texture, SamplerState inoise_perm_texture_sampler";
// Here the hash does read the permutation, through the sampler of this name. kPores9 spells out
// the same parameters itself.
constexpr std::string_view kPerm9 = "Texture1D inoise_perm_texture, sampler1D inoise_perm_texture_sampler";
// A single combined sampler, so the separate sampler input has no counterpart in the signature.
constexpr std::string_view kPermGLSL = "sampler1D inoise_perm_texture";

// Registers the path from the early colour to the final albedo. A latewood colour is derived and
// mixed in by the earlywood ratio; pores and rays then darken the result by raising it to a power.
// The roughness follows the same ratio.
void DefineColours(Library& lib) {
    // The noise changes the exponent, so 0 leaves the colour alone. Noise 0.2 takes a channel from
    // 0.5 to about 0.44, and negative noise brightens it; channels at 1 stay at 1.
    lib.Fragment("DistortColor", L"Distort color using perlin noise.")
        .Out(EType::Float3)
        .In(In("DistortColor", EType::Float3).Default(0.0f, 0.0f, 0.0f), kNoise)
        .Code(R"(
float3 DistortColor(float3 DistortColor, float Noise) {
    float e = 1.0 + Noise;
    return pow(DistortColor, float3(e, e, e));
}
)");
    // A manual colour wins if its switch is above 0. Otherwise the latewood is the early colour
    // raised to a power: exponent 2 takes 0.5 to 0.25, while the default of 0 turns every non-zero
    // channel into 1. Function() is needed because the shader function's name differs from the
    // fragment's.
    lib.Fragment("LateColor", L"Initialize the color of latewood.")
        .Out(EType::Float3)
        .In(In("WoodUseManualLatewoodColor_value", EType::Int).Default(0),
            In("WoodManualLatewoodColor_value", EType::Float3).Default(0.0f, 0.0f, 0.0f),
            In("EarlyColor", EType::Float3).Default(0.0f, 0.0f, 0.0f),
            In("WoodLatewoodColorPower_value", EType::Float).Default(0.0f))
        .Function("WoodLateColor")
        .Code(R"(
float3 WoodLateColor(int WoodUseManualLatewoodColor_value, float3 WoodManualLatewoodColor_value, float3 EarlyColor,
                     float WoodLatewoodColorPower_value) {
    if (WoodUseManualLatewoodColor_value > 0) {
        return WoodManualLatewoodColor_value;
    }
    float e = WoodLatewoodColorPower_value;
    return pow(EarlyColor, float3(e, e, e));
}
)");
    // A ratio of 1 is pure earlywood. With ratio 0.25, an early channel of 0.8 and a late one of
    // 0.4 give 0.2 + 0.3 = 0.5.
    lib.Fragment("DiffuseAlbedo", L"Compute the diffuse albedo for wood.")
        .Out(EType::Float3)
        .In(In("EarlyColor", EType::Float3).Default(0.0f, 0.0f, 0.0f),
            In("LateColor", EType::Float3).Default(0.0f, 0.0f, 0.0f), kEarlyRatioIn)
        .Function("WoodDiffAlbedo")
        .Code(R"(
float3 WoodDiffAlbedo(float3 EarlyColor, float3 LateColor, float EarlyWoodRatio) {
    return EarlyWoodRatio * EarlyColor + (1.0 - EarlyWoodRatio) * LateColor;
}
)");
    // Type 1 puts the pores in the earlywood, type 2 in the latewood and type 3 everywhere. Other
    // values give -1, which the pore weight answers with 0 and the pore depth clamps to 0, so
    // there are no pores.
    lib.Fragment("ComputeWoodWeight", L"Compute the wood weight.")
        .Out(EType::Float)
        .In(In("WoodPoreType_value", EType::Int).Default(0), kEarlyRatioIn)
        .Code(R"(
float ComputeWoodWeight(int WoodPoreType_value, float EarlyWoodRatio) {
    if (WoodPoreType_value == 1) {
        return EarlyWoodRatio;
    }
    if (WoodPoreType_value == 2) {
        return 1.0 - EarlyWoodRatio;
    }
    if (WoodPoreType_value == 3) {
        return 1.0;
    }
    return -1.0;
}
)");
    // The function returns a constant; what the fragment contributes is the hash text joined in
    // front of it.
    constexpr std::string_view kUtilities = "\nfloat WoodUtilities() {\n    return 0.0;\n}\n";
    lib.Fragment("WoodUtilities", L"Input the utility functions for wood computation.")
        .Out(EType::Float)
        .Code(EForm::H10, Join(kWoodHashText, kUtilities))
        .Code(EForm::H9, Join(kWoodHash9Text, kUtilities))
        .Code(EForm::G2, GLSL(Join(kWoodHashText, kUtilities)))
        .Code(EForm::G3, GLSL(Join(kWoodHashText, kUtilities)));
    // The placeholder is filled before the respelling, so one pass turns the integer vector types
    // of both the hash and the pore loop into GLSL. Both GLSL forms use the result.
    const std::string poresGLSL = GLSL(Join(kWoodHashText, FillWords(kPores, {{"$PERM_PARAMS", kPermGLSL}})));
    // The pore radius is scaled by the wood weight, and a weight of 0 or less returns early, which
    // also avoids dividing by a zero radius. The other forms visit every cell the disc touches:
    // with cells of size 1, a point at x = 0.99 and radius 0.02 reaches from 0.97 to 1.01 and so
    // visits columns 0 and 1. The weights of overlapping pores add up and are not limited to 1.
    lib.Fragment("Weight2DNeighborImpulses", L"Compute the weight from wood pore.")
        .Out(EType::Float)
        .In(kPt, In("WoodPoreRadius_value", EType::Float).Default(0.0f),
            In("WoodPoreCellSize_value", EType::Float).Default(0.0f),
            In("WoodWeight", EType::Float).Default(0.0f), kPermTexture, kPermSampler, kUtilityFuncs)
        .Code(EForm::H10, Join(kWoodHashText, FillWords(kPores, {{"$PERM_PARAMS", kPerm10}})))
        .Code(EForm::H9, Join(kWoodHash9Text, kPores9))
        .Code(EForm::G2, poresGLSL)
        .Code(EForm::G3, poresGLSL);
    // The exponent runs from 1 at weight 0, which leaves the colour unchanged, to the full power
    // at weight 1. Power 2 with weight 0.5 gives exponent 1.5 and takes 0.5 to about 0.35. A power
    // of 1 switches the darkening off. EarlyWoodRatio is part of the inputs and is not read.
    constexpr std::string_view kPoreDarkening = R"(
float3 DarkenColorWithPores(float EarlyWoodRatio, float3 DiffAlbedo, float WoodPoreColorPower_value,
                            float WoodPoreWeight) {
    float e = (WoodPoreColorPower_value - 1.0) * WoodPoreWeight + 1.0;
    return pow(DiffAlbedo, float3(e, e, e));
}
)";
    // The same formula, with the exponent built as a vector from the start.
    constexpr std::string_view kPoreDarkening9 = R"(
float3 DarkenColorWithPores(float EarlyWoodRatio, float3 DiffAlbedo, float WoodPoreColorPower_value,
                            float WoodPoreWeight) {
    float3 e = float3(1.0, 1.0, 1.0) + (WoodPoreColorPower_value - 1.0) * WoodPoreWeight;
    return pow(DiffAlbedo, e);
}
)";
    lib.Fragment("DarkenColorWithPores", L"Compute darkening from the pores.")
        .Out(EType::Float3)
        .In(kEarlyRatioIn, kDiffAlbedo, In("WoodPoreColorPower_value", EType::Float).Default(0.0f),
            In("WoodPoreWeight", EType::Float).Default(0.0f))
        .Code(kPoreDarkening)
        .Code(EForm::H9, kPoreDarkening9);
    // Both placeholders are filled before the respelling, because the pasted hash uses an integer
    // vector type as well.
    const std::string raysGLSL = GLSL(
        Join(kWoodHashText, FillWords(kRays, {{"$PERM_PARAMS", kPermGLSL}, {"$HASH_OFFSETS", kRayHash}})));
    // The second segment is the nearer neighbour: at 2.7 segments the rays of 2 and 3 count, at
    // 2.3 those of 2 and 1. An angle of pi would fall one past the last slice and is put back into
    // it. A ray begins at 5 * r1 from the axis, so rays start at different depths. The cross
    // product gives the distance from the point to the ray's line; z is divided by the ratio
    // beforehand, which makes the cross section an ellipse. The exponent is formed as for the
    // pores.
    lib.Fragment("DarkenColorWithRays", L"Compute the darkening from rays.")
        .Out(EType::Float3)
        .In(kPt, kDiffAlbedo, In("WoodRaySegLengthZ_value", EType::Float).Default(0.0f),
            In("WoodRayNumSlices_value", EType::Int).Default(0),
            In("WoodRayEllipseRadiusRatio_value", EType::Float).Default(0.0f),
            In("WoodRayEllipseRadius_value", EType::Float).Default(0.0f),
            In("WoodRayColorPower_value", EType::Float).Default(0.0f), kPermTexture, kPermSampler,
            kUtilityFuncs)
        .Code(EForm::H10,
              Join(kWoodHashText, FillWords(kRays, {{"$PERM_PARAMS", kPerm10}, {"$HASH_OFFSETS", kRayHash}})))
        .Code(EForm::H9, Join(kWoodHash9Text,
                              FillWords(kRays, {{"$PERM_PARAMS", kPerm9}, {"$HASH_OFFSETS", kRayHash9}})))
        .Code(EForm::G2, raysGLSL)
        .Code(EForm::G3, raysGLSL);
    // With the switch at 0 the surface value passes through. Otherwise the groove roughness
    // applies to the earlywood: ratio 0.75, groove 0.8 and surface 0.4 give 0.6 + 0.1 = 0.7.
    lib.Fragment("ComputeSurfaceRoughness", L"Compute the surface roughness.")
        .Out(EType::Float)
        .In(In("WoodUseGrooveRoughness_value", EType::Int).Default(0), kEarlyRatioIn,
            In("WoodGrooveRoughness_value", EType::Float).Default(0.0f),
            In("SurfaceRough_value", EType::Float).Default(0.0f))
        .Code(R"(
float ComputeSurfaceRoughness(int WoodUseGrooveRoughness_value, float EarlyWoodRatio, float WoodGrooveRoughness_value,
                              float SurfaceRough_value) {
    if (WoodUseGrooveRoughness_value == 0) {
        return SurfaceRough_value;
    }
    return EarlyWoodRatio * WoodGrooveRoughness_value + (1.0 - EarlyWoodRatio) * SurfaceRough_value;
}
)");
}

// ---- bump ----------------------------------------------------------------------------------------------

constexpr std::string_view kComputeTB = R"(
structTB ComputeTB(float3 Nw) {
    float s = Nw.z < 0.0 ? -1.0 : 1.0;
    float3 t = s * Nw;
    float e = t.z;
    float h = $RECIPROCAL;
    float hvx = h * t.y;
    float hvxy = hvx * (-t.x);
    float3 u = float3(e + hvx * t.y, hvxy, -t.x);
    float3 v = float3(hvxy, e + h * t.x * t.x, -t.y);
    structTB result;
    result.Tw = s * u;
    result.Bw = s * v;
    return result;
}
)";

// Registers the bump chain. Heights of latewood and pores are summed at points offset along the
// two tangent axes, the differences become a tangent-space normal, and the frame from ComputeTB
// turns that into world space.
void DefineBump(Library& lib) {
    // Default() below is called on const objects, so these two stay without a default where
    // WoodBumpHeight uses them.
    const Param heightLeft = In("HeightLeft", EType::Float), heightRight = In("HeightRight", EType::Float);
    // Fades the latewood bump where its transition gets too narrow for the screen: one pixel gives
    // 0.5, two pixels or more give the full depth.
    lib.Fragment("LatewoodDepthVariation", L"Compute variation of latewood bump depth.")
        .Out(EType::Float)
        .In(kRingThickness, kFallRise, kInvUnitExt)
        .Code(R"(
float LatewoodDepthVariation(float WoodRingThickness_value, float2 fallRise, float invUnitExt) {
    return clamp(min(fallRise.x, fallRise.y) * WoodRingThickness_value * invUnitExt * 0.5, 0.0, 1.0);
}
)");
    // The height is greatest in pure latewood and 0 in pure earlywood. Ratio 0.25, depth 0.02 and
    // variation 0.5 give 0.0075.
    lib.Fragment("LatewoodHeightVariation", L"Compute the heigh variation for latewood.")
        .Out(EType::Float)
        .In(kEarlyRatioIn, In("WoodLatewoodBumpDepth_value", EType::Float).Default(0.02f),
            In("latewoodDepthVar", EType::Float).Default(1.0f))
        .Code(R"(
float LatewoodHeightVariation(float EarlyWoodRatio, float WoodLatewoodBumpDepth_value, float latewoodDepthVar) {
    return (1.0 - EarlyWoodRatio) * WoodLatewoodBumpDepth_value * latewoodDepthVar;
}
)");
    // The pore's radius in pixels, held between 0 and 1: weight 0.5, radius 0.02 and 50 pixels per
    // unit give 0.5. The weight of -1 that stands for no pores ends at 0.
    lib.Fragment("PoreDepthVariation", L"Compute the heigh variation for pores.")
        .Out(EType::Float)
        .In(In("WoodPoreRadius_value", EType::Float).Default(0.0f),
            In("WoodWeight", EType::Float).Default(0.0f), kInvUnitExt)
        .Code(R"(
float PoreDepthVariation(float WoodPoreRadius_value, float WoodWeight, float invUnitExt) {
    return clamp(WoodWeight * WoodPoreRadius_value * invUnitExt, 0.0, 1.0);
}
)");
    // The depth enters with a minus sign, so a positive depth lowers the surface: pore weight 0.5,
    // depth 0.02 and full variation give -0.01. EarlyWoodRatio is not read.
    lib.Fragment("PoreHeightVariation", L"Compute the heigh variation for pores.")
        .Out(EType::Float)
        .In(kEarlyRatioIn, In("WoodPoreWeight", EType::Float).Default(0.0f),
            In("WoodPoreDepth_value", EType::Float).Default(0.02f),
            In("poreDepthVar", EType::Float).Default(1.0f))
        .Code(R"(
float PoreHeightVariation(float EarlyWoodRatio, float WoodPoreWeight, float WoodPoreDepth_value, float poreDepthVar) {
    return WoodPoreWeight * (-WoodPoreDepth_value) * poreDepthVar;
}
)");
    // The two names are just the addends here and do not stand for sides: 0.0075 of latewood and
    // -0.01 of pore give -0.0025.
    lib.Fragment("SumHeightVariation", L"Sum the heigh variation from pores and late wood.")
        .Out(EType::Float)
        .In(heightLeft.Default(0.0f), heightRight.Default(0.0f))
        .Code(
            "\nfloat SumHeightVariation(float HeightLeft, float HeightRight) {\n"
            "    return HeightLeft + HeightRight;\n}\n");
    // Unlike the shared kPt, this position has no default and is marked Var().
    const Param offsetPt = In("Pt", EType::Float3).Var(), offsetVector = In("Vector", EType::Float3);
    // The step of 0.001 must equal e in WoodBumpHeight, which divides the height difference over
    // twice that distance by way of its tangent vectors.
    lib.Fragment("OffsetPositionLeft", L"Offset the input position to left.")
        .Out(EType::Float3)
        .In(offsetPt, offsetVector)
        .Code(
            "\nfloat3 OffsetPositionLeft(float3 Pt, float3 Vector) {\n    return Pt - 0.001 * Vector;\n}\n");
    // The mirror image of OffsetPositionLeft; the two steps have to stay equal for the difference
    // to be centred on the point.
    lib.Fragment("OffsetPositionRight", L"Offset the input position to right.")
        .Out(EType::Float3)
        .In(offsetPt, offsetVector)
        .Code(
            "\nfloat3 OffsetPositionRight(float3 Pt, float3 Vector) {\n    return Pt + 0.001 * Vector;\n}\n");
    // The heights are taken 0.001 either side of the point along each tangent axis.
    lib.Fragment("WoodBumpHeight", L"Compute the wood normal height bump.")
        .Out(EType::Float3)
        .In(heightLeft, heightRight, In("HeightBack", EType::Float), In("HeightFront", EType::Float))
        .Code(R"(
float3 WoodBumpHeight(float HeightLeft, float HeightRight, float HeightBack, float HeightFront) {
    const float e = 0.001;
    float3 Tu = float3(2.0 * e, 0.0, HeightRight - HeightLeft);
    float3 Tv = float3(0.0, 2.0 * e, HeightFront - HeightBack);
    return cross(Tu, Tv);
}
)");
    // A plain change of basis without normalising. The normal from WoodBumpHeight is far from unit
    // length, (0, 0, 0.000004) on a flat surface, and with an orthonormal frame the result keeps
    // that length.
    lib.Fragment("TangentToWorld", L"Transform normal from tangent space to world.")
        .Out(EType::Float3)
        .In(In("Nt", EType::Float3), In("Tw", EType::Float3), In("Bw", EType::Float3),
            In("Nw", EType::Float3))
        .Code(R"(
float3 TangentToWorld(float3 Nt, float3 Tw, float3 Bw, float3 Nw) {
    return Nt.x * Tw + Nt.y * Bw + Nt.z * Nw;
}
)");
    // A frame whose tangent and bitangent follow the normal continuously, mirrored below the equator.
    const std::string tbHLSL = FillWords(kComputeTB, {{"$RECIPROCAL", "rcp(1.0 + e)"}});
    // Expects a unit normal. The sign s mirrors normals with negative z, so e is at least 0 and 1
    // + e cannot reach zero. The normal (0, 0, 1) gives tangent (1, 0, 0) and bitangent (0, 1, 0);
    // (0, 0, -1) gives both negated. GLSL has no rcp, so its text spells out the division.
    lib.Fragment("ComputeTB", L"Compute tangent and bitangent")
        .Level(EFeatureLevel::Level4_0)
        .NoKeyword()
        .Forms({EForm::H9, EForm::H10, EForm::G3})
        .Out(In("tangentBitangent", EType::Struct).Struct("structTB"))
        .Out(In("Tw", EType::Float3).Var().ReqOnly())
        .Out(In("Bw", EType::Float3).Var().ReqOnly())
        .In(In("Nw", EType::Float3))
        .Code(tbHLSL)
        .Code(EForm::G3, FillWords(kComputeTB, {{"$RECIPROCAL", "1.0 / (1.0 + e)"}}));
    // The names and types must match the fields that ComputeTB assigns in its result.
    const std::vector<FragmentLibrary::Member> members = {{"float3", "Tw"}, {"float3", "Bw"}};
    FragmentLibrary::Definition expand = lib.Fragment("ExpandStructTB", L"Tangent/bi-tangent expansion");
    // This fragment has no code of its own: it takes the struct and offers its two members as
    // separate float3 outputs.
    expand.Level(EFeatureLevel::Level2_0)
        .NoKeyword()
        .Type(EFragmentType::Structure)
        .Forms({EForm::H9, EForm::H10, EForm::G2, EForm::G3})
        .InWithAlias(In("tangentBitangent", EType::Struct).Struct("structTB"))
        .Out(In("Tw", EType::Float3))
        .Out(In("Bw", EType::Float3))
        .Function("");
    // These are the forms named in Forms() above; a form added there needs its declaration here as
    // well.
    for (const EForm form : {EForm::H9, EForm::H10, EForm::G2, EForm::G3}) {
        expand.Declare(form, "structTB", FragmentLibrary::StructDeclaration("structTB", members, form));
    }
}

} // namespace

void CreateWoodShaderFragments() {
    // The HLSL 10.0 text comes first in every fragment but the two that carry the tangent frame.
    FragmentLibrary::FamilyDefaults defaults = Defaults();
    // Set before the library object is built, because the object takes the defaults in its
    // constructor. The three functions below register through that one object and so share them.
    defaults.forms = {EForm::H10, EForm::H9, EForm::G2, EForm::G3};
    Library lib(defaults);
    DefineRings(lib);
    DefineColours(lib);
    DefineBump(lib);
}

} // namespace Vyr::Devices
