// The gradient effect in every language.

#include "Dialect.fxh"
#include "Depth.fxh"
#if defined(CLIPPING) && !defined(DIALECT_D3D9)
    #define CLIP_DISTANCES
    #include "Clipping.fxh"
#endif
#ifdef ALPHA_TEST
    #include "AlphaTest.fxh"
#endif

#define PI 3.14159

// The values of GradientEffect::GradientType.
#define LINEAR 0
#define CYLINDRICAL 1
#define SPHERICAL 2
#define HEMISPHERICAL 3
#define CURVED 4

UNIFORM float4x4 gWorldViewProjection : WorldViewProjection;
UNIFORM float4 gExtraColorAndAlpha : ExtraColorAndAlpha = float4(1.0, 1.0, 1.0, 1.0);
#ifdef DRAW_ORDER_Z
UNIFORM float gDrawOrderZ : DrawOrderZ = 1.0;
#endif
#ifdef CLIP_DISTANCES
UNIFORM float4x4 gWorld : World;
#endif

UNIFORM int gType : Type = LINEAR;
UNIFORM float4 gColor1 : Color1 = float4(1.0, 1.0, 1.0, 1.0);
UNIFORM float4 gColor2 : Color2 = float4(0.0, 0.0, 0.0, 1.0);
UNIFORM float4x4 gTransform : Transform;

BEGIN_VERTEX_INPUTS
    float3 inPosition : POSITION;
    float2 inUV : TEXCOORD0;
#ifdef DRAW_ORDER_Z
    float inDrawOrder : DRAW_ORDER_SEMANTIC;
#endif
END_VERTEX_INPUTS

struct Varyings {
    float4 clipPosition SEMANTIC(TEXCOORD0);
    float2 uv SEMANTIC(TEXCOORD1);
#ifdef CLIP_DISTANCES
    float3 worldPosition SEMANTIC(TEXCOORD2);
#endif
#ifdef DRAW_ORDER_PER_PIXEL
    float depth SEMANTIC(TEXCOORD3);
#endif
};

Varyings ShadeVertex(VERTEX_INPUT) {
    float4 position = float4(INPUT(inPosition), 1.0);

    Varyings v;
    v.clipPosition = mul(position, gWorldViewProjection);
    v.uv = mul(float4(INPUT(inUV), 0.0, 1.0), gTransform).xy;
#if defined(DRAW_ORDER_PER_PIXEL)
    v.depth = DrawOrderDepth(gDrawOrderZ, INPUT(inDrawOrder));
#elif defined(DRAW_ORDER_Z)
    v.clipPosition = WithDepth(v.clipPosition, DrawOrderDepth(gDrawOrderZ, INPUT(inDrawOrder)));
#endif
#ifdef CLIP_DISTANCES
    v.worldPosition = mul(position, gWorld).xyz;
#endif
    return v;
}

// 1 at the origin, falling to 0 at a distance of one half.
float Dome(float2 p) {
    float radius = length(p);
    return radius < 0.5 ? cos(radius * PI) : 0.0;
}

float ShareOfSecondColor(float2 uv) {
    if (gType == CYLINDRICAL) return sin(uv.x * PI);
    if (gType == SPHERICAL) return Dome(uv - 0.5);
    if (gType == HEMISPHERICAL) return Dome(uv * 0.5 - float2(0.25, 0.0));
    if (gType == CURVED) return Dome(uv * float2(0.33, 0.5) - float2(0.17, 0.0));
    return uv.x;
}

float4 ShadePixel(Varyings v) {
    float4 color = lerp(gColor1, gColor2, ShareOfSecondColor(v.uv));
    return float4(color.rgb, color.a * gExtraColorAndAlpha.a);
}

#define VERTEX_ENTRY VS_Gradient
#define PIXEL_ENTRY PS_Gradient
#define TECHNIQUE_NAME Main
#include "PlainStages.fxh"
#include "PlainTechnique.fxh"
