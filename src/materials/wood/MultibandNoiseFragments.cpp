// Band-limited improved noise for the wood graphs: up to four bands of quintic-fade gradient noise, each of
// its own frequency and weight, read from the permutation and gradient textures of `NoiseTextureSet`.
//
// Direct3D 10 and GLSL fetch texels by index. Direct3D 9 samples at normalised coordinates with point
// filtering and wrapping, and its four-channel textures hold BGRA, so its three-dimensional text reads the
// gradient channels backwards and exchanges the first and third corner hashes.
//
// The gradients of the three-dimensional noise are stored unsigned (0 is -1, 1 is 1): the interpolated dot
// products are doubled and the interpolated offset sums, fade - f per axis, are added back.

#include "materials/marvane/fragments/MarvaneFamily.h"
#include "vyr/materials/WoodFragments.h"

namespace Vyr::Devices {

using namespace MarvaneFragments;
using FragmentLibrary::Library;

namespace {

constexpr auto kDirect3D10First = {EForm::H10, EForm::H9, EForm::G2, EForm::G3};

constexpr Param kBands = In("inoise_bands", EType::Int).Default(0);
constexpr Param kWeights = In("inoise_weights", EType::Float4).Default(0.0f, 0.0f, 0.0f, 0.0f);
constexpr Param kFrequencies = In("inoise_frequencies", EType::Float4).Default(0.0f, 0.0f, 0.0f, 0.0f);

constexpr const char* kNoise1DHLSL10 = R"(
float inoise(Texture1D permTex, SamplerState permSampler, Texture1D gradTex, SamplerState gradSampler,
             float p) {
    int i = int(fmod(floor(p), 256.0));
    int h0 = int(permTex.Load(int2(i & 255, 0)).r * 255.0);
    int h1 = int(permTex.Load(int2((i + 1) & 255, 0)).r * 255.0);
    float g0 = gradTex.Load(int2(h0 & 255, 0)).r;
    float g1 = gradTex.Load(int2(h1 & 255, 0)).r;
    float f = p - floor(p);
    float fade = f * f * f * (f * (f * 6.0 - 15.0) + 10.0);
    return lerp(g0 * f, g1 * (f - 1.0), fade);
}

float multiband_inoise(Texture1D inoise_perm_texture, SamplerState inoise_perm_texture_sampler,
                       Texture1D inoise_grad_texture, SamplerState inoise_grad_texture_sampler, float inoise_p,
                       int inoise_bands, float4 inoise_weights, float4 inoise_frequencies) {
    float noise = 0.0;
    for (int i = 0; i < 4; ++i) {
        if (i < inoise_bands) {
            noise += inoise_weights[i] * inoise(inoise_perm_texture, inoise_perm_texture_sampler,
                                                inoise_grad_texture, inoise_grad_texture_sampler,
                                                inoise_p * inoise_frequencies[i]);
        }
    }
    return noise;
})";

constexpr const char* kNoise1DHLSL9 = R"(
float inoise(Texture1D permTex, sampler1D permSampler, Texture1D gradTex, sampler1D gradSampler, float p) {
    float c = (fmod(floor(p), 256.0) + 256.0) / 256.0;
    float g0 = tex1D(gradSampler, tex1D(permSampler, c).r).r;
    float g1 = tex1D(gradSampler, tex1D(permSampler, c + 1.0 / 256.0).r).r;
    float f = p - floor(p);
    float fade = f * f * f * (f * (f * 6.0 - 15.0) + 10.0);
    return lerp(g0 * f, g1 * (f - 1.0), fade);
}

float multiband_inoise(Texture1D inoise_perm_texture, sampler1D inoise_perm_texture_sampler,
                       Texture1D inoise_grad_texture, sampler1D inoise_grad_texture_sampler, float inoise_p,
                       int inoise_bands, float4 inoise_weights, float4 inoise_frequencies) {
    float noise = 0.0;
    for (int i = 0; i < 4; ++i) {
        if (i < inoise_bands) {
            noise += inoise_weights[i] * inoise(inoise_perm_texture, inoise_perm_texture_sampler,
                                                inoise_grad_texture, inoise_grad_texture_sampler,
                                                inoise_p * inoise_frequencies[i]);
        }
    }
    return noise;
})";

constexpr const char* kNoise1DGLSL = R"(
float inoise(sampler1D permTex, sampler1D gradTex, float p) {
    int i = int(mod(floor(p), 256.0));
    int h0 = int(texelFetch(permTex, i & 255, 0).r * 255.0);
    int h1 = int(texelFetch(permTex, (i + 1) & 255, 0).r * 255.0);
    float g0 = texelFetch(gradTex, h0 & 255, 0).r;
    float g1 = texelFetch(gradTex, h1 & 255, 0).r;
    float f = p - floor(p);
    float fade = f * f * f * (f * (f * 6.0 - 15.0) + 10.0);
    return mix(g0 * f, g1 * (f - 1.0), fade);
}

float multiband_inoise(sampler1D inoise_perm_texture, sampler1D inoise_grad_texture, float inoise_p,
                       int inoise_bands, vec4 inoise_weights, vec4 inoise_frequencies) {
    float noise = 0.0;
    for (int i = 0; i < 4; ++i) {
        if (i < inoise_bands) {
            noise += inoise_weights[i] *
                     inoise(inoise_perm_texture, inoise_grad_texture, inoise_p * inoise_frequencies[i]);
        }
    }
    return noise;
})";

constexpr const char* kNoise3DHLSL10 = R"(
float inoise(Texture2D permTex, SamplerState permSampler, Texture1D gradTex, SamplerState gradSampler,
             float3 p) {
    int3 m = int3(fmod(floor(p), 256.0));
    int4 A = int4(permTex.Load(int3(m.x & 255, m.y & 255, 0)) * 255.0) + m.z;
    float3 gx1 = gradTex.Load(int2(A.x & 255, 0)).xyz;
    float3 gy1 = gradTex.Load(int2(A.y & 255, 0)).xyz;
    float3 gz1 = gradTex.Load(int2(A.z & 255, 0)).xyz;
    float3 gw1 = gradTex.Load(int2(A.w & 255, 0)).xyz;
    float3 gx2 = gradTex.Load(int2((A.x + 1) & 255, 0)).xyz;
    float3 gy2 = gradTex.Load(int2((A.y + 1) & 255, 0)).xyz;
    float3 gz2 = gradTex.Load(int2((A.z + 1) & 255, 0)).xyz;
    float3 gw2 = gradTex.Load(int2((A.w + 1) & 255, 0)).xyz;
    float3 f = p - floor(p);
    float3 fade = f * f * f * (f * (f * 6.0 - 15.0) + 10.0);
    float3 d = fade - f;
    float n0 = lerp(lerp(dot(gx1, f), dot(gz1, f - float3(1.0, 0.0, 0.0)), fade.x),
                      lerp(dot(gy1, f - float3(0.0, 1.0, 0.0)), dot(gw1, f - float3(1.0, 1.0, 0.0)), fade.x),
                      fade.y);
    float n1 = lerp(lerp(dot(gx2, f - float3(0.0, 0.0, 1.0)), dot(gz2, f - float3(1.0, 0.0, 1.0)), fade.x),
                     lerp(dot(gy2, f - float3(0.0, 1.0, 1.0)), dot(gw2, f - float3(1.0, 1.0, 1.0)), fade.x),
                     fade.y);
    return lerp(n0, n1, fade.z) * 2.0 + d.x + d.y + d.z;
}

float multiband_inoise_3f(Texture2D inoise_perm_texture_3f, SamplerState inoise_perm_texture_3f_sampler,
                          Texture1D inoise_grad_texture_3f, SamplerState inoise_grad_texture_3f_sampler,
                          float3 inoise_p_3f, int inoise_bands, float4 inoise_weights,
                          float4 inoise_frequencies) {
    float noise = 0.0;
    for (int i = 0; i < 4; ++i) {
        if (i < inoise_bands) {
            noise += inoise_weights[i] * inoise(inoise_perm_texture_3f, inoise_perm_texture_3f_sampler,
                                                inoise_grad_texture_3f, inoise_grad_texture_3f_sampler,
                                                inoise_p_3f * inoise_frequencies[i]);
        }
    }
    return noise;
})";

constexpr const char* kNoise3DHLSL9 = R"(
float inoise(Texture2D permTex, sampler2D permSampler, Texture1D gradTex, sampler1D gradSampler, float3 p) {
    float3 m = fmod(floor(p), 256.0);
    float2 c = (m.xy + 256.0) / 256.0;
    float4 A = (tex2D(permSampler, c) * 255.0 + m.z) / 256.0;
    const float next = 1.0 / 256.0;
    float3 gx1 = tex1D(gradSampler, A.x).zyx;
    float3 gy1 = tex1D(gradSampler, A.y).zyx;
    float3 gz1 = tex1D(gradSampler, A.z).zyx;
    float3 gw1 = tex1D(gradSampler, A.w).zyx;
    float3 gx2 = tex1D(gradSampler, A.x + next).zyx;
    float3 gy2 = tex1D(gradSampler, A.y + next).zyx;
    float3 gz2 = tex1D(gradSampler, A.z + next).zyx;
    float3 gw2 = tex1D(gradSampler, A.w + next).zyx;
    float3 f = p - floor(p);
    float3 fade = f * f * f * (f * (f * 6.0 - 15.0) + 10.0);
    float3 d = fade - f;
    float n0 = lerp(lerp(dot(gz1, f), dot(gx1, f - float3(1.0, 0.0, 0.0)), fade.x),
                      lerp(dot(gy1, f - float3(0.0, 1.0, 0.0)), dot(gw1, f - float3(1.0, 1.0, 0.0)), fade.x),
                      fade.y);
    float n1 = lerp(lerp(dot(gz2, f - float3(0.0, 0.0, 1.0)), dot(gx2, f - float3(1.0, 0.0, 1.0)), fade.x),
                     lerp(dot(gy2, f - float3(0.0, 1.0, 1.0)), dot(gw2, f - float3(1.0, 1.0, 1.0)), fade.x),
                     fade.y);
    return lerp(n0, n1, fade.z) * 2.0 + d.x + d.y + d.z;
}

float multiband_inoise_3f(Texture2D inoise_perm_texture_3f, sampler2D inoise_perm_texture_3f_sampler,
                          Texture1D inoise_grad_texture_3f, sampler1D inoise_grad_texture_3f_sampler,
                          float3 inoise_p_3f, int inoise_bands, float4 inoise_weights,
                          float4 inoise_frequencies) {
    float noise = 0.0;
    for (int i = 0; i < 4; ++i) {
        if (i < inoise_bands) {
            noise += inoise_weights[i] * inoise(inoise_perm_texture_3f, inoise_perm_texture_3f_sampler,
                                                inoise_grad_texture_3f, inoise_grad_texture_3f_sampler,
                                                inoise_p_3f * inoise_frequencies[i]);
        }
    }
    return noise;
})";

constexpr const char* kNoise3DGLSL = R"(
float inoise(sampler2D permTex, sampler1D gradTex, vec3 p) {
    ivec3 m = ivec3(mod(floor(p), 256.0));
    ivec4 A = ivec4(texelFetch(permTex, ivec2(m.x & 255, m.y & 255), 0) * 255.0) + m.z;
    vec3 gx1 = texelFetch(gradTex, A.x & 255, 0).xyz;
    vec3 gy1 = texelFetch(gradTex, A.y & 255, 0).xyz;
    vec3 gz1 = texelFetch(gradTex, A.z & 255, 0).xyz;
    vec3 gw1 = texelFetch(gradTex, A.w & 255, 0).xyz;
    vec3 gx2 = texelFetch(gradTex, (A.x + 1) & 255, 0).xyz;
    vec3 gy2 = texelFetch(gradTex, (A.y + 1) & 255, 0).xyz;
    vec3 gz2 = texelFetch(gradTex, (A.z + 1) & 255, 0).xyz;
    vec3 gw2 = texelFetch(gradTex, (A.w + 1) & 255, 0).xyz;
    vec3 f = p - floor(p);
    vec3 fade = f * f * f * (f * (f * 6.0 - 15.0) + 10.0);
    vec3 d = fade - f;
    float n0 = mix(mix(dot(gx1, f), dot(gz1, f - vec3(1.0, 0.0, 0.0)), fade.x),
                     mix(dot(gy1, f - vec3(0.0, 1.0, 0.0)), dot(gw1, f - vec3(1.0, 1.0, 0.0)), fade.x),
                     fade.y);
    float n1 = mix(mix(dot(gx2, f - vec3(0.0, 0.0, 1.0)), dot(gz2, f - vec3(1.0, 0.0, 1.0)), fade.x),
                    mix(dot(gy2, f - vec3(0.0, 1.0, 1.0)), dot(gw2, f - vec3(1.0, 1.0, 1.0)), fade.x),
                    fade.y);
    return mix(n0, n1, fade.z) * 2.0 + d.x + d.y + d.z;
}

float multiband_inoise_3f(sampler2D inoise_perm_texture_3f, sampler1D inoise_grad_texture_3f,
                          vec3 inoise_p_3f, int inoise_bands, vec4 inoise_weights, vec4 inoise_frequencies) {
    float noise = 0.0;
    for (int i = 0; i < 4; ++i) {
        if (i < inoise_bands) {
            noise += inoise_weights[i] *
                     inoise(inoise_perm_texture_3f, inoise_grad_texture_3f, inoise_p_3f * inoise_frequencies[i]);
        }
    }
    return noise;
})";

} // namespace

void CreateMultibandNoiseShaderFragments() {
    Library lib(Defaults());
    lib.Fragment("Perlin_MultibandInoise", L"Perlin multiband_inoise function.")
        .Forms(kDirect3D10First)
        .Out(EType::Float)
        .In(In("inoise_perm_texture", EType::Texture1), In("inoise_perm_texture_sampler", EType::Sampler),
            In("inoise_grad_texture", EType::Texture1), In("inoise_grad_texture_sampler", EType::Sampler),
            In("inoise_p", EType::Float).Default(0.0f), kBands, kWeights, kFrequencies)
        .Function("multiband_inoise")
        .Code(EForm::H10, kNoise1DHLSL10)
        .Code(EForm::H9, kNoise1DHLSL9)
        .Code(EForm::G2, kNoise1DGLSL)
        .Code(EForm::G3, kNoise1DGLSL);
    lib.Fragment("Perlin_MultibandInoise_3F", L"Perlin multiband_inoise function for float3.")
        .Forms(kDirect3D10First)
        .Out(EType::Float)
        .In(In("inoise_perm_texture_3f", EType::Texture2),
            In("inoise_perm_texture_3f_sampler", EType::Sampler),
            In("inoise_grad_texture_3f", EType::Texture1),
            In("inoise_grad_texture_3f_sampler", EType::Sampler),
            In("inoise_p_3f", EType::Float3).Default(0.0f, 0.0f, 0.0f), kBands, kWeights, kFrequencies)
        .Function("multiband_inoise_3f")
        .Code(EForm::H10, kNoise3DHLSL10)
        .Code(EForm::H9, kNoise3DHLSL9)
        .Code(EForm::G2, kNoise3DGLSL)
        .Code(EForm::G3, kNoise3DGLSL);
}

} // namespace Vyr::Devices
