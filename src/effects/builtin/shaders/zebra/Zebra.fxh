// The zebra effect in every language, computed in view space. At most one ZEBRA_... macro is defined.

#include "Dialect.fxh"
#include "Depth.fxh"
#ifdef CLIP_DISTANCES
    #include "Clipping.fxh"
#endif

#define PI 3.1415927

BEGIN_CONSTANTS(VYR_GroupItem_GlobalParams, b3)
#ifdef CLIP_DISTANCES
    UNIFORM float4x4 gWorld : World;
#endif
    UNIFORM float4x4 gWorldViewProjection : WorldViewProjection;
    UNIFORM float4x4 gWorldView : WorldView;
    UNIFORM float gProjectionZSense : ProjectionZSense = 1.0;
    UNIFORM float gDepthPriority : DepthPriority = 0.0;
END_CONSTANTS

BEGIN_CONSTANTS(Zebra_StaticParams, b4)
    UNIFORM float gStripeDir : StripeDir = 0.5;
    UNIFORM float gStripeDensity : StripeDensity = 20.0;
    UNIFORM float3 gStripeColor0 : StripeColor0 = float3(0.0, 0.0, 0.5);
    UNIFORM float3 gStripeColor1 : StripeColor1 = float3(1.0, 0.8, 0.5);
END_CONSTANTS

BEGIN_VERTEX_INPUTS
    float3 inPosition : POSITION;
    float3 inNormal : NORMAL;
END_VERTEX_INPUTS

struct Varyings {
    float4 clipPosition SEMANTIC(TEXCOORD0);
    float3 normal SEMANTIC(TEXCOORD1);
    float3 toEye SEMANTIC(TEXCOORD2);
#ifdef CLIP_DISTANCES
    float3 worldPosition SEMANTIC(TEXCOORD3);
#endif
};

Varyings ShadeVertex(VERTEX_INPUT) {
    float4 position = float4(INPUT(inPosition), 1.0);

    Varyings v;
    v.clipPosition = WithDepthPriority(mul(position, gWorldViewProjection), gDepthPriority);
    v.normal = mul(INPUT(inNormal), UPPER_3X3(gWorldView));
    v.toEye = -mul(position, gWorldView).xyz * float3(1.0, 1.0, gProjectionZSense);
#ifdef CLIP_DISTANCES
    v.worldPosition = mul(position, gWorld).xyz;
#endif
    return v;
}

// The component of a direction that runs across the stripes.
float Across(float3 direction) {
    return lerp(direction.y, direction.x, gStripeDir);
}

// The three mappings, each of a unit direction to the range 0 to 1.

float SphereMap(float3 direction) {
    return 0.5 + Across(direction) / (2.0 * length(direction + float3(0.0, 0.0, 1.0)));
}

float Longitude(float3 direction) {
    return atan2(direction.z, Across(direction)) / (2.0 * PI) + 0.5;
}

// Rounding can take a component just past 1, where asin has no value.
float Latitude(float component) {
    return asin(clamp(component, -1.0, 1.0)) / PI + 0.5;
}

float StripeCoordinate(float3 normal, float3 reflected) {
#if defined(ZEBRA_SPHERICAL)
    return SphereMap(reflected);
#elif defined(ZEBRA_HIGHLIGHT_RINGS)
    return Latitude(reflected.z);
#elif defined(ZEBRA_STRIPE_TUNNEL_NORM)
    return Longitude(normal);
#elif defined(ZEBRA_STRIPE_TUNNEL_REFL)
    return Longitude(reflected);
#elif defined(ZEBRA_LATITUDE_RINGS_NORM)
    return Latitude(Across(normal));
#elif defined(ZEBRA_LATITUDE_RINGS_REFL)
    return Latitude(Across(reflected));
#else
    return 0.0;
#endif
}

float4 ShadePixel(Varyings v) {
    float3 normal = normalize(v.normal);
    float phase = frac(StripeCoordinate(normal, normalize(reflect(v.toEye, normal))) * gStripeDensity);
    float stripe = smoothstep(0.0, 0.1, phase) - smoothstep(0.5, 0.6, phase);
    return float4(lerp(gStripeColor0, gStripeColor1, stripe), 1.0);
}

#define VERTEX_ENTRY VS_Zebra
#define PIXEL_ENTRY PS_Zebra
#define TECHNIQUE_NAME Zebra
#include "PlainStages.fxh"
#include "PlainTechnique.fxh"
