#pragma once

#include "vyr/selection/SelectionRegion2D.h"

namespace Vyr::Devices {

/// A rectangle on the screen, between two corners that are both window positions or both world points.
class VYR_DEVICES_API RectangleRegion : public ISelectionRegion2D {
public:
    VYR_INTERFACE(RectangleRegion, ISelectionRegion2D, L"Vyr.Devices.RectangleRegion")

    ERegionType RegionType() const override { return ERegionType::Rectangle; }
    bool IsConvex() const override { return true; }

    /// @name The corners
    /// They may be any two opposite ones. Once a corner of one kind is set, those of the other are ignored
    /// until `Clear`.
    /// @{
    void Min(vec2<float> window);
    void Max(vec2<float> window);
    void Min(const vec3<double>& world);
    void Max(const vec3<double>& world);
    void Clear();

    /// As given; from world points, the top left and the bottom right as of the last `Initialize`.
    vec2<float> Min() const { return mMin; }
    vec2<float> Max() const { return mMax; }
    const vec3<double>& MinWSC() const { return mMinWSC; }
    const vec3<double>& MaxWSC() const { return mMaxWSC; }
    /// The bottom left and the top right, provided that `Min` is the top left.
    vec2<float> MinNDC() const { return mMinNDC; }
    vec2<float> MaxNDC() const { return mMaxNDC; }
    /// @}

    const vec2<float>& CenterNDC() const override { return mCenterNDC; }

    /// Visits every vertex, whatever the node state lists.
    EVertexClip TestVerticesToBox(int count, int stride, const float* vertices, EPrimitiveType type,
                                  const ADevMatrix& world, const ALocale* locale,
                                  const SelectionContext& selection, NodeState& state, float& distance,
                                  int& index, const BitArray* mask) override;
    bool TestTriangleCrossing(int i0, int i1, int i2, const SelectionContext& selection, NodeState& state,
                              float& distance, vec2<float>& uv) override;

    /// Never asked: the out-code says it all.
    bool TestVertexIn(const vec4<float>&) override { return false; }
    bool TestTriangleIntersect(const vec4<float>& a, const vec4<float>& b, const vec4<float>& c,
                               const SelectionContext& selection, NodeState& state, float& distance,
                               vec2<float>& uv) override;
    bool TestEdgeIntersect(const vec4<float>& a, const vec4<float>& b, const SelectionContext& selection,
                           NodeState& state, float& distance, float& lambda) override;

protected:
    void Update() override;
    const WalkRules& Rules() const override;

    void DeriveNDCCorners();
    void DeriveBoxesAndCenterNDC();

    vec2<float> mMin, mMax, mCenter;
    vec2<float> mMinNDC, mMaxNDC, mCenterNDC;
    vec3<double> mMinWSC, mMaxWSC;

private:
    void ProjectWorldCorners();
};

} // namespace Vyr::Devices
