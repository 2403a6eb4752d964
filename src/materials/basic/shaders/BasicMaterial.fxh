// The basic material in every language: its parameters, its inputs, per-vertex lighting and per-pixel
// texturing, shadows and reflection. The vertex stage reads a SurfacePoint; tessellation, when on, makes new
// ones from those; Shade lights each into the Varyings that ShadePixel colours.

#include "Dialect.fxh"

// ---- Switches derived from the key's macros

// A patch never yields points.
#ifdef TESSELLATION
    #undef POINT_SPRITE
#endif
#ifndef TESSELLATION
    #undef STREAMOUT
#endif
#if defined(DIFFUSE_VERTEX_COLORS) && defined(DECAL_TEXTURE_MODE)
    #define SEPARATE_DIFFUSE
#endif
#if defined(AMBIENT_VERTEX_COLORS) && defined(DECAL_TEXTURE_MODE)
    #define SEPARATE_AMBIENT
#endif
#if defined(SPECULAR) && (defined(BASE_TEXTURE) || defined(REFLECTION))
    #define SEPARATE_SPECULAR
#endif
#if defined(DIFFUSE_VERTEX_COLORS) || defined(AMBIENT_VERTEX_COLORS)
    #define VERTEX_COLORS
#endif
#if defined(SHADOW) || defined(CASCADED_SHADOW) || defined(EXPONENTIAL_VARIANCE_SHADOW)
    #define ANY_SHADOW
#endif
#if defined(VCT_VOXELIZATION) || defined(VCT_CONETRACING) || defined(VCT_CONETRACING_G_PASS)
    #define VCT
#endif
// The ambient term that the pixel stage adds, and whether the vertex stage hands it over.
#if defined(DECAL_TEXTURE_MODE) || defined(SHADOW) || defined(CASCADED_SHADOW) || defined(SEPARATE_DIFFUSE)
    #define PIXEL_AMBIENT
#endif
#if defined(SPECULAR) || defined(REFLECTION) || defined(FLIP_BACKFACING_NORMALS) || defined(CASCADED_SHADOW)
    #define USES_VIEW
#endif
#if (defined(USES_VIEW) && (defined(LOCAL_VIEWER) || defined(CASCADED_SHADOW))) || defined(COMPUTE_FOG)
    #define USES_VIEW_INVERSE
#endif
#if defined(USES_VIEW) && !defined(LOCAL_VIEWER)
    #define USES_VIEW_DIRECTION
#endif
#if defined(CLIPPING) || defined(CASCADED_SHADOW) || defined(EXPONENTIAL_VARIANCE_SHADOW)
    #define PASSES_WORLD_POSITION
#endif
#if defined(BASE_TEXTURE) || defined(UV_CLIP) || defined(STREAMOUT)
    #define READS_UV
#endif

#ifdef DIALECT_GLSL
    #define UNLIT_SCALE_TYPE float
#else
    #define UNLIT_SCALE_TYPE int
#endif

// ---- What the dialect header leaves out: cube maps, sampling at a level, and the third and fourth targets

#if defined(DIALECT_GLSL)
    #define TEXTURE_CUBE(map, mapSemantic, mapSlot, state, stateSemantic, stateSlot) \
        uniform textureCube map : mapSemantic;                                     \
        uniform samplerCube state : stateSemantic = sampler_state { Texture = <map>; }
    #define SAMPLE_CUBE(map, state, direction) texture(state, direction)
    #define SAMPLE_2D_LEVEL(map, state, uv, level) textureLod(state, uv, level)
#elif defined(DIALECT_D3D9)
    #define TEXTURE_CUBE(map, mapSemantic, mapSlot, state, stateSemantic, stateSlot) \
        uniform texture map : mapSemantic;                                         \
        uniform samplerCUBE state : stateSemantic = sampler_state { Texture = <map>; }
    #define SAMPLE_CUBE(map, state, direction) texCUBE(state, direction)
    #define SAMPLE_2D_LEVEL(map, state, uv, level) tex2Dlod(state, float4(uv, 0.0, level))
#else
    #define TEXTURE_CUBE(map, mapSemantic, mapSlot, state, stateSemantic, stateSlot) \
        TextureCube map : mapSemantic : register(mapSlot);                         \
        SamplerState state : stateSemantic : register(stateSlot)
    #define SAMPLE_CUBE(map, state, direction) map.Sample(state, direction)
    #define SAMPLE_2D_LEVEL(map, state, uv, level) map.SampleLevel(state, uv, level)
#endif
#ifdef DIALECT_D3D9
    #define THIRD_TARGET COLOR2
    #define FOURTH_TARGET COLOR3
#else
    #define THIRD_TARGET SV_Target2
    #define FOURTH_TARGET SV_Target3
#endif

#if defined(CLIPPING) && !defined(DIALECT_D3D9)
    #define CLIP_DISTANCES
    #include "Clipping.fxh"
#endif
#ifdef ALPHA_TEST
    #include "AlphaTest.fxh"
#endif
#if defined(OUTPUT_SSAO_TARGETS) || defined(VCT_CONETRACING_G_PASS)
    #define FOUR_TARGETS
    #define OWN_FRAGMENT_OUTPUTS
#endif
#include "Transparency.fxh"
#include "Unlit.fxh"
#include "BasicMaterialLights.fxh"
#include "BasicMaterialShadows.fxh"

// ---- Parameters

BEGIN_CONSTANTS(VYR_GroupItem_GlobalParams, b3)
    UNIFORM float4 gExtraColorAndAlpha : ExtraColorAndAlpha = float4(1.0, 1.0, 1.0, 1.0);
    UNIFORM float4x4 gWXf : World;
    UNIFORM float4x4 gWITXf : WorldInverseTranspose;
    UNIFORM float4x4 gWVPXf : WorldViewProjection;
#ifdef TESSELLATION
    UNIFORM float gGeomLOD : GeomLOD = 8.0;
    UNIFORM float4 gBoundingBox[2] : BoundingBox;
#endif
#ifdef VERTEX_COLORS
    UNIFORM bool gIsDWORDColor : VertexColorIsDword = false;
#endif
#ifdef OUTPUT_SSAO_TARGETS
    UNIFORM float4x4 gWVITXf : WorldViewInverseTranspose;
    UNIFORM float4x4 gWVXf : WorldView;
    UNIFORM float gProjectionZSense : ProjectionZSense = 1.0;
#endif
#if defined(DRAW_ORDER_Z)
    UNIFORM float gDrawOrderZ : DrawOrderZ = 1.0;
#elif defined(DEPTH_PRIORITY)
    UNIFORM float gDepthPriority : DepthPriority = 0.0;
#endif
#ifdef USES_VIEW_INVERSE
    UNIFORM float4x4 gVIXf : ViewInverse;
#endif
#ifdef USES_VIEW_DIRECTION
    UNIFORM float3 gViewDirection : ViewDirection;
#endif
#ifdef POINT_SPRITE
    UNIFORM float gPointSize : PointSize = 1.0;
#endif
#if defined(DEPTH_PEELING_PEEL) || defined(POINT_SPRITE) || defined(LINKED_LIST_OIT)
    UNIFORM float2 gScreenSize : ViewportPixelSize;
#endif
#ifdef VCT
    UNIFORM float3 AmbientColor : SorbelAmbientColor;
#endif
END_CONSTANTS

BEGIN_CONSTANTS(BasicMaterial_GlobalParams, b4)
    UNIFORM float3 gEmiColor : Emissive = float3(0.0, 0.0, 0.0);
    UNIFORM float3 gAmbColor : Ambient = float3(1.0, 1.0, 1.0);
#if !defined(DIFFUSE_VERTEX_COLORS) && !defined(DIFFUSE_EXTRA_COLOR)
    UNIFORM float3 gDiffColor : Diffuse = float3(1.0, 1.0, 1.0);
#endif
#ifndef DIFFUSE_VERTEX_COLORS_ALPHA
    UNIFORM float gOpacity : Opacity = 1.0;
#endif
#ifdef SPECULAR
    UNIFORM float3 gSpecColor : Specular = float3(1.0, 1.0, 1.0);
    UNIFORM float gGlossiness : SpecularPower = 32.0;
#endif
#ifdef TINT
    UNIFORM float4 gTintColor : Tint = float4(1.0, 1.0, 1.0, 1.0);
#endif
#ifdef BASE_TEXTURE
    UNIFORM bool gUseTexAlpha : BaseTextureAlphaFlag = false;
    UNIFORM float4x4 gBaseTexXf : BaseTextureTransform;
    UNIFORM float3 gBaseTexTint : BaseTextureTint = float3(1.0, 1.0, 1.0);
#endif
#ifdef REFLECTION
    UNIFORM float gReflectionBlend : ReflectionBlend = 0.0;
#endif
#ifdef COMPUTE_FOG
    UNIFORM float4 gFogColor : FogColor = float4(1.0, 1.0, 1.0, 1.0);
    UNIFORM float2 gFogRange : FogRange = float2(0.0, 10000.0);
#endif
#ifdef UV_CLIP
    UNIFORM float4x4 gUVClipTransform : UVClipTransform;
#endif
#ifdef CUTOUT
    UNIFORM float gCutoutOpacity : CutoutOpacity = 0.0;
#endif
END_CONSTANTS

#ifdef BASE_TEXTURE
TEXTURE_2D(gBaseTex, BaseTexture, t0, gBaseSamp, BaseTextureSampler, s0);
#endif

#ifdef REFLECTION
    #if defined(USE_IBL) && defined(LATLONG_ENVMAP)
TEXTURE_2D(gEnvTex, RadianceEnvironmentMap, t4, gEnvSamp, RadianceEnvironmentMapSampler, s4);
    #elif defined(LATLONG_ENVMAP)
TEXTURE_2D(gEnvTex, EnvironmentTexture, t4, gEnvSamp, EnvironmentTextureSampler, s4);
    #elif defined(USE_IBL)
TEXTURE_CUBE(gEnvTex, RadianceEnvironmentMap, t4, gEnvSamp, RadianceEnvironmentMapSampler, s4);
    #else
TEXTURE_CUBE(gEnvTex, EnvironmentTexture, t4, gEnvSamp, EnvironmentTextureSampler, s4);
    #endif
#endif

#define PI 3.141592654

// ---- Vertex inputs

BEGIN_VERTEX_INPUTS
#ifdef RATIONALPATCHES
    float4 inPosition : POSITION; // w is the control point's weight
#else
    float3 inPosition : POSITION;
#endif
    float3 inNormal : NORMAL;
#ifdef VERTEX_COLORS
    float4 inColor : COLOR0;
#endif
#ifdef READS_UV
    float2 inUV : TEXCOORD0;
#endif
#ifdef DRAW_ORDER_Z
    float inDrawOrder : DRAW_ORDER_SEMANTIC;
#endif
#if defined(INSTANCED) && defined(SIMPLE_INSTANCED_DRAW)
    float4 inInstanceScale : TEXCOORD1;
    float4 inInstanceOffset : TEXCOORD2;
#elif defined(INSTANCED)
    float4 inInstanceRow0 : TEXCOORD1;
    float4 inInstanceRow1 : TEXCOORD2;
    float4 inInstanceRow2 : TEXCOORD3;
    float4 inInstanceRow3 : TEXCOORD4;
    float3 inNormalRow0 : TEXCOORD5;
    float3 inNormalRow1 : TEXCOORD6;
    float3 inNormalRow2 : TEXCOORD7;
#endif
END_VERTEX_INPUTS

// A vertex in model space. What the variant does not read keeps the value of EmptySurfacePoint.
struct SurfacePoint {
    float4 position SEMANTIC(POSITION); // w is the weight of a rational control point
    float3 normal SEMANTIC(NORMAL);
    float4 color SEMANTIC(COLOR0);
    float2 uv SEMANTIC(TEXCOORD0);
    float drawOrder SEMANTIC(TEXCOORD1);
};

SurfacePoint EmptySurfacePoint() {
    SurfacePoint p;
    p.position = float4(0.0, 0.0, 0.0, 0.0);
    p.normal = float3(0.0, 0.0, 0.0);
    p.color = float4(0.0, 0.0, 0.0, 0.0);
    p.uv = float2(0.0, 0.0);
    p.drawOrder = 0.0;
    return p;
}

SurfacePoint ReadVertex(VERTEX_INPUT) {
    SurfacePoint p = EmptySurfacePoint();
    p.position = float4(INPUT(inPosition).xyz, 1.0);
#ifdef RATIONALPATCHES
    p.position.w = INPUT(inPosition).w;
#endif
    p.normal = INPUT(inNormal);
    p.color = float4(1.0, 1.0, 1.0, 1.0);
#ifdef VERTEX_COLORS
    p.color = VertexColor(INPUT(inColor), gIsDWORDColor);
#endif
#ifdef READS_UV
    p.uv = INPUT(inUV);
#endif
#ifdef DRAW_ORDER_Z
    p.drawOrder = INPUT(inDrawOrder);
#endif

#if defined(INSTANCED) && defined(SIMPLE_INSTANCED_DRAW)
    p.position.xyz = p.position.xyz * INPUT(inInstanceScale).xyz + INPUT(inInstanceOffset).xyz;
#elif defined(INSTANCED)
    float4x4 placement =
        float4x4(INPUT(inInstanceRow0), INPUT(inInstanceRow1), INPUT(inInstanceRow2), INPUT(inInstanceRow3));
    p.position.xyz = mul(float4(p.position.xyz, 1.0), placement).xyz;
    float3x3 turn = float3x3(INPUT(inNormalRow0), INPUT(inNormalRow1), INPUT(inNormalRow2));
    p.normal = normalize(mul(p.normal, turn));
#endif
    return p;
}

// ---- What the vertex stages hand the pixel stage

struct Varyings {
    float4 clipPosition SEMANTIC(TEXCOORD0);
    COLOR_INTERPOLATION float4 litColor SEMANTIC(COLOR0);
#ifdef SEPARATE_SPECULAR
    COLOR_INTERPOLATION float3 specular SEMANTIC(COLOR1);
#endif
#if defined(SEPARATE_DIFFUSE) || defined(SEPARATE_AMBIENT)
    float4 vertexColor SEMANTIC(TEXCOORD1);
#endif
#ifdef PIXEL_AMBIENT
    float3 ambientTerm SEMANTIC(TEXCOORD2);
#endif
#ifdef BASE_TEXTURE
    float2 baseUV SEMANTIC(TEXCOORD3);
#endif
#ifdef REFLECTION
    float3 reflection SEMANTIC(TEXCOORD4);
#endif
#ifdef ANY_SHADOW
    float4 shadowPosition SEMANTIC(TEXCOORD5);
#endif
#ifdef PASSES_WORLD_POSITION
    float3 worldPosition SEMANTIC(TEXCOORD6);
#endif
#if defined(COMPUTE_FOG) || defined(UV_CLIP)
    float3 fogAndUVClip SEMANTIC(TEXCOORD7); // x the fog factor, yz the UV-clip coordinate
#endif
#ifdef OUTPUT_SSAO_TARGETS
    float4 viewNormalAndDepth SEMANTIC(TEXCOORD8);
#endif
#ifdef VCT_CONETRACING_G_PASS
    float3 worldNormal SEMANTIC(TEXCOORD9);
#endif
#ifdef DRAW_ORDER_PER_PIXEL
    float depth SEMANTIC(TEXCOORD10);
#endif
};

// The stage that shades a point: the vertex stage, or one of the domain stages, which differ in a few steps.
#define VERTEX_STAGE 0
#define PN_TRIANGLE_STAGE 1
#define BEZIER_PATCH_STAGE 2

float3 EyePosition() {
#ifdef USES_VIEW_INVERSE
    return gVIXf[3].xyz;
#else
    return float3(0.0, 0.0, 0.0);
#endif
}

// From the eye towards the point.
float3 ViewDirectionAt(float3 worldPosition) {
#if defined(USES_VIEW) && defined(LOCAL_VIEWER)
    return normalize(worldPosition - EyePosition());
#elif defined(USES_VIEW)
    return gViewDirection;
#else
    return float3(1.0, 0.0, 0.0);
#endif
}

float3 DiffuseColorOf(float4 vertexColor) {
#if defined(DIFFUSE_VERTEX_COLORS)
    return vertexColor.rgb;
#elif defined(DIFFUSE_EXTRA_COLOR)
    return gExtraColorAndAlpha.rgb;
#else
    return gDiffColor;
#endif
}

float3 AmbientColorOf(float4 vertexColor) {
#ifdef AMBIENT_VERTEX_COLORS
    return vertexColor.rgb;
#else
    return gAmbColor;
#endif
}

// A patch has no draw order of its own: its points take the context's.
float4 MovedInDepth(float4 clipPosition, float drawOrder, int stage) {
#if defined(DRAW_ORDER_Z) && !defined(DRAW_ORDER_PER_PIXEL)
    if (stage == BEZIER_PATCH_STAGE) return WithDepth(clipPosition, gDrawOrderZ);
    if (stage == VERTEX_STAGE) return WithDepth(clipPosition, DrawOrderDepth(gDrawOrderZ, drawOrder));
#elif defined(DEPTH_PRIORITY) && !defined(DRAW_ORDER_Z)
    if (stage != PN_TRIANGLE_STAGE) return WithDepthPriority(clipPosition, gDepthPriority);
#endif
    return clipPosition;
}

Varyings Shade(SurfacePoint p, int stage) {
    float4 position = float4(p.position.xyz, 1.0);
    float3 worldPosition = mul(position, gWXf).xyz;
    float3 N = normalize(mul(p.normal, UPPER_3X3(gWITXf)));

    Varyings v;
    v.clipPosition = MovedInDepth(mul(position, gWVPXf), p.drawOrder, stage);
#ifdef DRAW_ORDER_PER_PIXEL
    v.depth = DrawOrderDepth(gDrawOrderZ, p.drawOrder);
#endif

    float3 V = ViewDirectionAt(worldPosition);
#ifdef FLIP_BACKFACING_NORMALS
    N = -N * sign(dot(V, N) - 0.15);
#endif
#ifdef SPECULAR
    float exponent = gGlossiness;
#else
    float exponent = 0.0;
#endif
    LightSums sums = ComputeLighting(N, -V, worldPosition, exponent);
#ifdef VCT
    sums.ambient = AmbientColor;
#endif

    float4 vertexColor = p.color;
#ifdef DECAL_TEXTURE_MODE
    float3 lit = sums.diffuse;
#else
    float3 lit = sums.diffuse * DiffuseColorOf(vertexColor);
#endif
#ifdef DIFFUSE_VERTEX_COLORS
    float litAlpha = vertexColor.a;
#else
    float litAlpha = 1.0;
#endif
    float3 ambient = AmbientColorOf(vertexColor) * sums.ambient;
    // The domain stages leave the ambient term to the pixel stage only for the filtered shadow.
    bool ambientToPixel = stage == VERTEX_STAGE;
#if defined(SHADOW) || defined(SEPARATE_DIFFUSE)
    ambientToPixel = true;
#endif
#if defined(DECAL_TEXTURE_MODE)
    v.ambientTerm = sums.ambient;
#elif defined(PIXEL_AMBIENT)
    v.ambientTerm = ambientToPixel ? ambient + gEmiColor : float3(0.0, 0.0, 0.0);
    if (!ambientToPixel) lit += ambient + gEmiColor;
#elif defined(BASE_TEXTURE)
    lit += ambient;
#else
    lit += ambient + gEmiColor;
#endif
#ifdef SPECULAR
    float3 specular = gSpecColor * sums.specular;
    #ifdef SEPARATE_SPECULAR
    v.specular = saturate(specular);
    #else
    lit += specular;
    #endif
#endif
#ifdef VCT
    v.litColor = float4(lit, litAlpha);
#else
    v.litColor = saturate(float4(lit, litAlpha));
#endif
#if defined(SEPARATE_DIFFUSE) || defined(SEPARATE_AMBIENT)
    v.vertexColor = vertexColor;
#endif

#ifdef BASE_TEXTURE
    v.baseUV = mul(float4(p.uv, 0.0, 1.0), gBaseTexXf).xy;
#endif
#ifdef REFLECTION
    v.reflection = reflect(V, N);
#endif
#ifdef ANY_SHADOW
    v.shadowPosition = mul(float4(worldPosition, 1.0), gShadowMapXf);
#endif
#ifdef PASSES_WORLD_POSITION
    v.worldPosition = worldPosition;
#endif
#if defined(COMPUTE_FOG) || defined(UV_CLIP)
    v.fogAndUVClip = float3(1.0, 0.0, 0.0);
#endif
#ifdef COMPUTE_FOG
    float distance = length(worldPosition - EyePosition());
    v.fogAndUVClip.x = saturate((gFogRange.y - distance) / (gFogRange.y - gFogRange.x));
#endif
#ifdef UV_CLIP
    v.fogAndUVClip.yz = mul(float4(p.uv, 0.0, 1.0), gUVClipTransform).xy;
#endif
#ifdef OUTPUT_SSAO_TARGETS
    float3 viewNormal = mul(p.normal, UPPER_3X3(gWVITXf));
    viewNormal.z *= gProjectionZSense;
    v.viewNormalAndDepth = float4(viewNormal, gProjectionZSense * mul(position, gWVXf).z);
#endif
#ifdef VCT_CONETRACING_G_PASS
    // The normal as it was before any flip, which the pixel stage makes for back faces only.
    v.worldNormal = normalize(mul(p.normal, UPPER_3X3(gWITXf)));
#endif
    return v;
}

// ---- Pixel stage

#ifdef ANY_SHADOW
float ShadowFactor(Varyings v) {
    #if defined(SHADOW)
    return FilteredShadow(v.shadowPosition);
    #elif defined(CASCADED_SHADOW)
    return CascadedShadow(v.worldPosition, dot(gVIXf[2].xyz, EyePosition() - v.worldPosition));
    #else
    return ExponentialVarianceShadow(v.shadowPosition, v.worldPosition);
    #endif
}
#endif

#ifdef REFLECTION
float3 EnvironmentColor(float3 R) {
    #ifdef LATLONG_ENVMAP
    float2 uv = float2(atan2(R.x, -R.z) / (2.0 * PI) + 0.5, -asin(R.y) / PI + 0.5);
    return SAMPLE_2D_LEVEL(gEnvTex, gEnvSamp, uv, 0.0).rgb;
    #else
    return SAMPLE_CUBE(gEnvTex, gEnvSamp, R).rgb;
    #endif
}
#endif

#ifdef VCT_CONETRACING_G_PASS
bool IsGrey(float3 c) {
    float3 offGrey = abs(c - dot(c, float3(0.33, 0.33, 0.33)));
    return max(max(offGrey.x, offGrey.y), offGrey.z) < 2.0 / 255.0;
}

// Packs a diffuse and a specular coefficient into one target.
float4 CoefficientCode(float3 d, float3 s) {
    if (!IsGrey(s) && IsGrey(d)) return float4(s, d.r + 2.0);
    if (!IsGrey(s)) return float4(d, -dot(d, s) / (dot(d, d) + 0.001));
    return float4(d, s.r);
}
#endif

struct ShadedPixel {
    float4 color;      // before the extra alpha and the tint
    float3 diffuse;    // the coefficient that the colour was multiplied by
};

// Steps 1 to 8 of the pixel's shading; false when the pixel is not drawn.
bool ShadeSurface(Varyings v, out ShadedPixel shaded) {
    shaded.color = float4(0.0, 0.0, 0.0, 0.0);
    shaded.diffuse = float3(1.0, 1.0, 1.0);
#ifdef UV_CLIP
    float2 uvClip = v.fogAndUVClip.yz;
    if (min(uvClip.x, uvClip.y) < 0.0 || max(uvClip.x, uvClip.y) > 1.0) return false;
#endif
#ifdef ANY_SHADOW
    float shadow = ShadowFactor(v);
#else
    float shadow = 1.0;
#endif
#if defined(SEPARATE_DIFFUSE) || defined(SEPARATE_AMBIENT)
    float4 vertexColor = v.vertexColor;
#else
    float4 vertexColor = float4(1.0, 1.0, 1.0, 1.0);
#endif

    float3 color = v.litColor.rgb;
    // A missing texture reads as a decal that covers nothing.
    float4 texel = float4(1.0, 1.0, 1.0, 0.0);
#ifdef BASE_TEXTURE
    texel = SAMPLE_2D(gBaseTex, gBaseSamp, v.baseUV);
    #ifdef VCT
    texel.rgb = (texel.rgb - 1.0) / max(texel.a, 1e-30) + 1.0;
    #endif
    texel.rgb *= gBaseTexTint;
    #ifdef BASE_TEXTURE_INVERT
    texel.rgb = 1.0 - texel.rgb;
    #endif
#endif
#if defined(DECAL_TEXTURE_MODE)
    float3 diffuse = lerp(DiffuseColorOf(vertexColor), texel.rgb, texel.a);
#elif defined(BASE_TEXTURE)
    float3 diffuse = texel.rgb;
#else
    float3 diffuse = float3(1.0, 1.0, 1.0);
#endif
    color *= shadow;
    color *= diffuse;

    float unlitScale = float(gUnlitScale);
#if defined(DECAL_TEXTURE_MODE)
    color += unlitScale * gEmiColor +
             unlitScale * lerp(AmbientColorOf(vertexColor), texel.rgb, texel.a) * v.ambientTerm;
#elif defined(PIXEL_AMBIENT)
    color += unlitScale * v.ambientTerm;
#elif defined(BASE_TEXTURE)
    color += unlitScale * gEmiColor;
#endif

#ifdef REFLECTION
    float3 environment = EnvironmentColor(v.reflection) * gSpecColor;
    color = lerp(color, environment, gReflectionBlend);
#endif
#ifdef SEPARATE_SPECULAR
    color += v.specular * shadow;
#endif

#ifdef DIFFUSE_VERTEX_COLORS_ALPHA
    float alpha = v.litColor.a;
#else
    float alpha = gOpacity;
#endif
#ifdef BASE_TEXTURE
    if (gUseTexAlpha) alpha *= texel.a;
#endif
#ifdef CUTOUT
    if (alpha < gCutoutOpacity) return false;
#endif
#ifdef ALPHA_TEST
    if (!PassesAlphaTest(alpha)) return false;
#endif
#ifdef COMPUTE_FOG
    color = lerp(gFogColor.rgb, color, v.fogAndUVClip.x);
#endif
    shaded.color = float4(color, alpha);
    shaded.diffuse = diffuse;
    return true;
}

// What the pixel stage writes: the colour, or the targets of a transparency, occlusion or cone-tracing pass.
struct MaterialTargets {
    float4 first SEMANTIC(FIRST_TARGET);
#if defined(OIT) || defined(FOUR_TARGETS)
    float4 second SEMANTIC(SECOND_TARGET);
#endif
#ifdef FOUR_TARGETS
    float4 third SEMANTIC(THIRD_TARGET);
    float4 fourth SEMANTIC(FOURTH_TARGET);
#endif
};

// `isFrontFace` matters only to the occlusion and cone-tracing targets.
bool ShadePixel(Varyings v, float2 pixel, bool isFrontFace, out MaterialTargets targets) {
    ShadedPixel shaded;
    bool isDrawn = ShadeSurface(v, shaded);
    float4 result = float4(shaded.color.rgb, shaded.color.a * gExtraColorAndAlpha.a);
#ifdef TINT
    result *= gTintColor;
#endif
#ifdef DEPTH_PEELING_PEEL
    isDrawn = isDrawn && !IsPeeled(v.clipPosition, pixel / gScreenSize);
#endif
    PixelTargets composed = ComposeTargets(result, v.clipPosition);
    targets.first = composed.first;
#ifdef OIT
    targets.second = composed.second;
#elif defined(FOUR_TARGETS)
    targets.second = float4(0.0, 0.0, 0.0, 0.0);
#endif

#ifdef OUTPUT_SSAO_TARGETS
    float3 n = normalize(v.viewNormalAndDepth.xyz);
    #ifdef FLIP_BACKFACING_NORMALS
    if (!isFrontFace) n = -n;
    #endif
    targets.third = float4(v.viewNormalAndDepth.w, 0.0, 0.0, 0.0);
    targets.fourth = float4((n + 1.0) / 2.0, 1.0);
#endif

#ifdef VCT_CONETRACING_G_PASS
    float3 normal = normalize(v.worldNormal);
    #ifdef FLIP_BACKFACING_NORMALS
    if (!isFrontFace) normal = -normal;
    #endif
    #ifdef SPECULAR
    float gloss = saturate(1.0 - sqrt(2.0 / (gGlossiness + 2.0)));
    float3 specularCoefficient = gSpecColor;
    #else
    float gloss = 0.0;
    float3 specularCoefficient = float3(0.0, 0.0, 0.0);
    #endif
    #if defined(DIFFUSE_EXTRA_COLOR)
    float3 diffuseCoefficient = shaded.diffuse * gExtraColorAndAlpha.rgb;
    #elif !defined(DIFFUSE_VERTEX_COLORS)
    float3 diffuseCoefficient = shaded.diffuse * gDiffColor;
    #else
    float3 diffuseCoefficient = shaded.diffuse;
    #endif
    float2 e = normal.xy + (normal.z > 0.0 ? 1.0 : -1.0);
    float z = WindowDepth(v.clipPosition);
    targets.second = float4(e.x, e.y, e.x, 1.0 - z);
    targets.third = float4(result.rgb, e.y);
    targets.fourth = CoefficientCode(diffuseCoefficient * 0.5, specularCoefficient);
    targets.first = float4(0.0, 0.0, 0.0, gloss);
#endif
    return isDrawn;
}

#ifdef TESSELLATION
    #include "BasicMaterialPatches.fxh"
#endif
