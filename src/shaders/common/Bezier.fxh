// The Bernstein basis of quadratic (QUADRICBEZIER) or cubic (CUBICBEZIER) curves and patches.
// Components from BEZIER_ORDER on are zero.

#ifndef BEZIER_FXH
#define BEZIER_FXH

#if defined(QUADRICBEZIER)
    #define BEZIER_ORDER 3
    #define BEZIER_PATCH_POINTS 9

float4 BezierBasis(float t) {
    float s = 1.0 - t;
    return float4(s * s, 2.0 * t * s, t * t, 0.0);
}

float4 BezierBasisSlope(float t) {
    float s = 1.0 - t;
    return float4(-2.0 * s, 2.0 * s - 2.0 * t, 2.0 * t, 0.0);
}
#elif defined(CUBICBEZIER)
    #define BEZIER_ORDER 4
    #define BEZIER_PATCH_POINTS 16

float4 BezierBasis(float t) {
    float s = 1.0 - t;
    return float4(s * s * s, 3.0 * t * s * s, 3.0 * t * t * s, t * t * t);
}

float4 BezierBasisSlope(float t) {
    float s = 1.0 - t;
    return float4(-3.0 * s * s, 3.0 * s * s - 6.0 * t * s, 6.0 * t * s - 3.0 * t * t, 3.0 * t * t);
}
#endif

float BezierTessellationFactor(float geometryLOD) {
    return min(8.0 * geometryLOD, 64.0);
}

#endif
