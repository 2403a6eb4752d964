// What a pixel stage writes: its colour, or the two targets of an order-independent-transparency pass.
//
// Macros: WEIGHTED_AVERAGE; WEIGHTED_PRODUCT, with TARGET_16BIT; DEPTH_PEELING_INIT and DEPTH_PEELING_PEEL,
// with LAYERED_EFFECT. OIT is defined when any of these modes is on.

#ifndef TRANSPARENCY_FXH
#define TRANSPARENCY_FXH

#include "Depth.fxh"

#if defined(WEIGHTED_AVERAGE) || defined(WEIGHTED_PRODUCT) || defined(DEPTH_PEELING_INIT) || \
    defined(DEPTH_PEELING_PEEL)
    #define OIT
#endif

struct PixelTargets {
    float4 first SEMANTIC(FIRST_TARGET);
#ifdef OIT
    float4 second SEMANTIC(SECOND_TARGET);
#endif
};

// A text with further targets declares its own outputs, with OWN_FRAGMENT_OUTPUTS.
#if defined(DIALECT_GLSL) && !defined(OWN_FRAGMENT_OUTPUTS)
attribute fragOutS {
    #ifdef OIT
    vec4 ColorOut[2];
    #else
    vec4 ColorOut;
    #endif
}

    #ifdef OIT
        #define WRITE_TARGETS(targets) ColorOut[0] = targets.first; ColorOut[1] = targets.second
    #else
        #define WRITE_TARGETS(targets) ColorOut = targets.first
    #endif
#endif

#ifdef DEPTH_PEELING_PEEL
TEXTURE_2D(gDepthTexture, DepthTexture, t1, gDepthTextureSampler, DepthTextureSampler, s1);

// Whether an earlier pass has already taken this layer. `screenUV` is the pixel's place in the viewport.
bool IsPeeled(float4 clipPosition, float2 screenUV) {
    float frontDepth = SAMPLE_2D(gDepthTexture, gDepthTextureSampler, screenUV).r;
    return clipPosition.z / clipPosition.w <= frontDepth + 0.00000005;
}
#endif

#ifdef WEIGHTED_PRODUCT
// McGuire and Bavoil, "Weighted Blended Order-Independent Transparency" (2013).
float DepthWeight(float depth) {
    float nearness = 1.0 - depth;
    float cubed = nearness * nearness * nearness;
    #ifdef TARGET_16BIT
    return clamp(3000.0 * cubed * cubed, 1e-4, 3000.0);
    #else
    return clamp(1e20 * cubed * cubed, 1e-19, 1e20);
    #endif
}
#endif

PixelTargets ComposeTargets(float4 color, float4 clipPosition) {
    PixelTargets targets;
#if defined(WEIGHTED_AVERAGE)
    targets.first = max(float4(color.rgb * color.a, color.a), 0.0);
    targets.second = float4(1.0, 1.0, 1.0, 1.0);
#elif defined(WEIGHTED_PRODUCT)
    float weight = color.a * DepthWeight(WindowDepth(clipPosition));
    targets.first = float4(color.rgb * color.a * weight, color.a);
    targets.second = float4(1.0, 1.0, 1.0, 1.0) * (color.a * weight);
#elif defined(OIT)
    color = max(color, 0.0);
    #if defined(LAYERED_EFFECT)
    targets.first = color;
    #elif defined(DEPTH_PEELING_INIT)
    targets.first = float4(color.rgb * color.a, 1.0 - color.a);
    #else
    targets.first = float4(color.rgb * color.a, color.a);
    #endif
    // Not the window depth: every effect that takes part in a peel stores and compares z / w.
    targets.second = float4(1.0, 1.0, 1.0, 1.0) * (clipPosition.z / clipPosition.w);
#else
    targets.first = color;
#endif
    return targets;
}

#endif
