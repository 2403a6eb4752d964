#pragma once

#include "vyr/selection/SelectionRegion2D.h"

namespace Vyr::Devices {

/// A circle on the screen. Centre and radius are in window pixels, and so are all its tests.
class VYR_DEVICES_API CircleRegion : public ISelectionRegion2D {
public:
    VYR_INTERFACE(CircleRegion, ISelectionRegion2D, L"Vyr.Devices.CircleRegion")

    CircleRegion() = default;
    CircleRegion(vec2<float> center, float radius) : mRadius(radius), mCenter(center) {}

    ERegionType RegionType() const override { return ERegionType::Circle; }
    bool IsConvex() const override { return true; }

    float Radius() const { return mRadius; }
    /// A negative radius is ignored.
    void Radius(float radius);
    vec2<float> Center() const { return mCenter; }
    void Center(vec2<float> center);
    const vec2<float>& CenterNDC() const override { return mCenterNDC; }

    EISect CompareToBoundingBox(const SelectionContext& selection, NodeState& state,
                                const SBox3& box) override;

    bool TestVertexIn(const vec4<float>& vertex) override;
    /// These two leave the vertices to `TestVertexIn`.
    bool TestTriangleIntersect(const vec4<float>& a, const vec4<float>& b, const vec4<float>& c,
                               const SelectionContext& selection, NodeState& state, float& distance,
                               vec2<float>& uv) override;
    bool TestEdgeIntersect(const vec4<float>& a, const vec4<float>& b, const SelectionContext& selection,
                           NodeState& state, float& distance, float& lambda) override;

protected:
    void Update() override;

    /// Without a window size these change nothing.
    void NDCToScreenSpace(vec2<float>& point) const;
    void NDCToScreenSpace(_Box2& box) const;

private:
    vec2<float> InPixels(const vec4<float>& vertex) const;

    float mRadius = 0;
    vec2<float> mCenter;
    vec2<float> mCenterNDC;
};

} // namespace Vyr::Devices
