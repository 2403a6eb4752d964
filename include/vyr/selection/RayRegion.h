#pragma once

#include "vyr/selection/SelectionRegion3D.h"

#include <initializer_list>
#include <optional>

namespace Vyr::Devices {

/// The positive z axis of its own space; the world matrix aims it. It collects for `ESelectionType::Touch`
/// alone. A hit's distance is its z, which is the distance in the world if the matrix does not scale that
/// axis.
///
/// The ray itself picks the faces of triangles; vertices and edges need only enter a corridor around it. An
/// element with a vertex in the corridor is hit at the depth of that vertex.
class VYR_DEVICES_API RayRegion : public ISelectionRegion3D {
public:
    VYR_INTERFACE(RayRegion, ISelectionRegion3D, L"Vyr.Devices.RayRegion")

    RayRegion() = default;
    explicit RayRegion(float tolerance) : mTolerance(tolerance) {}

    /// Half the width of the corridor, which is round for vertices and square for edges.
    float Tolerance() const { return mTolerance; }
    /// Ignored unless it is positive.
    void Tolerance(float tolerance);

    ERegionType RegionType() const override { return ERegionType::Ray; }
    bool IsConvex() const override { return true; }

    /// Never `EISect::Inside`.
    EISect CompareToBoundingBox(const SelectionContext& selection, NodeState& state,
                                const SBox3& box) override;
    /// Codes against the corridor, which has no far end, whatever the box.
    EClipFlag CodeVertex(const Box3& box, const vec4<float>& vertex) const final;
    /// At item level it lowers `distance` to that of the nearest vertex in the corridor and gives its
    /// `index`. That is `EVertexClip::Accepted` unless a line or a face may be nearer yet, and the first hit
    /// will not do.
    EVertexClip TestVerticesToBox(int count, int stride, const float* vertices, EPrimitiveType type,
                                  const ADevMatrix& world, const ALocale* locale,
                                  const SelectionContext& selection, NodeState& state, float& distance,
                                  int& index, const BitArray* mask) override;

    bool TestTriangleCrossing(int i0, int i1, int i2, const SelectionContext& selection, NodeState& state,
                              float& distance, vec2<float>& uv) override;
    bool TestEdgeCrossing(int i0, int i1, const SelectionContext& selection, NodeState& state,
                          float& distance, float& lambda) override;

    bool TestVertexIn(const vec4<float>& vertex) override;
    bool TestTriangleIntersect(const vec4<float>& a, const vec4<float>& b, const vec4<float>& c,
                               const SelectionContext& selection, NodeState& state, float& distance,
                               vec2<float>& uv) override;
    bool TestEdgeIntersect(const vec4<float>& a, const vec4<float>& b, const SelectionContext& selection,
                           NodeState& state, float& distance, float& lambda) override;

protected:
    const WalkRules& Rules() const override;

private:
    /// The least depth among those of these vertices that are in the corridor.
    std::optional<float> NearestInCorridor(std::initializer_list<int> vertices, NodeState& state);

    float mTolerance = 0.001f;
};

} // namespace Vyr::Devices
