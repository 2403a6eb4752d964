// The depth map's entry points for a cascaded shadow map: each triangle is drawn into four viewports, with
// the matrices and the range of that cascade.

#define CASCADE_COUNT 4

float4x4 gViewProjections[CASCADE_COUNT] : ViewProjection4;
#ifdef LINEAR
float4x4 gViews[CASCADE_COUNT] : View4;
#endif
#ifdef HAS_RANGE
float2 gRanges[CASCADE_COUNT] : Ranges;
#endif

struct WorldVertex {
    float4 position : POSITION;
#ifdef CLIP_DISTANCES
    ClipDistances clipDistances;
#endif
};

// The varyings come first, so that the pixel stage can take them alone.
struct CascadeVertex {
    Varyings varyings;
    float4 position : SV_Position;
#ifdef CLIP_DISTANCES
    ClipDistances clipDistances;
#endif
    uint viewport : SV_ViewportArrayIndex;
};

WorldVertex VS_DepthMap(VertexInput vertexInput) {
    WorldVertex vertex;
    vertex.position = mul(ModelPosition(vertexInput), gWorld);
#ifdef CLIP_DISTANCES
    vertex.clipDistances = ComputeClipDistances(vertex.position.xyz);
#endif
    return vertex;
}

CascadeVertex InCascade(WorldVertex world, uint cascade) {
    CascadeVertex vertex;
    vertex.viewport = cascade;
    vertex.position = mul(world.position, gViewProjections[cascade]);
    vertex.varyings.clipPosition = vertex.position;
#if defined(LINEAR)
    vertex.varyings.viewDepth = mul(world.position, gViews[cascade]).z * gProjectionZSense;
#elif defined(RADIAL)
    vertex.varyings.fromCamera = world.position.xyz - gWorldCameraPosition;
#endif
#ifdef HAS_RANGE
    vertex.varyings.range = gRanges[cascade];
#endif
#ifdef CLIP_DISTANCES
    vertex.clipDistances = world.clipDistances;
#endif
    return vertex;
}

[maxvertexcount(3 * CASCADE_COUNT)]
void GS_DepthMap(triangle WorldVertex corners[3], inout TriangleStream<CascadeVertex> stream) {
    for (uint cascade = 0; cascade < CASCADE_COUNT; ++cascade) {
        for (int corner = 0; corner < 3; ++corner) stream.Append(InCascade(corners[corner], cascade));
        stream.RestartStrip();
    }
}

float4 PS_DepthMap(Varyings varyings) : SV_Target0 {
    return ShadePixel(varyings);
}
