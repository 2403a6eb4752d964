// The hatch effect in every language: one directional light, lit per vertex, under parallel lines that keep
// their place on the screen.

#include "Dialect.fxh"
#include "Depth.fxh"
#ifdef CLIP_DISTANCES
    #include "Clipping.fxh"
#endif

UNIFORM float4x4 gWorld : World;
UNIFORM float4x4 gWorldInverseTranspose : WorldInverseTranspose;
UNIFORM float4x4 gWorldViewProjection : WorldViewProjection;
UNIFORM float4x4 gViewInverse : ViewInverse;
UNIFORM float3 gViewDirection : ViewDirection;
UNIFORM float2 gViewportPixelSize : ViewportPixelSize;
UNIFORM float gDepthPriority : DepthPriority = 0.0;

UNIFORM float gHatchSlope : HatchSlope = 1.0;
UNIFORM float gHatchPeriod : HatchPeriod = 10.0;
UNIFORM float3 gHatchLineColor : HatchLineColor = float3(0.0, 0.0, 0.0);
UNIFORM float gHatchLineWidth : HatchLineWidth = 1.0;
UNIFORM float3 gHatchTintColor : HatchTintColor = float3(1.0, 1.0, 0.0);
UNIFORM float gHatchTintIntensity : HatchTintIntensity = 1.0;
UNIFORM float3 gEmissive : Emissive = float3(0.0, 0.0, 0.0);
UNIFORM float3 gAmbient : Ambient = float3(0.2, 0.2, 0.2);
UNIFORM float3 gDiffuse : Diffuse = float3(1.0, 1.0, 1.0);
UNIFORM float3 gSpecular : Specular = float3(0.0, 0.0, 0.0);
UNIFORM float gSpecularPower : SpecularPower = 16.0;
UNIFORM float gOpacity : Opacity = 1.0;

// One light of the scene's light array, whose direction points towards the light.
struct LightRecord {
    float4 color;
    float4 ambientColor;
    float4 specularColor;
    float4 direction;
    float4 position;
    float4 attenuation;
    float4 cone;
};

// The effect is lit by the first light alone, which it takes to be directional.
UNIFORM LightRecord gLights[1] : LightArray;

BEGIN_VERTEX_INPUTS
    float3 inPosition : POSITION;
    float3 inNormal : NORMAL;
END_VERTEX_INPUTS

struct Varyings {
    float4 clipPosition SEMANTIC(TEXCOORD0);
    float3 diffuseColor SEMANTIC(TEXCOORD1);
    float3 specularColor SEMANTIC(TEXCOORD2);
#ifdef CLIP_DISTANCES
    float3 worldPosition SEMANTIC(TEXCOORD3);
#endif
};

struct LightTerms {
    float3 ambient;
    float3 diffuse;
};

// The specular term is left out: `glossiness` is kept for the signature that a fuller light model has.
LightTerms LightDirectional(float3 normal, float3 toEye, float3 worldPosition, float glossiness) {
    LightTerms terms;
    terms.ambient = gLights[0].ambientColor.rgb;
    terms.diffuse = gLights[0].color.rgb * saturate(dot(normal, gLights[0].direction.xyz));
    return terms;
}

Varyings ShadeVertex(VERTEX_INPUT) {
    float4 position = float4(INPUT(inPosition), 1.0);
    float3 worldPosition = mul(position, gWorld).xyz;
    float3 normal = normalize(mul(INPUT(inNormal), UPPER_3X3(gWorldInverseTranspose)));
#ifdef LOCAL_VIEWER
    float3 view = normalize(worldPosition - gViewInverse[3].xyz);
#else
    float3 view = gViewDirection;
#endif
#ifdef FLIP_BACKFACING_NORMALS
    // The margin spares the vertices just behind the outline, whose triangles are still seen from the front.
    normal = -normal * sign(dot(view, normal) - 0.15);
#endif
    LightTerms light = LightDirectional(normal, -view, worldPosition, gSpecularPower);

    Varyings v;
    v.clipPosition = WithDepthPriority(mul(position, gWorldViewProjection), gDepthPriority);
    v.diffuseColor = saturate(light.diffuse * gDiffuse + gAmbient * light.ambient + gEmissive);
    v.specularColor = gSpecular * 0.0;
#ifdef CLIP_DISTANCES
    v.worldPosition = worldPosition;
#endif
    return v;
}

// How far a pixel, counted with y upwards, lies from the nearest line, along the axis that crosses the lines
// more steeply.
float HatchDistance(float2 pixel) {
    float phase = abs(gHatchSlope) <= 1.0 ? pixel.y - gHatchSlope * pixel.x : pixel.x - pixel.y / gHatchSlope;
#ifdef DIALECT_GLSL
    float dist = abs(mod(phase, gHatchPeriod));
#else
    float dist = abs(fmod(phase, gHatchPeriod));
#endif
    float reach = gHatchLineWidth + 0.5;
    return gHatchPeriod - dist < reach ? gHatchPeriod - dist : dist;
}

float4 ShadePixel(Varyings v, float2 pixel) {
    float reach = gHatchLineWidth + 0.5;
    float dist = HatchDistance(pixel);
    float3 color = lerp(v.diffuseColor + v.specularColor, gHatchTintColor, gHatchTintIntensity);
    if (dist < reach) {
        // A soft edge: full line colour on the line, falling off as a Gaussian to its reach.
        float edge = 2.0 * clamp(dist / reach, 0.0, 1.0);
        float a = exp(-(edge * edge));
        color = gHatchLineColor * a + color * (1.0 - a);
    }
    return float4(color, gOpacity);
}

// The pixel stage takes the window position as each dialect has it, and turns it into pixels with y up.
#ifdef DIALECT_GLSL

attribute vertOutS { Varyings varyings : TEXCOORD0; }
attribute fragInS { Varyings varyings : TEXCOORD0; }
attribute fragOutS { vec4 ColorOut; }

GLSLShader VS_Hatch {
void main() {
    Varyings v = ShadeVertex();
    VS_OUT.varyings = v;
    gl_Position = v.clipPosition;
    WRITE_CLIP_DISTANCES(v.worldPosition);
}
}

GLSLShader PS_Hatch {
void main() {
    ColorOut = ShadePixel(PIX_IN.varyings, gl_FragCoord.xy);
}
}

technique Main {
    pass P0 {
        VertexShader (in vertexInS, out vertOutS VS_OUT) = VS_Hatch;
        PixelShader (in fragInS PIX_IN, out fragOutS) = PS_Hatch;
    }
}

#else

struct RasterVertex {
    Varyings varyings;
    float4 position : POSITION_OUTPUT;
    #ifdef CLIP_DISTANCES
    ClipDistances clipDistances;
    #endif
};

RasterVertex VS_Hatch(VertexInput vertexInput) {
    RasterVertex vertex;
    vertex.varyings = ShadeVertex(vertexInput);
    vertex.position = vertex.varyings.clipPosition;
    #ifdef CLIP_DISTANCES
    vertex.clipDistances = ComputeClipDistances(vertex.varyings.worldPosition);
    #endif
    return vertex;
}

    #ifdef DIALECT_D3D9
// Direct3D 9's pixel stage has no window position before shader model 3; the clip position gives it.
float4 PS_Hatch(Varyings varyings) : FIRST_TARGET {
    float2 ndc = varyings.clipPosition.xy / varyings.clipPosition.w;
    float2 pixel = (ndc + 1.0) / 2.0 * gViewportPixelSize + float2(0.5, -0.5);
    return ShadePixel(varyings, pixel);
}

technique Main {
    pass P0 {
        VertexShader = compile vs_2_0 VS_Hatch();
        PixelShader = compile ps_2_0 PS_Hatch();
    }
}
    #else
float4 PS_Hatch(Varyings varyings, float4 position : SV_Position) : FIRST_TARGET {
    return ShadePixel(varyings, float2(position.x, gViewportPixelSize.y - position.y));
}

technique10 Main {
    pass P0 {
        SetVertexShader(CompileShader(vs_4_0, VS_Hatch()));
        SetGeometryShader(NULL);
        SetPixelShader(CompileShader(ps_4_0, PS_Hatch()));
    }
}
    #endif

#endif
