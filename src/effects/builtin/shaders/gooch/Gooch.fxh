// The Gooch effect in every language, computed in view space. Gooch, Gooch, Shirley and Cohen, "A
// Non-Photorealistic Lighting Model for Automatic Technical Illustration" (1998).

#include "Dialect.fxh"
#include "Depth.fxh"
#ifdef CLIP_DISTANCES
    #include "Clipping.fxh"
#endif

UNIFORM float4x4 gWorldViewProjection : WorldViewProjection;
UNIFORM float4x4 gWorldView : WorldView;
UNIFORM float gProjectionZSense : ProjectionZSense = 1.0;
UNIFORM float gDepthPriority : DepthPriority = 0.0;
UNIFORM float4 gExtraColorAndAlpha : ExtraColorAndAlpha = float4(1.0, 1.0, 1.0, 1.0);
#ifdef CLIP_DISTANCES
UNIFORM float4x4 gWorld : World;
#endif
#if defined(VERTEX_COLORS) && defined(PACKED_COLORS_ARE_BGRA)
UNIFORM bool gVertexColorIsDword : VertexColorIsDword = false;
#endif

#ifdef LIGHT_DIR_FROM_SYSTEM
UNIFORM float3 gLightDirection : LightDirection;
#else
UNIFORM float3 gLightDirection : LightDirectionParameter;
#endif
#ifdef WARM_COOL_COLOR_SOURCE_LITERAL
UNIFORM float3 gWarmColor : WarmColor = float3(0.9, 0.9, 0.4);
UNIFORM float3 gCoolColor : CoolColor = float3(0.2, 0.2, 0.6);
#endif
UNIFORM float3 gBaseColor : BaseColor = float3(0.0, 0.0, 0.0);
UNIFORM float gOpacity : Opacity = 1.0;
UNIFORM float gDiffuseWarm : DiffuseWarm = 0.65;
UNIFORM float gDiffuseCool : DiffuseCool = 0.1;
UNIFORM float3 gHighlightColor : HighlightColor = float3(1.0, 1.0, 1.0);
UNIFORM float gShininess : Shininess = 50.0;

BEGIN_VERTEX_INPUTS
    float3 inPosition : POSITION;
    float3 inNormal : NORMAL;
#ifdef VERTEX_COLORS
    float4 inColor : COLOR0;
#endif
END_VERTEX_INPUTS

struct Varyings {
    float4 clipPosition SEMANTIC(TEXCOORD0);
    float3 reflectedLight SEMANTIC(TEXCOORD1);
    float warmth SEMANTIC(TEXCOORD2); // 1 facing the light, 0 facing away
#ifdef VERTEX_COLORS
    float4 color SEMANTIC(TEXCOORD3);
#endif
#ifndef WARM_COOL_COLOR_SOURCE_LITERAL
    float3 warmColor SEMANTIC(TEXCOORD4);
    float3 coolColor SEMANTIC(TEXCOORD5);
#endif
#ifdef CLIP_DISTANCES
    float3 worldPosition SEMANTIC(TEXCOORD6);
#endif
};

// A light without a direction has a reflection of zero, which must stay zero.
float3 NormalizeOrZero(float3 direction) {
    return direction * rsqrt(max(dot(direction, direction), 1e-30));
}

float3 ViewDirection() {
    return float3(0.0, 0.0, gProjectionZSense);
}

#if defined(VERTEX_COLORS)
    #define BASE_COLOR(v) v.color.rgb
#elif defined(EXTRA_COLOR)
    #define BASE_COLOR(v) gExtraColorAndAlpha.rgb
#else
    #define BASE_COLOR(v) gBaseColor
#endif

#ifndef WARM_COOL_COLOR_SOURCE_LITERAL
// The tones that suit each corner of the colour cube; corner (r, g, b) is entry 4r + 2g + b.
CONSTANT float3 kWarmTones[8] = {
    float3(0.55, 0.55, 0.55), float3(0.35, 0.40, 0.10), float3(0.45, 0.45, 0.20), float3(0.50, 0.50, 0.00),
    float3(0.45, 0.45, 0.25), float3(0.35, 0.30, 0.10), float3(0.50, 0.50, 0.20), float3(0.60, 0.60, 0.20)};
CONSTANT float3 kCoolTones[8] = {
    float3(0.20, 0.20, 0.30), float3(0.10, 0.50, 0.15), float3(0.10, 0.10, 0.70), float3(0.10, 0.10, 0.75),
    float3(0.00, 0.00, 0.70), float3(0.10, 0.15, 0.70), float3(0.10, 0.10, 0.75), float3(0.00, 0.00, 0.60)};

float3 ToneFor(float3 color, float3 tones[8]) {
    float3 withoutGreen = lerp(lerp(tones[0], tones[4], color.r), lerp(tones[1], tones[5], color.r), color.b);
    float3 withGreen = lerp(lerp(tones[2], tones[6], color.r), lerp(tones[3], tones[7], color.r), color.b);
    return lerp(withoutGreen, withGreen, color.g);
}
#endif

Varyings ShadeVertex(VERTEX_INPUT) {
    float4 position = float4(INPUT(inPosition), 1.0);
    float3 normal = normalize(mul(INPUT(inNormal), UPPER_3X3(gWorldView)));
#ifdef FLIP_BACKFACING_NORMALS
    // The margin spares the vertices just behind the outline, whose triangles are still seen from the front.
    normal *= -sign(dot(ViewDirection(), normal) - 0.15);
#endif

    Varyings v;
    v.clipPosition = WithDepthPriority(mul(position, gWorldViewProjection), gDepthPriority);
    v.reflectedLight = NormalizeOrZero(reflect(gLightDirection, normal));
    v.warmth = (dot(-gLightDirection, normal) + 1.0) * 0.5;
#if defined(VERTEX_COLORS) && defined(PACKED_COLORS_ARE_BGRA)
    v.color = gVertexColorIsDword ? INPUT(inColor).bgra : INPUT(inColor);
#elif defined(VERTEX_COLORS)
    v.color = INPUT(inColor);
#endif
#ifdef CLIP_DISTANCES
    v.worldPosition = mul(position, gWorld).xyz;
#endif
#ifndef WARM_COOL_COLOR_SOURCE_LITERAL
    v.warmColor = ToneFor(BASE_COLOR(v), kWarmTones);
    v.coolColor = ToneFor(BASE_COLOR(v), kCoolTones);
#endif
    return v;
}

float4 ShadePixel(Varyings v) {
#ifdef WARM_COOL_COLOR_SOURCE_LITERAL
    float3 warm = gWarmColor;
    float3 cool = gCoolColor;
#else
    float3 warm = v.warmColor;
    float3 cool = v.coolColor;
#endif
#if defined(VERTEX_COLORS) && defined(VERTEX_COLORS_ALPHA)
    float opacity = v.color.a;
#else
    float opacity = gOpacity;
#endif

    float3 base = BASE_COLOR(v);
    float3 tone = lerp(min(cool + gDiffuseCool * base, 1.0), min(warm + gDiffuseWarm * base, 1.0), v.warmth);
    float alignment = saturate(dot(NormalizeOrZero(v.reflectedLight), -ViewDirection()));
    float highlight = v.warmth > 0.5 ? pow(alignment, gShininess) : 0.0;
    return float4(min(tone + gHighlightColor * highlight, 1.0), opacity * gExtraColorAndAlpha.a);
}

#define VERTEX_ENTRY VS_Gooch
#define PIXEL_ENTRY PS_Gooch
#define TECHNIQUE_NAME Gooch
#include "PlainStages.fxh"
#include "PlainTechnique.fxh"
