// Vlachos, Peters, Boyd and Mitchell, "Curved PN Triangles" (2001). Edge k runs from corner k to corner
// k + 1; the barycentric weights (x, y, z) belong to corners 0, 1 and 2.

#ifndef PN_TRIANGLE_FXH
#define PN_TRIANGLE_FXH

// One row of texels: (texel count, N, triangle count), then N edge normals, then for each triangle the
// texels of the first normals of its three edges (0 where an edge keeps its vertex normals).
UNIFORM bool gHasEdgeNormalFlagTexture : HasEdgeNormalFlagTexture = false;
TEXTURE_2D(gEdgeNormalFlagTexture, MeshEdgeNormalFlagTexture, t2,
           gEdgeNormalFlagSampler, EdgeNormalFlagSampler, s2);

// The control points that one edge contributes.
struct PNEdge {
    float3 start SEMANTIC(PN_START);
    float3 nearStart SEMANTIC(PN_NEAR_START);
    float3 nearEnd SEMANTIC(PN_NEAR_END);
    float3 startNormal SEMANTIC(PN_START_NORMAL);
    float3 middleNormal SEMANTIC(PN_MIDDLE_NORMAL);
};

float3 EdgeDataTexel(int index) {
    return LOAD_2D(gEdgeNormalFlagTexture, gEdgeNormalFlagSampler, index, 0).xyz;
}

// A third of the way from `from` to `to`, dropped into the tangent plane at `from`.
float3 TangentControlPoint(float3 from, float3 to, float3 normal) {
    return (2.0 * from + to - dot(to - from, normal) * normal) / 3.0;
}

PNEdge ComputePNEdge(float3 start, float3 startNormal, float3 end, float3 endNormal, int primitive,
                     int edgeIndex) {
    PNEdge edge;
    edge.start = start;
    edge.startNormal = startNormal;

    if (gHasEdgeNormalFlagTexture) {
        int normalCount = int(EdgeDataTexel(0).y);
        int reference = int(EdgeDataTexel(normalCount + 1 + primitive)[edgeIndex]);
        if (reference > 0) {
            startNormal = EdgeDataTexel(reference);
            endNormal = EdgeDataTexel(reference + 1);
        }
    }
    edge.nearStart = TangentControlPoint(start, end, startNormal);
    edge.nearEnd = TangentControlPoint(end, start, endNormal);

    // The mean normal, mirrored in the plane that bisects the edge.
    float3 chord = end - start;
    float squaredLength = dot(chord, chord);
    float mirror = squaredLength > 0.0 ? 2.0 * dot(chord, startNormal + endNormal) / squaredLength : 0.0;
    edge.middleNormal = startNormal + endNormal - mirror * chord;
    return edge;
}

// An edge's share of the cubic triangle: its start and its two inner points, at the weights of its two ends.
float3 CubicEdgeTerms(PNEdge edge, float s, float e) {
    return edge.start * (s * s * s) + edge.nearStart * (3.0 * s * s * e) + edge.nearEnd * (3.0 * s * e * e);
}

float3 PNPosition(PNEdge a, PNEdge b, PNEdge c, float3 w) {
    float3 edgeMean = (a.nearStart + a.nearEnd + b.nearStart + b.nearEnd + c.nearStart + c.nearEnd) / 6.0;
    float3 cornerMean = (a.start + b.start + c.start) / 3.0;
    float3 centre = edgeMean + 0.5 * (edgeMean - cornerMean);
    return CubicEdgeTerms(a, w.x, w.y) + CubicEdgeTerms(b, w.y, w.z) + CubicEdgeTerms(c, w.z, w.x) +
           centre * (6.0 * w.x * w.y * w.z);
}

float3 QuadraticEdgeTerms(PNEdge edge, float s, float e) {
    return edge.startNormal * (s * s) + edge.middleNormal * (s * e);
}

// Not a number where the mesh has no usable normals.
float3 PNNormal(PNEdge a, PNEdge b, PNEdge c, float3 w) {
    return normalize(QuadraticEdgeTerms(a, w.x, w.y) + QuadraticEdgeTerms(b, w.y, w.z) +
                     QuadraticEdgeTerms(c, w.z, w.x));
}

// The place of a point in a box, seen along the axis that is nearest to the normal.
float2 PlanarUV(float3 position, float3 normal, float3 boxMinimum, float3 boxMaximum) {
    float3 place = (position - boxMinimum) / max(boxMaximum - boxMinimum, 1e-30);
    float3 weight = abs(normal);
    if (weight.z >= max(weight.x, weight.y)) return place.xy;
    return weight.y >= weight.x ? place.xz : place.yz;
}

#endif
