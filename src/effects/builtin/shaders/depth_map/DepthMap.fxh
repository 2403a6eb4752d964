// The depth-map effect in every language. The depth is LINEAR, RADIAL, or else the projected one.

#include "Dialect.fxh"
#include "Depth.fxh"
#ifdef CLIP_DISTANCES
    #include "Clipping.fxh"
#endif

#ifndef DIALECT_D3D10
    #undef CSMMV
    #undef INSTANCED
#endif

#if defined(LINEAR) || defined(RADIAL)
    #define HAS_RANGE
#endif

#define VERTEX_ENTRY VS_DepthMap
#define PIXEL_ENTRY PS_DepthMap
#define TECHNIQUE_NAME Main
#define PASS_NAME p0

BEGIN_CONSTANTS(VYR_GroupItem_GlobalParams, b2)
#if defined(CLIP_DISTANCES) || defined(RADIAL) || defined(CSMMV)
    UNIFORM float4x4 gWorld : World;
#endif
#if defined(LINEAR) && !defined(CSMMV)
    UNIFORM float4x4 gWorldView : WorldView;
#endif
#ifndef CSMMV
    UNIFORM float4x4 gWorldViewProjection : WorldViewProjection;
#endif
#ifdef RADIAL
    UNIFORM float3 gWorldCameraPosition : WorldCameraPosition;
#endif
#ifdef LINEAR
    UNIFORM float gProjectionZSense : ProjectionZSense = 1.0;
#endif
END_CONSTANTS

BEGIN_CONSTANTS(DepthMap_GlobalParams, b3)
#if defined(HAS_RANGE) && !defined(CSMMV)
    UNIFORM float2 gRange : Range = float2(0.0, 1.0);
#endif
    UNIFORM float gConstantBias : ConstantBias = 0.0;
END_CONSTANTS

BEGIN_VERTEX_INPUTS
    float3 inPosition : POSITION;
#ifdef INSTANCED
    float4 inInstanceRow0 : TEXCOORD0;
    float4 inInstanceRow1 : TEXCOORD1;
    float4 inInstanceRow2 : TEXCOORD2;
    float4 inInstanceRow3 : TEXCOORD3;
#endif
END_VERTEX_INPUTS

struct Varyings {
    float4 clipPosition SEMANTIC(TEXCOORD0);
#if defined(LINEAR)
    float viewDepth SEMANTIC(TEXCOORD1);
#elif defined(RADIAL)
    float3 fromCamera SEMANTIC(TEXCOORD1); // A vector, because its length does not interpolate.
#endif
#if defined(HAS_RANGE) && defined(CSMMV)
    float2 range SEMANTIC(TEXCOORD2);
#endif
#if defined(CLIP_DISTANCES) && !defined(CSMMV)
    float3 worldPosition SEMANTIC(TEXCOORD3);
#endif
};

float4 ModelPosition(VERTEX_INPUT) {
    float4 position = float4(INPUT(inPosition), 1.0);
#ifdef INSTANCED
    position = mul(position, float4x4(INPUT(inInstanceRow0), INPUT(inInstanceRow1), INPUT(inInstanceRow2),
                                      INPUT(inInstanceRow3)));
#endif
    return position;
}

#ifndef CSMMV
Varyings ShadeVertex(VERTEX_INPUT) {
    float4 position = ModelPosition(VERTEX_INPUT_ARGUMENT);

    Varyings v;
    v.clipPosition = mul(position, gWorldViewProjection);
    #if defined(LINEAR)
    v.viewDepth = mul(position, gWorldView).z * gProjectionZSense;
    #elif defined(RADIAL)
    v.fromCamera = mul(position, gWorld).xyz - gWorldCameraPosition;
    #endif
    #ifdef CLIP_DISTANCES
    v.worldPosition = mul(position, gWorld).xyz;
    #endif
    return v;
}
#endif

#ifdef HAS_RANGE
float PlaceInRange(float depth, Varyings v) {
    #ifdef CSMMV
    float2 range = v.range;
    #else
    float2 range = gRange;
    #endif
    return saturate((depth - range.x) / (range.y - range.x));
}
#endif

float4 ShadePixel(Varyings v) {
#if defined(LINEAR)
    float depth = PlaceInRange(v.viewDepth, v);
#elif defined(RADIAL)
    float depth = PlaceInRange(length(v.fromCamera), v);
#else
    float depth = WindowDepth(v.clipPosition);
#endif
#ifdef SLOPE_BIAS
    depth += 2.0 * fwidth(depth);
#endif
    depth += gConstantBias;
    return float4(depth, depth, depth, 1.0);
}
