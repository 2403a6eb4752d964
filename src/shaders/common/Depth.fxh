// Depth conventions, and the two ways in which a draw may move its vertices in depth.

#ifndef DEPTH_FXH
#define DEPTH_FXH

// The depth that reaches the depth buffer: 0 at the near plane, 1 at the far plane.
float WindowDepth(float4 clipPosition) {
    return (clipPosition.z / clipPosition.w - NEAR_CLIP_DEPTH) / (1.0 - NEAR_CLIP_DEPTH);
}

// Moves a vertex towards the viewer by `priority` in window depth.
float4 WithDepthPriority(float4 clipPosition, float priority) {
    clipPosition.z -= clipPosition.w * priority * (1.0 - NEAR_CLIP_DEPTH);
    return clipPosition;
}

// The depth of a draw that is layered by draw order instead of by distance.
float DrawOrderDepth(float orderOfDraw, float orderOfVertex) {
    return orderOfDraw + orderOfVertex - 1.0;
}

float4 WithDepth(float4 clipPosition, float depth) {
    clipPosition.z = clipPosition.w * depth;
    return clipPosition;
}

// Direct3D 9 applies its clip planes to the clip position, so a clipped draw must leave that alone and
// write its draw-order depth per pixel.
#if defined(DIALECT_D3D9) && defined(DRAW_ORDER_Z) && defined(CLIPPING)
    #define DRAW_ORDER_PER_PIXEL
#endif

#endif
