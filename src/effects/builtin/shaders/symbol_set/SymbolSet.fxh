// Symbols in every language: sprites that keep their size in pixels, have the colour of their vertices, and
// take their shape from the red channel of a texture.

#include "Dialect.fxh"

// Direct3D 9 has neither.
#ifndef DIALECT_D3D9
    #include "AlphaTest.fxh"
    #include "Clipping.fxh"
UNIFORM float4x4 gWorld : World;
#endif
#include "Depth.fxh"

UNIFORM float4x4 gViewProjection : ViewProjection;
UNIFORM float2 gViewportPixelSize : ViewportPixelSize;
UNIFORM float gDepthPriority : DepthPriority = 0.0;
UNIFORM float gDrawOrderZ : DrawOrderZ = 1.0;

UNIFORM float gScale : Scale = 1.0;
TEXTURE_2D(gTexture, Texture, t0, gTextureSampler, TextureSampler, s0);

// The anchor is in world space, and the offset from it in pixels.
#define SYMBOL_INPUTS            \
    float3 inAnchor : POSITION;  \
    float4 inColor : COLOR0;     \
    float2 inOffset : TEXCOORD0; \
    float2 inUV : TEXCOORD1;

float4 PlaceCorner(float3 anchor, float2 offset) {
    float4 position = mul(float4(anchor, 1.0), gViewProjection);
    position.xy += offset * (2.0 * gScale / gViewportPixelSize) * position.w;
    return position;
}

float4 PlaceByDistance(float3 anchor, float2 offset) {
    return WithDepthPriority(PlaceCorner(anchor, offset), gDepthPriority);
}

float4 PlaceByDrawOrder(float3 anchor, float2 offset, float drawOrder) {
    return WithDepth(PlaceCorner(anchor, offset), DrawOrderDepth(gDrawOrderZ, drawOrder));
}

// Answers whether the pixel is drawn.
bool ShadePixel(float4 vertexColor, float2 uv, out float4 color) {
    color = float4(vertexColor.rgb, SAMPLE_2D(gTexture, gTextureSampler, uv).r);
#ifdef DIALECT_D3D9
    return true;
#else
    return PassesAlphaTest(color.a);
#endif
}
