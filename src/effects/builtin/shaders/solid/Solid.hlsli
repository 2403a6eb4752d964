// The solid effect's entry points for every version of Direct3D.

#include "Solid.fxh"

// Sprites are clipped whole by the geometry stage.
#if defined(CLIP_DISTANCES) && !defined(POINT_SPRITE)
    #define CLIP_PER_PIXEL
#endif

struct RasterVertex {
    float4 position : POSITION_OUTPUT;
    Varyings varyings;
#ifdef CLIP_PER_PIXEL
    ClipDistances clipDistances;
#endif
};

RasterVertex ToRaster(Varyings varyings) {
    RasterVertex vertex;
    vertex.position = varyings.clipPosition;
    vertex.varyings = varyings;
#ifdef CLIP_PER_PIXEL
    vertex.clipDistances = ComputeClipDistances(varyings.worldPosition);
#endif
    return vertex;
}

// What leaves the last vertex-processing stage: streamed geometry stays in model space.
#ifdef STREAMOUT
    #define FinishedVertex SurfacePoint
    #define Finish(p) (p)
#else
    #define FinishedVertex RasterVertex
    #define Finish(p) ToRaster(Project(p))
#endif

// ---- Vertex stage

#ifdef TESSELLATION
SurfacePoint VS_Solid(VertexInput vertexInput) {
    return ReadVertex(vertexInput);
}
#else
FinishedVertex VS_Solid(VertexInput vertexInput) {
    return Finish(ReadVertex(vertexInput));
}
#endif

// ---- Tessellation stages

#if defined(TESSELLATION) && defined(PNTRIANGLES)
struct TessellationFactors {
    float edges[3] : SV_TessFactor;
    float inside : SV_InsideTessFactor;
};

TessellationFactors ComputeFactors() {
    TessellationFactors factors;
    factors.edges[0] = factors.edges[1] = factors.edges[2] = factors.inside = gGeomLOD;
    return factors;
}

[domain("tri")]
[partitioning("integer")]
[outputtopology("triangle_cw")]
[outputcontrolpoints(3)]
[patchconstantfunc("ComputeFactors")]
[maxtessfactor(64.0)]
PNCorner HS_Solid(InputPatch<SurfacePoint, 3> corners, uint index : SV_OutputControlPointID,
                  uint primitive : SV_PrimitiveID) {
    return ComputePNCorner(corners[index], corners[(index + 1) % 3], int(primitive), int(index));
}

[domain("tri")]
FinishedVertex DS_Solid(TessellationFactors factors, float3 weights : SV_DomainLocation,
                        const OutputPatch<PNCorner, 3> corners) {
    return Finish(EvaluatePNTriangle(corners[0], corners[1], corners[2], weights));
}

#elif defined(TESSELLATION) && defined(BEZIER)
struct TessellationFactors {
    float edges[4] : SV_TessFactor;
    float inside[2] : SV_InsideTessFactor;
};

TessellationFactors ComputeFactors() {
    float factor = BezierTessellationFactor(gGeomLOD);
    TessellationFactors factors;
    factors.edges[0] = factors.edges[1] = factors.edges[2] = factors.edges[3] = factor;
    factors.inside[0] = factors.inside[1] = factor;
    return factors;
}

[domain("quad")]
[partitioning("integer")]
[outputtopology("triangle_cw")]
[outputcontrolpoints(BEZIER_PATCH_POINTS)]
[patchconstantfunc("ComputeFactors")]
[maxtessfactor(64.0)]
SurfacePoint HS_Solid(InputPatch<SurfacePoint, BEZIER_PATCH_POINTS> patch,
                      uint index : SV_OutputControlPointID) {
    return patch[index];
}

[domain("quad")]
FinishedVertex DS_Solid(TessellationFactors factors, float2 uv : SV_DomainLocation,
                        const OutputPatch<SurfacePoint, BEZIER_PATCH_POINTS> patch) {
    SurfacePoint controlPoints[BEZIER_PATCH_POINTS];
    for (int i = 0; i < BEZIER_PATCH_POINTS; ++i) controlPoints[i] = patch[i];
    return Finish(EvaluateBezierPatch(controlPoints, uv));
}
#endif

// ---- Geometry stage

#if defined(STREAMOUT)
struct StreamedVertex {
    float3 position : POSITION;
    float3 normal : NORMAL;
    float2 uv : TEXCOORD0;
};

[maxvertexcount(3)]
void GS_StreamOut(triangle SurfacePoint corners[3], inout TriangleStream<StreamedVertex> stream) {
    for (int i = 0; i < 3; ++i) {
        StreamedVertex vertex;
        vertex.position = corners[i].position.xyz;
        vertex.normal = corners[i].normal;
        vertex.uv = corners[i].uv;
        stream.Append(vertex);
    }
    stream.RestartStrip();
}

#elif defined(POINT_SPRITE)
[maxvertexcount(4)]
void GS_PointSprite(point RasterVertex centre[1], inout TriangleStream<RasterVertex> stream) {
    if (!IsSpriteVisible(centre[0].varyings)) return;
    for (int corner = 0; corner < 4; ++corner) {
        stream.Append(ToRaster(SpriteCorner(centre[0].varyings, corner)));
    }
    stream.RestartStrip();
}
#endif

// ---- Pixel stage

#if defined(OUTPUT_DEPTH)
float PS_Solid(RasterVertex vertex) : DEPTH_OUTPUT {
    #if defined(TEXTURE)
    return SAMPLE_2D(gTexture, gTextureSampler, vertex.varyings.uv).r;
    #elif defined(INSTANCED)
    return gColor.r * vertex.varyings.color.r;
    #else
    return gColor.r;
    #endif
}

#elif defined(DIALECT_D3D9)
struct PixelOutput {
    PixelTargets targets;
    #ifdef DRAW_ORDER_PER_PIXEL
    float depth : DEPTH_OUTPUT;
    #endif
};

PixelOutput PS_Solid(Varyings varyings) {
    // Shader model 2 cannot read the pixel's position.
    #ifdef DEPTH_PEELING_PEEL
    float2 ndc = varyings.clipPosition.xy / varyings.clipPosition.w;
    float2 pixel = (float2(0.5, -0.5) * ndc + 0.5) * gViewportPixelSize;
    #else
    float2 pixel = float2(0.0, 0.0);
    #endif

    PixelOutput result;
    if (!ShadePixel(varyings, pixel, result.targets)) discard;
    #ifdef DRAW_ORDER_PER_PIXEL
    result.depth = varyings.depth;
    #endif
    return result;
}

#elif defined(LINKED_LIST_OIT)
    #include "FragmentList.hlsli"

[earlydepthstencil]
PixelTargets PS_Solid(RasterVertex vertex, uint coverage : SV_Coverage) {
    PixelTargets targets;
    if (!ShadePixel(vertex.varyings, vertex.position.xy, targets)) discard;
    AppendFragment(targets.first, vertex.position, coverage, gViewportPixelSize.x);
    return targets;
}

#else
PixelTargets PS_Solid(RasterVertex vertex) {
    PixelTargets targets;
    if (!ShadePixel(vertex.varyings, vertex.position.xy, targets)) discard;
    return targets;
}
#endif
