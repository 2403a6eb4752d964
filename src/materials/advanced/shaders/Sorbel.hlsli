// The uber advanced material: one program for every configuration of the advanced material, whose
// features the macros of the instance's specialisation key switch on. Its stages are "VS_UberSorbel",
// "GS_UberSorbelVoxelize" (voxelization only) and "PS_AdvanceMaterial".
//
// A text defines DIALECT_D3D10 or DIALECT_D3D12 before it includes this.

#ifndef SORBEL_HLSLI
#define SORBEL_HLSLI

#include "Dialect.fxh"

// What the Direct3D 12 text does not do.
#ifdef DIALECT_D3D12
    #undef VCT_VOXELIZATION
    #undef VCT_CONETRACING
    #undef VCT_CONETRACING_G_PASS
    #undef MANY_LIGHT
    #undef SHARP_SHADOW
    #undef CASCADED_SHADOW
    #undef EXPONENTIAL_VARIANCE_SHADOW
    #undef INSTANCED
    #undef EARLY_DEPTH_TEST
#endif

// ---- Switches that follow from the key's

#if defined(DIFFUSE_COLOR_MAP) || defined(DIFFUSE_COLOR2_MAP) || defined(LERP_FACTOR_MAP) ||                 \
    defined(DIFFUSE_LEVEL_MAP) || defined(BUMPMAP) || defined(BUMPMAP2) || defined(BUMP_AMOUNT_MAP) ||        \
    defined(BUMP_AMOUNT2_MAP) || defined(F0_MAP) || defined(F02_MAP) || defined(F1_MAP) ||                    \
    defined(TRANSPARENCY_COLOR_MAP) || defined(TRANSPARENCY_LEVEL_MAP) || defined(TRANSPARENCY_COLOR2_MAP) || \
    defined(TRANSPARENCY_LEVEL2_MAP) || defined(CUTOUT_OPACITY_MAP) || defined(SPECULAR_COLOR_MAP) ||         \
    defined(SPECULAR_LEVEL_MAP) || defined(SPECULAR_LEVEL2_MAP) || defined(SPECULAR_GLOSSINESS_MAP) ||        \
    defined(UVCLIP)
    #define REQUIRE_UV
#endif
#if defined(BUMPMAP) || defined(BUMPMAP2)
    #define REQUIRE_BUMP
#endif
#if defined(REQUIRE_BUMP) || defined(COMPUTE_ANISO)
    #define REQUIRE_TB
#endif
#if defined(IBL_IRRADIANCE_LATLONG) || defined(IBL_IRRADIANCE_CUBE) || defined(IBL_GLOSS) || \
    defined(IBL_RADIANCE_LATLONG) || defined(IBL_RADIANCE_CUBE)
    #define COMPUTE_IBL
#endif
#if defined(IBL_RADIANCE_LATLONG) || defined(IBL_RADIANCE_CUBE)
    #define IBL_RADIANCE
#endif
#if defined(DIFFUSE_COLOR_VERTEX) || defined(TRANSPARENCY_COLOR_VERTEX) || defined(CUTOUT_OPACITY_VERTEX_ALPHA)
    #define REQUIRE_VERTEX_COLOR
#endif
#if defined(SHARP_SHADOW) || defined(EXPONENTIAL_VARIANCE_SHADOW)
    #define REQUIRE_LIGHT_SPACE
#endif
#if defined(VCT_CONETRACING) || defined(VCT_CONETRACING_G_PASS)
    #define CONE_TRACING
#endif

#include "SorbelParameters.hlsli"
#include "SorbelShading.hlsli"
#include "SorbelLights.hlsli"

// ---- Vertex stage

struct VS_INPUT {
    float3 position : POSITION;
    float3 normal : NORMAL;
#ifdef REQUIRE_UV
    float2 uv : TEXCOORD0;
#endif
#ifdef REQUIRE_TB
    float3 tangent : TANGENT;
    float3 binormal : BINORMAL;
#endif
#ifdef INSTANCED
    float4 instance0 : TEXCOORD12;
    float4 instance1 : TEXCOORD13;
    float4 instance2 : TEXCOORD14;
    float4 instance3 : TEXCOORD15;
#endif
#ifdef REQUIRE_VERTEX_COLOR
    float4 color : COLOR0;
#endif
};

struct VS_OUTPUT {
    float4 position : SV_Position;
    float3 worldNormal : TEXCOORD0;
    float3 worldPosition : TEXCOORD1;
    float3 view : TEXCOORD2; // towards the viewer
#ifdef DIALECT_D3D12
    float3 uv : TEXCOORD3;
#else
    float2 uv : TEXCOORD3;
#endif
#ifdef REQUIRE_TB
    float3 tangent : TEXCOORD4;
    float3 binormal : TEXCOORD5;
#endif
#ifdef REQUIRE_LIGHT_SPACE
    float4 lightSpace : TEXCOORD6;
#endif
#ifdef VCT_VOXELIZATION
    float coverage : TEXCOORD7;
#endif
#ifdef REQUIRE_VERTEX_COLOR
    float4 color : COLOR0;
#endif
#ifdef CLIPPING
    float4 clip0 : SV_ClipDistance0;
    float4 clip1 : SV_ClipDistance1;
#endif
};

VS_OUTPUT VS_UberSorbel(VS_INPUT input) {
    VS_OUTPUT output;
    float4 position = float4(input.position, 1.0);
    float3 normal = input.normal;
#ifdef INSTANCED
    float4x4 placement = float4x4(input.instance0, input.instance1, input.instance2, input.instance3);
    position = mul(position, placement);
    float3x3 m = (float3x3)placement;
    // The transposed cofactor matrix carries normals, and keeps them outwards under a mirroring.
    float3x3 cofactors = float3x3(cross(m[1], m[2]), cross(m[2], m[0]), cross(m[0], m[1]));
    float determinant = dot(m[0], cross(m[1], m[2]));
    normal = normalize(mul(normal, cofactors)) * sign(determinant);
#endif
    float4 world = mul(position, gWorld);
    output.worldPosition = world.xyz;
    output.worldNormal = mul(float4(normal, 0.0), gWorldInverseTranspose).xyz;
    float3 toCamera = gWorldCameraPosition - world.xyz;
    output.view = gLocalViewer ? toCamera : -gViewDirection;
#ifdef REQUIRE_TB
    output.tangent = mul(float4(input.tangent, 0.0), gWorld).xyz;
    output.binormal = mul(float4(input.binormal, 0.0), gWorld).xyz;
#endif
#ifdef REQUIRE_UV
    #ifdef DIALECT_D3D12
    output.uv = float3(input.uv, 0.0);
    #else
    output.uv = input.uv;
    #endif
#else
    #ifdef DIALECT_D3D12
    output.uv = float3(0.0, 0.0, 0.0);
    #else
    output.uv = float2(0.0, 0.0);
    #endif
#endif
#ifdef REQUIRE_VERTEX_COLOR
    output.color = input.color;
#endif
    output.position = mul(position, gWorldViewProjection);
    output.position.z -= output.position.w * gDepthPriority;
#ifdef CLIPPING
    float clip[8];
    for (int i = 0; i < 8; ++i) {
        clip[i] = i < gClippingPlaneCount ? dot(world, gClippingPlanes[i]) : 1.0;
    }
    output.clip0 = float4(clip[0], clip[1], clip[2], clip[3]);
    output.clip1 = float4(clip[4], clip[5], clip[6], clip[7]);
#endif
#ifdef REQUIRE_LIGHT_SPACE
    output.lightSpace = mul(position, gShadowMapXForm);
#endif
#ifdef VCT_VOXELIZATION
    output.coverage = 1.0;
#endif
    return output;
}

// ---- Geometry stage of voxelization: each triangle is drawn along the axis it faces most

#ifdef VCT_VOXELIZATION
[maxvertexcount(3)]
void GS_UberSorbelVoxelize(triangle VS_OUTPUT input[3], inout TriangleStream<VS_OUTPUT> stream) {
    float3 areas = abs(cross(input[1].worldPosition - input[0].worldPosition,
                             input[2].worldPosition - input[0].worldPosition)) / 2.0;
    int axis = areas.x > areas.y && areas.x > areas.z ? 0 : areas.y > areas.z ? 1 : 2;
    float area = axis == 0 ? areas.x : axis == 1 ? areas.y : areas.z;
    float voxel = gVoxelizationVoxelWorldSize.x;
    float coverage = min(area / (voxel * voxel / gVoxelMultiSample), 1.0);
    if (coverage < 0.05) {
        return;
    }
    for (int i = 0; i < 3; ++i) {
        VS_OUTPUT v = input[i];
        v.position = mul(float4(v.worldPosition, 1.0), gVoxelizationWVPMatrices[axis]);
        v.coverage = coverage;
        stream.Append(v);
    }
    stream.RestartStrip();
}
#endif

// ---- Pixel stage

struct PS_OUTPUT {
    float4 color : SV_Target0;
#if defined(VCT_CONETRACING_G_PASS)
    float4 normals : SV_Target1;
    float4 diffuse : SV_Target2;
    float4 coefficients : SV_Target3;
#elif defined(WEIGHTED_AVERAGE) || defined(WEIGHTED_PRODUCT)
    float4 weight : SV_Target1;
#endif
};

float3 AMTurnedToViewer(float3 N, float3 V) {
    return dot(N, V) < 0.0 ? -N : N;
}

#ifdef REQUIRE_BUMP
// A normal map bends N along the tangent frame; a height map by the slopes of its heights.
float3 AMBumped(Texture2D map, SamplerState state, float4x4 transform, bool isNormal, float2 offset, float amount,
                float2 uv, float3 N, float3 T, float3 B) {
    float2 st = mul(float4(uv, 0.0, 1.0), transform).xy;
    if (isNormal) {
        float3 n = 2.0 * map.Sample(state, st).rgb - 1.0;
        return normalize(amount * (n.x * T + n.y * B) + n.z * N);
    }
    float2 d = max(fwidth(st), offset);
    float h0 = AMScalarOf(map.Sample(state, st));
    float hx = AMScalarOf(map.Sample(state, st + float2(d.x, 0.0)));
    float hy = AMScalarOf(map.Sample(state, st + float2(0.0, d.y)));
    float3 t = normalize(mul(float4(T, 0.0), transform).xyz);
    float3 b = normalize(mul(float4(B, 0.0), transform).xyz);
    return normalize(N + ((h0 - hx) / d.x * t + (h0 - hy) / d.y * b) * amount);
}
#endif

float3 AMVertexColor(float4 color) {
    return gVertexColorIsDword ? color.bgr : color.rgb;
}

bool AMPassesAlphaTest(int function, float alpha, float reference) {
    if (function == 1) return false;
    if (function == 2) return alpha < reference - 1e-5;
    if (function == 3) return abs(alpha - reference) <= 1e-5;
    if (function == 4) return alpha <= reference + 1e-5;
    if (function == 5) return alpha > reference + 1e-5;
    if (function == 6) return abs(alpha - reference) >= 1e-5;
    if (function == 7) return alpha >= reference - 1e-5;
    return true;
}

#ifdef EARLY_DEPTH_TEST
[earlydepthstencil]
#endif
PS_OUTPUT PS_AdvanceMaterial(VS_OUTPUT input) {
    float2 uv = input.uv.xy;
    float3 V = normalize(input.view);
    float3 P = input.worldPosition;

    // 1. Normals
    float3 N0 = normalize(input.worldNormal);
#ifdef UVCLIP
    float4 clipped = mul(float4(uv, 0.0, 1.0), gUVClipTransform);
    if (any(clipped < 0.0) || any(clipped > 1.0)) {
        discard;
    }
#endif
#ifdef REQUIRE_TB
    float3 T = normalize(input.tangent);
    float3 B = normalize(input.binormal);
#endif
    float3 N1 = N0;
#ifdef BUMPMAP
    #ifdef BUMP_AMOUNT_MAP
    float amount = gBumpAmountMapAdjust * AMScalarOf(SAMPLE_MAP(BumpAmount, uv));
    #else
    float amount = gBumpAmount;
    #endif
    #ifdef BUMP_IS_NORMAL
    N1 = AMBumped(gBumpMap, gBumpMapSampler, gBumpMapTransform, true, float2(0.0, 0.0), amount, uv, N0, T, B);
    #else
    N1 = AMBumped(gBumpMap, gBumpMapSampler, gBumpMapTransform, false, gBumpMapOffset, amount, uv, N0, T, B);
    #endif
#endif
    float3 N2 = N1;
#ifdef BUMPMAP2
    #ifdef BUMP_AMOUNT2_MAP
    float amount2 = gBumpAmount2MapAdjust * AMScalarOf(SAMPLE_MAP(BumpAmount2, uv));
    #else
    float amount2 = gBumpAmount2;
    #endif
    #ifdef BUMP2_IS_NORMAL
    N2 = AMBumped(gBumpMap2, gBumpMap2Sampler, gBumpMap2Transform, true, float2(0.0, 0.0), amount2, uv, N1, T, B);
    #else
    N2 = AMBumped(gBumpMap2, gBumpMap2Sampler, gBumpMap2Transform, false, gBumpMap2Offset, amount2, uv, N1, T, B);
    #endif
#endif
    float3 unbumped = N0;
#ifdef FACE_FORWARD
    if (gFlipBackFacingNormals) {
        N2 = AMTurnedToViewer(N2, V);
        N1 = AMTurnedToViewer(N1, V);
        unbumped = AMTurnedToViewer(N0, V);
    }
#endif
    float3 specularNormal = N2;
#ifdef BUMP_EXCLUDE_DIFFUSE
    float3 diffuseNormal = N1;
#else
    float3 diffuseNormal = N2;
#endif

    // 2. Diffuse colour, blended with the second colour
#if defined(DIFFUSE_COLOR_MAP)
    float4 diffuseColor = SAMPLE_MAP(DiffuseColor, uv);
#elif defined(DIFFUSE_COLOR_VERTEX)
    float4 diffuseColor = float4(AMVertexColor(input.color), 1.0);
#elif defined(DIFFUSE_COLOR_EXTRA)
    float4 diffuseColor = gExtraColorAndAlpha;
#else
    float4 diffuseColor = float4(gDiffuseColor, 1.0);
#endif
#ifdef DIFFUSE_COLOR2_MAP
    float4 diffuseColor2 = SAMPLE_MAP(DiffuseColor2, uv);
#else
    float4 diffuseColor2 = float4(gDiffuseColor2, 1.0);
#endif
#ifdef LERP_FACTOR_MAP
    float lerpFactor = AMScalarOf(SAMPLE_MAP(LerpFactor, uv));
#else
    float lerpFactor = gLerpFactor;
#endif
    diffuseColor = AMBlendColor(gDiffuseBlendMethod, diffuseColor, diffuseColor2, lerpFactor);
#ifdef DIFFUSE_LEVEL_MAP
    float diffuseLevel = AMScalarOf(SAMPLE_MAP(DiffuseLevel, uv));
#else
    float diffuseLevel = gDiffuseLevel;
#endif

    // 3. Specular
    float3 specularColor = float3(0.0, 0.0, 0.0);
    float specularLevel = 0.0;
    float glossiness = 0.0;
#ifdef COMPUTE_SPECULAR
    #ifdef SPECULAR_COLOR_MAP
    specularColor = SAMPLE_MAP(SpecularColor, uv).rgb;
    #else
    specularColor = gSpecularColor;
    #endif
    #ifdef SPECULAR_LEVEL_MAP
    specularLevel = AMScalarOf(SAMPLE_MAP(SpecularLevel, uv));
    #else
    specularLevel = gSpecularLevel;
    #endif
    if (gSpecularLevelBlendMethod != AM_NO_BLEND) {
    #ifdef SPECULAR_LEVEL2_MAP
        specularLevel = AMBlendScalar(gSpecularLevelBlendMethod, specularLevel, SAMPLE_MAP(SpecularLevel2, uv), lerpFactor);
    #else
        specularLevel = lerp(specularLevel, gSpecularLevel2, lerpFactor);
    #endif
    }
    #ifdef SPECULAR_GLOSSINESS_MAP
    glossiness = AMScalarOf(SAMPLE_MAP(SpecularGlossiness, uv));
    #else
    glossiness = gSpecularGlossiness;
    #endif
#endif

    // 4. Cut-out
    float cutout = 1.0;
#ifdef CUTOUT_OPACITY
    #if defined(CUTOUT_OPACITY_MAP)
    cutout = AMScalarOf(SAMPLE_MAP(CutoutOpacity, uv));
    #elif defined(CUTOUT_OPACITY_VERTEX_ALPHA)
    cutout = input.color.a;
    #else
    cutout = gCutoutOpacity;
    #endif
    if (cutout < 0.01) {
        discard;
    }
#endif

    // 5. Custom reflectivity
#ifdef CUSTOM_REFLECTIVITY
    #ifdef F0_MAP
    float f0 = AMScalarOf(SAMPLE_MAP(F0, uv));
    #else
    float f0 = gF0;
    #endif
    if (gF0BlendMethod != AM_NO_BLEND) {
    #ifdef F02_MAP
        f0 = AMBlendScalar(gF0BlendMethod, f0, SAMPLE_MAP(F02, uv), lerpFactor);
    #else
        f0 = lerp(f0, gF02, lerpFactor);
    #endif
    }
    #ifdef F1_MAP
    float f1 = AMScalarOf(SAMPLE_MAP(F1, uv));
    #else
    float f1 = gF1;
    #endif
#endif

    // 6. Transparency
#ifdef DIFFUSE_AS_TRANSPARENT
    float3 transparencyColor = diffuseColor.rgb;
#else
    #if defined(TRANSPARENCY_COLOR_MAP)
    float4 transparencyColor1 = SAMPLE_MAP(TransparencyColor, uv);
    #elif defined(TRANSPARENCY_COLOR_VERTEX)
    float4 transparencyColor1 = float4(AMVertexColor(input.color), 1.0);
    #elif defined(TRANSPARENCY_COLOR_EXTRA)
    float4 transparencyColor1 = gExtraColorAndAlpha;
    #else
    float4 transparencyColor1 = float4(gTransparencyColor, 1.0);
    #endif
    #ifdef TRANSPARENCY_COLOR2_MAP
    float4 transparencyColor2 = SAMPLE_MAP(TransparencyColor2, uv);
    #else
    float4 transparencyColor2 = float4(gTransparencyColor2, 1.0);
    #endif
    float3 transparencyColor =
        AMBlendColor(gTransparencyColorBlendMethod, transparencyColor1, transparencyColor2, lerpFactor).rgb;
#endif
#ifdef TRANSPARENCY_LEVEL_MAP
    float transparency = AMScalarOf(SAMPLE_MAP(TransparencyLevel, uv));
#else
    float transparency = gTransparencyLevel;
#endif
    if (gTransparencyLevelBlendMethod != AM_NO_BLEND) {
#ifdef TRANSPARENCY_LEVEL2_MAP
        float4 transparency2 = SAMPLE_MAP(TransparencyLevel2, uv);
#else
        float4 transparency2 = float4(gTransparencyLevel2, gTransparencyLevel2, gTransparencyLevel2, 1.0);
#endif
        transparency = AMBlendScalar(gTransparencyLevelBlendMethod, transparency, transparency2, gTransparencyLevelFade);
    }

    // 7. Image-based lighting
    AMLighting lighting;
    lighting.diffuse = float3(0.0, 0.0, 0.0);
    lighting.specular = float3(0.0, 0.0, 0.0);
    lighting.ambient = gUberAmbientColor;
#if defined(IBL_IRRADIANCE_LATLONG) || defined(IBL_IRRADIANCE_CUBE)
    lighting.irradiance = AMIrradiance(diffuseNormal);
#else
    lighting.irradiance = float3(0.0, 0.0, 0.0);
#endif
    lighting.environment = AMEnvironment(specularNormal, V, glossiness);

    // 8 and 9. The lights
    bool physical = gUsePhysicallyBasedDiffuse;
    AMGeometry last = AMGeometryOf(specularNormal, V, float3(0.0, 0.0, 1.0));
#if defined(MANY_LIGHT) || defined(DISCRETE_LIGHT)
    #ifdef MANY_LIGHT
    uint lightCount = AMManyLightCount();
    for (uint i = 0; i < lightCount; ++i) {
        AMLight light = AMManyLight(i, P);
        #if defined(SHARP_SHADOW) || defined(CASCADED_SHADOW) || defined(EXPONENTIAL_VARIANCE_SHADOW)
        if (light.shadow != 1.0) {
            #ifdef REQUIRE_LIGHT_SPACE
            AMSingleShadow(P, input.view, input.lightSpace, light);
            #else
            AMSingleShadow(P, input.view, float4(0.0, 0.0, 0.0, 1.0), light);
            #endif
        }
        #endif
    #else
    int lightCount = AMLightCount();
    for (int i = 0; i < lightCount; ++i) {
        AMLight light = AMDiscreteLight(i, P);
        #ifdef UBER_SHADOW
        AMShadowLight(i, P, input.view, AMDiscreteLightPosition(i), light);
        #endif
        #if defined(SHARP_SHADOW) || defined(CASCADED_SHADOW) || defined(EXPONENTIAL_VARIANCE_SHADOW)
        if (i == 0) {
            #ifdef REQUIRE_LIGHT_SPACE
            AMSingleShadow(P, input.view, input.lightSpace, light);
            #else
            AMSingleShadow(P, input.view, float4(0.0, 0.0, 0.0, 1.0), light);
            #endif
        }
        #endif
    #endif
        AMGeometry g = AMGeometryOf(diffuseNormal, V, light.L);
    #ifdef COMPUTE_ROUGHNESS
        lighting.diffuse += AMOrenNayar(gDiffuseRoughness, diffuseNormal, V, light.L, g.NL, g.NV, physical) * light.diffuse;
    #else
        lighting.diffuse += AMLambert(g.NL, physical) * light.diffuse;
    #endif
        AMGeometry gs = AMGeometryOf(specularNormal, V, light.L);
    #ifndef BUMP_EXCLUDE_DIFFUSE
        gs = g;
    #endif
    #ifdef COMPUTE_SPECULAR
        #if defined(PHONG_SPECULAR)
        lighting.specular += AMBlinnPhong(gs.NH, glossiness) * light.specular;
        #elif defined(COMPUTE_ANISO)
        lighting.specular += AMWardAnisotropic(T, B, gs, glossiness, gAnisotropy) * light.specular;
        #else
        lighting.specular += AMWardIsotropic(specularNormal, gs, glossiness) * light.specular;
        #endif
    #endif
        last = gs;
    }
#endif

    // 10. Fresnel falloff
#if defined(COMPUTE_SPECULAR) && defined(CUSTOM_REFLECTIVITY)
    lighting.fresnel = AMFresnelCustom(f0, f1, last.NV);
#elif defined(COMPUTE_SPECULAR)
    lighting.fresnel = AMFresnelSchlick(gIndexOfRefraction, last.NV);
#else
    lighting.fresnel = 0.5;
#endif

    // 11. Voxel cone tracing
#ifdef CONE_TRACING
    if (transparency == 0.0 || gIsDecalAppearance) {
        float transmittance;
        float4 indirect = AMIndirectDiffuse(P, unbumped, transmittance);
        lighting.irradiance = indirect.rgb;
        lighting.diffuse *= indirect.a;
    }
    if (!gIsDecalAppearance &&
        (transparency > 0.0 || specularLevel * lighting.fresnel * (specularColor.r + specularColor.g + specularColor.b) > 0.01)) {
        float jitter = gVCTDitherTexture.SampleLevel(gVCTDitherSampler, input.position.xy / 4.0, 0.0).r;
        lighting.environment += AMIndirectSpecular(P, specularNormal, V, glossiness, jitter);
    }
#endif

    // 12. Combination
    AMSurface surface;
    surface.emissive = gEmissiveColor;
    surface.ambientLevel = gAmbientLevel;
    surface.diffuseColor = diffuseColor.rgb;
    surface.diffuseLevel = diffuseLevel;
    surface.specularColor = specularColor;
    surface.specularLevel = specularLevel;
    surface.glossiness = glossiness;
    surface.transparencyColor = transparencyColor;
    surface.transparency = transparency;
    surface.cutout = cutout;
    surface.metal = gSpecularIsMetal;
    surface.energyConservation = gEnergyConservation;

#if defined(VCT_VOXELIZATION)
    // Voxels keep only the directly lit diffuse colour.
    surface.emissive = float3(0.0, 0.0, 0.0);
    surface.ambientLevel = 0.0;
    lighting.irradiance = float3(0.0, 0.0, 0.0);
    lighting.specular = float3(0.0, 0.0, 0.0);
    lighting.environment = float3(0.0, 0.0, 0.0);
    surface.specularLevel = 0.0;
#endif
#ifdef VCT_CONETRACING_G_PASS
    surface.ambientLevel *= 0.5;
#endif

#ifdef VCT_CONETRACING
    float4 color = AMCombine(surface, lighting, gUnlitScale, true);
#else
    float4 color = AMCombine(surface, lighting, gUnlitScale, false);
#endif
    float extraAlpha = gExtraColorAndAlpha.a;
    color.a = gExtraOverrideAlpha ? cutout * extraAlpha : color.a * cutout * extraAlpha;
#ifdef TINT_COLOR
    color *= gTintColor;
#endif
#ifdef ALPHA_TEST
    if (!AMPassesAlphaTest(gAlphaTestFunction, color.a, gAlphaTestReference)) {
        discard;
    }
#endif

    // 13. Outputs
    PS_OUTPUT output;
#if defined(VCT_VOXELIZATION)
    AMStoreVoxel(P, diffuseNormal, color, input.coverage);
    output.color = color;
#elif defined(VCT_CONETRACING_G_PASS)
    AMEnergies energies = AMEnergiesOf(surface.specularLevel, surface.specularColor, lighting.fresnel, transparency, false);
    float gAlpha = gEnergyConservation ? max(1.0 - energies.transmitted, 1e-6) : 1.0;
    float3 diffuseCoefficient = surface.diffuseLevel * surface.diffuseColor;
    float3 specularCoefficient = surface.specularLevel * lighting.fresnel * surface.specularColor;
    if (gEnergyConservation) {
        diffuseCoefficient *= energies.diffuse / gAlpha;
        specularCoefficient /= gAlpha;
    }
    #ifdef TINT_COLOR
    diffuseCoefficient *= gTintColor.rgb;
    specularCoefficient *= gTintColor.rgb;
    #endif
    float3 ambientPart = gUnlitScale * surface.ambientLevel * surface.diffuseColor * lighting.ambient;
    float3 specularPart = specularCoefficient * (lighting.specular + gUnlitScale * lighting.environment);
    output.color = float4(gUnlitScale * surface.emissive + ambientPart + specularPart, glossiness);
    float s1 = specularNormal.z > 0.0 ? 1.0 : -1.0;
    float s2 = unbumped.z > 0.0 ? 1.0 : -1.0;
    float depth = mul(float4(P, 1.0), gViewProjection).z / mul(float4(P, 1.0), gViewProjection).w;
    output.normals = float4(specularNormal.x + s1, specularNormal.y + s1, unbumped.x + s2, 1.0 - depth);
    output.diffuse = float4(diffuseCoefficient * (lighting.diffuse + lighting.irradiance), unbumped.y + s2);
    float diffuseSum = diffuseCoefficient.r + diffuseCoefficient.g + diffuseCoefficient.b;
    float specularSum = specularCoefficient.r + specularCoefficient.g + specularCoefficient.b;
    bool specularGrey = all(abs(specularCoefficient - 0.33 * specularSum) <= 2.0 / 255.0);
    bool diffuseGrey = all(abs(diffuseCoefficient - 0.33 * diffuseSum) <= 2.0 / 255.0);
    if (specularGrey) {
        output.coefficients = float4(diffuseCoefficient, specularCoefficient.r);
    } else if (diffuseGrey) {
        output.coefficients = float4(specularCoefficient, diffuseCoefficient.r + 2.0);
    } else {
        output.coefficients = float4(diffuseCoefficient, -dot(diffuseCoefficient, specularCoefficient) /
                                                             (dot(diffuseCoefficient, diffuseCoefficient) + 0.001));
    }
#elif defined(WEIGHTED_AVERAGE)
    output.color = max(0.0, float4(color.rgb * color.a, color.a));
    output.weight = float4(1.0, 1.0, 1.0, 1.0);
#elif defined(WEIGHTED_PRODUCT)
    float z = input.position.z;
    float a = color.a;
    #ifdef TARGET_16BIT
    float w = a * clamp(3000.0 * pow(1.0 - z, 6.0), 1e-4, 3000.0);
    #else
    float w = a * clamp(1e20 * pow(1.0 - z, 6.0), 1e-19, 1e20);
    #endif
    output.color = float4(color.rgb * a * w, a);
    output.weight = float4(a * w, a * w, a * w, a * w);
#else
    output.color = color;
#endif
    return output;
}

#endif
