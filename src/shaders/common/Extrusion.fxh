// Wide lines whose quads are opened in the vertex stage, and their antialiasing.
//
// A vertex's antialiasing data is (u, v, length): u runs from 0 to 1 across the line and v along it; the
// length is in pixels, and is negative where the line fades over one pixel instead of two.
//
// Macros: ANTIALIASING_SOLID_PASS draws the fully covered pixels, ANTIALIASING_GRADIENT_PASS the rest.
// ANTIALIASING is defined with either.

#ifndef EXTRUSION_FXH
#define EXTRUSION_FXH

#if defined(ANTIALIASING_SOLID_PASS) || defined(ANTIALIASING_GRADIENT_PASS)
    #define ANTIALIASING
#endif

float GradientWidth(float3 antialiasData) {
    return antialiasData.z <= -1.0 ? 1.0 : 2.0;
}

// In pixels.
float HalfLineWidth(float lineWeight, float3 antialiasData) {
    float halfWidth = 0.5 * lineWeight;
#ifdef ANTIALIASING
    halfWidth += GradientWidth(antialiasData);
#endif
    return lineWeight > 0.0 ? halfWidth : 1.0;
}

// What to add to a vertex's clip x and y to move it `halfWidth` pixels along a unit model-space direction.
float2 ExtrusionOffset(float3 direction, float halfWidth, float4x4 worldViewProjection, float2 viewportSize) {
    float squaredLength = dot(direction, direction);
    if (squaredLength == 0.0) return float2(0.0, 0.0);

    float2 onScreen = normalize(mul(float4(direction, 0.0), worldViewProjection)).xy;
    return onScreen * squaredLength * halfWidth * 2.0 / viewportSize;
}

// 1 or more in the core of the line, falling to 0 over `gradient` pixels towards its sides and ends.
float LineCoverage(float3 antialiasData, float lineWeight, float gradient) {
    float2 extent = float2(lineWeight + 2.0 * gradient, abs(antialiasData.z) + gradient);
    float2 coverage = 0.5 * extent * (1.0 - 2.0 * abs(0.5 - antialiasData.xy)) / gradient;
    return min(coverage.x, coverage.y);
}

bool BelongsToThisPass(float coverage) {
#ifdef ANTIALIASING_GRADIENT_PASS
    return coverage < 1.0;
#else
    return coverage >= 1.0;
#endif
}

#endif
