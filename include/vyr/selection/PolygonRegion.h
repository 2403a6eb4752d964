#pragma once

#include "vyr/objects/math/Polyline.h"
#include "vyr/selection/SelectionRegion2D.h"

namespace Vyr::Devices {

using Objects::Point2DList;
using Objects::Point3DListDouble;

/// A polygon on the screen, filled by the even-odd rule; or, when it is not closed, a fence that selects what
/// it crosses, under `ESelectionType::Crossing`.
///
/// Edge k ends at point k, so edge 0 is the closing one. Classifying a model box leaves the edges that come
/// near it in the node state, and a copy of that state, made for a part of the node, narrows them further.
class VYR_DEVICES_API PolygonRegion : public ISelectionRegion2D {
public:
    VYR_INTERFACE(PolygonRegion, ISelectionRegion2D, L"Vyr.Devices.PolygonRegion")

    /// Up to so many points of the polygon, or vertices of a node, an edge list saves little.
    static constexpr int MINIMUM_POLYGON_SIZE = 10;
    static constexpr int MINIMUM_VERTICES = 36;

    ERegionType RegionType() const override {
        return mIsClosed ? ERegionType::Polygon : ERegionType::Polyline;
    }
    bool IsConvex() const override { return false; }
    bool IsClosed() const { return mIsClosed; }
    void IsClosed(bool closed) { mIsClosed = closed; }

    /// @name The points
    /// They are all window positions or all world points: once there is one, edits of the other kind are
    /// ignored until `Clear`. So are indices out of range.
    /// @{
    void Add(vec2<float> window) { Insert(mPoints.Count(), window); }
    void Add(const vec3<double>& world) { Insert(mWorldPoints.Count(), world); }
    void Insert(int index, vec2<float> window);
    void Insert(int index, const vec3<double>& world);
    void SetAt(int index, vec2<float> window);
    void SetAt(int index, const vec3<double>& world);
    void RemoveAt(int index);
    void Clear();

    /// In window pixels; those of world points as of the last `Initialize` or edit.
    const Point2DList* Get2DPoints() const { return &mPoints; }
    /// Empty unless the points were given in the world.
    const Point3DListDouble* Get3DPoints() const { return &mWorldPoints; }
    vec2<float> CalculateNDC(const vec3<double>& world) const { return ProjectWorldPoint(world); }
    /// @}

    /// The centroid of the area.
    const vec2<float>& CenterNDC() const override { return mCenterNDC; }

    void Initialize(ADrawContext& context, const SelectionContext& selection) override;

    EISect CompareToBoundingBox(const SelectionContext& selection, NodeState& state,
                                const SBox3& box) override;
    EISect CompareToModelBox(const Box3& box, const ADevMatrix& world, const ALocale* locale,
                             const SelectionContext& selection, NodeState& state) override;
    EGridTestStatus TestToAccGrid(const Box3& box, EPrimitiveType type, const ADevMatrix& world,
                                  const ALocale* locale, AccGrid* grid, const SelectionContext& selection,
                                  NodeState& state, _ArrayList<NodeState*>& cells) override;

    bool TestEdgeIn(int i0, int i1, const SelectionContext& selection, NodeState& state,
                    float& distance) override;
    bool TestVertexIn(const vec4<float>& vertex) override { return PointIn(vertex.xy()); }
    bool TestTriangleIntersect(const vec4<float>& a, const vec4<float>& b, const vec4<float>& c,
                               const SelectionContext& selection, NodeState& state, float& distance,
                               vec2<float>& uv) override;
    bool TestEdgeIntersect(const vec4<float>& a, const vec4<float>& b, const SelectionContext& selection,
                           NodeState& state, float& distance, float& lambda) override;

protected:
    void Update() override;

private:
    bool PointIn(vec2<float> ndc) const;
    bool IsWithinDepthRange(const Box3& box, const ADevMatrix& world, const ALocale* locale) const;
    void InsertProjected(int index, vec2<float> window, vec2<float> ndc);
    void RebuildBoxes();

    Point2DList mPoints;
    Point2DList mPointsNDC;
    Point3DListDouble mWorldPoints;
    vec2<float> mCenterNDC;
    /// In the view's locale; with w = 0, the direction of a parallel view.
    vec4<float> mEye;
    bool mIsClosed = true;
};

} // namespace Vyr::Devices
