// The parameters of the uber advanced material: its own values, which the effect copies in by semantic,
// and the system values that the device binds. A variant declares only what its macros read.

#ifndef SORBEL_PARAMETERS_HLSLI
#define SORBEL_PARAMETERS_HLSLI

#define IDENTITY_4X4 float4x4(1.0, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 0.0, 1.0)

// A mapped channel declares its map and the map's companions instead of its value.
#define MAP_CONSTANTS(Name)                                                          \
    UNIFORM float4x4 g##Name##MapTransform : Name##MapTransform = IDENTITY_4X4;      \
    UNIFORM float3 g##Name##MapTint : Name##MapTint = float3(1.0, 1.0, 1.0);         \
    UNIFORM bool g##Name##MapInvert : Name##MapInvert = false;
#define MAP_RESOURCES(Name)               \
    Texture2D g##Name##Map : Name##Map; \
    SamplerState g##Name##MapSampler : Name##MapSampler;
#define SAMPLE_MAP(Name, uv) \
    AMSampleMap(g##Name##Map, g##Name##MapSampler, g##Name##MapTransform, g##Name##MapTint, g##Name##MapInvert, uv)

// ---- The material

BEGIN_CONSTANTS(AdvancedMaterial_GlobalParams, b4)
    UNIFORM float3 gEmissiveColor : EmissiveColor = float3(0.0, 0.0, 0.0);
    UNIFORM float gAmbientLevel : AmbientLevel = 1.0;
    UNIFORM bool gUsePhysicallyBasedDiffuse : UsePhysicallyBasedDiffuse = false;
    UNIFORM float gIndexOfRefraction : IndexOfRefraction = 1.5;
    UNIFORM bool gEnergyConservation : EnergyConservation = false;
    UNIFORM bool gSpecularIsMetal : SpecularIsMetal = false;
    UNIFORM bool gIsDecalAppearance : IsDecalAppearance = false;
    UNIFORM int gDiffuseBlendMethod : DiffuseBlendMethod = 0;
    UNIFORM int gSpecularLevelBlendMethod : SpecularLevelBlendMethod = 0;
    UNIFORM int gF0BlendMethod : F0BlendMethod = 0;
    UNIFORM int gTransparencyColorBlendMethod : TransparencyColorBlendMethod = 0;
    UNIFORM int gTransparencyLevelBlendMethod : TransparencyLevelBlendMethod = 0;
#ifdef COMPUTE_ROUGHNESS
    UNIFORM float gDiffuseRoughness : DiffuseRoughness = 0.2;
#endif
#ifdef COMPUTE_ANISO
    UNIFORM float gAnisotropy : Anisotropy = 1.0;
#endif

#if defined(DIFFUSE_COLOR_MAP)
    MAP_CONSTANTS(DiffuseColor)
#elif !defined(DIFFUSE_COLOR_VERTEX) && !defined(DIFFUSE_COLOR_EXTRA)
    UNIFORM float3 gDiffuseColor : DiffuseColor = float3(0.0, 0.0, 0.0);
#endif
#ifdef DIFFUSE_COLOR2_MAP
    MAP_CONSTANTS(DiffuseColor2)
#else
    UNIFORM float3 gDiffuseColor2 : DiffuseColor2 = float3(0.0, 0.0, 0.0);
#endif
#ifdef LERP_FACTOR_MAP
    MAP_CONSTANTS(LerpFactor)
#else
    UNIFORM float gLerpFactor : LerpFactor = 1.0;
#endif
#ifdef DIFFUSE_LEVEL_MAP
    MAP_CONSTANTS(DiffuseLevel)
#else
    UNIFORM float gDiffuseLevel : DiffuseLevel = 1.0;
#endif

#ifdef COMPUTE_SPECULAR
    #ifdef SPECULAR_COLOR_MAP
    MAP_CONSTANTS(SpecularColor)
    #else
    UNIFORM float3 gSpecularColor : SpecularColor = float3(0.0, 0.0, 0.0);
    #endif
    #ifdef SPECULAR_LEVEL_MAP
    MAP_CONSTANTS(SpecularLevel)
    #else
    UNIFORM float gSpecularLevel : SpecularLevel = 1.0;
    #endif
    #ifdef SPECULAR_LEVEL2_MAP
    MAP_CONSTANTS(SpecularLevel2)
    #else
    UNIFORM float gSpecularLevel2 : SpecularLevel2 = 1.0;
    #endif
    #ifdef SPECULAR_GLOSSINESS_MAP
    MAP_CONSTANTS(SpecularGlossiness)
    #else
    UNIFORM float gSpecularGlossiness : SpecularGlossiness = 1.0;
    #endif
#endif

#ifdef TRANSPARENCY_COLOR_MAP
    MAP_CONSTANTS(TransparencyColor)
#elif !defined(TRANSPARENCY_COLOR_VERTEX) && !defined(TRANSPARENCY_COLOR_EXTRA)
    UNIFORM float3 gTransparencyColor : TransparencyColor = float3(1.0, 1.0, 1.0);
#endif
#ifdef TRANSPARENCY_COLOR2_MAP
    MAP_CONSTANTS(TransparencyColor2)
#else
    UNIFORM float3 gTransparencyColor2 : TransparencyColor2 = float3(1.0, 1.0, 1.0);
#endif
#ifdef TRANSPARENCY_LEVEL_MAP
    MAP_CONSTANTS(TransparencyLevel)
#else
    UNIFORM float gTransparencyLevel : TransparencyLevel = 0.0;
#endif
#ifdef TRANSPARENCY_LEVEL2_MAP
    MAP_CONSTANTS(TransparencyLevel2)
#else
    UNIFORM float gTransparencyLevel2 : TransparencyLevel2 = 0.0;
#endif
    UNIFORM float gTransparencyLevelFade : TransparencyLevelFade = 0.0;

#ifdef CUTOUT_OPACITY_MAP
    MAP_CONSTANTS(CutoutOpacity)
#else
    UNIFORM float gCutoutOpacity : CutoutOpacity = 1.0;
#endif

#ifdef BUMPMAP
    UNIFORM float4x4 gBumpMapTransform : BumpMapTransform = IDENTITY_4X4;
    #ifndef BUMP_IS_NORMAL
    UNIFORM float2 gBumpMapOffset : BumpMapOffset = float2(0.001, 0.001);
    #endif
    #ifdef BUMP_AMOUNT_MAP
    MAP_CONSTANTS(BumpAmount)
    UNIFORM float gBumpAmountMapAdjust : BumpAmountMapAdjust = 0.01;
    #else
    UNIFORM float gBumpAmount : BumpAmount = 1.0;
    #endif
#endif
#ifdef BUMPMAP2
    UNIFORM float4x4 gBumpMap2Transform : BumpMap2Transform = IDENTITY_4X4;
    #ifndef BUMP2_IS_NORMAL
    UNIFORM float2 gBumpMap2Offset : BumpMap2Offset = float2(0.001, 0.001);
    #endif
    #ifdef BUMP_AMOUNT2_MAP
    MAP_CONSTANTS(BumpAmount2)
    UNIFORM float gBumpAmount2MapAdjust : BumpAmount2MapAdjust = 0.01;
    #else
    UNIFORM float gBumpAmount2 : BumpAmount2 = 1.0;
    #endif
#endif

#ifdef CUSTOM_REFLECTIVITY
    #ifdef F0_MAP
    MAP_CONSTANTS(F0)
    #else
    UNIFORM float gF0 : F0 = 0.5;
    #endif
    #ifdef F02_MAP
    MAP_CONSTANTS(F02)
    #else
    UNIFORM float gF02 : F02 = 0.5;
    #endif
    #ifdef F1_MAP
    MAP_CONSTANTS(F1)
    #else
    UNIFORM float gF1 : F1 = 1.0;
    #endif
#endif
#ifdef TINT_COLOR
    UNIFORM float4 gTintColor : TintColor = float4(1.0, 1.0, 1.0, 1.0);
#endif
#ifdef UVCLIP
    UNIFORM float4x4 gUVClipTransform : UVClipTransform = IDENTITY_4X4;
#endif
END_CONSTANTS

#ifdef DIFFUSE_COLOR_MAP
MAP_RESOURCES(DiffuseColor)
#endif
#ifdef DIFFUSE_COLOR2_MAP
MAP_RESOURCES(DiffuseColor2)
#endif
#ifdef LERP_FACTOR_MAP
MAP_RESOURCES(LerpFactor)
#endif
#ifdef DIFFUSE_LEVEL_MAP
MAP_RESOURCES(DiffuseLevel)
#endif
#ifdef COMPUTE_SPECULAR
    #ifdef SPECULAR_COLOR_MAP
MAP_RESOURCES(SpecularColor)
    #endif
    #ifdef SPECULAR_LEVEL_MAP
MAP_RESOURCES(SpecularLevel)
    #endif
    #ifdef SPECULAR_LEVEL2_MAP
MAP_RESOURCES(SpecularLevel2)
    #endif
    #ifdef SPECULAR_GLOSSINESS_MAP
MAP_RESOURCES(SpecularGlossiness)
    #endif
#endif
#ifdef TRANSPARENCY_COLOR_MAP
MAP_RESOURCES(TransparencyColor)
#endif
#ifdef TRANSPARENCY_COLOR2_MAP
MAP_RESOURCES(TransparencyColor2)
#endif
#ifdef TRANSPARENCY_LEVEL_MAP
MAP_RESOURCES(TransparencyLevel)
#endif
#ifdef TRANSPARENCY_LEVEL2_MAP
MAP_RESOURCES(TransparencyLevel2)
#endif
#ifdef CUTOUT_OPACITY_MAP
MAP_RESOURCES(CutoutOpacity)
#endif
#ifdef BUMPMAP
Texture2D gBumpMap : BumpMap;
SamplerState gBumpMapSampler : BumpMapSampler;
    #ifdef BUMP_AMOUNT_MAP
MAP_RESOURCES(BumpAmount)
    #endif
#endif
#ifdef BUMPMAP2
Texture2D gBumpMap2 : BumpMap2;
SamplerState gBumpMap2Sampler : BumpMap2Sampler;
    #ifdef BUMP_AMOUNT2_MAP
MAP_RESOURCES(BumpAmount2)
    #endif
#endif
#ifdef CUSTOM_REFLECTIVITY
    #ifdef F0_MAP
MAP_RESOURCES(F0)
    #endif
    #ifdef F02_MAP
MAP_RESOURCES(F02)
    #endif
    #ifdef F1_MAP
MAP_RESOURCES(F1)
    #endif
#endif

// ---- The draw

BEGIN_CONSTANTS(Vyr_GroupItem_GlobalParams, b3)
    UNIFORM float4x4 gWorld : World;
    UNIFORM float4x4 gWorldInverseTranspose : WorldInverseTranspose;
    UNIFORM float4x4 gWorldViewProjection : WorldViewProjection;
    UNIFORM float gDepthPriority : DepthPriority = 0.0;
    UNIFORM bool gFlipBackFacingNormals : FlipBackFacingNormals = true;
    UNIFORM float4 gExtraColorAndAlpha : ExtraColorAndAlpha = float4(1.0, 1.0, 1.0, 1.0);
    UNIFORM bool gVertexColorIsDword : VertexColorIsDword = false;
    UNIFORM float gUnlitScale : UnlitScale = 1.0;
    UNIFORM bool gExtraOverrideAlpha : ExtraOverrideAlpha = false;
#ifdef VCT_CONETRACING_G_PASS
    UNIFORM float4x4 gViewProjection : ViewProjection;
#endif
END_CONSTANTS

#ifdef CLIPPING
BEGIN_CONSTANTS(Vyr_GroupClipping_Params, b1)
    UNIFORM float4 gClippingPlanes[8] : ClippingPlanes;
    UNIFORM int gClippingPlaneCount : ClippingPlaneCount = 0;
END_CONSTANTS
#endif

#ifdef ALPHA_TEST
BEGIN_CONSTANTS(Vyr_GroupAlphaTest_GlobalParams, b2)
    UNIFORM int gAlphaTestFunction : AlphaTestFunction = 8;
    UNIFORM float gAlphaTestReference : AlphaTestReference = 1.0;
END_CONSTANTS
#endif

// ---- Lights, environment and shadows

#define LIGHT_COUNT 8
#define MAX_SHADOW 8

// One light of "LightArray": directional lights first, then point lights, then spot lights.
struct UberLight {
    float4 Color;
    float4 AmbColor;
    float4 SpecColor;
    float4 Dir; // towards the light
    float4 Pos;
    float4 Atten; // constant, linear and quadratic terms, and the range
    float4 Cone;  // the cosines of the outer and inner cone
};

struct IBLIrradianceSettings {
    float4x4 transform;
    float gain;
};

struct IBLGlossSettings {
    float4x4 transform;
    float gain;
    float reflectionCoefficient;
    float minExponent;
    float maxExponent;
    float exponentCount;
};

struct IBLRadianceSettings {
    float4x4 transform;
    float gain;
    float reflectionCoefficient;
};

BEGIN_CONSTANTS(Vyr_GroupLightingLocale_Params, b0)
    UNIFORM float3 gWorldCameraPosition : WorldCameraPosition;
    UNIFORM float3 gViewDirection : ViewDirection = float3(0.0, 0.0, 1.0);
    UNIFORM bool gLocalViewer : LocalViewer = true;
#if defined(DISCRETE_LIGHT) && !defined(MANY_LIGHT)
    UNIFORM UberLight gLightArray[LIGHT_COUNT] : LightArray;
#endif
#ifdef UBER_SHADOW
    UNIFORM float4x4 gUberShadowmapXformArray[MAX_SHADOW] : UberShadowmapXformArray;
    UNIFORM float4x4 gUberCSMShadowMapXFormArray[MAX_SHADOW * 4] : UberCSMShadowMapXFormArray;
    UNIFORM float4x4 gUberShadowMapLightViewXFormArray[MAX_SHADOW] : UberShadowMapLightViewXFormArray;
#endif
#if defined(SHARP_SHADOW) || defined(EXPONENTIAL_VARIANCE_SHADOW)
    UNIFORM float4x4 gShadowMapXForm : ShadowMapXForm;
#endif
#ifdef CASCADED_SHADOW
    UNIFORM float4x4 gCSMLightViewProj[4] : CSMLightViewProj;
#endif
#ifdef EXPONENTIAL_VARIANCE_SHADOW
    UNIFORM float4x4 gEVSMShadowMapViewXForm : EVSMShadowMapViewXForm;
#endif
END_CONSTANTS

BEGIN_CONSTANTS(Vyr_GroupLighting_Params, b5)
    UNIFORM float3 gUberAmbientColor : UberAmbientColor = float3(0.1, 0.1, 0.1);
#if defined(DISCRETE_LIGHT) && !defined(MANY_LIGHT)
    UNIFORM int gDirLightCount : DirLightCount = 1;
    UNIFORM int gPointLightCount : PointLightCount = 0;
    UNIFORM int gSpotLightCount : SpotLightCount = 0;
#endif
#if defined(IBL_IRRADIANCE_LATLONG) || defined(IBL_IRRADIANCE_CUBE)
    UNIFORM IBLIrradianceSettings gIBLIrradiance : IBLIrradiance;
#endif
#ifdef IBL_GLOSS
    UNIFORM IBLGlossSettings gIBLGloss : IBLGloss;
#endif
#if defined(IBL_RADIANCE_LATLONG) || defined(IBL_RADIANCE_CUBE)
    UNIFORM IBLRadianceSettings gIBLRadiance : IBLRadiance;
#endif
#ifdef UBER_SHADOW
    UNIFORM int gUberShadowMapTypeArray[MAX_SHADOW] : UberShadowMapTypeArray;
    UNIFORM int gUberShadowMapSizeArray[MAX_SHADOW] : UberShadowMapSizeArray;
    UNIFORM float4 gUberCSMDepthSplitsArray[MAX_SHADOW] : UberCSMDepthSplitsArray;
    UNIFORM float gUberShadowMapBorderArray[MAX_SHADOW] : UberShadowMapBorderArray;
    UNIFORM float gUberShadowMapThresholdArray[MAX_SHADOW] : UberShadowMapThresholdArray;
    UNIFORM float2 gUberShadowMapRangeArray[MAX_SHADOW] : UberShadowMapRangeArray;
    UNIFORM float2 gUberShadowMapExpFactorArray[MAX_SHADOW] : UberShadowMapExpFactorArray;
    UNIFORM float3 gUberShadowMapShadowColor : UberShadowMapShadowColor = float3(0.0, 0.0, 0.0);
    UNIFORM float gUberShadowMapShadowDensity : UberShadowMapShadowDensity = 1.0;
#endif
#if defined(SHARP_SHADOW) || defined(CASCADED_SHADOW) || defined(EXPONENTIAL_VARIANCE_SHADOW)
    UNIFORM int gShadowMapSize : ShadowMapSize = 512;
    UNIFORM float gUberShadowDensity : UberShadowDensity = 1.0;
#endif
#ifdef CASCADED_SHADOW
    UNIFORM float4 gCSMDepthSplits : CSMDepthSplits;
    UNIFORM float gCSMProjZSense : CSMProjZSense = 1.0;
#endif
#ifdef EXPONENTIAL_VARIANCE_SHADOW
    UNIFORM float2 gEVSMRange : EVSMRange = float2(0.0, 1.0);
    UNIFORM float gEVSMBorder : EVSMBorder = 0.0;
    UNIFORM float2 gEVSMExpFactor : EVSMExpFactor = float2(40.0, 5.0);
    UNIFORM float gEVSMThreshold : EVSMThreshold = 0.0;
    UNIFORM float gEVSMPower : EVSMPower = 1.0;
#endif
#if defined(VCT_CONETRACING) || defined(VCT_VOXELIZATION) || defined(VCT_CONETRACING_G_PASS)
    UNIFORM bool gEnableVCTEnvTexture : EnableVCTEnvTexture = false;
    UNIFORM float3 gClipmapCenterWorld : ClipmapCenterWorld;
    UNIFORM float gLevel0VoxelSize : Level0VoxelSize = 0.1;
    UNIFORM float gMaxTraceDistance : MaxTraceDistance = 100.0;
    UNIFORM float gMinSpecularCone : MinSpecularCone = 5.0;
    UNIFORM float4x4 gVoxelizationWVPMatrices[3] : VoxelizationWVPMatrices;
    UNIFORM int gVoxelizationClipLevel : VoxelizationClipLevel = 0;
    UNIFORM float3 gVoxelizationVoxelWorldSize : VoxelizationVoxelWorldSize;
    UNIFORM float gVoxelColorMultiplier : VoxelColorMultiplier = 1.0;
    UNIFORM float gVoxelMultiSample : VoxelMultiSample = 1.0;
    UNIFORM float3 gSkyColor : SkyColor = float3(0.0, 0.0, 0.0);
#endif
END_CONSTANTS

#ifdef IBL_IRRADIANCE_CUBE
TextureCube gEnvironmentIrradianceMap : EnvironmentIrradianceMap;
#elif defined(IBL_IRRADIANCE_LATLONG)
Texture2D gEnvironmentIrradianceMap : EnvironmentIrradianceMap;
#endif
#if defined(IBL_IRRADIANCE_LATLONG) || defined(IBL_IRRADIANCE_CUBE)
SamplerState gEnvironmentIrradianceMapSampler : EnvironmentIrradianceMapSampler;
#endif
#ifdef IBL_GLOSS
Texture3D gEnvironmentGlossyMap : EnvironmentGlossyMap;
SamplerState gEnvironmentGlossyMapSampler : EnvironmentGlossyMapSampler;
#endif
#ifdef IBL_RADIANCE_CUBE
TextureCube gEnvironmentRadianceMap : EnvironmentRadianceMap;
#elif defined(IBL_RADIANCE_LATLONG)
Texture2D gEnvironmentRadianceMap : EnvironmentRadianceMap;
#endif
#if defined(IBL_RADIANCE_LATLONG) || defined(IBL_RADIANCE_CUBE)
SamplerState gEnvironmentRadianceMapSampler : EnvironmentRadianceMapSampler;
#endif

#ifdef UBER_SHADOW
Texture2D gUberShadowMapArray[MAX_SHADOW] : UberShadowMapArray;
TextureCube gUberCubeShadowMapArray[MAX_SHADOW] : UberCubeShadowMapArray;
SamplerState gUberShadowMapPointSampler : UberShadowMapPointSampler;
SamplerState gUberShadowMapLinearSampler : UberShadowMapLinearSampler;
#endif
#if defined(SHARP_SHADOW) || defined(CASCADED_SHADOW) || defined(EXPONENTIAL_VARIANCE_SHADOW)
Texture2D gShadowMap : ShadowMap;
SamplerState gShadowMapSampler : ShadowMapSampler;
#endif

#ifdef MANY_LIGHT
// One light of the many-light buffer, 144 bytes.
struct LightInfo {
    float3 color;
    float intensity;
    float3 position;
    uint type; // photometric kinds in the low half, simple lights in the high half
    float3 direction;
    uint flags;
    float3 up;
    int iesIndex;
    float2 textureOffset;
    float2 textureScale;
    float4 columns[4];
};
StructuredBuffer<LightInfo> gLightInfoArray : LightInfoArray;
Texture2DArray gIESArray : IESArray;
SamplerState gIESSampler : IESSampler;
#endif

#if defined(VCT_CONETRACING) || defined(VCT_CONETRACING_G_PASS)
Texture3D gVCTVoxelsTexture : VCTVoxelsTexture;
TextureCube gVCTEnvTexture : VCTEnvTexture;
Texture2D gVCTDitherTexture : VCTDitherTexture;
SamplerState gVCTVoxelsSampler : VCTVoxelsSampler;
SamplerState gVCTDitherSampler : VCTDitherSampler;
#endif
#ifdef VCT_VOXELIZATION
// The level being voxelized: two words per voxel, the colour's red and green and its blue and alpha.
RWStructuredBuffer<uint2> gVoxelizationBuffer : register(u1);
#endif

#endif
