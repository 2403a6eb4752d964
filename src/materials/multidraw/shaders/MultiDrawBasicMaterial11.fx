// The multi-draw basic material for Direct3D 11: many objects of different basic materials in one draw.
// Each vertex names its material record and its base texture; lighting is Blinn-Phong per vertex.

#ifndef MATERIAL_COUNT
    #define MATERIAL_COUNT 20
#endif
#ifndef TEXTURE_COUNT
    #define TEXTURE_COUNT 20
#endif
#define LIGHT_COUNT 8

// One material, 48 bytes, as the instance's table holds it.
struct MultiDrawBasicMaterial {
    float4 TintColor;
    float3 DiffuseColor;
    float Pad;
    float3 SpecularColor;
    float Glossiness;
};

// Directional lights first, then point lights, then spot lights.
struct LightRecord {
    float4 color;
    float4 ambientColor;
    float4 specularColor;
    float4 direction; // towards the light
    float4 position;
    float4 attenuation; // constant, linear, quadratic, range
    float4 cone;        // cosines of the inner and the outer angle
};

cbuffer MultiDrawBasicMaterials : register(b0) {
    MultiDrawBasicMaterial gMaterials[MATERIAL_COUNT] : MultiDrawBasicMaterialArray;
};

cbuffer MultiDrawBasicTransforms : register(b1) {
    float4x4 gWorld : World;
    float4x4 gWorldIT : WorldInverseTranspose;
    float4x4 gWorldViewProj : WorldViewProjection;
    float4x4 gViewInverse : ViewInverse;
};

cbuffer MultiDrawBasicLights : register(b2) {
    LightRecord gLightList[LIGHT_COUNT] : LightArray;
    int gNumDirectionalLights : DirLightCount = 1;
    int gNumPointLights : PointLightCount = 0;
    int gNumSpotLights : SpotLightCount = 0;
};

Texture2D gBaseTextures[TEXTURE_COUNT] : MultiDrawBaseTextureArray;
SamplerState gBaseTextureSampler : MultiDrawBasicBaseTextureSampler;

struct VertexInput {
    float3 position : POSITION;
    float3 normal : NORMAL;
    float2 uv : TEXCOORD0;
    int materialIndex : TEXCOORD1;
    int textureIndex : TEXCOORD2;
    int renderState : TEXCOORD3;
};

struct PixelInput {
    float4 position : SV_Position;
    float3 color : COLOR0;
    float2 uv : TEXCOORD0;
    nointerpolation int materialIndex : TEXCOORD1;
    nointerpolation int textureIndex : TEXCOORD2;
    nointerpolation int renderState : TEXCOORD3;
};

// The diffuse and specular sums of the lights.
struct LightSums {
    float3 diffuse;
    float3 specular;
};

// (diffuse, specular) of lit() for the direction towards the light L and towards the eye E.
float2 LitCoefficients(float3 N, float3 L, float3 E, float exponent) {
    float4 coefficients = lit(dot(N, L), dot(N, normalize(E + L)), exponent);
    return coefficients.yz;
}

LightSums AddLight(LightSums sums, LightRecord light, float3 L, float attenuation, float3 N, float3 E,
                   float exponent) {
    float2 c = LitCoefficients(N, L, E, exponent);
    sums.diffuse += light.color.rgb * (c.x * attenuation);
    sums.specular += light.specularColor.rgb * (c.y * attenuation);
    return sums;
}

// By the distance plus 1, and nothing beyond the range.
float DistanceAttenuation(LightRecord light, float d) {
    float4 a = light.attenuation;
    float md = d + 1.0;
    return d > a.w ? 0.0 : 1.0 / (a.x + a.y * md + a.z * md * md);
}

LightSums PositionalLight(LightSums sums, LightRecord light, bool isSpot, float3 P, float3 N, float3 E,
                          float exponent) {
    float3 toLight = light.position.xyz - P;
    float d = length(toLight);
    float3 L = toLight / max(d, 1e-30);
    float attenuation = DistanceAttenuation(light, d);
    if (isSpot) {
        attenuation *= saturate((dot(L, light.direction.xyz) - light.cone.y) / (light.cone.x - light.cone.y));
    }
    return AddLight(sums, light, L, attenuation, N, E, exponent);
}

LightSums ComputeLighting(float3 N, float3 E, float3 P, float exponent) {
    LightSums sums;
    sums.diffuse = float3(0.0, 0.0, 0.0);
    sums.specular = float3(0.0, 0.0, 0.0);
    int pointStart = min(gNumDirectionalLights, LIGHT_COUNT);
    int spotStart = min(pointStart + gNumPointLights, LIGHT_COUNT);
    int spotEnd = min(spotStart + gNumSpotLights, LIGHT_COUNT);
    for (int i = 0; i < pointStart; ++i) {
        sums = AddLight(sums, gLightList[i], gLightList[i].direction.xyz, 1.0, N, E, exponent);
    }
    for (int j = pointStart; j < spotStart; ++j) {
        sums = PositionalLight(sums, gLightList[j], false, P, N, E, exponent);
    }
    for (int k = spotStart; k < spotEnd; ++k) {
        sums = PositionalLight(sums, gLightList[k], true, P, N, E, exponent);
    }
    return sums;
}

PixelInput VS_MultiDrawBasicMaterial(VertexInput input) {
    PixelInput output;
    MultiDrawBasicMaterial material = gMaterials[input.materialIndex];
    float3 P = mul(float4(input.position, 1.0), gWorld).xyz;
    float3 N = mul(normalize(input.normal), (float3x3)gWorldIT);
    float3 E = normalize(gViewInverse[3].xyz - P);
    LightSums sums = ComputeLighting(N, E, P, material.Glossiness);
    output.position = mul(float4(input.position, 1.0), gWorldViewProj);
    output.color = saturate(sums.diffuse * material.DiffuseColor + sums.specular * material.SpecularColor);
    output.uv = input.uv;
    output.materialIndex = input.materialIndex;
    output.textureIndex = input.textureIndex;
    output.renderState = input.renderState;
    return output;
}

// Textures are chosen among literal indices; any other index draws white.
float3 BaseTextureColor(int index, float2 uv) {
    float3 color = float3(1.0, 1.0, 1.0);
    [unroll] for (int i = 0; i < TEXTURE_COUNT; ++i) {
        if (i == index) {
            color = gBaseTextures[i].Sample(gBaseTextureSampler, uv).rgb;
        }
    }
    return color;
}

float4 PS_MultiDrawBasicMaterial(PixelInput input) : SV_Target0 {
    float3 tint = gMaterials[input.materialIndex].TintColor.rgb;
    return float4(input.color * BaseTextureColor(input.textureIndex, input.uv) * tint, 1.0);
}

technique11 Main {
    pass P0 {
        SetVertexShader(CompileShader(vs_5_0, VS_MultiDrawBasicMaterial()));
        SetGeometryShader(NULL);
        SetPixelShader(CompileShader(ps_5_0, PS_MultiDrawBasicMaterial()));
    }
}
