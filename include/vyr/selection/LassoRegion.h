#pragma once

#include "vyr/objects/math/Polyline.h"
#include "vyr/selection/SelectionRegion2D.h"

namespace Vyr::Devices {

using Objects::Point2DList;

/// A free-hand outline, closed from its last point to its first. It may be concave; where it crosses itself,
/// the even-odd rule decides.
class VYR_DEVICES_API LassoRegion : public ISelectionRegion2D {
public:
    VYR_INTERFACE(LassoRegion, ISelectionRegion2D, L"Vyr.Devices.LassoRegion")

    ERegionType RegionType() const override { return ERegionType::Lasso; }
    bool IsConvex() const override { return false; }

    /// In window pixels. Each query converts the points with the window size that it finds, whenever that
    /// was set.
    virtual void Add(const vec2<float>& point);
    virtual void Clear();
    const Point2DList* GetPoints() const { return &mPoints; }

    /// The mean of the points.
    const vec2<float>& CenterNDC() const override { return mCenterNDC; }

    /// Never `EISect::Inside`.
    EISect CompareToBoundingBox(const SelectionContext& selection, NodeState& state,
                                const SBox3& box) override;

    bool TestEdgeIn(int i0, int i1, const SelectionContext& selection, NodeState& state,
                    float& distance) override;
    bool TestVertexIn(const vec4<float>& vertex) override { return PointInLasso(vertex.xy()); }
    /// These two place a hit at a vertex of the element, not where the outline crosses it.
    bool TestTriangleIntersect(const vec4<float>& a, const vec4<float>& b, const vec4<float>& c,
                               const SelectionContext& selection, NodeState& state, float& distance,
                               vec2<float>& uv) override;
    bool TestEdgeIntersect(const vec4<float>& a, const vec4<float>& b, const SelectionContext& selection,
                           NodeState& state, float& distance, float& lambda) override;

protected:
    void Update() override;

    vec2<float> ComputeCenterNDC() const;
    bool PointInLasso(const vec2<float>& ndc) const;

private:
    Point2DList mPoints;
    Point2DList mPointsNDC;
    vec2<float> mCenterNDC;
};

} // namespace Vyr::Devices
