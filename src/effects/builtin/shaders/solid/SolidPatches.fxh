// The surfaces of the solid effect's tessellation stages.

// sum + weight * p
SurfacePoint AddWeighted(SurfacePoint sum, SurfacePoint p, float weight) {
    sum.position += weight * p.position;
    sum.normal += weight * p.normal;
    sum.color += weight * p.color;
    sum.uv += weight * p.uv;
    sum.antialiasData += weight * p.antialiasData;
    sum.extrusion += weight * p.extrusion;
    sum.drawOrder += weight * p.drawOrder;
    sum.lineLength += weight * p.lineLength;
    return sum;
}

#if defined(PNTRIANGLES)
    #include "PNTriangle.fxh"

struct PNCorner {
    SurfacePoint surface;
    PNEdge edge;
};

PNCorner ComputePNCorner(SurfacePoint corner, SurfacePoint next, int primitive, int cornerIndex) {
    PNCorner result;
    result.surface = corner;
    result.edge = ComputePNEdge(corner.position.xyz, corner.normal, next.position.xyz, next.normal, primitive,
                                cornerIndex);
    return result;
}

SurfacePoint EvaluatePNTriangle(PNCorner a, PNCorner b, PNCorner c, float3 weights) {
    SurfacePoint p = EmptySurfacePoint();
    p = AddWeighted(p, a.surface, weights.x);
    p = AddWeighted(p, b.surface, weights.y);
    p = AddWeighted(p, c.surface, weights.z);
    p.position = float4(PNPosition(a.edge, b.edge, c.edge, weights), 1.0);
    p.normal = PNNormal(a.edge, b.edge, c.edge, weights);

    float3 faceNormal = normalize(cross(b.edge.start - a.edge.start, c.edge.start - a.edge.start));
    float alignment = dot(p.normal, faceNormal);
    if (isnan(alignment) || alignment == 0.0) {
        p.normal = faceNormal;
        p.uv = PlanarUV(p.position.xyz, faceNormal, gBoundingBox[0].xyz, gBoundingBox[1].xyz);
    }
    return p;
}

#elif defined(BEZIER)
    #include "Bezier.fxh"

// The control points come in rows: the column runs along u, the row along v.
SurfacePoint EvaluateBezierPatch(SurfacePoint controlPoints[BEZIER_PATCH_POINTS], float2 uv) {
    float4 basisU = BezierBasis(uv.x);
    float4 basisV = BezierBasis(uv.y);
    float4 slopeU = BezierBasisSlope(uv.x);
    float4 slopeV = BezierBasisSlope(uv.y);

    // Summed in homogeneous form, which covers plain patches too: all their weights are 1.
    SurfacePoint p = EmptySurfacePoint();
    float4 alongU = float4(0.0, 0.0, 0.0, 0.0);
    float4 alongV = float4(0.0, 0.0, 0.0, 0.0);
    for (int row = 0; row < BEZIER_ORDER; ++row) {
        for (int column = 0; column < BEZIER_ORDER; ++column) {
            SurfacePoint control = controlPoints[row * BEZIER_ORDER + column];
            control.position.xyz *= control.position.w;
            p = AddWeighted(p, control, basisV[row] * basisU[column]);
            alongU += control.position * (basisV[row] * slopeU[column]);
            alongV += control.position * (slopeV[row] * basisU[column]);
        }
    }
    p.position /= p.position.w;

    // The quotient rule, less the division, which does not turn the tangents.
    float3 tangent = alongU.xyz - p.position.xyz * alongU.w;
    float3 bitangent = alongV.xyz - p.position.xyz * alongV.w;
    p.normal = cross(bitangent, tangent);
    p.uv = uv.yx;
    return p;
}
#endif
