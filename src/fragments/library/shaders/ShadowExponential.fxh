// The exponential variance shadow test, a snippet of the shadows; it takes ShadowChebyshev.fxh before it.

#ifndef SHADOW_EXPONENTIAL
#define SHADOW_EXPONENTIAL
float exponentialShadow(float D, float4 moments, float2 expFactor, float negativeMinimum) {
    float tp = exp(expFactor.x * D);
    float tn = -exp(-expFactor.y * D);
    float positive = chebyshevUpperBound(tp, moments.xy, 0.001 * tp * tp);
    float negative = chebyshevUpperBound(tn, moments.zw, negativeMinimum < 0.0 ? 0.001 * tn * tn : negativeMinimum);
    return min(negative, positive);
}
#endif
