// The view vector reflected about the normal, a snippet that the environment lookups share.

#ifndef VYR_REFLECTED
#define VYR_REFLECTED
float3 reflectedView(float3 Vw, float3 Nw) { return 2.0 * dot(Vw, Nw) * Nw - Vw; }
#endif
