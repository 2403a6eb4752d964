#pragma once

#include "vyr/proctex/texturers/MeshTexturer.h"

namespace Vyr::Devices {

/// Wraps the coordinates around the z axis of mapping space. u is the angle, with the seam on +Y and 0.5 on
/// -Y; triangles on the seam go on beyond 0 or 1. v is the height in the domain, and a third coordinate the
/// distance from the axis. Triangles that face up or down can be projected flat instead, as caps.
class VYR_DEVICES_API MeshTextureCylinder : public ASeamTexturer {
public:
    /// The rotation that takes z to `axis` and y to `seam`; with `flip` it also mirrors x.
    static void CreateOrientationTransform(AxisDirection axis, AxisDirection seam, bool flip,
                                           mat4<float>& out);

    bool Cap() const { return mCap; }
    void Cap(bool detectCaps) { mCap = detectCaps; }
    /// The largest angle between a cap's normal and the axis, in radians.
    float CapThreshold() const { return mCapThreshold; }
    void CapThreshold(float angle) { mCapThreshold = angle; }
    /// Takes as a cap, in place of the angle, whatever faces z more than it faces x and y.
    bool CapSquare() const { return mCapSquare; }
    void CapSquare(bool square) { mCapSquare = square; }

    /// `cap` is +Z for the top and -Z for the bottom. Along a negative direction a coordinate runs from 0 to
    /// -1.
    void SetCapDirections(AxisDirection cap, AxisDirection u, AxisDirection v);
    void GetCapDirections(AxisDirection cap, AxisDirection& u, AxisDirection& v) const;

    /// The box in mapping space that scales the height and the caps. It does not move the axis.
    void SetDomain(const vec3<float>& minimum, const vec3<float>& maximum) { mDomain = {minimum, maximum}; }
    void GetDomain(vec3<float>& minimum, vec3<float>& maximum) const;
    /// The mesh's box in mapping space, or the unit cube without a mesh.
    void InitializeDomainToBoundingBox() { mDomain = BoundingDomain(); }

    /// +Z or -Z for a cap and +X for the side, from a normal of the mesh's space.
    AxisDirection GetCap(const vec3<float>& normal) const;
    /// Unlike the other texturers, these take a point that is in mapping space already.
    vec3<float> ProjectPoint(AxisDirection cap, const vec3<float>& point) const;
    vec3<float> ProjectPoint(const vec3<float>& point, const vec3<float>& normal) const {
        return ProjectPoint(GetCap(normal), point);
    }

private:
    Projections Classify(const Face& face) const override;
    vec3<float> Project(Projections projection, const vec3<float>& q) const override;
    Projections Needed(Projections wanted) const override;
    int SlotCount(Projections wanted) const override;

    AxisDirection CapFacing(const vec3<float>& mappedNormal) const;
    vec3<float> ProjectSide(Projections projection, const vec3<float>& q) const;
    vec3<float> ProjectTopCap(const vec3<float>& q) const;
    vec3<float> ProjectBottomCap(const vec3<float>& q) const;
    vec2<float> ProjectFlat(const PlaneDirections& directions, const vec3<float>& q) const;

    float mCapThreshold = 0.7853982f;
    Domain mDomain;
    bool mCap = false;
    bool mCapSquare = false;
    PlaneDirections mTopDirections{AxisDirection::PositiveX, AxisDirection::PositiveY};
    PlaneDirections mBottomDirections{AxisDirection::PositiveX, AxisDirection::NegativeY};
};

} // namespace Vyr::Devices
