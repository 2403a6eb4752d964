// The shadow of the first light, looked up per pixel: the filtered map (SHADOW), the cascaded map
// (CASCADED_SHADOW) and the exponential variance map (EXPONENTIAL_VARIANCE_SHADOW).

#ifndef BASIC_MATERIAL_SHADOWS_FXH
#define BASIC_MATERIAL_SHADOWS_FXH

#ifdef ANY_SHADOW
TEXTURE_2D(gShadowMapTex, ShadowMap, t3, gShadowMapSamp, ShadowMapSampler, s3);
#endif

#if defined(CASCADED_SHADOW) || defined(EXPONENTIAL_VARIANCE_SHADOW)
BEGIN_CONSTANTS(BasicMaterial_ShadowParams, b5)
    #ifdef CASCADED_SHADOW
    UNIFORM float4 gCSMDepthSplits : CSMDepthSplits;
    UNIFORM float4x4 gCSMLightViewProj[4] : CSMLightViewProj;
    UNIFORM float gCSMProjZSense : CSMProjZSense;
    #endif
    #ifdef EXPONENTIAL_VARIANCE_SHADOW
    UNIFORM float4x4 gEVSMShadowMapViewXf : EVSMShadowMapViewXForm;
    UNIFORM float2 gEVSMRange : EVSMRange;
    UNIFORM float gEVSMBorder : EVSMBorder;
    UNIFORM float2 gEVSMExpFactor : EVSMExpFactor;
    UNIFORM float gEVSMThreshold : EVSMThreshold;
    UNIFORM float gEVSMPower : EVSMPower;
    #endif
END_CONSTANTS
#endif

#ifdef ANY_SHADOW
float StoredDepth(float2 uv) {
    return SAMPLE_2D(gShadowMapTex, gShadowMapSamp, uv).r;
}

bool IsInside(float3 ndc, float limit) {
    float3 distance = abs(ndc);
    return max(max(distance.x, distance.y), distance.z) <= limit;
}
#endif

#ifdef SHADOW
// Four comparisons, blended bilinearly. Outside the light's projection the point is fully lit.
float FilteredShadow(float4 shadowPosition) {
    float t = 1.0 / float(gShadowMapSize);
    float3 ndc = shadowPosition.xyz / shadowPosition.w;
    if (!IsInside(ndc, 1.0)) return 1.0;
    #ifdef DIALECT_GLSL
    float2 uv = ndc.xy * 0.5 + 0.5 - 0.5 * t;
    #else
    float2 uv = ndc.xy * float2(0.5, -0.5) + 0.5 - 0.5 * t;
    #endif
    float4 lit = float4(step(ndc.z, StoredDepth(uv)), step(ndc.z, StoredDepth(uv + float2(t, 0.0))),
                        step(ndc.z, StoredDepth(uv + float2(0.0, t))), step(ndc.z, StoredDepth(uv + float2(t, t))));
    float2 f = frac(float(gShadowMapSize) * uv);
    return lerp(lerp(lit.x, lit.y, f.x), lerp(lit.z, lit.w, f.x), f.y);
}
#endif

#ifdef CASCADED_SHADOW
// A 7x7 neighbourhood, softened, as four overlapping 4x4 blocks of nine bilinear 2x2 cells.
float CascadedShadow(float3 worldPosition, float viewDepth) {
    float t = 1.0 / float(gShadowMapSize);
    float4 splits = step(gCSMDepthSplits, float4(1.0, 1.0, 1.0, 1.0) * (viewDepth * gCSMProjZSense));
    int cascade = clamp(int(dot(splits, float4(1.0, 1.0, 1.0, 1.0))), 0, 3);
    float4 projected = mul(float4(worldPosition, 1.0), gCSMLightViewProj[cascade]);
    float3 ndc = projected.xyz / projected.w;
    if (abs(ndc.x) > 1.0 || abs(ndc.y) > 1.0) return 1.0;
    float2 offset = float2((cascade % 2) == 0 ? 0.25 : 0.75, cascade < 2 ? 0.25 : 0.75);
    float2 uv = ndc.xy * float2(0.25, -0.25) + offset - 0.5 * t;
    float z = saturate(ndc.z);
    float2 f = frac(float(gShadowMapSize) * uv);

    float samples[49];
    for (int row = 0; row < 7; ++row) {
        for (int column = 0; column < 7; ++column) {
            float2 at = uv - 3.0 * t + float2(float(column), float(row)) * t;
            samples[row * 7 + column] = saturate((StoredDepth(at) - z) * 1000.0 + 1.0);
        }
    }
    float sum = 0.0;
    for (int block = 0; block < 4; ++block) {
        int firstColumn = (block % 2) * 3;
        int firstRow = (block / 2) * 3;
        float cells = 0.0;
        for (int r = 0; r < 3; ++r) {
            for (int c = 0; c < 3; ++c) {
                int at = (firstRow + r) * 7 + firstColumn + c;
                cells += lerp(lerp(samples[at], samples[at + 1], f.x), lerp(samples[at + 7], samples[at + 8], f.x),
                              f.y);
            }
        }
        sum += saturate(0.11111 * cells);
    }
    return sum * 0.25;
}
#endif

#ifdef EXPONENTIAL_VARIANCE_SHADOW
float ChebyshevUpperBound(float2 moments, float e) {
    float p = e <= moments.x ? 1.0 : 0.0;
    float variance = max(moments.y - moments.x * moments.x, 0.001 * e * e);
    float difference = e - moments.x;
    return max(p, variance / (variance + difference * difference));
}

float ExponentialVarianceShadow(float4 shadowPosition, float3 worldPosition) {
    float3 ndc = shadowPosition.xyz / shadowPosition.w;
    if (!IsInside(float3(ndc.xy, 0.0), 1.0 - gEVSMBorder)) return 1.0;
    float depth = mul(float4(worldPosition, 1.0), gEVSMShadowMapViewXf).z;
    float D = 2.0 * saturate((depth - gEVSMRange.x) / (gEVSMRange.y - gEVSMRange.x)) - 1.0;
    float4 moments = SAMPLE_2D(gShadowMapTex, gShadowMapSamp, ndc.xy * float2(0.5, -0.5) + 0.5);
    float positive = ChebyshevUpperBound(moments.xy, exp(gEVSMExpFactor.x * D));
    float negative = ChebyshevUpperBound(moments.zw, -exp(-gEVSMExpFactor.y * D));
    float light = min(positive, negative);
    return pow(saturate((light - gEVSMThreshold) / (1.0 - gEVSMThreshold)), gEVSMPower);
}
#endif

#endif
