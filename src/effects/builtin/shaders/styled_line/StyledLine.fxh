// Wide lines that are drawn from their distance field: each segment is a screen-aligned quad, and each pixel
// works out how far it lies from the line, its caps and its dashes. After Rougier, "Shader-Based Antialiased,
// Dashed, Stroked Polylines" (2013).
//
// Four effects share this. Their texts define POLYLINE, for quads that meet their neighbours at mitres, and
// PATTERNED, for dashes; and VERTEX_ENTRY and PIXEL_ENTRY, the names of their entry points.
//
// Within a quad, v runs to the left of the segment, in pixels. u runs along it: in pixels too, unless the
// line has a pattern that is measured in model units.

#include "Dialect.fxh"

#if defined(CLIPPING) && !defined(DIALECT_D3D9)
    #define CLIP_DISTANCES
    #include "Clipping.fxh"
#endif
#if defined(PATTERNED) && !defined(LINE_SCREEN_PATTERNED)
    #define MEASURED_IN_MODEL_UNITS
#endif

BEGIN_CONSTANTS(VYR_GroupItem_GlobalParams, b3)
    UNIFORM float4x4 gWorldViewProjection : WorldViewProjection;
    UNIFORM float2 gViewportPixelSize : ViewportPixelSize;
    UNIFORM float gDepthPriority : DepthPriority = 0.0;
END_CONSTANTS

#ifdef CLIP_DISTANCES
BEGIN_CONSTANTS(VYR_GroupFrameLocale_GlobalParams, b0)
    UNIFORM float4x4 gViewProjectionInverse : ViewProjectionInverse;
END_CONSTANTS
#endif

BEGIN_CONSTANTS(StyledLine_StaticParams, b4)
    UNIFORM float4 gLineColor : LineColor = float4(1.0, 1.0, 1.0, 1.0);
    UNIFORM float gLineWidth : LineWidth = 1.0;
    UNIFORM float gHalfFilterWidth : HalfFilterWidth = 1.0;
    UNIFORM float gLeftCapType : LeftCapType = 0.0;
    UNIFORM float gRightCapType : RightCapType = 0.0;
#ifdef PATTERNED
    UNIFORM float gDashDotPatternIndex : DashDotPatternIndex = 0.0;
    UNIFORM float gPeriod : Period = 1.0;
    UNIFORM float gScale : Scale = 1.0;
#endif
END_CONSTANTS

#ifdef PATTERNED
TEXTURE_2D(gTexture, Texture, t0, gTextureSampler, TextureSampler, s0);
#endif

// The corners 0 and 2 lie at the start of the segment; 0 and 1 lie on its right.
BEGIN_VERTEX_INPUTS
#ifdef POLYLINE
    float3 inPrevious : POSITION;
    float3 inStart : TEXCOORD0;
    float3 inEnd : TEXCOORD1;
    float3 inNext : TEXCOORD2;
    #ifdef PATTERNED
    float2 inLengths : TEXCOORD3; // from the start of the polyline to that of the segment, and to its end
    float inCorner : TEXCOORD4;
    #else
    float inCorner : TEXCOORD3;
    #endif
#else
    float3 inStart : POSITION;
    float3 inEnd : TEXCOORD0;
    float inCorner : TEXCOORD1;
#endif
END_VERTEX_INPUTS

struct Varyings {
    float2 uv SEMANTIC(TEXCOORD0);
    float2 borders SEMANTIC(TEXCOORD1); // u at the start and at the end of the segment
    float2 joined SEMANTIC(TEXCOORD2);  // for each of those, 1 where another segment follows and else 0
    float pixelsPerUnit SEMANTIC(TEXCOORD3);
    float4 clipPosition SEMANTIC(TEXCOORD4);
#ifdef CLIP_DISTANCES
    float4 worldPosition SEMANTIC(TEXCOORD5);
#endif
};

#include "StyledLineQuad.fxh"
#include "StyledLineDistance.fxh"

// Outside the line's core, alpha falls off as a Gaussian.
float4 ShadePixel(Varyings v) {
    float pixels;
    if (!DistanceToLine(v, pixels)) discard;
    float outside = pixels - (0.5 * gLineWidth - gHalfFilterWidth);
    float filterWidths = outside > 0.0 ? outside / gHalfFilterWidth : 0.0;
    return float4(gLineColor.rgb, gLineColor.a * exp(-filterWidths * filterWidths));
}

#define TECHNIQUE_NAME Main
#define NEEDS_SHADER_MODEL_3
#include "PlainStages.fxh"
#include "PlainTechnique.fxh"
