#pragma once

#include "vyr/selection/SelectionRegion3D.h"

namespace Vyr::Devices {

/// A solid ball. It must stay round, so it is placed by `Scale` and `Translation` and ignores any world
/// matrix.
class VYR_DEVICES_API SphereRegion : public ISelectionRegion3D {
public:
    VYR_INTERFACE(SphereRegion, ISelectionRegion3D, L"Vyr.Devices.SphereRegion")

    SphereRegion() = default;
    SphereRegion(const vec3<float>& center, float radius) : mCenter(center), mRadius(radius) {}

    /// @name The ball in its own space
    /// @{
    vec3<float> Center() const { return mCenter; }
    void Center(const vec3<float>& center) { mCenter = center; }
    float Radius() const { return mRadius; }
    /// A negative radius is ignored.
    void Radius(float radius);
    /// @}

    /// @name Its place
    /// @{
    using ISelectionRegion3D::WorldMatrix;
    /// Applies to the centre too. Ignored unless it is positive.
    void Scale(float scale);
    /// In the world itself: the region loses its locale.
    void Translation(const vec3<float>& translation);
    /// The strategy, if there is one, chooses a locale near the region.
    void Translation(const vec3<double>& translation, ALocaleStrategy* strategy);
    /// In the region's locale.
    vec3<float> WorldSpaceCenter() const { return WorldMatrix()->TransformPoint(mCenter); }
    float WorldSpaceRadius() const { return WorldMatrix()->M11 * mRadius; }
    /// @}

    ERegionType RegionType() const override { return ERegionType::Sphere; }
    bool IsConvex() const override { return true; }

    /// Compares with the ball itself.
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
    void WorldMatrix(SharedMatrix*, ALocale*) override {}
    void WorldMatrix(const mat4<double>&, ALocaleStrategy*) override {}

    void PlaceAt(float scale, const vec3<float>& translation, ALocale* locale);
    bool IsWithinRadius(float distanceSquared) const;

    vec3<float> mCenter;
    float mRadius = 0;
};

} // namespace Vyr::Devices
