// The falloff of a photometric spot light's cone, a snippet of the photometric lights.

#ifndef PHOTO_SPOT_FACTOR
#define PHOTO_SPOT_FACTOR
float photoSpotFactor(float t, float x, float y) {
    float e = log(0.5) / log(x);
    return t > x ? pow(abs(t), e) : (t < y ? 0.0 : 0.5 * (t - y) / (x - y));
}
#endif
