#pragma once

#include "vyr/objects/math/Plane.h"
#include "vyr/selection/SelectionRegion.h"

#include <array>

namespace Vyr::Devices {

/// A shape drawn on the screen, which selects what lies behind it between the near and far planes. Give it
/// the window size and its shape, then `Initialize` it.
///
/// Window positions are pixels from the top left; normalised device coordinates (NDC) have y pointing up. A
/// projected vertex is (x / |w|, y / |w|, z / |w|, w) of its clip-space position, undivided when w is 0.
///
/// Copies share their planes and their view-projection matrix, which `Initialize` overwrites.
class VYR_DEVICES_API ISelectionRegion2D : public ISelectionRegion {
public:
    VYR_INTERFACE(ISelectionRegion2D, ISelectionRegion, L"Vyr.Devices.ISelectionRegion2D")

    vec2<float> WindowSize() const { return mWindowSize; }
    /// A size without area is ignored.
    void WindowSize(vec2<float> size);
    vec2<float> InverseWindowSize() const { return mInverseWindowSize; }

    /// Takes points of `ViewLocale`.
    SharedMatrix* ViewProjMatrix() const { return mViewProj; }
    /// Holds the matrix, and writes into it at the next `Initialize`.
    void ViewProjMatrix(SharedMatrix* matrix, ALocale* locale);
    ALocale* ViewLocale() const { return mViewLocale; }

    /// What `ESelectionHint::DistanceToCenter` measures from.
    virtual const vec2<float>& CenterNDC() const = 0;

    /// Without a window size it reports an error, and the region selects nothing until the next `Initialize`.
    void Initialize(ADrawContext& context, const SelectionContext& selection) override;
    /// Compares with the shape's bounding rectangle, a pixel larger all round. A box between the near and far
    /// planes sets the state's `Is2D`, after which that state is never compared with them again.
    EISect CompareToBoundingBox(const SelectionContext& selection, NodeState& state,
                                const SBox3& box) override;

    EVertexClip TestVerticesToBox(int count, int stride, const float* vertices, EPrimitiveType type,
                                  const ADevMatrix& world, const ALocale* locale,
                                  const SelectionContext& selection, NodeState& state, float& distance,
                                  int& index, const BitArray* mask) override;
    void TransformVertices(int count, int stride, const float* vertices, const ADevMatrix& world,
                           const ALocale* locale, NodeState& state, vec4<float>** out) override;

    /// These two show the shape only the part of the element that lies within the depth range.
    bool TestTriangleCrossing(int i0, int i1, int i2, const SelectionContext& selection, NodeState& state,
                              float& distance, vec2<float>& uv) override;
    bool TestEdgeCrossing(int i0, int i1, const SelectionContext& selection, NodeState& state,
                          float& distance, float& lambda) override;

protected:
    /// How the shape's points were given. A region takes only one kind until it is cleared.
    enum class ESource { None, Screen, World };

    ISelectionRegion2D();
    ISelectionRegion2D(const ISelectionRegion2D&) = default;
    ISelectionRegion2D& operator=(const ISelectionRegion2D&) = default;

    /// Derives the shape's NDC form and the two bounding boxes, once window size and matrix are known.
    virtual void Update() = 0;
    virtual void ComputeClippingPlanes(ADrawContext& context, const SelectionContext& selection);
    void UpdateViewProjMatrix(ADrawContext& context, const SelectionContext& selection);
    void GetNearFarForPerspective(const SharedMatrix* projection);

    const WalkRules& Rules() const override;
    EClipFlag CodeStoredVertex(int vertex, NodeState& state) const override;

    /// Settles the source if it is still open; false when it is the other one.
    bool AcceptSource(ESource source);

    /// @name Conversions
    /// Between window and NDC, everything is the origin while there is no window size.
    /// @{
    bool HasWindowSize() const;
    vec2<float> ConvertToNDC(vec2<float> window) const;
    vec2<float> ConvertFromNDC(vec2<float> ndc) const;
    vec2<float> ProjectWorldPoint(const vec3<double>& point) const;
    /// The NDC rectangle around a box of the view's locale that lies in front of the eye.
    _Box2 ProjectBox(const SBox3& box) const;
    static void ConvertBox3ToBox2(const Box3& in, _Box2& out) { out = {in.min.xy(), in.max.xy()}; }
    /// The bounding rectangle in NDC.
    _Box2 ClipBox() const;
    /// @}

    /// @name Out-codes of projected vertices
    /// A point up to `EPSILON` beyond a side still counts as inside. One behind the eye can lie beyond two
    /// opposite sides at once.
    /// @{
    static EClipFlag CodeVertex(const _Box2& box, const vec4<float>& vertex);
    static EClipFlag CodeVertex2D(const _Box2& box, const vec4<float>& vertex);
    /// @}

    /// Cuts a triangle to the depth range. It is `Accepted` when a new corner lies inside the shape, and
    /// `Rejected` when nothing is left near the box. Otherwise `polygon` holds what must still be tested: a
    /// fan of up to five corners, or six that make two separate triangles.
    EVertexClip ClipTriangle(int i0, int i1, int i2, const SelectionContext& selection, NodeState& state,
                             _ArrayList<vec4<float>>& polygon);

    ESource mSource = ESource::None;
    /// The distances of a perspective view's planes from the eye, for shapes that need them.
    float mNearDistance = 0;
    float mFarDistance = 0;

private:
    enum EPlane { kNear, kLeft, kRight, kBottom, kTop, kFar, kPlaneCount };

    bool AcceptsNewCorner(const vec4<float>& corner, EClipFlag code);
    /// Leaves every box outside and every vertex out of the shape.
    void SelectNothing();

    vec2<float> mWindowSize;
    vec2<float> mInverseWindowSize;
    AutoPtr<SharedMatrix> mViewProj;
    ALocale* mViewLocale = nullptr;
    /// Blows the shape's bounding rectangle up to the whole of NDC; the selection matrix projects first.
    ADevMatrix mPickMatrix;
    ADevMatrix mSelectionMatrix;
    AutoPtr<XPlaneSet<float>> mPlanes;
    /// For each plane, the corner of a box that lies farthest along its normal.
    std::array<int, kPlaneCount> mFarthestCorners = {};
};

} // namespace Vyr::Devices
