/*
 * Wraps a texture around the z axis of mapping space and, if caps are enabled, lays it flat on the
 * ends. Classify gives a face one projection bit, a cap or a side of the seam, and a vertex
 * collects the bits of its faces. Needed and SlotCount then decide which projections the vertex
 * keeps and how many output vertices it takes. Project computes the coordinates for one bit.
 */
#include "vyr/proctex/texturers/MeshTextureCylinder.h"

#include "proctex/texturers/Longitude.h"

namespace Vyr::Devices {
namespace {

// One bit each, so that they can be combined per vertex. Their order matters: the lowest
// projection kept stays in the original vertex and higher ones go to its copies.
constexpr std::uint8_t kAwayFromSeam = 1, kSeamStart = 2, kSeamEnd = 4, kBottomCap = 8, kTopCap = 16;
constexpr std::uint8_t kAtSeam = kSeamStart | kSeamEnd;

std::uint8_t ProjectionOfCap(AxisDirection cap) {
    return cap == AxisDirection::PositiveZ ? kTopCap : cap == AxisDirection::NegativeZ ? kBottomCap : 0;
}

} // namespace

void MeshTextureCylinder::CreateOrientationTransform(AxisDirection axis, AxisDirection seam, bool flip,
                                                     mat4<float>& out) {
    // Axis and seam must lie along different axes, or the cross product is zero and the matrix
    // singular. Flipping mirrors x, so u runs the other way round; the determinant turns negative,
    // which ASeamTexturer::ClassifyFaces makes up for in its normals.
    const vec3<float> z = AxisToVector(axis), y = AxisToVector(seam);
    out = {{flip ? Cross(z, y) : Cross(y, z), 0}, {y, 0}, {z, 0}, {0, 0, 0, 1}};
}

void MeshTextureCylinder::SetCapDirections(AxisDirection cap, AxisDirection u, AxisDirection v) {
    (IsNegative(cap) ? mBottomDirections : mTopDirections) = {u, v};
}

void MeshTextureCylinder::GetCapDirections(AxisDirection cap, AxisDirection& u, AxisDirection& v) const {
    const PlaneDirections& directions = IsNegative(cap) ? mBottomDirections : mTopDirections;
    u = directions.u;
    v = directions.v;
}

void MeshTextureCylinder::GetDomain(vec3<float>& minimum, vec3<float>& maximum) const {
    minimum = mDomain.minimum;
    maximum = mDomain.maximum;
}

AxisDirection MeshTextureCylinder::CapFacing(const vec3<float>& mappedNormal) const {
    // Stands for "no cap"; ProjectionOfCap turns it into 0, as it would any direction off the z
    // axis.
    constexpr AxisDirection kSide = AxisDirection::PositiveX;
    if (!mCap) {
        return kSide;
    }
    const auto [x, y, z] = mappedNormal;
    if (mCapSquare) {
        // Strict comparisons leave a tie, such as a normal at 45 degrees, to the side.
        const bool isCap = std::abs(z) > std::abs(x) && std::abs(z) > std::abs(y);
        return !isCap ? kSide : z < 0 ? AxisDirection::NegativeZ : AxisDirection::PositiveZ;
    }
    const float cosine = z / Length(mappedNormal); // Without a normal it is NaN, which is no cap.
    // The threshold is the largest angle in radians between normal and axis that still makes a
    // cap. At a quarter of pi the limit is about 0.707: (0, 0.6, 0.8) is a cap and (0, 0.8, 0.6)
    // is not.
    const float limit = std::cos(mCapThreshold);
    return cosine >= limit ? AxisDirection::PositiveZ : cosine <= -limit ? AxisDirection::NegativeZ : kSide;
}

AxisDirection MeshTextureCylinder::GetCap(const vec3<float>& normal) const {
    return CapFacing(TransformNormal(normal, false));
}

vec3<float> MeshTextureCylinder::ProjectPoint(AxisDirection cap, const vec3<float>& point) const {
    return LimitToDimension(Project(ProjectionOfCap(cap), point));
}

MeshTextureCylinder::Projections MeshTextureCylinder::Classify(const Face& face) const {
    if (const Projections cap = ProjectionOfCap(CapFacing(face.normal))) {
        return cap;
    }
    // The sum of the corners has the same signs as their centroid, so no division is needed.
    const ESeamSide side = SeamSideOf(face.cornerSum);
    return side == ESeamSide::Start ? kSeamStart : side == ESeamSide::End ? kSeamEnd : kAwayFromSeam;
}

// A vertex that is also in a face away from the seam lies far from it, where all side projections agree.
MeshTextureCylinder::Projections MeshTextureCylinder::Needed(Projections wanted) const {
    // For example, 1 | 4 | 16 becomes 4 | 16. A face away from the seam then uses the lowest
    // projection left, since no bit ranks below its own.
    return wanted & kAtSeam ? wanted & ~kAwayFromSeam : wanted;
}

// A vertex that wants all three side projections gets a spare copy; stored meshes have that vertex count.
int MeshTextureCylinder::SlotCount(Projections wanted) const {
    // 7 takes three slots although Needed leaves only two projections, while 5 is reduced to 4 and
    // takes one.
    return std::popcount((wanted & kAtSeam) == kAtSeam ? wanted : Needed(wanted));
}

vec3<float> MeshTextureCylinder::Project(Projections projection, const vec3<float>& q) const {
    switch (projection) {
        case kTopCap: return ProjectTopCap(q);
        case kBottomCap: return ProjectBottomCap(q);
        default: return ProjectSide(projection, q);
    }
}

vec3<float> MeshTextureCylinder::ProjectSide(Projections projection, const vec3<float>& q) const {
    const ESeamSide side = projection == kSeamStart ? ESeamSide::Start
                           : projection == kSeamEnd ? ESeamSide::End
                                                    : ESeamSide::Away;
    // A corner at u = 0.98 in a face on the start side gets -0.02, which keeps the face from
    // stretching back across the texture. The third coordinate is the plain distance from the
    // axis, not scaled by the domain.
    return {Longitude(q, side), mDomain.Normalize(q).z, Length(q.xy())};
}

vec3<float> MeshTextureCylinder::ProjectTopCap(const vec3<float>& q) const {
    return {ProjectFlat(mTopDirections, q), mDomain.Normalize(q).z};
}

vec3<float> MeshTextureCylinder::ProjectBottomCap(const vec3<float>& q) const {
    // Reversed against the top cap, so that the third coordinate grows outwards on both.
    return {ProjectFlat(mBottomDirections, q), 1 - mDomain.Normalize(q).z};
}

vec2<float> MeshTextureCylinder::ProjectFlat(const PlaneDirections& directions, const vec3<float>& q) const {
    const vec3<float> unit = mDomain.Normalize(q);
    // A negative direction only negates the coordinate: 0.25 becomes -0.25, with no shift back
    // into 0 to 1.
    return {Dot(unit, AxisToVector(directions.u)), Dot(unit, AxisToVector(directions.v))};
}

} // namespace Vyr::Devices
