#include "vyr/selection/MeshRegion.h"

#include "selection/ElementStream.h"
#include "vyr/buffers/MappedBuffer.h"
#include "vyr/geometry/SimpleMesh.h"
#include "vyr/selection/HitTest.h"

namespace Vyr::Devices {

namespace {

/// How often a point is tried, each time a little further on, before it is given up as outside.
constexpr int kInsideAttempts = 10;

Box3 BoundsOf(std::initializer_list<vec3<float>> points) {
    Box3 bounds;
    for (const vec3<float>& point : points) {
        bounds.Extend(point);
    }
    return bounds;
}

/// Twice the signed area between the origin and an edge. It changes only its sign when the ends are
/// exchanged, so the two facets at an edge never disagree about it.
double EdgeArea(const vec3<double>& from, const vec3<double>& to) {
    return from.x * to.y - from.y * to.x;
}

/// Whether an edge crosses the positive x axis, with the origin moved off any edge or corner that it lies on.
bool CrossesPositiveX(const vec3<double>& from, const vec3<double>& to) {
    const bool rises = to.y > 0;
    return (from.y > 0) != rises && (rises ? EdgeArea(from, to) : EdgeArea(to, from)) > 0;
}

} // namespace

bool MeshRegion::Facet::IsCrossedFrom(const vec3<float>& point, int axis) const {
    const int u = (axis + 1) % 3, v = (axis + 2) % 3;
    if (bounds.max[axis] < point[axis] || point[u] < bounds.min[u] || point[u] > bounds.max[u] ||
        point[v] < bounds.min[v] || point[v] > bounds.max[v]) {
        return false;
    }
    // The corners as seen from the point, with the ray for the z axis.
    const auto seen = [&](const vec3<float>& corner) {
        const vec3<double> offset = vec3<double>(corner) - vec3<double>(point);
        return vec3<double>(offset[u], offset[v], offset[axis]);
    };
    const vec3<double> p = seen(a), q = seen(b), r = seen(c);
    if (!(CrossesPositiveX(p, q) ^ CrossesPositiveX(q, r) ^ CrossesPositiveX(r, p))) {
        return false;
    }
    const vec3<double> weights(EdgeArea(q, r), EdgeArea(r, p), EdgeArea(p, q));
    return Dot(weights, vec3<double>(p.z, q.z, r.z)) * Sum(weights) >= 0;
}

bool MeshRegion::SetMesh(SimpleMesh* mesh) {
    if (!mesh || !mesh->VertexBuffer()) {
        return false;
    }
    ReleaseMeshData();
    return InitializeMeshData(mesh);
}

bool MeshRegion::InitializeMeshData(SimpleMesh* mesh) {
    const AutoPtr<AVertexBuffer> vertexBuffer = mesh->SafeVertexBuffer();
    const AutoPtr<AIndexBuffer> indexBuffer = mesh->SafeIndexBuffer();
    mBoundingBox = mesh->ModelBox();
    const MappedField<const vec3<float>> positions(vertexBuffer, EVertexFieldUsage::Position);
    const MappedIndices indices(indexBuffer);
    if (!positions || (indexBuffer && !indices)) {
        return false;
    }

    const ElementStream stream{indices ? indices.Count() : positions.Count(), indices.Data(),
                               indices.IsShort(), mesh->PrimitiveType()};
    stream.Find<3>(nullptr, positions.Count(), [&](const Triangle& triangle) {
        const auto [a, b, c] = triangle.vertices;
        mFacets.push_back(
            {positions[a], positions[b], positions[c], BoundsOf({positions[a], positions[b], positions[c]})});
        return false;
    });
    return true;
}

void MeshRegion::ReleaseMeshData() {
    mFacets = std::vector<Facet>();
}

EISect MeshRegion::CompareToBoundingBox(const SelectionContext&, NodeState&, const SBox3& box) {
    return CompareToBoxAroundShape(box);
}

// A point is inside when a ray from it crosses the surface an odd number of times. The rays along the three
// axes disagree only for a point on the surface, or near a hole in it.
bool MeshRegion::TestVertexIn(const vec4<float>& vertex) {
    vec3<float> point = vertex.xyz();
    for (int attempt = 0; attempt < kInsideAttempts; ++attempt, point += HitTest::EPSILON) {
        vec3<bool> isOdd;
        for (const Facet& facet : mFacets) {
            for (int axis = 0; axis < 3; ++axis) {
                isOdd[axis] ^= facet.IsCrossedFrom(point, axis);
            }
        }
        if (All(isOdd) || !Any(isOdd)) {
            return isOdd.x;
        }
    }
    return false;
}

template <class Test>
bool MeshRegion::AnyFacetNear(std::initializer_list<vec3<float>> points, Test test) const {
    const Box3 bounds = BoundsOf(points);
    return std::ranges::any_of(
        mFacets, [&](const Facet& facet) { return facet.bounds.Intersects(bounds) && test(facet); });
}

bool MeshRegion::TestEdgeIntersect(const vec4<float>& a, const vec4<float>& b, const SelectionContext&,
                                   NodeState&, float&, float&) {
    return AnyFacetNear({a.xyz(), b.xyz()}, [&](const Facet& facet) {
        return HitTest::SegmentTriangleIntersect(a.xyz(), b.xyz(), facet.a, facet.b, facet.c);
    });
}

bool MeshRegion::TestTriangleIntersect(const vec4<float>& a, const vec4<float>& b, const vec4<float>& c,
                                       const SelectionContext&, NodeState&, float&, vec2<float>&) {
    return AnyFacetNear({a.xyz(), b.xyz(), c.xyz()}, [&](const Facet& facet) {
        return HitTest::TriangleTriangleOverlap(a.xyz(), b.xyz(), c.xyz(), facet.a, facet.b, facet.c);
    });
}

bool MeshRegion::TestEdgeIn(int i0, int i1, const SelectionContext& selection, NodeState& state,
                            float& distance) {
    const SelectionTempData& data = state.SelectionData();
    float lambda = NO_LAMBDA;
    return !TestEdgeIntersect(data.Vertex(i0), data.Vertex(i1), selection, state, distance, lambda);
}

} // namespace Vyr::Devices
