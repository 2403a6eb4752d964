// The multi-draw Sorbel material for Direct3D 11: every object of a batch shaded with the uber advanced
// material model, each pixel reading its material from the record table. What the uber effect compiles into
// variants are branches on the record's bits here, so the program has a single variant.

// The table sizes may be lowered where a device has fewer texture units.
#ifndef MAX_MATERIALS
    #define MAX_MATERIALS 150
#endif
#ifndef MAX_COLOR_TEXTURES
    #define MAX_COLOR_TEXTURES 40
#endif
#ifndef MAX_BUMP_TEXTURES
    #define MAX_BUMP_TEXTURES 20
#endif
#ifndef MAX_SHADOW
    #define MAX_SHADOW 8
#endif
#ifndef LIGHT_COUNT
    #define LIGHT_COUNT 8
#endif

// RenderOption bits.
#define SPECULAR_IS_METAL 0x1
#define REFLECT_ENVIRONMENT 0x2
#define IS_DECALAPPEARANCE 0x4
#define BUMPMAP_IS_NORMAL 0x8
#define BUMPMAP2_IS_NORMAL 0x10
#define BUMP_EXCLUDES_DIFFUSE 0x20
#define CUTOUT_OPACITY_VERTEX_ALPHA 0x40
#define IGNORE_NORMALS 0x80
#define ENERGY_CONSERVATION 0x100
#define UVCLIP_FLAG 0x200
#define ALPHA_TEST_ENABLED 0x400
#define USE_PHYSICALLY_BASED_DIFFUSE 0x800
#define DIFFUSE_AS_TRANSPARENT 0x1000

// RenderConfig bits.
#define BUMP_MAP 0x1
#define BUMP_MAP2 0x2
#define COMPUTE_ROUGHNESS 0x4
#define COMPUTE_SPECULAR 0x8
#define COMPUTE_ANISOTROPY 0x10
#define COMPUTE_CUTOUT 0x20
#define CUSTOM_REFLECTIVITY 0x40
#define FACE_FORWARD 0x80
#define PHONG_SPECULAR 0x100

// Bits of the image-based lighting configuration.
#define IBL_IRRADIANCE_LATLONG 1
#define IBL_IRRADIANCE_CUBE 2
#define IBL_GLOSS 4
#define IBL_RADIANCE_LATLONG 8
#define IBL_RADIANCE_CUBE 16
#define IBL_RADIANCE (IBL_RADIANCE_LATLONG | IBL_RADIANCE_CUBE)

#define UBER_SHADOW_TYPE_NONE 0
#define UBER_SHADOW_TYPE_PCF 1
#define UBER_SHADOW_TYPE_CSM4 2
#define UBER_SHADOW_TYPE_VSM 3
#define UBER_SHADOW_TYPE_EVSM 4
#define UBER_SHADOW_TYPE_OMNI 5
#define UBER_SHADOW_TYPE_OMNI_VSM 6
#define UBER_SHADOW_TYPE_OMNI_EVSM 7

#define PI 3.141592654
#define LIGHT_RANGE 100000.0

// One material, 336 bytes, as the instance's table holds it; an index of -1 means no map.
struct SorbelMaterial {
    float3 EmissiveColor;
    float AmbientLevel;
    float IndexOfRefraction;
    int BumpMapIndex;
    int BumpMap2Index;
    int DiffuseBlendMethod;
    float3 DiffuseColor;
    int DiffuseColorMapIndex;
    float3 DiffuseColor2;
    int DiffuseColor2MapIndex;
    float LerpFactor;
    int LerpFactorIndex;
    float DiffuseLevel;
    int DiffuseLevelMapIndex;
    float DiffuseRoughness;
    float SpecularGlossiness;
    int SpecularGlossinessMapIndex;
    int HighLightType;
    float3 SpecularColor;
    int SpecularColorMapIndex;
    float SpecularLevel;
    int SpecularLevelMapIndex;
    float SpecularLevel2;
    int SpecularLevel2MapIndex;
    float f0;
    int f0MapIndex;
    float f02;
    int f02MapIndex;
    float f1;
    int f1MapIndex;
    float Anisotropy;
    float TransparencyLevelFade;
    float3 TransparencyColor;
    int TransparencyColorMapIndex;
    float3 TransparencyColor2;
    int TransparencyColor2MapIndex;
    float TransparencyLevel;
    int TransparencyLevelMapIndex;
    float TransparencyLevel2;
    int TransparencyLevel2MapIndex;
    float BumpAmount;
    int BumpAmountMapIndex;
    float BumpAmount2;
    int BumpAmount2MapIndex;
    row_major float4x4 UVClipTransform; // as the host stores it
    int4 BlendMethod; // specular level, reflectivity at normal angle, transparency colour and level
    float4 TintColor;
    float CutoutOpacity;
    int CutoutOpacityMapIndex;
    uint RenderOption;
    uint RenderConfig;
};

struct LightRecord {
    float4 Color;
    float4 AmbColor;
    float4 SpecColor;
    float4 Dir; // towards the light
    float4 Pos;
    float4 Atten; // constant, linear, quadratic
    float4 Cone;  // cosines of full intensity and of the cut-off
};

struct IBL_Irradiance {
    float4x4 EnvironmentIrradianceMapTransform;
    float3 EnvironmentIrradianceMapGain;
};

struct IBL_Gloss {
    float4x4 EnvironmentGlossyMapTransform;
    float3 EnvironmentGlossyMapGain;
    float EnvironmentGlossyReflectionCoeff;
    int EnvironmentGlossyMinExponent;
    int EnvironmentGlossyMaxExponent;
    int EnvironmentGlossyExponentCount;
};

struct IBL_Radiance {
    float4x4 EnvironmentRadianceMapTransform;
    float3 EnvironmentRadianceMapGain;
    float EnvironmentRadianceReflectionCoeff;
};

float4x4 WorldGlobal : World;
float4x4 WorldITGlobal : WorldInverseTranspose;
float4x4 WorldViewProj : worldviewprojection;
float3 cameraPosition : worldcameraposition;
float3 viewDirection : viewdirection;
bool localviewer : localviewer;
float DepthPriority : DepthPriority;
int IBL_Config : IBLConfig = 0;
float3 AmbientColor : UberAmbientColor = float3(0.1, 0.1, 0.1);
float UnlitScale : UnlitScale;

StructuredBuffer<SorbelMaterial> gMaterials : MultiDrawSorbelMaterialArray;
Texture2D gColorMapArray[MAX_COLOR_TEXTURES] : MultiDrawSorbelColorTextureArray;
float4x4 gColorTransformArray[MAX_COLOR_TEXTURES] : MultiDrawSorbelColorTransformArray;
float3 gColorBrightnessArray[MAX_COLOR_TEXTURES] : MultiDrawSorbelColorBrightnessArray;
int gColorInvertArray[MAX_COLOR_TEXTURES] : MultiDrawSorbelColorInvertArray;
Texture2D gBumpMapArray[MAX_BUMP_TEXTURES] : MultiDrawSorbelBumpTextureArray;
float4x4 gBumpTransformArray[MAX_BUMP_TEXTURES] : MultiDrawSorbelBumpTransformArray;
float2 gBumpMapOffsetArray[MAX_BUMP_TEXTURES] : MultiDrawSorbelBumpMapOffsetArray;
int gBumpMapInvertArray[MAX_BUMP_TEXTURES] : MultiDrawSorbelBumpMapInvertArray;
SamplerState gMultiDrawMapSamp : MultiDrawMapSampler;

LightRecord gLightList[LIGHT_COUNT] : LightArray;
int gNumDirectionalLights : DirLightCount = 1;
int gNumPointLights : PointLightCount = 0;
int gNumSpotLights : SpotLightCount = 0;

// Indexed by the light's place in the light list.
Texture2D g_8_UberShadowMapArray[MAX_SHADOW] : UberShadowMapArray;
TextureCube g_8_UberCubeShadowMapArray[MAX_SHADOW] : UberCubeShadowMapArray;
int g_UberShadowMapTypeArray[MAX_SHADOW] : UberShadowMapTypeArray;
int g_UberShadowMapSizeArray[MAX_SHADOW] : UberShadowMapSizeArray;
float4 g_UberCSMDepthSplitsArray[MAX_SHADOW] : UberCSMDepthSplitsArray;
float4x4 g_UberCSMShadowMapXFormArray[MAX_SHADOW * 4] : UberCSMShadowMapXFormArray;
float g_UberShadowMapBorderArray[MAX_SHADOW] : UberShadowMapBorderArray;
float g_UberShadowMapThresholdArray[MAX_SHADOW] : UberShadowMapThresholdArray;
float2 g_UberShadowMapRangeArray[MAX_SHADOW] : UberShadowMapRangeArray;
float4x4 g_UberShadowMapLightViewXFormArray[MAX_SHADOW] : UberShadowMapLightViewXFormArray;
float4x4 g_UberShadowMapXFormArray[MAX_SHADOW] : UberShadowmapXformArray;
float2 g_UberShadowMapExpFactorArray[MAX_SHADOW] : UberShadowMapExpFactorArray;
SamplerState g_UberShadowMapPointSampler : UberShadowMapPointSampler;
SamplerState g_UberShadowMapLinearSampler : UberShadowMapLinearSampler;
float3 g_UberShadowMapShadowColor : UberShadowMapShadowColor;
float g_UberShadowMapShadowDensity : UberShadowMapShadowDensity;

Texture2D environmentIrradianceLatLongMap : EnvironmentIrradianceMap;
TextureCube environmentIrradianceCubeMap : EnvironmentIrradianceMap;
SamplerState environmentIrradianceMapSampler : EnvironmentIrradianceMapSampler;
IBL_Irradiance iblIrradiance : IBLIrradiance;
Texture3D environmentGlossyMap : EnvironmentGlossyMap;
SamplerState environmentGlossyMapSampler : EnvironmentGlossyMapSampler;
IBL_Gloss iblGloss : IBLGloss;
Texture2D environmentRadianceLatLongMap : EnvironmentRadianceMap;
TextureCube environmentRadianceCubeMap : EnvironmentRadianceMap;
SamplerState environmentRadianceMapSampler : EnvironmentRadianceMapSampler;
IBL_Radiance iblRadiance : IBLRadiance;

struct VS_INPUT {
    float3 Pm : POSITION;
    float3 Nm : NORMAL;
    float3 Tm : TANGENT;
    float3 Bm : BINORMAL;
    float2 U0 : TEXCOORD0;
    int MaterialIndex : TEXCOORD1;
};

struct VS_OUTPUT {
    float4 P : SV_Position;
    float2 U0 : TEXCOORD0;
    float3 Tw : TEXCOORD1;
    float3 Bw : TEXCOORD2;
    float3 Nw : TEXCOORD3;
    float3 VwLocal : TEXCOORD4;
    float3 Pw : TEXCOORD5;
    float3 Vw : TEXCOORD6;
    nointerpolation int MaterialIndex : TEXCOORD7;
};

VS_OUTPUT VS_MultiDrawSorbel(VS_INPUT input) {
    VS_OUTPUT output;
    output.Tw = mul(float4(input.Tm, 0.0), WorldGlobal).xyz;
    output.Bw = mul(float4(input.Bm, 0.0), WorldGlobal).xyz;
    output.Nw = mul(float4(input.Nm, 0.0), WorldITGlobal).xyz;
    output.U0 = input.U0;
    output.MaterialIndex = input.MaterialIndex;
    output.Pw = mul(float4(input.Pm, 1.0), WorldGlobal).xyz;
    output.Vw = cameraPosition - output.Pw;
    output.VwLocal = localviewer ? output.Vw : -viewDirection;
    output.P = mul(float4(input.Pm, 1.0), WorldViewProj);
    output.P.z = output.P.z - output.P.w * DepthPriority;
    return output;
}

float Average(float3 c) {
    return (c.r + c.g + c.b) / 3.0;
}

// Textures are chosen among literal indices; an index outside the array gives white.
float4 SampleColorTexture(int k, float2 st) {
    float4 c = float4(1.0, 1.0, 1.0, 1.0);
    [unroll] for (int i = 0; i < MAX_COLOR_TEXTURES; ++i) {
        if (i == k) {
            c = gColorMapArray[i].Sample(gMultiDrawMapSamp, st);
        }
    }
    return c;
}

// An index outside the array gives black.
float4 SampleBumpTexture(int k, float2 st) {
    float4 c = float4(0.0, 0.0, 0.0, 1.0);
    [unroll] for (int i = 0; i < MAX_BUMP_TEXTURES; ++i) {
        if (i == k) {
            c = gBumpMapArray[i].Sample(gMultiDrawMapSamp, st);
        }
    }
    return c;
}

float4 ColorMapValue(int k, float2 uv) {
    if (k < 0 || k >= MAX_COLOR_TEXTURES) {
        return float4(1.0, 1.0, 1.0, 1.0);
    }
    float2 st = mul(float4(uv, 0.0, 1.0), gColorTransformArray[k]).xy;
    float4 c = SampleColorTexture(k, st);
    c.rgb = c.rgb * gColorBrightnessArray[k];
    if (gColorInvertArray[k] != 0) {
        c.rgb = 1.0 - c.rgb;
    }
    return c;
}

float FloatMapValue(int k, float2 uv) {
    return Average(ColorMapValue(k, uv).rgb);
}

// The literal, or the map value where the channel has a map.
float4 ColorChannel(float3 literal, int k, float2 uv) {
    return k != -1 ? ColorMapValue(k, uv) : float4(literal, 1.0);
}

float FloatChannel(float literal, int k, float2 uv) {
    return k != -1 ? FloatMapValue(k, uv) : literal;
}

float AdjustBumpAmount(float amount, int k) {
    bool invert = k >= 0 && k < MAX_BUMP_TEXTURES && gBumpMapInvertArray[k] != 0;
    return amount * (invert ? -0.01 : 0.01);
}

// One bump layer of map k and amount a over the frame T, B, N: a normal map, or a height map differenced
// over a pixel's width.
float3 Bump(bool isNormal, int k, float a, float2 uv, float3 T, float3 B, float3 N) {
    float4x4 transform = gBumpTransformArray[k];
    float2 st = mul(float4(uv, 0.0, 1.0), transform).xy;
    float2 o = max(abs(ddx(st)) + abs(ddy(st)), gBumpMapOffsetArray[k]);
    float3 s0 = SampleBumpTexture(k, st).rgb;
    if (isNormal) {
        float3 n = 2.0 * s0 - 1.0;
        return normalize(a * (n.x * T + n.y * B) + n.z * N);
    }
    float3x3 m = (float3x3)transform;
    float3 Tb = normalize(m[0].x * T + m[0].y * B + m[0].z * N);
    float3 Bb = normalize(m[1].x * T + m[1].y * B + m[1].z * N);
    float h = Average(s0);
    float2 d = float2((h - Average(SampleBumpTexture(k, st + float2(o.x, 0.0)).rgb)) / o.x,
                      (h - Average(SampleBumpTexture(k, st + float2(0.0, o.y)).rgb)) / o.y);
    return normalize(N + (d.x * Tb + d.y * Bb) * a);
}

float3 Tint(float3 s, float3 t) {
    float3 o;
    o.r = s.r < 0.5 ? 2.0 * s.r * t.r : 1.0 - 2.0 * (1.0 - s.r) * (1.0 - t.r);
    o.g = s.g < 0.5 ? 2.0 * s.g * t.g : 1.0 - 2.0 * (1.0 - s.g) * (1.0 - t.g);
    o.b = s.b < 0.5 ? 2.0 * s.b * t.b : 1.0 - 2.0 * (1.0 - s.b) * (1.0 - t.b);
    float3 r = lerp(s, o, 0.5);
    return lerp(r, t * r, 0.5);
}

float4 Blend(float4 c0, float4 c1, float f, int method) {
    switch (method) {
        case 1: return float4(c0.rgb * c1.rgb, c0.a);
        case 2: return float4(c0.r * c1.a, c0.r * c1.a, c0.r * c1.a, c0.r * c1.a);
        case 3: return float4(lerp(c0.rgb, c1.rgb, c1.a * f), c0.a);
        case 4: return float4(lerp(c0.rgb, c1.rgb, c1.a * c1.a), c0.a);
        case 5: {
            float v = lerp(c0.r, Average(c1.rgb), f);
            return float4(v, v, v, v);
        }
        case 6: return c0 * c1;
        case 7: return float4(c0.rgb, c0.a * c1.a);
        case 8: return float4(Tint(c0.rgb, c1.rgb), c0.a);
        default: return c0;
    }
}

float Blend1(float v, float4 c1, float f, int method) {
    if (method == 2) {
        return v * c1.a;
    }
    if (method == 5) {
        return lerp(v, Average(c1.rgb), f);
    }
    return v;
}

// The lobes, from the saturated (N.L, N.V, N.H, V.H).
float blinnPhongSpecular(float4 NL_NV_NH_VH, float glossiness) {
    return pow(NL_NV_NH_VH.z, 128.0 * glossiness);
}

#define EPSILON 1e-6
#define SOFTEN_MAX 80.0
#define FOUR_PI (4.0 * 3.141592654)

float Soften(float g) {
    return g > SOFTEN_MAX ? SOFTEN_MAX + sqrt(g - SOFTEN_MAX) : g;
}

float wardSpecularIso(float3 N, float3 H, float4 NL_NV_NH_VH, float glossiness) {
    float x = NL_NV_NH_VH.x, y = NL_NV_NH_VH.y, z = NL_NV_NH_VH.z;
    if (x * y < EPSILON) {
        return 0.0;
    }
    float denom = FOUR_PI * sqrt(x * y);
    float NH2 = z * z;
    float3 proj = H - z * N;
    float p2 = dot(proj, proj);
    float g = Soften(exp2(8.0 * glossiness));
    float weights[3] = {0.5, 1.0, 1.5};
    float sum = 0.0;
    for (int k = 0; k < 3; ++k) {
        float gk = g / exp2(float(k));
        sum += weights[k] * exp(-(gk * gk * p2) / NH2) * gk * gk / denom;
    }
    return sum * x;
}

float wardSpecularAniso(float4 NL_NV_NH_VH, float2 HTHB, float glossiness, float anisotropy) {
    float x = NL_NV_NH_VH.x, y = NL_NV_NH_VH.y, z = NL_NV_NH_VH.z;
    if (x * y < EPSILON) {
        return 0.0;
    }
    float denom = FOUR_PI * sqrt(x * y);
    float2 h = HTHB * HTHB;
    float NH2 = z * z;
    float gT = exp2(8.0 * glossiness);
    float gB = Soften(gT * anisotropy);
    gT = Soften(gT);
    float weights[3] = {0.5, 1.0, 1.5};
    float sum = 0.0;
    for (int k = 0; k < 3; ++k) {
        float scale = exp2(float(k));
        float gTk = gT / scale, gBk = gB / scale;
        sum += weights[k] * exp(-(h.x * gTk * gTk + h.y * gBk * gBk) / NH2) * gTk * gBk / denom;
    }
    return sum * x;
}

// The material's lighting terms merged into the final colour and alpha.
float4 AMCombine(float c, float3 Ce, float Ka, float3 La, float3 Ei, float Kd, float3 Cd, float3 Ld, float Ks,
                 float Fs, float3 Cs, float3 Ls, float3 Es, float3 Ct, float t, float4 extra,
                 bool extraOverrideAlpha, float u, bool energyConservation, bool specularIsMetal) {
    float reflectEnergy = 0.0, transpEnergy = 0.0, diffuseEnergy = 0.0;
    if (energyConservation) {
        reflectEnergy = Ks * dot(Cs, float3(1.0 / 3.0, 1.0 / 3.0, 1.0 / 3.0)) * Fs;
        transpEnergy = 0.8 * t * (1.0 - reflectEnergy);
        diffuseEnergy = 1.0 - transpEnergy - reflectEnergy;
    }
    float3 emissive = u * Ce;
    Cd = lerp(Cd, Ct, t);
    if (specularIsMetal) {
        Kd = Kd * (1.0 - dot(Cs, float3(0.212671, 0.715160, 0.072169)) * Ks * Fs);
    }
    Kd = lerp(Kd, 1.0, t);
    float E = energyConservation ? diffuseEnergy : 1.0;
    float3 diffuse = Kd * Cd * (Ld + Ei) * E;
    float3 ambient = u * Ka * Cd * La * E;
    float3 S = specularIsMetal ? Cd * Cs : Cs;
    float3 specular = Ks * Fs * S * (Ls + u * Es);
    float alpha = energyConservation ? 1.0 - transpEnergy : 1.0 - 0.5 * t;
    float3 color = ambient + diffuse + specular;
    if (energyConservation) {
        color = color / alpha;
    }
    return float4(emissive + color, extraOverrideAlpha ? c * extra.a : alpha * c * extra.a);
}

// Shadows: 1 lit, 0 in shadow.
float DepthTest(int i, float2 uv, float depth) {
    return depth <= g_8_UberShadowMapArray[i].SampleLevel(g_UberShadowMapPointSampler, uv, 0.0).r ? 1.0 : 0.0;
}

float FilteredDepthTest(int i, float2 uv, float depth, float size) {
    float texel = 1.0 / size;
    float2 f = frac(size * uv);
    float a = DepthTest(i, uv, depth), b = DepthTest(i, uv + float2(texel, 0.0), depth);
    float c = DepthTest(i, uv + float2(0.0, texel), depth), d = DepthTest(i, uv + float2(texel, texel), depth);
    return lerp(lerp(a, b, f.x), lerp(c, d, f.x), f.y);
}

bool OutsideUnitCube(float3 p) {
    return any(p < -1.0) || any(p > 1.0);
}

float ChebyshevBound(float depth, float2 moments, float minVariance) {
    float p = depth <= moments.x ? 1.0 : 0.0;
    float variance = max(moments.y - moments.x * moments.x, minVariance);
    float d = depth - moments.x;
    return max(p, variance / (variance + d * d));
}

float VarianceShadow(int i, float depth, float4 m) {
    float theta = g_UberShadowMapThresholdArray[i];
    return saturate((ChebyshevBound(depth, m.xy, 1e-6) - theta) / (1.0 - theta));
}

float ExponentialVarianceShadow(int i, float depth, float4 m) {
    float2 c = g_UberShadowMapExpFactorArray[i];
    float positive = exp(c.x * depth);
    float negative = -exp(-c.y * depth);
    float bound = min(ChebyshevBound(positive, m.xy, 1e-3 * positive * positive),
                      ChebyshevBound(negative, m.zw, 1e-6));
    float theta = g_UberShadowMapThresholdArray[i];
    return saturate((bound - theta) / (1.0 - theta));
}

float3 ProjectedPoint(float4x4 transform, float3 Pw) {
    float4 Pl = mul(float4(Pw, 1.0), transform);
    return Pl.xyz / Pl.w;
}

float ShadowValue(int i, int type, float3 Pw, float3 Vw, float3 lightPosition) {
    float2 range = g_UberShadowMapRangeArray[i];
    float size = float(g_UberShadowMapSizeArray[i]);
    float texel = 1.0 / size;
    if (type >= UBER_SHADOW_TYPE_OMNI) {
        float3 dv = Pw - lightPosition;
        float distance = saturate((length(dv) - range.x) / (range.y - range.x));
        if (type == UBER_SHADOW_TYPE_OMNI) {
            float stored = g_8_UberCubeShadowMapArray[i].SampleLevel(g_UberShadowMapPointSampler, dv, 0.0).r;
            return distance <= stored ? 1.0 : 0.0;
        }
        float4 m = g_8_UberCubeShadowMapArray[i].SampleLevel(g_UberShadowMapLinearSampler, dv, 0.0);
        return type == UBER_SHADOW_TYPE_OMNI_VSM ? VarianceShadow(i, distance, m)
                                                 : ExponentialVarianceShadow(i, distance, m);
    }
    float z = mul(float4(Pw, 1.0), g_UberShadowMapLightViewXFormArray[i]).z;
    float depth = saturate((z - range.x) / (range.y - range.x));
    if (type == UBER_SHADOW_TYPE_CSM4) {
        float viewDepth = -dot(Vw, viewDirection);
        float4 splits = g_UberCSMDepthSplitsArray[i];
        int k = clamp(int(viewDepth > splits.x) + int(viewDepth > splits.y) + int(viewDepth > splits.z) +
                          int(viewDepth > splits.w),
                      0, 3);
        float3 Pn = ProjectedPoint(g_UberCSMShadowMapXFormArray[4 * i + k], Pw);
        if (OutsideUnitCube(Pn)) {
            return 1.0;
        }
        float2 quadrant = float2(k % 2 == 0 ? 0.25 : 0.75, k <= 1 ? 0.25 : 0.75);
        float2 uv = Pn.xy * float2(0.25, -0.25) + quadrant - 0.5 * texel;
        return FilteredDepthTest(i, uv, Pn.z, size);
    }
    float3 Pn = ProjectedPoint(g_UberShadowMapXFormArray[i], Pw);
    if (type == UBER_SHADOW_TYPE_PCF) {
        if (OutsideUnitCube(Pn)) {
            return 1.0;
        }
        float2 uv = Pn.xy * float2(0.5, -0.5) + 0.5 - 0.5 * texel;
        return FilteredDepthTest(i, uv, Pn.z, size);
    }
    float border = g_UberShadowMapBorderArray[i];
    if (any(Pn.xy - border < -1.0) || any(Pn.xy + border > 1.0)) {
        return 1.0;
    }
    float4 m = g_8_UberShadowMapArray[i].SampleLevel(g_UberShadowMapLinearSampler,
                                                      Pn.xy * float2(0.5, -0.5) + 0.5, 0.0);
    return type == UBER_SHADOW_TYPE_VSM ? VarianceShadow(i, depth, m) : ExponentialVarianceShadow(i, depth, m);
}

struct LightTerms {
    float3 L;
    float3 diffuse;
    float3 specular;
};

LightTerms LightAt(int i, float3 Pw) {
    LightRecord light = gLightList[i];
    LightTerms terms;
    terms.diffuse = light.Color.rgb;
    terms.specular = light.SpecColor.rgb;
    if (i < gNumDirectionalLights) {
        terms.L = normalize(light.Dir.xyz);
        return terms;
    }
    float3 D = light.Pos.xyz - Pw;
    float d = length(D);
    float e = d + 1.0;
    float3 a = light.Atten.xyz;
    terms.L = normalize(D);
    float scale;
    if (i < gNumDirectionalLights + gNumPointLights) {
        scale = d > LIGHT_RANGE ? 0.0 : 1.0 / (a.x + e * (a.y + e * a.z) + 0.000001);
    } else {
        float cone = smoothstep(light.Cone.y, light.Cone.x, dot(terms.L, light.Dir.xyz));
        scale = cone * (d > LIGHT_RANGE ? 0.0 : 1.0 / (a.x + e * (a.y + e * a.z)));
    }
    terms.diffuse *= scale;
    terms.specular *= scale;
    return terms;
}

float4 Geometry(float3 N, float3 L, float3 V, float3 H) {
    return saturate(float4(dot(N, L), dot(N, V), dot(N, H), dot(V, H)));
}

float2 LatLong(float3 r) {
    return float2(atan2(r.x, -r.z) / (2.0 * PI) + 0.5, -asin(r.y) / PI + 0.5);
}

float3 Irradiance(float3 Nd) {
    float3 n = mul(float4(Nd, 0.0), iblIrradiance.EnvironmentIrradianceMapTransform).xyz;
    float3 gain = iblIrradiance.EnvironmentIrradianceMapGain;
    if ((IBL_Config & IBL_IRRADIANCE_LATLONG) != 0) {
        float2 st = LatLong(normalize(n));
        st.y = clamp(st.y, 0.01, 0.99);
        return gain * environmentIrradianceLatLongMap.Sample(environmentIrradianceMapSampler, st).rgb;
    }
    if ((IBL_Config & IBL_IRRADIANCE_CUBE) != 0) {
        return gain * environmentIrradianceCubeMap.SampleLevel(environmentIrradianceMapSampler, n, 0.0).rgb;
    }
    return float3(0.0, 0.0, 0.0);
}

float3 SpecularEnvironment(float3 V, float3 Ns, float glossiness) {
    bool gloss = (IBL_Config & IBL_GLOSS) != 0;
    bool radiance = (IBL_Config & IBL_RADIANCE) != 0;
    if (!gloss && !radiance) {
        return float3(0.0, 0.0, 0.0);
    }
    float logExponent = log2(3200.0 * pow(glossiness, 5.0));
    float3 R = 2.0 * dot(V, Ns) * Ns - V;
    float3 glossValue = float3(0.0, 0.0, 0.0);
    float logMax = log2(float(iblGloss.EnvironmentGlossyMaxExponent));
    if (gloss) {
        float3 r = mul(float4(R, 0.0), iblGloss.EnvironmentGlossyMapTransform).xyz;
        float2 st = LatLong(r);
        st.y = clamp(st.y, 0.01, 0.99);
        float logMin = log2(float(iblGloss.EnvironmentGlossyMinExponent));
        float level = (clamp(logExponent - logMin, 0.0, logMax - logMin) + 0.5) /
                      float(iblGloss.EnvironmentGlossyExponentCount);
        glossValue = iblGloss.EnvironmentGlossyMapGain * iblGloss.EnvironmentGlossyReflectionCoeff *
                     environmentGlossyMap.SampleLevel(environmentGlossyMapSampler, float3(st, level), 0.0).rgb;
    }
    float3 radianceValue = float3(0.0, 0.0, 0.0);
    if (radiance) {
        float3 r = mul(float4(R, 0.0), iblRadiance.EnvironmentRadianceMapTransform).xyz;
        float3 sample = (IBL_Config & IBL_RADIANCE_CUBE) != 0
                            ? environmentRadianceCubeMap.SampleLevel(environmentRadianceMapSampler, r, 0.0).rgb
                            : environmentRadianceLatLongMap
                                  .SampleLevel(environmentRadianceMapSampler, LatLong(r), 0.0)
                                  .rgb;
        radianceValue = iblRadiance.EnvironmentRadianceMapGain * iblRadiance.EnvironmentRadianceReflectionCoeff *
                        sample;
    }
    if (gloss && radiance) {
        return logExponent > logMax ? lerp(glossValue, radianceValue, saturate(0.5 * (logExponent - logMax)))
                                    : glossValue;
    }
    return gloss ? glossValue : radianceValue;
}

float4 PS_MultiDrawSorbel(VS_OUTPUT input) : SV_Target0 {
    SorbelMaterial m = gMaterials[input.MaterialIndex];
    uint options = m.RenderOption, config = m.RenderConfig;
    float2 uv = input.U0;
    float3 T = normalize(input.Tw), B = normalize(input.Bw), N0 = normalize(input.Nw);
    float3 Vl = normalize(input.VwLocal);

    if ((options & UVCLIP_FLAG) != 0) {
        float3 p = mul(float4(uv, 0.0, 1.0), m.UVClipTransform).xyz;
        clip(p);
        clip(1.0 - p);
    }

    float3 N1 = N0;
    if ((config & BUMP_MAP) != 0) {
        float a = AdjustBumpAmount(FloatChannel(m.BumpAmount, m.BumpAmountMapIndex, uv), m.BumpMapIndex);
        N1 = Bump((options & BUMPMAP_IS_NORMAL) != 0, m.BumpMapIndex, a, uv, T, B, N0);
    }
    float3 N2 = N1;
    if ((config & BUMP_MAP2) != 0) {
        float a = AdjustBumpAmount(FloatChannel(m.BumpAmount2, m.BumpAmount2MapIndex, uv), m.BumpMap2Index);
        N2 = Bump((options & BUMPMAP2_IS_NORMAL) != 0, m.BumpMap2Index, a, uv, T, B, N1);
    }
    bool bumpExcludesDiffuse = (options & BUMP_EXCLUDES_DIFFUSE) != 0;
    float3 Ns = N2;
    float3 Nd = bumpExcludesDiffuse ? N1 : N2;

    float orenNayarA = 1.0, orenNayarB = 0.0;
    if (m.DiffuseRoughness > 0.0) {
        float r2 = m.DiffuseRoughness * m.DiffuseRoughness;
        orenNayarA = 1.0 - 0.5 * r2 / (r2 + 0.33);
        orenNayarB = 0.45 * r2 / (r2 + 0.09);
    }

    float f = FloatChannel(m.LerpFactor, m.LerpFactorIndex, uv);
    float3 Cd = Blend(ColorChannel(m.DiffuseColor, m.DiffuseColorMapIndex, uv),
                      ColorChannel(m.DiffuseColor2, m.DiffuseColor2MapIndex, uv), f, m.DiffuseBlendMethod)
                    .rgb;
    float Kd = FloatChannel(m.DiffuseLevel, m.DiffuseLevelMapIndex, uv);

    bool computeSpecular = (config & COMPUTE_SPECULAR) != 0;
    float3 Cs = float3(0.0, 0.0, 0.0);
    float Ks = 1.0, g = 0.0;
    if (computeSpecular) {
        Cs = ColorChannel(m.SpecularColor, m.SpecularColorMapIndex, uv).rgb;
        Ks = FloatChannel(m.SpecularLevel, m.SpecularLevelMapIndex, uv);
        if (m.BlendMethod.x != 0) {
            if (m.SpecularLevel2MapIndex != -1) {
                float s = FloatMapValue(m.SpecularLevel2MapIndex, uv);
                Ks = Blend1(Ks, float4(s, s, s, s), f, m.BlendMethod.x);
            } else {
                Ks = lerp(Ks, m.SpecularLevel2, f);
            }
        }
        g = FloatChannel(m.SpecularGlossiness, m.SpecularGlossinessMapIndex, uv);
    }

    float c = m.CutoutOpacity;
    if ((config & COMPUTE_CUTOUT) != 0) {
        c = FloatChannel(c, m.CutoutOpacityMapIndex, uv);
        clip(c < 0.01 ? -1.0 : 1.0);
    }

    bool customReflectivity = computeSpecular && (config & CUSTOM_REFLECTIVITY) != 0;
    float F0 = m.f0, F1 = m.f1;
    if (customReflectivity) {
        F0 = FloatChannel(F0, m.f0MapIndex, uv);
        if (m.BlendMethod.y != 0) {
            if (m.f02MapIndex != -1) {
                float s = FloatMapValue(m.f02MapIndex, uv);
                F0 = Blend1(F0, float4(s, s, s, s), f, m.BlendMethod.y);
            } else {
                F0 = lerp(F0, m.f02, f);
            }
        }
        F1 = FloatChannel(F1, m.f1MapIndex, uv);
    }

    float3 Ct = (options & DIFFUSE_AS_TRANSPARENT) != 0
                    ? Cd
                    : Blend(ColorChannel(m.TransparencyColor, m.TransparencyColorMapIndex, uv),
                            ColorChannel(m.TransparencyColor2, m.TransparencyColor2MapIndex, uv), f,
                            m.BlendMethod.z)
                          .rgb;
    float t = FloatChannel(m.TransparencyLevel, m.TransparencyLevelMapIndex, uv);
    if (m.BlendMethod.w != 0) {
        float s = m.TransparencyLevel2MapIndex != -1 ? FloatMapValue(m.TransparencyLevel2MapIndex, uv) : 0.0;
        float4 t2 = m.TransparencyLevel2MapIndex != -1
                        ? float4(s, s, s, s)
                        : float4(m.TransparencyLevel2, m.TransparencyLevel2, m.TransparencyLevel2, 1.0);
        t = Blend1(t, t2, m.TransparencyLevelFade, m.BlendMethod.w);
    }

    float3 V = normalize(input.Vw);
    float3 Ei = Irradiance(Nd);
    float3 Es = SpecularEnvironment(V, Ns, m.SpecularGlossiness);

    float3 Ld = float3(0.0, 0.0, 0.0), Ls = float3(0.0, 0.0, 0.0);
    int lightCount = gNumDirectionalLights + gNumPointLights + gNumSpotLights;
    bool physicallyBased = (options & USE_PHYSICALLY_BASED_DIFFUSE) != 0;
    [unroll] for (int i = 0; i < LIGHT_COUNT; ++i) {
        if (i < lightCount) {
            LightTerms light = LightAt(i, input.Pw);
            int type = i < MAX_SHADOW ? g_UberShadowMapTypeArray[i] : UBER_SHADOW_TYPE_NONE;
            if (type != UBER_SHADOW_TYPE_NONE) {
                float v = ShadowValue(i, type, input.Pw, input.Vw, gLightList[i].Pos.xyz);
                float s = lerp(1.0 - g_UberShadowMapShadowDensity, 1.0, v);
                light.diffuse = lerp(g_UberShadowMapShadowColor, light.diffuse, s);
                light.specular *= s;
            }
            float3 L = light.L;
            float3 H = normalize(L + Vl);
            float4 G = Geometry(Nd, L, Vl, H);
            float diffuse = G.x;
            if ((config & COMPUTE_ROUGHNESS) != 0) {
                float q = sqrt((1.0 - G.x * G.x) * (1.0 - G.y * G.y)) / (0.0000001 + max(G.x, G.y));
                float cosine = saturate(dot(normalize(Vl - G.y * Nd), normalize(L - G.x * Nd)));
                diffuse = G.x * (orenNayarA + orenNayarB * cosine * q);
            }
            Ld += diffuse * light.diffuse * (physicallyBased ? 1.0 / 3.141592654 : 1.0);
            if (computeSpecular) {
                float4 Gs = bumpExcludesDiffuse ? Geometry(Ns, L, Vl, H) : G;
                float D = (config & PHONG_SPECULAR) != 0 ? blinnPhongSpecular(Gs, g)
                          : (config & COMPUTE_ANISOTROPY) != 0
                              ? wardSpecularAniso(Gs, float2(dot(H, T), dot(H, B)), g, m.Anisotropy)
                              : wardSpecularIso(Ns, H, Gs, g);
                Ls += D * light.specular;
            }
        }
    }

    // The falloff takes N.V from the specular normal, with or without lights.
    float Fs = 0.5;
    if (computeSpecular) {
        float y = saturate(dot(Ns, Vl));
        float grazing = pow(1.0 - y, 5.0);
        if (customReflectivity) {
            Fs = lerp(F0, F1, grazing);
        } else {
            float eta = m.IndexOfRefraction;
            float f0 = ((eta - 1.0) / (eta + 1.0)) * ((eta - 1.0) / (eta + 1.0));
            Fs = f0 + (1.0 - f0) * grazing;
        }
    }

    // An extra alpha of 1 keeps the material's own alpha.
    float4 color = AMCombine(c, m.EmissiveColor, m.AmbientLevel, AmbientColor, Ei, Kd, Cd, Ld, Ks, Fs, Cs, Ls, Es,
                             Ct, t, float4(0.0, 0.0, 0.0, 1.0), false, UnlitScale,
                             (options & ENERGY_CONSERVATION) != 0, (options & SPECULAR_IS_METAL) != 0);
    return color * m.TintColor;
}

technique11 Main {
    pass P0 {
        SetVertexShader(CompileShader(vs_5_0, VS_MultiDrawSorbel()));
        SetGeometryShader(NULL);
        SetPixelShader(CompileShader(ps_5_0, PS_MultiDrawSorbel()));
    }
}
