#pragma once

#include "vyr/objects/math/Plane.h"
#include "vyr/selection/SelectionRegion.h"

#include <array>

namespace Vyr::Devices {

/// A volume in the world. Its shape is simple in a space of its own, where its bounding box lies and into
/// which the vertices under test are brought; the world matrix places that space. Give it its shape and its
/// place, in either order, then `Initialize` it.
///
/// The tolerances of the tests are absolute in the region's space, so keep the shape near unit size and let
/// the matrix carry the scale. A copy shares nothing with its source.
class VYR_DEVICES_API ISelectionRegion3D : public ISelectionRegion {
public:
    VYR_INTERFACE(ISelectionRegion3D, ISelectionRegion, L"Vyr.Devices.ISelectionRegion3D")

    /// From the region's space into `WorldLocale`; the identity at first.
    const SharedMatrix* WorldMatrix() const { return mWorldMatrix; }
    ALocale* WorldLocale() const { return mWorldLocale; }
    /// Holds the matrix; null is ignored. A region under a singular matrix selects nothing.
    virtual void WorldMatrix(SharedMatrix* matrix, ALocale* locale);
    /// The strategy, if there is one, chooses a locale near the region.
    virtual void WorldMatrix(const mat4<double>& matrix, ALocaleStrategy* strategy);

    void Initialize(ADrawContext& context, const SelectionContext& selection) override;
    /// Compares with the region's box, not with its shape. Touching a face counts as inside.
    EISect CompareToBoundingBox(const SelectionContext& selection, NodeState& state,
                                const SBox3& box) override;

    EVertexClip TestVerticesToBox(int count, int stride, const float* vertices, EPrimitiveType type,
                                  const ADevMatrix& world, const ALocale* locale,
                                  const SelectionContext& selection, NodeState& state, float& distance,
                                  int& index, const BitArray* mask) override;
    void TransformVertices(int count, int stride, const float* vertices, const ADevMatrix& world,
                           const ALocale* locale, NodeState& state, vec4<float>** out) override;

    bool TestTriangleCrossing(int i0, int i1, int i2, const SelectionContext& selection, NodeState& state,
                              float& distance, vec2<float>& uv) override;
    /// Does not look whether an end is inside.
    bool TestEdgeCrossing(int i0, int i1, const SelectionContext& selection, NodeState& state,
                          float& distance, float& lambda) override;

    /// The faces of the box beyond which a point of the region's space lies. A point on a face is inside.
    virtual EClipFlag CodeVertex(const Box3& box, const vec4<float>& vertex) const;

protected:
    ISelectionRegion3D();
    ISelectionRegion3D(const ISelectionRegion3D& other);
    ISelectionRegion3D& operator=(const ISelectionRegion3D& other);

    /// Derives the bounding box from the shape.
    virtual void Update() {}
    /// Puts planes through the faces of the bounding box, as it lies in the world.
    virtual void ComputeClippingPlanes(ADrawContext& context, const SelectionContext& selection);
    EClipFlag CodeStoredVertex(int vertex, NodeState& state) const override;

    /// What the `WorldMatrix` setters do, for a region that refuses them.
    void Place(SharedMatrix* matrix, ALocale* locale);

    /// `CompareToBoundingBox` for a shape that does not fill its box, and so can vouch for nothing inside it.
    EISect CompareToBoxAroundShape(const SBox3& box) const;
    /// Readies the node state's scratch and its matrix for so many vertices; false without memory.
    bool BeginVertexPass(int count, const ADevMatrix& world, const ALocale* locale, NodeState& state) const;

private:
    /// A face of the bounding box. Its normal points inwards.
    struct Face {
        XPlane<float> plane;
        int farthestCorner = 0; ///< Of any box, along the normal.

        bool Admits(const vec3<double>& point) const { return plane.SignedDistance(vec3<float>(point)) >= 0; }
    };

    std::array<Face, 6> mFaces;
    AutoPtr<SharedMatrix, Atomic> mWorldMatrix;
    ALocale* mWorldLocale = nullptr;
    ADevMatrix mWorldInverse;
};

} // namespace Vyr::Devices
