// Chebyshev's upper bound on the light that a variance shadow map lets through, a snippet of the shadows.

#ifndef SHADOW_CHEBYSHEV
#define SHADOW_CHEBYSHEV
float chebyshevUpperBound(float t, float2 moments, float minimumVariance) {
    float p = t <= moments.x ? 1.0 : 0.0;
    float variance = max(moments.y - moments.x * moments.x, minimumVariance);
    float d = t - moments.x;
    return max(p, variance / (variance + d * d));
}
float reduceLightBleeding(float light, float threshold) { return saturate((light - threshold) / (1.0 - threshold)); }
#endif
