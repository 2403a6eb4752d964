// The line effect in every language: its parameters, its inputs, and what it computes per vertex and per
// pixel. The vertex stage reads a LinePoint; tessellation, when on, makes new ones along a curve; Project
// turns each into the Varyings that ShadePixel colours. LineOutline.fxh widens lines in between.

#include "Dialect.fxh"

// The passes that widen lines in geometry stages have no tessellation stages.
#ifdef EXTRUSION_SM4
    #undef RATIONALPATCHES
    #undef TESSELLATION
#endif
#if defined(TESSELLATION) && defined(BEZIER)
    #define CURVES
#endif
#if !defined(ANTIALIASING_SM2) && !defined(ANTIALIASING_SM4)
    #undef ANTIALIASING_GRADIENT_PASS
    #undef ANTIALIASING_SOLID_PASS
#endif

// Direct3D 9 leaves both to the fixed-function pipeline.
#ifndef DIALECT_D3D9
    #define CLIP_DISTANCES
    #include "AlphaTest.fxh"
    #include "Clipping.fxh"
#endif
#include "Extrusion.fxh"
#include "Transparency.fxh"
#include "Unlit.fxh"

BEGIN_CONSTANTS(VYR_GroupItem_GlobalParams, b3)
    UNIFORM float4x4 gWorldViewProjection : WorldViewProjection;
    UNIFORM float4 gExtraColorAndAlpha : ExtraColorAndAlpha = float4(1.0, 1.0, 1.0, 1.0);
#ifdef CLIP_DISTANCES
    UNIFORM float4x4 gWorld : World;
#endif
#if defined(EXTRUSION_SM2) || defined(EXTRUSION_SM4) || defined(ANTIALIASING_SM2) || defined(LINKED_LIST_OIT)
    UNIFORM float2 gViewportPixelSize : ViewportPixelSize;
    UNIFORM float gLineWeight : LineWeight = 1.0;
#endif
#ifdef DRAW_ORDER_Z
    UNIFORM float gDrawOrderZ : DrawOrderZ = 1.0;
#else
    UNIFORM float gDepthPriority : DepthPriority = 0.0;
#endif
#ifdef CURVES
    UNIFORM float gGeomLOD : GeomLOD = 8.0;
#endif
#ifdef VERTEX_COLORS
    UNIFORM bool gVertexColorIsDword : VertexColorIsDword = false;
#endif
END_CONSTANTS

BEGIN_CONSTANTS(Line_StaticParams, b4)
    UNIFORM float3 gColor : Color = float3(1.0, 1.0, 1.0);
    UNIFORM float gOpacity : Opacity = 1.0;
#ifdef EXTRUSION_SM4
    UNIFORM int gLOD : LOD = 0;
    UNIFORM float gMiterAngleLimit : MiterAngleLimit = 1.5707964;
    UNIFORM float gMiterLengthLimit : MiterLengthLimit = 0.0;
#endif
#ifdef TEXTURE
    UNIFORM float4x4 gTextureTransform : TextureTransform;
    UNIFORM bool gTextureFlag : TextureFlag = false;
    UNIFORM bool gTextureAlphaFlag : TextureAlphaFlag = false;
    UNIFORM bool gTextureDecalFlag : TextureDecalFlag = false;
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
#ifdef VERTEX_COLORS
    float4 inColor : COLOR0;
#endif
#ifdef TEXTURE
    float2 inUV : TEXCOORD0;
#endif
#ifdef ANTIALIASING_SM2
    float3 inAntialiasData : TEXCOORD6;
#endif
#ifdef EXTRUSION_SM2
    float3 inExtrusion : TEXCOORD7;
#endif
#ifdef DRAW_ORDER_Z
    float inDrawOrder : DRAW_ORDER_SEMANTIC;
#endif
END_VERTEX_INPUTS

// A vertex in model space. What the variant does not read is zero.
struct LinePoint {
    float4 position SEMANTIC(POSITION); // w is the weight of a rational control point
    float4 color SEMANTIC(COLOR0);
    float2 uv SEMANTIC(TEXCOORD0);
    float3 antialiasData SEMANTIC(TEXCOORD1);
    float3 extrusion SEMANTIC(TEXCOORD2);
    float drawOrder SEMANTIC(TEXCOORD3);
};

LinePoint EmptyLinePoint() {
    LinePoint p;
    p.position = p.color = float4(0.0, 0.0, 0.0, 0.0);
    p.antialiasData = p.extrusion = float3(0.0, 0.0, 0.0);
    p.uv = float2(0.0, 0.0);
    p.drawOrder = 0.0;
    return p;
}

LinePoint ReadVertex(VERTEX_INPUT) {
    LinePoint p = EmptyLinePoint();
#ifdef RATIONALPATCHES
    p.position = INPUT(inPosition);
#else
    p.position = float4(INPUT(inPosition), 1.0);
#endif
#ifdef VERTEX_COLORS
    p.color = VertexColor(INPUT(inColor), gVertexColorIsDword);
#endif
#ifdef TEXTURE
    p.uv = INPUT(inUV);
#endif
#ifdef ANTIALIASING_SM2
    p.antialiasData = INPUT(inAntialiasData);
#endif
#ifdef EXTRUSION_SM2
    p.extrusion = INPUT(inExtrusion);
#endif
#ifdef DRAW_ORDER_Z
    p.drawOrder = INPUT(inDrawOrder);
#endif
    return p;
}

#ifdef CURVES
    #include "Bezier.fxh"

LinePoint EvaluateCurve(LinePoint controlPoints[BEZIER_ORDER], float t) {
    float4 basis = BezierBasis(t);
    LinePoint sum = EmptyLinePoint();
    for (int i = 0; i < BEZIER_ORDER; ++i) {
        LinePoint p = controlPoints[i];
        sum.position += basis[i] * p.position.w * float4(p.position.xyz, 1.0);
        sum.color += basis[i] * p.color;
        sum.uv += basis[i] * p.uv;
        sum.antialiasData += basis[i] * p.antialiasData;
        sum.extrusion += basis[i] * p.extrusion;
        sum.drawOrder += basis[i] * p.drawOrder;
    }
    sum.position /= sum.position.w;
    return sum;
}
#endif

struct Varyings {
    float4 clipPosition SEMANTIC(TEXCOORD0);
#ifdef VERTEX_COLORS
    COLOR_INTERPOLATION float4 color SEMANTIC(COLOR0);
#endif
#ifdef TEXTURE
    float2 uv SEMANTIC(TEXCOORD1);
#endif
#if defined(ANTIALIASING_SM4)
    // (u, v, length, gradient). u and v come multiplied by the clip w, so that they run evenly on the screen.
    float4 antialiasData SEMANTIC(TEXCOORD2);
    float weight SEMANTIC(TEXCOORD3);
#elif defined(ANTIALIASING_SM2)
    float3 antialiasData SEMANTIC(TEXCOORD2);
#endif
#ifdef CLIP_DISTANCES
    float3 worldPosition SEMANTIC(TEXCOORD4);
#endif
#ifdef DRAW_ORDER_PER_PIXEL
    float depth SEMANTIC(TEXCOORD5);
#endif
};

Varyings Project(LinePoint p) {
    float4 position = float4(p.position.xyz, 1.0);

    Varyings v;
    v.clipPosition = mul(position, gWorldViewProjection);
#ifdef CLIP_DISTANCES
    v.worldPosition = mul(position, gWorld).xyz;
#endif
#ifdef EXTRUSION_SM2
    v.clipPosition.xy += ExtrusionOffset(p.extrusion, HalfLineWidth(gLineWeight, p.antialiasData),
                                         gWorldViewProjection, gViewportPixelSize);
#endif

#if defined(DRAW_ORDER_PER_PIXEL)
    v.depth = DrawOrderDepth(gDrawOrderZ, p.drawOrder);
#elif defined(DRAW_ORDER_Z)
    v.clipPosition = WithDepth(v.clipPosition, DrawOrderDepth(gDrawOrderZ, p.drawOrder));
#else
    v.clipPosition = WithDepthPriority(v.clipPosition, gDepthPriority);
#endif

#ifdef VERTEX_COLORS
    v.color = p.color;
#endif
#ifdef TEXTURE
    v.uv = mul(float4(p.uv, 0.0, 1.0), gTextureTransform).xy;
#endif
#if defined(ANTIALIASING_SM4)
    v.antialiasData = float4(0.0, 0.0, 0.0, 0.0);
    v.weight = 0.0;
#elif defined(ANTIALIASING_SM2)
    v.antialiasData = p.antialiasData;
#endif
    return v;
}

float4 LineColor(Varyings v) {
#if defined(VERTEX_COLORS) && defined(VERTEX_COLORS_ALPHA)
    float4 color = v.color;
#elif defined(VERTEX_COLORS)
    float4 color = float4(v.color.rgb, gOpacity);
#elif defined(EXTRA_COLOR)
    float4 color = float4(gExtraColorAndAlpha.rgb, gOpacity);
#else
    float4 color = float4(gColor, gOpacity);
#endif
#ifdef TEXTURE
    float4 texel = gTextureFlag ? SAMPLE_2D(gTexture, gTextureSampler, v.uv) : float4(1.0, 1.0, 1.0, 1.0);
    color = ApplyTexture(color, texel, gTextureDecalFlag, gTextureAlphaFlag);
#endif
    return float4(color.rgb, color.a * gExtraColorAndAlpha.a);
}

#ifdef ANTIALIASING
float Coverage(Varyings v) {
    #ifdef ANTIALIASING_SM4
    float3 data = float3(v.antialiasData.xy / v.clipPosition.w, v.antialiasData.z);
    return LineCoverage(data, v.weight, v.antialiasData.w);
    #else
    return LineCoverage(v.antialiasData, gLineWeight, GradientWidth(v.antialiasData));
    #endif
}
#endif

// Answers whether the pixel is drawn.
bool ShadePixel(Varyings v, out PixelTargets targets) {
    float4 color = LineColor(v);
#ifdef DIALECT_D3D9
    bool isDrawn = true;
#else
    bool isDrawn = PassesAlphaTest(color.a);
#endif
#if defined(ANTIALIASING) && !defined(OIT)
    float coverage = Coverage(v);
    isDrawn = isDrawn && BelongsToThisPass(coverage);
    color.a = saturate(coverage);
#endif
    targets = ComposeTargets(color, v.clipPosition);
    return isDrawn;
}
