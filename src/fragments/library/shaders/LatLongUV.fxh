// The lat-long coordinates of a direction, a snippet that the environment lookups share.

#ifndef VYR_LAT_LONG_UV
#define VYR_LAT_LONG_UV
float2 latLongUV(float3 d) {
    return float2(atan2(d.x, -d.z) / 3.141592654 * 0.5 + 0.5, -asin(d.y) / 3.141592654 + 0.5);
}
#endif
