#pragma once

#include "vyr/selection/SelectionRegion3D.h"

namespace Vyr::Devices {

/// A box along the axes of its own space; the world matrix can make it any parallelepiped. Of the volumes it
/// alone reports the triangles of a mapped line as that line.
class VYR_DEVICES_API CubeRegion : public ISelectionRegion3D {
public:
    VYR_INTERFACE(CubeRegion, ISelectionRegion3D, L"Vyr.Devices.CubeRegion")

    /// Any two opposite corners, in either order.
    vec3<float> Min() const { return mMin; }
    void Min(const vec3<float>& corner) { mMin = corner; }
    vec3<float> Max() const { return mMax; }
    void Max(const vec3<float>& corner) { mMax = corner; }

    ERegionType RegionType() const override { return ERegionType::Cube; }
    bool IsConvex() const override { return true; }

    /// Never asked, and false: a vertex is inside when it has no out-code.
    bool TestVertexIn(const vec4<float>& vertex) override;
    bool TestTriangleIntersect(const vec4<float>& a, const vec4<float>& b, const vec4<float>& c,
                               const SelectionContext& selection, NodeState& state, float& distance,
                               vec2<float>& uv) override;
    bool TestEdgeIntersect(const vec4<float>& a, const vec4<float>& b, const SelectionContext& selection,
                           NodeState& state, float& distance, float& lambda) override;

protected:
    void Update() override;
    const WalkRules& Rules() const override;

private:
    vec3<float> mMin;
    vec3<float> mMax;
};

} // namespace Vyr::Devices
