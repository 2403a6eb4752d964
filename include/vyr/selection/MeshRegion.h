#pragma once

#include "vyr/selection/SelectionRegion3D.h"

#include <vector>

namespace Vyr::Devices {

class SimpleMesh;

/// The inside of a closed triangle mesh, whose model space is the region's own. Each exact test goes over all
/// of its triangles, so keep the mesh coarse.
class VYR_DEVICES_API MeshRegion : public ISelectionRegion3D {
public:
    VYR_INTERFACE(MeshRegion, ISelectionRegion3D, L"Vyr.Devices.MeshRegion")

    /// Copies the mesh's triangles, of either winding. False, with the region as it was, for a mesh that is
    /// null or has no vertex buffer; false, with the region left empty, when its buffers cannot be read.
    bool SetMesh(SimpleMesh* mesh);

    ERegionType RegionType() const override { return ERegionType::Mesh; }
    bool IsConvex() const override { return false; }

    /// Never `EISect::Inside`.
    EISect CompareToBoundingBox(const SelectionContext& selection, NodeState& state,
                                const SBox3& box) override;

    /// The edge and triangle tests answer whether the surface is crossed.
    bool TestVertexIn(const vec4<float>& vertex) override;
    bool TestTriangleIntersect(const vec4<float>& a, const vec4<float>& b, const vec4<float>& c,
                               const SelectionContext& selection, NodeState& state, float& distance,
                               vec2<float>& uv) override;
    bool TestEdgeIntersect(const vec4<float>& a, const vec4<float>& b, const SelectionContext& selection,
                           NodeState& state, float& distance, float& lambda) override;
    bool TestEdgeIn(int i0, int i1, const SelectionContext& selection, NodeState& state,
                    float& distance) override;

protected:
    bool InitializeMeshData(SimpleMesh* mesh);
    void ReleaseMeshData();

private:
    struct Facet {
        vec3<float> a, b, c;
        Box3 bounds;

        /// Whether the ray from a point along the positive direction of an axis passes through. Of the facets
        /// that share an edge or a corner on the ray, just as many answer true as it crosses the surface
        /// there.
        bool IsCrossedFrom(const vec3<float>& point, int axis) const;
    };

    /// Whether `test` holds for one of the facets that come near the points.
    template <class Test>
    bool AnyFacetNear(std::initializer_list<vec3<float>> points, Test test) const;

    std::vector<Facet> mFacets;
};

} // namespace Vyr::Devices
