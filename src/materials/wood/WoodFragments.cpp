// The wood figure, drawn in a wood space whose z axis is the trunk axis: a position is distorted by a curly
// pattern, by cosine fibre waves and by noise; its distance from the axis gives yearly rings, split into
// earlywood and latewood; pores and medullary rays, placed by an integer hash of their cells, darken the
// colour; latewood and pores lower the surface for the bump.
//
// Texts that more than one fragment needs (the earlywood ratio, the hash) are guarded, so that a shader that
// holds several of these fragments defines them once.

#include "materials/marvane/fragments/MarvaneFamily.h"
#include "vyr/materials/WoodFragments.h"

#include <cctype>
#include <string>

namespace Vyr::Devices {

using namespace MarvaneFragments;
using FragmentLibrary::Library;

namespace {

constexpr auto kDirect3D10First = {EForm::H10, EForm::H9, EForm::G2, EForm::G3};

constexpr Param kPt = In("Pt", EType::Float3).Default(0.0f, 0.0f, 0.0f);
constexpr Param kNoise = In("Noise", EType::Float).Default(0.0f);
constexpr Param kRadius = In("RadiusLength", EType::Float).Default(0.0f);
constexpr Param kLatewoodRatio = In("WoodLatewoodRatio_value", EType::Float).Default(0.0f);
constexpr Param kRingThickness = In("WoodRingThickness_value", EType::Float).Default(0.0f);
constexpr Param kRingFractions = In("ringFractions", EType::Float4);
constexpr Param kFallRise = In("fallRise", EType::Float2);
constexpr Param kInvUnitExt = In("invUnitExt", EType::Float);
constexpr Param kEarlyRatioIn = In("EarlyWoodRatio", EType::Float).Default(0.0f);
constexpr Param kDiffAlbedo = In("DiffAlbedo", EType::Float3).Default(0.0f, 0.0f, 0.0f);
constexpr Param kPermTexture = In("inoise_perm_texture", EType::Texture1);
constexpr Param kPermSampler = In("inoise_perm_texture_sampler", EType::Sampler);
constexpr Param kUtilityFuncs = In("WoodUtilityFuncs", EType::Float);

/// Texts one after the other.
std::string Join(std::string_view first, std::string_view second) {
    std::string text;
    text.reserve(first.size() + second.size());
    text.append(first).append(second);
    return text;
}

/// The HLSL text respelled for GLSL where the shared lowering leaves a word alone.
std::string GLSL(std::string text) {
    const std::pair<const char*, const char*> words[] = {
        {"fmod(", "mod("}, {"ddx(", "dFdx("}, {"ddy(", "dFdy("}, {"uint2(", "uvec2("}, {"uint2 ", "uvec2 "}};
    for (const auto& [from, to] : words) {
        for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at)) {
            const bool wordStart = at == 0 || !(std::isalnum(static_cast<unsigned char>(text[at - 1])) ||
                                                text[at - 1] == '_');
            if (wordStart) {
                text.replace(at, std::string_view(from).size(), to);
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
float3 DistortCurly(float3 Pt, float WoodCurlyScale, CURLY_PARAMS) {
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
    float w0 = SampleCurlyPattern(CURLY_ARGS, float2(Pt.z + offset0, r));
    float w1 = SampleCurlyPattern(CURLY_ARGS, float2(Pt.z + offset1, r));
    float w = lerp(w0, w1, frac(t));
    float rr = r - WoodCurlyScale * w * smoothstep(0.0, 1.0, 2.0 * r);
    return float3(rr * cos(theta0), rr * sin(theta0), Pt.z);
}
)";

std::string CurlyText(EForm form) {
    std::string sample, params, args;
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
    std::string body = kCurlyBody;
    body.replace(body.find("CURLY_PARAMS"), 12, params);
    for (std::size_t at; (at = body.find("CURLY_ARGS")) != std::string::npos;) {
        body.replace(at, 10, args);
    }
    const std::string text = Join(sample, body);
    return form == EForm::H10 || form == EForm::H9 ? text : GLSL(text);
}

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

// The ratio is 1 on the flat earlywood, falls to 0 across the latewood transition, stays 0 and rises back.
constexpr const char* kEarlyRatio = R"(
#ifndef WOOD_COMPUTE_EARLY_WOOD_RATIO
#define WOOD_COMPUTE_EARLY_WOOD_RATIO
float ComputeEarlyWoodRatio(float RadiusLength, float WoodRingThickness_value, float4 ringFractions, float2 fallRise) {
    float f = fmod(RadiusLength, WoodRingThickness_value) / WoodRingThickness_value;
    if (f <= ringFractions.y) {
        return 1.0;
    }
    if (f <= ringFractions.x) {
        return 1.0 - (f - ringFractions.y) / fallRise.x;
    }
    if (f <= ringFractions.w) {
        return 0.0;
    }
    return (f - ringFractions.w) / fallRise.y;
}
#endif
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

void DefineRings(Library& lib) {
    lib.Fragment("GetXYLength", L"Get length for xy component.")
        .Out(EType::Float)
        .In(kPt)
        .Code("float GetXYLength(float3 Pt) { return length(Pt.xy); }\n");
    lib.Fragment("ScaleZ", L"Scale the z component.")
        .Out(EType::Float3)
        .In(kPt, In("ZScale", EType::Float).Default(0.0f))
        .Code("float3 ScaleZ(float3 Pt, float ZScale) { return float3(Pt.xy, Pt.z * ZScale); }\n");
    lib.Fragment("DistortCurly", L"Distort using curly pattern.")
        .Forms(kDirect3D10First)
        .Out(EType::Float3)
        .In(kPt, In("WoodCurlyScale", EType::Float).Default(0.25f), In("WoodCurlyPattern_map", EType::Texture2),
            In("WoodCurlyPattern_samp", EType::Sampler),
            In("WoodCurlyPattern_texTransform", EType::Float4x4).Identity(),
            In("WoodCurlyPattern_texTint", EType::Float3).Default(1.0f, 1.0f, 1.0f),
            In("WoodCurlyPattern_texInvert", EType::Bool).Default(false))
        .Code(EForm::H10, CurlyText(EForm::H10))
        .Code(EForm::H9, CurlyText(EForm::H9))
        .Code(EForm::G2, CurlyText(EForm::G2))
        .Code(EForm::G3, CurlyText(EForm::G3));
    lib.Fragment("Distort3DPerlin", L"Distort using perlin noise.")
        .Forms(kDirect3D10First)
        .Out(EType::Float3)
        .In(kPt, kNoise)
        .Code("float3 Distort3DPerlin(float3 Pt, float Noise) { return float3(Pt.x + Noise, Pt.y + Noise, Pt.z); "
              "}\n");
    lib.Fragment("Distort3DCosineRadialDir", L"Distort using cosine transformation.")
        .Forms(kDirect3D10First)
        .Out(EType::Float3)
        .In(kPt, In("WoodFiberCosineBands_value", EType::Int).Default(0),
            In("WoodFiberCosineWeights_value", EType::Float4).Default(0.0f, 0.0f, 0.0f, 0.0f),
            In("WoodFiberCosineFrequencies_value", EType::Float4).Default(0.0f, 0.0f, 0.0f, 0.0f))
        .Code(kCosineRadial)
        .Code(EForm::H9, kCosineRadial9);
    lib.Fragment("DistortRadiusLength", L"Distort the radius length using perlin noise.")
        .Forms(kDirect3D10First)
        .Out(EType::Float)
        .In(kRadius, kNoise)
        .Code("float DistortRadiusLength(float RadiusLength, float Noise) { return max(RadiusLength + Noise, "
              "0.0); }\n");
    lib.Fragment("RingFractions", L"Compute the fractions of wood yearly ring.")
        .Forms(kDirect3D10First)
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
    lib.Fragment("FallAndRise", L"Compute the fall and rise part of the wood.")
        .Forms(kDirect3D10First)
        .Out(EType::Float2)
        .In(kLatewoodRatio, kRingFractions)
        .Code(R"(
float2 FallAndRise(float WoodLatewoodRatio_value, float4 ringFractions) {
    return float2(ringFractions.x - ringFractions.y, WoodLatewoodRatio_value - ringFractions.z);
}
)");
    lib.Fragment("MinInverseUnitExtent", L"Compute the minimum screen space per unit at given position")
        .Forms(kDirect3D10First)
        .Out(EType::Float)
        .In(In("Pt", EType::Float3))
        .Code(kMinInverseUnitExtent)
        .Code(EForm::G2, GLSL(kMinInverseUnitExtent))
        .Code(EForm::G3, GLSL(kMinInverseUnitExtent));
    lib.Fragment("ComputeEarlyWoodRatio", L"Compute the early wood ratio.")
        .Forms(kDirect3D10First)
        .Out(EType::Float)
        .In(kRadius, kRingThickness, kRingFractions, kFallRise)
        .Code(kEarlyRatio)
        .Code(EForm::G2, GLSL(kEarlyRatio))
        .Code(EForm::G3, GLSL(kEarlyRatio));
    const std::string ratioAA = Join(kEarlyRatio, kEarlyRatioAA);
    lib.Fragment("ComputeEarlyWoodRatioAA", L"Compute the early wood ratio with anti-aliasing.")
        .Forms(kDirect3D10First)
        .Out(EType::Float)
        .In(kRadius, kRingThickness, kRingFractions, kFallRise, kInvUnitExt)
        .Code(ratioAA)
        .Code(EForm::H9, Join(kEarlyRatio, kEarlyRatioAA9))
        .Code(EForm::G2, GLSL(ratioAA))
        .Code(EForm::G3, GLSL(ratioAA));
}

} // namespace

void CreateWoodShaderFragments() {
    Library lib(Defaults());
    DefineRings(lib);
}

} // namespace Vyr::Devices
