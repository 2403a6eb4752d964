/*
 * Describes a cylindrical selection volume by a radius and a full height, and overrides the base
 * region's box, vertex, edge and triangle tests for that shape. No centre or axis is stored, so
 * position and tilt have to come from the transform into the region's own space.
 */
#pragma once

#include "vyr/selection/SelectionRegion3D.h"

namespace Vyr::Devices {

/// A solid cylinder about the z axis of its own space, centred on the origin.
class VYR_DEVICES_API CylinderRegion : public ISelectionRegion3D {
public:
    VYR_INTERFACE(CylinderRegion, ISelectionRegion3D, L"Vyr.Devices.CylinderRegion")

    CylinderRegion() = default;
    // Stores both values as given, without the check that the setters make, so neither may be
    // negative.
    CylinderRegion(float radius, float height) : mRadius(radius), mHeight(height) {}

    /// The setters ignore a negative value.
    float Radius() const { return mRadius; }
    void Radius(float radius);
    float Height() const { return mHeight; }
    void Height(float height);

    ERegionType RegionType() const override { return ERegionType::Cylinder; }
    bool IsConvex() const override { return true; }

    /// Never `EISect::Inside`.
    EISect CompareToBoundingBox(const SelectionContext& selection, NodeState& state,
                                const SBox3& box) override;

    bool TestVertexIn(const vec4<float>& vertex) override;
    bool TestTriangleIntersect(const vec4<float>& a, const vec4<float>& b, const vec4<float>& c,
                               const SelectionContext& selection, NodeState& state, float& distance,
                               vec2<float>& uv) override;
    bool TestEdgeIntersect(const vec4<float>& a, const vec4<float>& b, const SelectionContext& selection,
                           NodeState& state, float& distance, float& lambda) override;

protected:
    void Update() override;

private:
    // The solid reaches from minus this to plus this along z: a height of 3 spans -1.5 to 1.5.
    float HalfHeight() const { return mHeight * 0.5f; }

    // With both sizes at 0, a default region is just the origin until they are set.
    float mRadius = 0;
    float mHeight = 0;
};

} // namespace Vyr::Devices
