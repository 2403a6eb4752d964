// The voxelize effect for Direct3D 11: writes the lit diffuse colour of the scene's triangles into the voxel
// radiance volume that cone tracing reads. Each triangle is rasterised along the axis that shows it largest,
// and each pixel adds its colour, weighted by the normal, to the faces of the voxel it falls in.

#define DIALECT_D3D10
#ifndef MANY_LIGHT
    #define MANY_LIGHT
#endif
#define VCT_VOXELIZATION

#if defined(DIFFUSE_COLOR_MAP) || defined(DIFFUSE_COLOR2_MAP) || defined(LERP_FACTOR_MAP) || \
    defined(DIFFUSE_LEVEL_MAP) || defined(CUTOUT_OPACITY_MAP)
    #define REQUIRE_UV
#endif
#ifdef SHARP_SHADOW
    #define SHADOW
#endif
#if defined(SHARP_SHADOW) || defined(CASCADED_SHADOW) || defined(EXPONENTIAL_VARIANCE_SHADOW)
    #define ANY_SHADOW
#endif
#if defined(SHARP_SHADOW) || defined(EXPONENTIAL_VARIANCE_SHADOW)
    #define SHADOW_POSITION
#endif

#include "Dialect.fxh"

#define PI 3.141592654
#define VOXEL_RESOLUTION 128
#define VOXEL_FACES 6
#define REGULAR_CLIP_LEVELS 6
#define TOTAL_CLIP_LEVELS 10
#define VOXEL_BORDER 1
#define VOXEL_COLOR_RANGE 4096.0
// One row of a clip level holds the six faces side by side, each with a border on both sides.
#define VOXEL_ROW (VOXEL_RESOLUTION + 2 * VOXEL_BORDER)
#define VOXEL_FACE_ROW (VOXEL_ROW * VOXEL_FACES)

// ---- The scene

cbuffer VYR_GroupItem_Params : register(b3) {
    float4x4 gWorld : World;
    float4x4 gWorldInverseTranspose : WorldInverseTranspose;
    float4 gExtraColorAndAlpha : ExtraColorAndAlpha = float4(1.0, 1.0, 1.0, 1.0);
    bool gVertexColorIsDword : VertexColorIsDword = false;
    float4x4 gVoxelizationWVP[3] : VoxelizationWVPMatrices;
    int gVoxelizationClipLevel : VoxelizationClipLevel = 0;
    float gVoxelSize : VoxelizationVoxelWorldSize = 1.0;
    float gVoxelColorMultiplier : VoxelColorMultiplier = 1.0;
    int gVoxelMultiSample : VoxelMultiSample = 1;
};

RWByteAddressBuffer gVoxels : VCTVoxelsBuffer : register(u1);

// ---- The material

cbuffer Voxelize_MaterialParams : register(b4) {
    float3 gDiffuseColor : DiffuseColor = float3(0.5, 0.5, 0.5);
    float3 gDiffuseColor2 : DiffuseColor2 = float3(0.5, 0.5, 0.5);
    float gLerpFactor : LerpFactor = 0.0;
    float gDiffuseLevel : DiffuseLevel = 1.0;
    float gCutoutOpacity : CutoutOpacity = 1.0;
    float4 gTintColor : TintColor = float4(1.0, 1.0, 1.0, 1.0);
    bool gUsePhysicallyBasedDiffuse : UsePhysicallyBasedDiffuse = false;
    int gDiffuseBlendMethod : DiffuseBlendMethod = 0;
    float gShadowDensity : UberShadowDensity = 1.0;
    float4x4 gDiffuseColorMapTransform : DiffuseColorMapTransform;
    float3 gDiffuseColorMapTint : DiffuseColorMapTint = float3(1.0, 1.0, 1.0);
    bool gDiffuseColorMapInvert : DiffuseColorMapInvert = false;
    float4x4 gDiffuseColor2MapTransform : DiffuseColor2MapTransform;
    float3 gDiffuseColor2MapTint : DiffuseColor2MapTint = float3(1.0, 1.0, 1.0);
    bool gDiffuseColor2MapInvert : DiffuseColor2MapInvert = false;
    float4x4 gLerpFactorMapTransform : LerpFactorMapTransform;
    float3 gLerpFactorMapTint : LerpFactorMapTint = float3(1.0, 1.0, 1.0);
    bool gLerpFactorMapInvert : LerpFactorMapInvert = false;
    float4x4 gDiffuseLevelMapTransform : DiffuseLevelMapTransform;
    float3 gDiffuseLevelMapTint : DiffuseLevelMapTint = float3(1.0, 1.0, 1.0);
    bool gDiffuseLevelMapInvert : DiffuseLevelMapInvert = false;
    float4x4 gCutoutOpacityMapTransform : CutoutOpacityMapTransform;
    float3 gCutoutOpacityMapTint : CutoutOpacityMapTint = float3(1.0, 1.0, 1.0);
    bool gCutoutOpacityMapInvert : CutoutOpacityMapInvert = false;
};

TEXTURE_2D(gDiffuseColorMap, DiffuseColorMap, t4, gDiffuseColorMapSampler, DiffuseColorMapSampler, s4);
TEXTURE_2D(gDiffuseColor2Map, DiffuseColor2Map, t5, gDiffuseColor2MapSampler, DiffuseColor2MapSampler, s5);
TEXTURE_2D(gLerpFactorMap, LerpFactorMap, t6, gLerpFactorMapSampler, LerpFactorMapSampler, s6);
TEXTURE_2D(gDiffuseLevelMap, DiffuseLevelMap, t7, gDiffuseLevelMapSampler, DiffuseLevelMapSampler, s7);
TEXTURE_2D(gCutoutOpacityMap, CutoutOpacityMap, t8, gCutoutOpacityMapSampler, CutoutOpacityMapSampler, s8);

// A map's colour through its transform, tinted, and inverted when it says so.
float4 SampleChannel(Texture2D map, SamplerState state, float4x4 transform, float3 tint, bool invert,
                     float2 uv) {
    float2 at = mul(float4(uv, 0.0, 1.0), transform).xy;
    float4 color = map.Sample(state, at);
    color.rgb *= tint;
    if (invert) color.rgb = float3(1.0, 1.0, 1.0) - color.rgb;
    return color;
}

float Average(float3 color) {
    return (color.r + color.g + color.b) / 3.0;
}

#define SAMPLE_CHANNEL(name, uv) \
    SampleChannel(g##name, g##name##Sampler, g##name##Transform, g##name##Tint, g##name##Invert, uv)

// ---- The lights

#ifdef ANY_SHADOW
cbuffer Voxelize_ShadowParams : register(b6) {
    float4x4 gShadowMapXf : ShadowMapXForm;
    int gShadowMapSize : ShadowMapSize = 512;
};
#endif
#include "BasicMaterialShadows.fxh"

// One light of the scene's light buffer, 144 bytes.
struct LightInfoRecord {
    float3 color;
    float intensity;
    float3 position;
    uint type;
    float3 direction;
    uint flags; // bit 0 diffuse, bit 2 shadow map
    float3 up;
    int textureIndex;
    float2 textureOffset;
    float2 textureScale;
    float4 rows[4];
};

StructuredBuffer<LightInfoRecord> gLightInfo : LightInfoArray;

#define SIMPLE_DIRECTIONAL_LIGHT 65536
#define SIMPLE_POINT_LIGHT 131072
#define SIMPLE_SPOT_LIGHT 196608
#define LIGHT_DIFFUSE 1u
#define LIGHT_CASTS_SHADOW 4u

// The photometric falloff of a spot light: x the cosine at which the intensity halves, y the cut-off.
float PhotometricCone(float cosine, float2 cone) {
    if (cosine > cone.x) return pow(saturate(cosine), log(0.5) / log(cone.x));
    if (cosine < cone.y) return 0.0;
    return 0.5 * (cosine - cone.y) / (cone.x - cone.y);
}

// The direction towards the light, and in w the light's intensity at P.
float4 LightAt(LightInfoRecord light, float3 P) {
    float3 L = normalize(light.position - P);
    float along = dot(L, -light.direction);
    float attenuation = 1.0;
    if (light.type >= 1u && light.type <= 4u) {
        float4x4 toLight = float4x4(light.rows[0], light.rows[1], light.rows[2], light.rows[3]);
        float3 l = mul(float4(P - light.position, 1.0), toLight).xyz;
        attenuation = light.intensity / max(dot(l, l), 1e-30);
        if (light.type == 2u) attenuation *= saturate(along);
        if (light.type == 3u) attenuation *= PhotometricCone(along, light.textureOffset);
    } else if (light.type == SIMPLE_DIRECTIONAL_LIGHT) {
        L = -light.direction;
    } else {
        float4 a = light.rows[2];
        float d = length(light.position - P);
        float md = d + 1.0;
        attenuation = d > a.w ? 0.0 : 1.0 / (a.x + md * (a.y + md * a.z) + 0.000001);
        if (light.type == SIMPLE_SPOT_LIGHT) {
            attenuation *= smoothstep(light.rows[3].y, light.rows[3].x, along);
        }
    }
    return float4(L, attenuation);
}

// ---- The stages

struct VertexInput {
    float3 position : POSITION;
    float3 normal : NORMAL;
#ifdef REQUIRE_UV
    float2 uv : TEXCOORD0;
#endif
#ifdef DIFFUSE_COLOR_VERTEX
    float4 color : COLOR0;
#endif
#ifdef INSTANCED
    float4 instanceRow0 : TEXCOORD12;
    float4 instanceRow1 : TEXCOORD13;
    float4 instanceRow2 : TEXCOORD14;
    float4 instanceRow3 : TEXCOORD15;
#endif
};

struct Varyings {
    float3 worldPosition : TEXCOORD0;
    float3 normal : TEXCOORD1;
    float2 uv : TEXCOORD2;
    float4 color : TEXCOORD3;
    float4 shadowPosition : TEXCOORD4;
};

struct VoxelVertex {
    Varyings varyings;
    float coverage : TEXCOORD5;
    float4 position : SV_Position;
};

Varyings VS_UberSorbel(VertexInput input) {
#ifdef INSTANCED
    float4x4 world = float4x4(input.instanceRow0, input.instanceRow1, input.instanceRow2, input.instanceRow3);
    // The rows place the instance in the item; a uniform scale keeps its normals upright.
    float3x3 normalMatrix = mul((float3x3)world, (float3x3)gWorldInverseTranspose);
    world = mul(world, gWorld);
#else
    float4x4 world = gWorld;
    float3x3 normalMatrix = (float3x3)gWorldInverseTranspose;
#endif
    Varyings v;
    v.worldPosition = mul(float4(input.position, 1.0), world).xyz;
    v.normal = normalize(mul(input.normal, normalMatrix));
#ifdef REQUIRE_UV
    v.uv = input.uv;
#else
    v.uv = float2(0.0, 0.0);
#endif
#ifdef DIFFUSE_COLOR_VERTEX
    v.color = gVertexColorIsDword ? input.color.bgra : input.color;
#else
    v.color = float4(1.0, 1.0, 1.0, 1.0);
#endif
#ifdef SHADOW_POSITION
    v.shadowPosition = mul(float4(v.worldPosition, 1.0), gShadowMapXf);
#else
    v.shadowPosition = float4(0.0, 0.0, 0.0, 1.0);
#endif
    return v;
}

[maxvertexcount(3)]
void GS_UberSorbelVoxelize(triangle Varyings input[3], inout TriangleStream<VoxelVertex> output) {
    float3 area = abs(cross(input[1].worldPosition - input[0].worldPosition,
                            input[2].worldPosition - input[0].worldPosition)) * 0.5;
    int axis = (area.x > area.y && area.x > area.z) ? 0 : (area.y > area.z ? 1 : 2);
    float largest = max(max(area.x, area.y), area.z);
    float footprint = gVoxelSize * gVoxelSize / float(gVoxelMultiSample);
    float coverage = min(largest / footprint, 1.0);
    // Slivers far below a voxel would only add noise.
    if (coverage < 0.05) return;
    for (int i = 0; i < 3; ++i) {
        VoxelVertex vertex;
        vertex.varyings = input[i];
        vertex.coverage = coverage;
        vertex.position = mul(float4(input[i].worldPosition, 1.0), gVoxelizationWVP[axis]);
        output.Append(vertex);
    }
    output.RestartStrip();
}

float3 FirstColor(Varyings v) {
#if defined(DIFFUSE_COLOR_MAP)
    return SAMPLE_CHANNEL(DiffuseColorMap, v.uv).rgb;
#elif defined(DIFFUSE_COLOR_VERTEX)
    return v.color.rgb;
#elif defined(DIFFUSE_COLOR_EXTRA)
    return gExtraColorAndAlpha.rgb;
#else
    return gDiffuseColor;
#endif
}

float4 SecondColor(Varyings v) {
#ifdef DIFFUSE_COLOR2_MAP
    return SAMPLE_CHANNEL(DiffuseColor2Map, v.uv);
#else
    return float4(gDiffuseColor2, 1.0);
#endif
}

// Per channel: below 0.5 twice the product, else one minus twice the product of the complements.
float3 Overlay(float3 a, float3 b) {
    float3 low = 2.0 * a * b;
    float3 high = float3(1.0, 1.0, 1.0) - 2.0 * (float3(1.0, 1.0, 1.0) - a) * (float3(1.0, 1.0, 1.0) - b);
    return float3(a.r < 0.5 ? low.r : high.r, a.g < 0.5 ? low.g : high.g, a.b < 0.5 ? low.b : high.b);
}

float3 Blend(float3 first, float4 second, float factor) {
    switch (gDiffuseBlendMethod) {
        case 1: return first * second.rgb;
        case 2: return float3(first.r * second.a, first.r * second.a, first.r * second.a);
        case 3: return lerp(first, second.rgb, second.a * factor);
        case 4: return lerp(first, second.rgb, second.a * second.a);
        case 5: return lerp(float3(first.r, first.r, first.r), Average(second.rgb).xxx, factor);
        case 6: return first * second.rgb;
        case 7: return first; // only its alpha would change, and the alpha is the cut-out's
        case 8: {
            float3 mixed = lerp(first, Overlay(first, second.rgb), 0.5);
            return lerp(mixed, mixed * gTintColor.rgb, 0.5);
        }
        default: return first;
    }
}

float Shadow(Varyings v) {
#if defined(SHARP_SHADOW)
    return FilteredShadow(v.shadowPosition);
#elif defined(CASCADED_SHADOW)
    return CascadedShadow(v.worldPosition, 0.0);
#elif defined(EXPONENTIAL_VARIANCE_SHADOW)
    return ExponentialVarianceShadow(v.shadowPosition, v.worldPosition);
#else
    return 1.0;
#endif
}

// A material that ignores its normals takes every light at full strength; the normal then only chooses the
// voxel faces.
float3 SummedDiffuse(Varyings v, float3 N) {
    float3 sum = float3(0.0, 0.0, 0.0);
    float shadow = lerp(1.0, Shadow(v), gShadowDensity);
    uint count = 0;
    uint stride = 0;
    gLightInfo.GetDimensions(count, stride);
    for (uint i = 0; i < count; ++i) {
        LightInfoRecord light = gLightInfo[i];
        if ((light.flags & LIGHT_DIFFUSE) == 0u) continue;
        float4 toLight = LightAt(light, v.worldPosition);
        float intensity = toLight.w;
        if ((light.flags & LIGHT_CASTS_SHADOW) != 0u) intensity *= shadow;
#ifdef FACE_FORWARD
        intensity *= saturate(dot(N, toLight.xyz));
#endif
        sum += light.color * intensity;
    }
    return gUsePhysicallyBasedDiffuse ? sum / PI : sum;
}

// Adds the colour to the voxel of one face, in fixed point, as (R << 16 | G, B << 16 | A).
void AddToVoxel(int3 voxel, int face, float4 color) {
    int3 at = voxel + int3(VOXEL_BORDER + VOXEL_ROW * face, VOXEL_BORDER, VOXEL_BORDER);
    uint address = uint(at.z * VOXEL_FACE_ROW * VOXEL_ROW + at.y * VOXEL_FACE_ROW + at.x);
    float range = VOXEL_COLOR_RANGE / float(gVoxelMultiSample);
    float4 scaled = float4(color.rgb / gVoxelColorMultiplier, color.a) * range;
    uint4 fixed = uint4(min(round(max(scaled, 0.0)), range));
    uint ignored;
    gVoxels.InterlockedAdd(address * 8u, (fixed.r << 16) | fixed.g, ignored);
    gVoxels.InterlockedAdd(address * 8u + 4u, (fixed.b << 16) | fixed.a, ignored);
}

void PS_Voxelize(VoxelVertex vertex) {
    Varyings v = vertex.varyings;
#ifdef LERP_FACTOR_MAP
    float factor = Average(SAMPLE_CHANNEL(LerpFactorMap, v.uv).rgb);
#else
    float factor = gLerpFactor;
#endif
#ifdef DIFFUSE_LEVEL_MAP
    float level = Average(SAMPLE_CHANNEL(DiffuseLevelMap, v.uv).rgb);
#else
    float level = gDiffuseLevel;
#endif
#ifdef CUTOUT_OPACITY_MAP
    float cutout = Average(SAMPLE_CHANNEL(CutoutOpacityMap, v.uv).rgb);
#else
    float cutout = gCutoutOpacity;
#endif
#ifdef CUTOUT_OPACITY
    if (cutout < 0.01) discard;
#endif

    float3 N = normalize(v.normal);
    float3 blended = Blend(FirstColor(v), SecondColor(v), factor);
    float4 color = float4(level * blended * SummedDiffuse(v, N), cutout * gExtraColorAndAlpha.a);
#ifdef TINT_COLOR
    color *= gTintColor;
#endif
    color *= vertex.coverage;

    float extent = gVoxelSize * float(VOXEL_RESOLUTION);
    int3 voxel = int3(frac(v.worldPosition / extent) * float(VOXEL_RESOLUTION)) & (VOXEL_RESOLUTION - 1);
    float3 weights = abs(N);
    AddToVoxel(voxel, N.x > 0.0 ? 0 : 1, color * weights.x);
    AddToVoxel(voxel, N.y > 0.0 ? 2 : 3, color * weights.y);
    AddToVoxel(voxel, N.z > 0.0 ? 4 : 5, color * weights.z);
}

technique10 Main {
    pass P0 {
        SetVertexShader(CompileShader(vs_5_0, VS_UberSorbel()));
        SetGeometryShader(CompileShader(gs_5_0, GS_UberSorbelVoxelize()));
        SetPixelShader(CompileShader(ps_5_0, PS_Voxelize()));
    }
}
