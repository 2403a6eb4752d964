// The solid effect in every language: its parameters, its inputs, and what it computes per vertex and per
// pixel. The vertex stage reads a SurfacePoint; tessellation, when on, makes new ones from those; Project
// turns each into the Varyings that ShadePixel colours.

#include "Dialect.fxh"

// A patch never yields points.
#ifdef TESSELLATION
    #undef POINT_SPRITE
#endif

#if defined(CLIPPING) && !defined(DIALECT_D3D9)
    #define CLIP_DISTANCES
    #include "Clipping.fxh"
#endif
#ifdef ALPHA_TEST
    #include "AlphaTest.fxh"
#endif
#include "Extrusion.fxh"
#include "Transparency.fxh"
#include "Unlit.fxh"

// Each of these is sent with every draw, so a variant declares only those it reads.
BEGIN_CONSTANTS(VYR_GroupItem_GlobalParams, b3)
    UNIFORM float4x4 gWorldViewProjection : WorldViewProjection;
    UNIFORM float4 gExtraColorAndAlpha : ExtraColorAndAlpha = float4(1.0, 1.0, 1.0, 1.0);
#ifdef DRAW_ORDER_Z
    UNIFORM float gDrawOrderZ : DrawOrderZ = 1.0;
#else
    UNIFORM float gDepthPriority : DepthPriority = 0.0;
#endif
#ifdef CLIP_DISTANCES
    UNIFORM float4x4 gWorld : World;
#endif
#ifdef VERTEX_COLORS
    UNIFORM bool gVertexColorIsDword : VertexColorIsDword = false;
#endif
#if defined(EXTRUSION) || defined(ANTIALIASING)
    UNIFORM float gLineWeight : LineWeight = 1.0;
#endif
#ifdef LINE_LENGTH_LOD
    UNIFORM float4x4 gWorldViewProjectionInverse : WorldViewProjectionInverse;
#endif
#ifdef POINT_SPRITE
    UNIFORM float gPointSize : PointSize = 1.0;
#endif
#if defined(EXTRUSION) || defined(LINE_LENGTH_LOD) || defined(POINT_SPRITE) || \
    defined(DEPTH_PEELING_PEEL) || defined(LINKED_LIST_OIT)
    UNIFORM float2 gViewportPixelSize : ViewportPixelSize;
#endif
#ifdef TESSELLATION
    UNIFORM float gGeomLOD : GeomLOD = 8.0;
#endif
#ifdef PNTRIANGLES
    UNIFORM float4 gBoundingBox[2] : BoundingBox;
#endif
END_CONSTANTS

BEGIN_CONSTANTS(Solid_StaticParams, b4)
    UNIFORM float3 gColor : Color = float3(1.0, 1.0, 1.0);
    UNIFORM float gOpacity : Opacity = 1.0;
#ifdef TEXTURE
    UNIFORM float4x4 gTextureTransform : TextureTransform;
    UNIFORM float3 gTextureTint : TextureTint = float3(1.0, 1.0, 1.0);
    UNIFORM bool gTextureFlag : TextureFlag = false;
    UNIFORM bool gTextureAlphaFlag : TextureAlphaFlag = false;
    UNIFORM bool gTextureDecalFlag : TextureDecalFlag = false;
#endif
#ifdef LINE_LENGTH_LOD
    UNIFORM float gLLLODAmount : LLLODAmount = 1.0;
#endif
#ifdef TINT_COLOR
    UNIFORM float4 gTintColor : TintColor = float4(1.0, 1.0, 1.0, 1.0);
#endif
END_CONSTANTS

#ifdef TEXTURE
TEXTURE_2D(gTexture, Texture, t0, gTextureSampler, TextureSampler, s0);
#endif

BEGIN_VERTEX_INPUTS
#ifdef RATIONALPATCHES
    float4 inPosition : POSITION; // w is the control point's weight
#else
    float3 inPosition : POSITION;
#endif
#ifdef TESSELLATION
    float3 inNormal : NORMAL;
#endif
#ifdef VERTEX_COLORS
    float4 inColor : COLOR0;
#endif
#if defined(TEXTURE) || defined(STREAMOUT)
    float2 inUV : TEXCOORD0;
#endif
#ifdef INSTANCED
    float4 inInstanceRow0 : TEXCOORD1;
    float4 inInstanceRow1 : TEXCOORD2;
    float4 inInstanceRow2 : TEXCOORD3;
    float4 inInstanceRow3 : TEXCOORD4;
    float4 inInstanceColor : TEXCOORD5;
#endif
#ifdef ANTIALIASING
    float3 inAntialiasData : TEXCOORD6;
#endif
#ifdef EXTRUSION
    float3 inExtrusion : TEXCOORD7;
#endif
#ifdef DRAW_ORDER_Z
    float inDrawOrder : DRAW_ORDER_SEMANTIC;
#endif
#ifdef LINE_LENGTH_LOD
    float inLineLength : PSIZE10;
#endif
END_VERTEX_INPUTS

// A vertex in model space. What the variant does not read keeps the value of EmptySurfacePoint.
struct SurfacePoint {
    float4 position SEMANTIC(POSITION); // w is the weight of a rational control point
    float3 normal SEMANTIC(NORMAL);
    float4 color SEMANTIC(COLOR0);
    float2 uv SEMANTIC(TEXCOORD0);
    float3 antialiasData SEMANTIC(TEXCOORD1);
    float3 extrusion SEMANTIC(TEXCOORD2);
    float drawOrder SEMANTIC(TEXCOORD3);
    float lineLength SEMANTIC(TEXCOORD4);
};

SurfacePoint EmptySurfacePoint() {
    SurfacePoint p;
    p.position = float4(0.0, 0.0, 0.0, 0.0);
    p.normal = float3(0.0, 0.0, 0.0);
    p.color = float4(0.0, 0.0, 0.0, 0.0);
    p.uv = float2(0.0, 0.0);
    p.antialiasData = float3(0.0, 0.0, 0.0);
    p.extrusion = float3(0.0, 0.0, 0.0);
    p.drawOrder = 0.0;
    p.lineLength = 0.0;
    return p;
}

SurfacePoint ReadVertex(VERTEX_INPUT) {
    SurfacePoint p = EmptySurfacePoint();
    p.position = float4(INPUT(inPosition).xyz, 1.0);
    p.color = float4(1.0, 1.0, 1.0, 1.0);
#ifdef RATIONALPATCHES
    p.position.w = INPUT(inPosition).w;
#endif
#ifdef TESSELLATION
    p.normal = INPUT(inNormal);
#endif
#if defined(VERTEX_COLORS) && !defined(OUTPUT_DEPTH)
    p.color = VertexColor(INPUT(inColor), gVertexColorIsDword);
    #ifndef VERTEX_COLORS_ALPHA
    p.color.a = 1.0;
    #endif
#endif
#if defined(TEXTURE) || defined(STREAMOUT)
    p.uv = INPUT(inUV);
#endif
#ifdef ANTIALIASING
    p.antialiasData = INPUT(inAntialiasData);
#endif
#ifdef EXTRUSION
    p.extrusion = INPUT(inExtrusion);
#endif
#ifdef DRAW_ORDER_Z
    p.drawOrder = INPUT(inDrawOrder);
#endif
#ifdef LINE_LENGTH_LOD
    p.lineLength = INPUT(inLineLength);
#endif

#ifdef INSTANCED
    float4x4 placement =
        float4x4(INPUT(inInstanceRow0), INPUT(inInstanceRow1), INPUT(inInstanceRow2), INPUT(inInstanceRow3));
    p.position.xyz = mul(float4(p.position.xyz, 1.0), placement).xyz;
    p.color *= INPUT(inInstanceColor);
    #ifdef TESSELLATION
    float3 normal = mul(p.normal, UPPER_3X3(placement));
    p.normal = normal * rsqrt(max(dot(normal, normal), 1e-30));
    #endif
#endif
    return p;
}

struct Varyings {
    float4 clipPosition SEMANTIC(TEXCOORD0);
#if defined(VERTEX_COLORS) || defined(INSTANCED)
    COLOR_INTERPOLATION float4 color SEMANTIC(COLOR0);
#endif
#ifdef TEXTURE
    float2 uv SEMANTIC(TEXCOORD1);
#endif
#ifdef ANTIALIASING
    float3 antialiasData SEMANTIC(TEXCOORD2);
#endif
#ifdef LINE_LENGTH_LOD
    float fade SEMANTIC(TEXCOORD3);
#endif
#ifdef CLIP_DISTANCES
    float3 worldPosition SEMANTIC(TEXCOORD4);
#endif
#ifdef DRAW_ORDER_PER_PIXEL
    float depth SEMANTIC(TEXCOORD5);
#endif
};

#ifdef LINE_LENGTH_LOD
// The width of a pixel in model units.
float PixelSize() {
    float4x4 m = gWorldViewProjection;
    bool isPerspective = m[0][3] != 0.0 || m[1][3] != 0.0 || m[2][3] != 0.0;
    float numerator = isPerspective ? 2.0 * gWorldViewProjectionInverse[0][0] : 2.0;
    float denominator = (isPerspective ? m[3][3] : m[0][0]) * gViewportPixelSize.x;
    return denominator != 0.0 ? abs(numerator / denominator) : 1.0;
}
#endif

Varyings Project(SurfacePoint p) {
    float4 position = float4(p.position.xyz, 1.0);

    Varyings v;
    v.clipPosition = mul(position, gWorldViewProjection);
#ifdef EXTRUSION
    float halfWidth = HalfLineWidth(gLineWeight, p.antialiasData);
    v.clipPosition.xy += ExtrusionOffset(p.extrusion, halfWidth, gWorldViewProjection, gViewportPixelSize);
#endif

#if defined(DRAW_ORDER_PER_PIXEL)
    v.depth = DrawOrderDepth(gDrawOrderZ, p.drawOrder);
#elif defined(DRAW_ORDER_Z)
    v.clipPosition = WithDepth(v.clipPosition, DrawOrderDepth(gDrawOrderZ, p.drawOrder));
#else
    v.clipPosition = WithDepthPriority(v.clipPosition, gDepthPriority);
#endif

#if defined(VERTEX_COLORS) || defined(INSTANCED)
    v.color = p.color;
#endif
#ifdef TEXTURE
    v.uv = mul(float4(p.uv, 0.0, 1.0), gTextureTransform).xy;
#endif
#ifdef ANTIALIASING
    v.antialiasData = p.antialiasData;
#endif
#ifdef LINE_LENGTH_LOD
    v.fade = saturate(p.lineLength / PixelSize() / gLLLODAmount);
#endif
#ifdef CLIP_DISTANCES
    v.worldPosition = mul(position, gWorld).xyz;
#endif
    return v;
}

#ifdef POINT_SPRITE
// A sprite is shown or dropped whole, by its centre.
bool IsSpriteVisible(Varyings centre) {
    #ifdef CLIP_DISTANCES
    return !IsClipped(centre.worldPosition);
    #else
    return true;
    #endif
}

// Corners 0 to 3 make a clockwise strip from the top left.
Varyings SpriteCorner(Varyings centre, int corner) {
    float2 offset = float2((corner & 1) != 0 ? 0.5 : -0.5, (corner & 2) != 0 ? -0.5 : 0.5);
    centre.clipPosition.xy += offset * 2.0 * gPointSize / gViewportPixelSize * centre.clipPosition.w;
    return centre;
}
#endif

#ifdef TEXTURE
float4 Texel(float2 uv) {
    float4 texel = gTextureFlag ? SAMPLE_2D(gTexture, gTextureSampler, uv) : float4(1.0, 1.0, 1.0, 1.0);
    texel.rgb *= gTextureTint;
    #ifdef TEXTURE_INVERT
    texel.rgb = 1.0 - texel.rgb;
    #endif
    return texel;
}
#endif

float4 SurfaceColor(Varyings v) {
#if defined(VERTEX_COLORS)
    float4 color = float4(1.0, 1.0, 1.0, gOpacity);
#elif defined(EXTRA_COLOR)
    float4 color = float4(gExtraColorAndAlpha.rgb, gOpacity);
#else
    float4 color = float4(gColor, gOpacity);
#endif
#if defined(VERTEX_COLORS) || defined(INSTANCED)
    color *= v.color;
#endif
#ifdef TEXTURE
    color = ApplyTexture(color, Texel(v.uv), gTextureDecalFlag, gTextureAlphaFlag);
#endif
#ifdef LINE_LENGTH_LOD
    color.a *= v.fade;
#endif
    color.a *= gExtraColorAndAlpha.a;
    return color;
}

// Answers whether the pixel is drawn. `pixel` is its position in the target.
bool ShadePixel(Varyings v, float2 pixel, out PixelTargets targets) {
    float4 color = SurfaceColor(v);
    bool isDrawn = true;
#ifdef ALPHA_TEST
    isDrawn = PassesAlphaTest(color.a);
#endif
#ifdef TINT_COLOR
    color *= gTintColor;
#endif
#if defined(DEPTH_PEELING_PEEL)
    isDrawn = isDrawn && !IsPeeled(v.clipPosition, pixel / gViewportPixelSize);
#elif defined(ANTIALIASING) && !defined(OIT)
    float coverage = LineCoverage(v.antialiasData, gLineWeight, 1.0);
    isDrawn = isDrawn && BelongsToThisPass(coverage);
    color.a = saturate(coverage);
#endif
    targets = ComposeTargets(color, v.clipPosition);
    return isDrawn;
}

#ifdef TESSELLATION
    #include "SolidPatches.fxh"
#endif
