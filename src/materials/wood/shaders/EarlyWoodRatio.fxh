// The earlywood ratio of a radius, a snippet that the ratio fragments with and without anti-aliasing share.
//
// The ratio is 1 on the flat earlywood, falls to 0 across the latewood transition, stays 0 and rises back.

#ifndef WOOD_COMPUTE_EARLY_WOOD_RATIO
#define WOOD_COMPUTE_EARLY_WOOD_RATIO
float ComputeEarlyWoodRatio(float RadiusLength, float WoodRingThickness_value, float4 ringFractions, float2 fallRise) {
    float f = fmod(RadiusLength, WoodRingThickness_value) / WoodRingThickness_value;
    if (f <= ringFractions.y) {
        return 1.0;
    }
    if (f <= ringFractions.x) {
        return 1.0 - (f - ringFractions.y) / fallRise.x;
    }
    if (f <= ringFractions.w) {
        return 0.0;
    }
    return (f - ringFractions.w) / fallRise.y;
}
#endif
