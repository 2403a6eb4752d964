// The surfaces of the basic material's tessellation stages: PN triangles (PNTRIANGLES) and Bezier patches
// (BEZIER), each evaluated into a SurfacePoint that Shade lights like a vertex.

// sum + weight * p
SurfacePoint AddWeighted(SurfacePoint sum, SurfacePoint p, float weight) {
    sum.position += weight * p.position;
    sum.normal += weight * p.normal;
    sum.color += weight * p.color;
    sum.uv += weight * p.uv;
    sum.drawOrder += weight * p.drawOrder;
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
    result.edge = ComputePNEdge(corner.position.xyz, normalize(corner.normal), next.position.xyz,
                                normalize(next.normal), primitive, cornerIndex);
    return result;
}

// Texture coordinates by the box's axes, for a triangle that stays flat.
float2 BoxPlanarUV(float3 p) {
    float3 m = gBoundingBox[0].xyz;
    float3 s = gBoundingBox[1].xyz - m;
    float3 uAxis = float3(s.x, 0.0, 0.0);
    float3 vAxis = float3(0.0, 0.0, 0.0);
    if (s.x < 0.0001 && s.y > 0.0001) {
        uAxis = float3(0.0, s.y, 0.0);
    } else if (s.z < 0.0001 && s.y > 0.0001) {
        vAxis = float3(0.0, s.y, 0.0);
    }
    float uLength = dot(uAxis, uAxis);
    float vLength = dot(vAxis, vAxis);
    if (uLength > 0.0 && uLength != 1.0) uAxis /= uLength;
    if (vLength > 0.0 && vLength != 1.0) vAxis /= vLength;
    return float2(dot(p - m, uAxis * s.x), dot(p - m, vAxis * s.y));
}

// `location` is the domain location (u, v, w); corner 0 takes w, corner 1 u and corner 2 v.
SurfacePoint EvaluatePNTriangle(PNCorner a, PNCorner b, PNCorner c, float3 location) {
    float3 weights = float3(location.z, location.x, location.y);
    SurfacePoint p = EmptySurfacePoint();
    p = AddWeighted(p, a.surface, weights.x);
    p = AddWeighted(p, b.surface, weights.y);
    p = AddWeighted(p, c.surface, weights.z);
    p.position = float4(PNPosition(a.edge, b.edge, c.edge, weights), 1.0);
    p.normal = PNNormal(a.edge, b.edge, c.edge, weights);

    float3 faceNormal = normalize(cross(b.edge.start - a.edge.start, c.edge.start - a.edge.start));
    if (dot(p.normal, faceNormal) >= 1.0 - 1e-6) {
        p.normal = faceNormal;
        p.uv = BoxPlanarUV(p.position.xyz);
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

    // Summed in homogeneous form, which covers plain patches too: their weights are all 1.
    SurfacePoint p = EmptySurfacePoint();
    float4 homogeneous = float4(0.0, 0.0, 0.0, 0.0);
    float4 alongU = float4(0.0, 0.0, 0.0, 0.0);
    float4 alongV = float4(0.0, 0.0, 0.0, 0.0);
    for (int row = 0; row < BEZIER_ORDER; ++row) {
        for (int column = 0; column < BEZIER_ORDER; ++column) {
            SurfacePoint control = controlPoints[row * BEZIER_ORDER + column];
    #ifdef RATIONALPATCHES
            float4 weighted = float4(control.position.xyz * control.position.w, control.position.w);
    #else
            float4 weighted = float4(control.position.xyz, 1.0);
    #endif
            float weight = basisV[row] * basisU[column];
            p = AddWeighted(p, control, weight);
            homogeneous += weighted * weight;
            alongU += weighted * (basisV[row] * slopeU[column]);
            alongV += weighted * (slopeV[row] * basisU[column]);
        }
    }
    p.position = float4(homogeneous.xyz / homogeneous.w, 1.0);

    // The quotient rule, less the division, which does not turn the tangents.
    float3 tangent = alongU.xyz - p.position.xyz * alongU.w;
    float3 bitangent = alongV.xyz - p.position.xyz * alongV.w;
    p.normal = cross(bitangent, tangent);
    p.uv = uv.yx;
    #ifndef VERTEX_COLORS
    p.color = float4(1.0, 1.0, 1.0, 1.0);
    #endif
    return p;
}
#endif
