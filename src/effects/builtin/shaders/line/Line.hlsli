// The line effect's entry points for every version of Direct3D.

#include "Line.fxh"

struct RasterVertex {
    float4 position : POSITION_OUTPUT;
    Varyings varyings;
#ifdef CLIP_DISTANCES
    ClipDistances clipDistances;
#endif
};

RasterVertex ToRaster(Varyings varyings) {
    RasterVertex vertex;
    vertex.position = varyings.clipPosition;
    vertex.varyings = varyings;
#ifdef CLIP_DISTANCES
    vertex.clipDistances = ComputeClipDistances(varyings.worldPosition);
#endif
    return vertex;
}

// ---- Vertex stage

#ifdef CURVES
LinePoint VS_Solid(VertexInput vertexInput) {
    return ReadVertex(vertexInput);
}
#else
RasterVertex VS_Solid(VertexInput vertexInput) {
    return ToRaster(Project(ReadVertex(vertexInput)));
}
#endif

// ---- Tessellation stages

#ifdef CURVES
struct TessellationFactors {
    float linesAndSteps[2] : SV_TessFactor;
};

// Further lines would only draw the same curve again.
TessellationFactors ComputeFactors() {
    TessellationFactors factors;
    factors.linesAndSteps[0] = 1.0;
    factors.linesAndSteps[1] = BezierTessellationFactor(gGeomLOD);
    return factors;
}

[domain("isoline")]
[partitioning("integer")]
[outputtopology("line")]
[outputcontrolpoints(BEZIER_ORDER)]
[patchconstantfunc("ComputeFactors")]
[maxtessfactor(64.0)]
LinePoint HS_Line(InputPatch<LinePoint, BEZIER_ORDER> patch, uint index : SV_OutputControlPointID) {
    return patch[index];
}

[domain("isoline")]
RasterVertex DS_Line(TessellationFactors factors, float2 uv : SV_DomainLocation,
                     const OutputPatch<LinePoint, BEZIER_ORDER> patch) {
    LinePoint controlPoints[BEZIER_ORDER];
    for (int i = 0; i < BEZIER_ORDER; ++i) controlPoints[i] = patch[i];
    return ToRaster(Project(EvaluateCurve(controlPoints, uv.x)));
}
#endif

// ---- Geometry stages

#ifdef EXTRUSION_SM4
    #define STREAM stream
    #define STREAM_PARAMETER inout TriangleStream<RasterVertex> stream

void EmitVaryings(STREAM_PARAMETER, Varyings v) {
    stream.Append(ToRaster(v));
}

void EndStrip(STREAM_PARAMETER) {
    stream.RestartStrip();
}

    #include "LineOutline.fxh"

[maxvertexcount(MAX_BODY_VERTICES)]
void GS_WideAABodies(lineadj RasterVertex points[4], STREAM_PARAMETER) {
    EmitBody(stream, points[1].varyings, points[2].varyings);
}

    #ifdef GS_CAPS
[maxvertexcount(MAX_CAP_VERTICES)]
void GS_CAPS(lineadj RasterVertex points[4], STREAM_PARAMETER) {
    EmitCaps(stream, points[0].varyings, points[1].varyings, points[2].varyings, points[3].varyings);
}
    #endif

    #ifdef GS_JOINS
[maxvertexcount(MAX_JOIN_VERTICES)]
void GS_JOINS(lineadj RasterVertex points[4], STREAM_PARAMETER) {
    EmitJoin(stream, points[1].varyings, points[2].varyings, points[3].varyings);
}
    #endif
#endif

// ---- Pixel stage

#if defined(DIALECT_D3D9)
struct PixelOutput {
    PixelTargets targets;
    #ifdef DRAW_ORDER_PER_PIXEL
    float depth : DEPTH_OUTPUT;
    #endif
};

PixelOutput PS_Solid(Varyings varyings) {
    PixelOutput result;
    if (!ShadePixel(varyings, result.targets)) discard;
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
    if (!ShadePixel(vertex.varyings, targets)) discard;
    AppendFragment(targets.first, vertex.position, coverage, gViewportPixelSize.x);
    return targets;
}

#else
PixelTargets PS_Solid(RasterVertex vertex) {
    PixelTargets targets;
    if (!ShadePixel(vertex.varyings, targets)) discard;
    return targets;
}
#endif
