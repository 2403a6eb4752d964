// A snippet of the global-illumination outputs.
//
// A normal is packed by adding sgn1(z) to x and y, so that a pass that reads it back can rebuild z.

#ifndef PACK_GI_NORMAL
#define PACK_GI_NORMAL
float3 packGINormal(float3 n) {
    float s = n.z > 0.0 ? 1.0 : -1.0;
    return float3(n.x + s, n.y + s, n.z);
}
#endif
