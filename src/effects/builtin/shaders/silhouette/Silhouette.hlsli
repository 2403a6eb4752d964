// The silhouette effect for Direct3D 10 and later: the geometry stage turns triangles into the lines between
// those that face the viewer and those that do not.

#include "Dialect.fxh"
#ifdef CLIPPING
    #include "Clipping.fxh"
#endif
#include "SilhouetteEdge.fxh"

BEGIN_CONSTANTS(VYR_GroupItem_GlobalParams, b3)
    UNIFORM float4x4 gWorld : World;
    UNIFORM float4x4 gViewProjection : ViewProjection;
#ifdef LOCAL_VIEWER
    UNIFORM float3 gWorldCameraPosition : worldcameraposition;
#else
    UNIFORM float3 gViewDirection : ViewDirection;
#endif
END_CONSTANTS

BEGIN_CONSTANTS(SilhouetteEffect_GlobalParams, b4)
    UNIFORM float3 gDiffuseColor : DiffuseColor = float3(1.0, 1.0, 1.0);
    UNIFORM bool gDrawEdge : DrawEdge = false;
#ifdef PATTERN
    UNIFORM float4x4 gPatternTransform : PatternTransform;
#endif
END_CONSTANTS

#ifdef PATTERN
TEXTURE_2D(gPatternTexture, PatternTexture, t0, gPatternSampler, PatternSampler, s0);
#endif

struct MeshVertex {
    float3 world : TEXCOORD0;
#ifdef PATTERN
    float3 model : TEXCOORD1;
#endif
};

struct LineVertex {
    float4 position : SV_Position;
#ifdef PATTERN
    float2 uv : TEXCOORD0;
#endif
#ifdef CLIPPING
    ClipDistances clipDistances;
#endif
};

MeshVertex SilhouetteVS(float3 position : POSITION) {
    MeshVertex vertex;
    vertex.world = mul(float4(position, 1.0), gWorld).xyz;
#ifdef PATTERN
    vertex.model = position;
#endif
    return vertex;
}

float3 ViewTowards(float3 worldPosition) {
#ifdef LOCAL_VIEWER
    return worldPosition - gWorldCameraPosition;
#else
    return gViewDirection;
#endif
}

LineVertex ToLineVertex(MeshVertex vertex) {
    LineVertex result;
    result.position = mul(float4(vertex.world, 1.0), gViewProjection);
#ifdef PATTERN
    result.uv = float2(0.0, 0.0);
#endif
#ifdef CLIPPING
    result.clipDistances = ComputeClipDistances(vertex.world);
#endif
    return result;
}

// The even vertices are the triangle; each odd one lies across the edge between the two beside it.
[maxvertexcount(6)]
void SilhouetteGS(triangleadj MeshVertex vertices[6], inout LineStream<LineVertex> stream) {
    [unroll]
    for (int corner = 0; corner < 6; corner += 2) {
        MeshVertex first = vertices[corner];
        MeshVertex second = vertices[(corner + 2) % 6];
        float3 view = ViewTowards(0.5 * (first.world + second.world));
        if (IsSilhouetteEdge(first.world, second.world, vertices[(corner + 4) % 6].world,
                             vertices[corner + 1].world, view, gDrawEdge)) {
            LineVertex end = ToLineVertex(second);
#ifdef PATTERN
            end.uv = mul(float4(distance(first.model, second.model), 0.0, 0.0, 1.0), gPatternTransform).xy;
#endif
            stream.Append(ToLineVertex(first));
            stream.Append(end);
            stream.RestartStrip();
        }
    }
}

float4 SilhouettePS(LineVertex vertex) : SV_Target0 {
#ifdef PATTERN
    return float4(gDiffuseColor, SAMPLE_2D(gPatternTexture, gPatternSampler, vertex.uv).a);
#else
    return float4(gDiffuseColor, 1.0);
#endif
}
