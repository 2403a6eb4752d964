// The wood's utility functions under Direct3D 9, which has no integers: the hash goes twice through the
// permutation texture. The guard is that of WoodHash.fxh, which this text stands in for.

#ifndef WOOD_UTILITY_FUNCTIONS
#define WOOD_UTILITY_FUNCTIONS
float hashword(float2 k, sampler1D permsampler) {
    k = fmod(k, 256.0) / 256.0;
    float a = tex1Dlod(permsampler, float4(k.x, 0.0, 0.0, 0.0)).r + k.y;
    a = tex1Dlod(permsampler, float4(a, 0.0, 0.0, 0.0)).r;
    return a * 255.0;
}

float wyvillsq(float rsq) {
    if (rsq >= 1.0) {
        return 0.0;
    }
    float t = 1.0 - rsq;
    return t * t * t;
}
#endif
