// The draw context's clip planes as hardware clip distances. Not for Direct3D 9, whose device clips.
// A world position is a float3, or a homogeneous float4.

#ifndef CLIPPING_FXH
#define CLIPPING_FXH

#define MAX_CLIP_PLANES 8

BEGIN_CONSTANTS(VYR_GroupClipping_Params, b1)
    UNIFORM float4 gClippingPlanes[MAX_CLIP_PLANES] : ClippingPlanes;
    UNIFORM int gClippingPlaneCount : ClippingPlaneCount = 0;
END_CONSTANTS

// Negative on the side that is cut away; a plane that is not in use keeps everything.
float ClipDistance(float4 worldPosition, int plane) {
    return plane < gClippingPlaneCount ? dot(worldPosition, gClippingPlanes[plane]) : 1.0;
}

float ClipDistance(float3 worldPosition, int plane) {
    return ClipDistance(float4(worldPosition, 1.0), plane);
}

float4 FourClipDistances(float4 worldPosition, int first) {
    return float4(ClipDistance(worldPosition, first), ClipDistance(worldPosition, first + 1),
                  ClipDistance(worldPosition, first + 2), ClipDistance(worldPosition, first + 3));
}

bool IsClipped(float3 worldPosition) {
    float4 position = float4(worldPosition, 1.0);
    float4 least = min(FourClipDistances(position, 0), FourClipDistances(position, 4));
    return min(min(least.x, least.y), min(least.z, least.w)) < 0.0;
}

#ifdef DIALECT_GLSL
    // For the last stage before the rasterizer.
    #define WRITE_CLIP_DISTANCES(worldPosition)                     \
        gl_ClipDistance[0] = ClipDistance(worldPosition, 0);        \
        gl_ClipDistance[1] = ClipDistance(worldPosition, 1);        \
        gl_ClipDistance[2] = ClipDistance(worldPosition, 2);        \
        gl_ClipDistance[3] = ClipDistance(worldPosition, 3);        \
        gl_ClipDistance[4] = ClipDistance(worldPosition, 4);        \
        gl_ClipDistance[5] = ClipDistance(worldPosition, 5);        \
        gl_ClipDistance[6] = ClipDistance(worldPosition, 6);        \
        gl_ClipDistance[7] = ClipDistance(worldPosition, 7)
#else
// A member for the output of the last stage before the rasterizer.
struct ClipDistances {
    float4 planes0To3 : SV_ClipDistance0;
    float4 planes4To7 : SV_ClipDistance1;
};

ClipDistances ComputeClipDistances(float4 worldPosition) {
    ClipDistances distances;
    distances.planes0To3 = FourClipDistances(worldPosition, 0);
    distances.planes4To7 = FourClipDistances(worldPosition, 4);
    return distances;
}

ClipDistances ComputeClipDistances(float3 worldPosition) {
    return ComputeClipDistances(float4(worldPosition, 1.0));
}
#endif

#endif
