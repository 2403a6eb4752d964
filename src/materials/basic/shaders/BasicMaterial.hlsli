// The basic material's entry points for every version of Direct3D.

#include "BasicMaterial.fxh"

// Sprites are clipped whole by the geometry stage.
#if defined(CLIP_DISTANCES) && !defined(POINT_SPRITE)
    #define CLIP_PER_VERTEX
#endif

struct RasterVertex {
    float4 position : POSITION_OUTPUT;
    Varyings varyings;
#ifdef CLIP_PER_VERTEX
    ClipDistances clipDistances;
#endif
};

RasterVertex ToRaster(Varyings varyings, bool clips) {
    RasterVertex vertex;
    vertex.position = varyings.clipPosition;
    vertex.varyings = varyings;
#ifdef CLIP_PER_VERTEX
    // The PN-triangle domain stage leaves its points unclipped.
    vertex.clipDistances.planes0To3 = float4(1.0, 1.0, 1.0, 1.0);
    vertex.clipDistances.planes4To7 = float4(1.0, 1.0, 1.0, 1.0);
    if (clips) vertex.clipDistances = ComputeClipDistances(varyings.worldPosition);
#endif
    return vertex;
}

// What leaves the last vertex-processing stage: streamed geometry stays in model space.
#ifdef STREAMOUT
    #define FinishedVertex SurfacePoint
    #define Finish(p, stage) (p)
#else
    #define FinishedVertex RasterVertex
    #define Finish(p, stage) ToRaster(Shade(p, stage), stage != PN_TRIANGLE_STAGE)
#endif

// ---- Vertex stage

#ifdef TESSELLATION
SurfacePoint VS_BasicMaterial(VertexInput vertexInput) {
    return ReadVertex(vertexInput);
}
#else
FinishedVertex VS_BasicMaterial(VertexInput vertexInput) {
    return Finish(ReadVertex(vertexInput), VERTEX_STAGE);
}
#endif

// ---- Tessellation stages

#if defined(TESSELLATION) && defined(PNTRIANGLES)
struct TessellationFactors {
    float edges[3] : SV_TessFactor;
    float inside : SV_InsideTessFactor;
};

TessellationFactors PatchConstant_BasicMaterial() {
    TessellationFactors factors;
    factors.edges[0] = factors.edges[1] = factors.edges[2] = factors.inside = gGeomLOD;
    return factors;
}

[domain("tri")]
[partitioning("integer")]
[outputtopology("triangle_cw")]
[outputcontrolpoints(3)]
[patchconstantfunc("PatchConstant_BasicMaterial")]
[maxtessfactor(64.0)]
PNCorner HS_BasicMaterial(InputPatch<SurfacePoint, 3> corners, uint index : SV_OutputControlPointID,
                          uint primitive : SV_PrimitiveID) {
    return ComputePNCorner(corners[index], corners[(index + 1) % 3], int(primitive), int(index));
}

[domain("tri")]
FinishedVertex DS_BasicMaterial(TessellationFactors factors, float3 location : SV_DomainLocation,
                                const OutputPatch<PNCorner, 3> corners) {
    return Finish(EvaluatePNTriangle(corners[0], corners[1], corners[2], location), PN_TRIANGLE_STAGE);
}

#elif defined(TESSELLATION) && defined(BEZIER)
struct TessellationFactors {
    float edges[4] : SV_TessFactor;
    float inside[2] : SV_InsideTessFactor;
};

TessellationFactors PatchConstant_BasicMaterial() {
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
[patchconstantfunc("PatchConstant_BasicMaterial")]
[maxtessfactor(64.0)]
SurfacePoint HS_BasicMaterial(InputPatch<SurfacePoint, BEZIER_PATCH_POINTS> patch,
                              uint index : SV_OutputControlPointID) {
    return patch[index];
}

[domain("quad")]
FinishedVertex DS_BasicMaterial(TessellationFactors factors, float2 uv : SV_DomainLocation,
                                const OutputPatch<SurfacePoint, BEZIER_PATCH_POINTS> patch) {
    SurfacePoint controlPoints[BEZIER_PATCH_POINTS];
    for (int i = 0; i < BEZIER_PATCH_POINTS; ++i) controlPoints[i] = patch[i];
    return Finish(EvaluateBezierPatch(controlPoints, uv), BEZIER_PATCH_STAGE);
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
// Corners 0 to 3 make a strip from the top left.
Varyings SpriteCorner(Varyings centre, int corner) {
    float2 offset = float2((corner & 1) != 0 ? 0.5 : -0.5, (corner & 2) != 0 ? -0.5 : 0.5);
    centre.clipPosition.xy += offset * 2.0 * gPointSize / gScreenSize * centre.clipPosition.w;
    return centre;
}

[maxvertexcount(4)]
void GS_PointSprite(point RasterVertex centre[1], inout TriangleStream<RasterVertex> stream) {
    #ifdef CLIP_DISTANCES
    // A point behind any plane in use is dropped whole.
    if (IsClipped(centre[0].varyings.worldPosition)) return;
    #endif
    for (int corner = 0; corner < 4; ++corner) {
        stream.Append(ToRaster(SpriteCorner(centre[0].varyings, corner), false));
    }
    stream.RestartStrip();
}
#endif

// ---- Pixel stage

#if defined(DIALECT_D3D9)
struct PixelOutput {
    MaterialTargets targets;
    #ifdef DRAW_ORDER_PER_PIXEL
    float depth : DEPTH_OUTPUT;
    #endif
};

PixelOutput PS_BasicMaterial(Varyings varyings) {
    // Shader model 2 cannot read the pixel's position.
    #ifdef DEPTH_PEELING_PEEL
    float2 ndc = varyings.clipPosition.xy / varyings.clipPosition.w;
    float2 pixel = (float2(0.5, -0.5) * ndc + 0.5) * gScreenSize + 0.5;
    #else
    float2 pixel = float2(0.0, 0.0);
    #endif

    PixelOutput result;
    if (!ShadePixel(varyings, pixel, true, result.targets)) discard;
    #ifdef DRAW_ORDER_PER_PIXEL
    result.depth = varyings.depth;
    #endif
    return result;
}

#elif defined(LINKED_LIST_OIT)
    #include "FragmentList.hlsli"

[earlydepthstencil]
MaterialTargets PS_BasicMaterial(RasterVertex vertex, bool isFrontFace : SV_IsFrontFace,
                                 uint coverage : SV_Coverage) {
    MaterialTargets targets;
    if (!ShadePixel(vertex.varyings, vertex.position.xy, isFrontFace, targets)) discard;
    AppendFragment(targets.first, vertex.position, coverage, gScreenSize.x);
    return targets;
}

#else
MaterialTargets PS_BasicMaterial(RasterVertex vertex, bool isFrontFace : SV_IsFrontFace) {
    MaterialTargets targets;
    if (!ShadePixel(vertex.varyings, vertex.position.xy, isFrontFace, targets)) discard;
    return targets;
}
#endif
