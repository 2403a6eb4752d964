/*
 * Maps a mesh from the six sides of a box, giving each face the side its normal points to most.
 * Faces go through Classify, which yields one bit, and Project, which turns that bit back into a
 * side. GetSide and ProjectPoint answer the same questions for a single normal or point. Both
 * routes end in ProjectSide, which applies the u and v directions stored for the side.
 */
#include "vyr/proctex/texturers/MeshTextureBox.h"

namespace Vyr::Devices {
namespace {

/// The axis of the largest component; the lowest of those that tie.
int DominantAxis(const vec3<float>& v) {
    const int axis = std::abs(v.y) > std::abs(v.x) ? 1 : 0;
    return std::abs(v.z) > std::abs(v[axis]) ? 2 : axis;
}

AxisDirection DirectionOf(int axis, bool negative) {
    // Relies on the enumerators running +X, -X, +Y, -Y, +Z, -Z: axis 1 and negative gives 3, which
    // is -Y.
    return static_cast<AxisDirection>(2 * axis + (negative ? 1 : 0));
}

} // namespace

void MeshTextureBox::SetDirections(AxisDirection side, AxisDirection u, AxisDirection v) {
    mDirections[static_cast<int>(side)] = {u, v};
}

void MeshTextureBox::GetDirections(AxisDirection side, AxisDirection& u, AxisDirection& v) const {
    u = mDirections[static_cast<int>(side)].u;
    v = mDirections[static_cast<int>(side)].v;
}

void MeshTextureBox::SetDomain(const vec3<float>& minimum, const vec3<float>& maximum) {
    // An inverted or NaN limit leaves the old domain in place. Equal limits pass, since Domain
    // copes with a flat axis.
    if (maximum.x >= minimum.x && maximum.y >= minimum.y && maximum.z >= minimum.z) {
        mDomain = {minimum, maximum};
    }
}

void MeshTextureBox::GetDomain(vec3<float>& minimum, vec3<float>& maximum) const {
    minimum = mDomain.minimum;
    maximum = mDomain.maximum;
}

void MeshTextureBox::InitializeDomainToBoundingBox(bool cube) {
    mDomain = BoundingDomain();
    if (cube) {
        const vec3<float> extent = mDomain.maximum - mDomain.minimum;
        // Widens the shorter axes equally at both ends, so the centre stays put: extents of 4, 2
        // and 1 get margins of 0, 1 and 1.5.
        const vec3<float> margin = (extent[DominantAxis(extent)] - extent) / 2;
        mDomain = {mDomain.minimum - margin, mDomain.maximum + margin};
    }
}

AxisDirection MeshTextureBox::GetSide(const vec3<float>& normal) const {
    // The length does not matter here, as only the order and signs of the components are used.
    const vec3<float> mapped = TransformNormal(normal, false);
    const int axis = DominantAxis(mapped);
    return DirectionOf(axis, mapped[axis] < 0);
}

vec3<float> MeshTextureBox::ProjectPoint(AxisDirection side, const vec3<float>& point) const {
    return LimitToDimension(ProjectSide(side, TransformPoint(point)));
}

// The bits of the projections are, from the lowest, -X, +X, -Y, +Y, -Z and +Z.
MeshTextureBox::Projections MeshTextureBox::Classify(const Face& face) const {
    const int axis = DominantAxis(face.normal);
    return static_cast<Projections>(1 << (2 * axis + (face.normal[axis] > 0 ? 1 : 0)));
}

vec3<float> MeshTextureBox::Project(Projections projection, const vec3<float>& q) const {
    // Within an axis the negative side has the lower bit, the reverse of AxisDirection. Thus 8 is
    // bit 3, axis 1 and positive: +Y. No bit at all, for a vertex without faces, is handled apart
    // because the bit position would then name no axis.
    const int bit = std::countr_zero(projection);
    return ProjectSide(projection == 0 ? PositiveZ : DirectionOf(bit / 2, bit % 2 == 0), q);
}

vec3<float> MeshTextureBox::ProjectSide(AxisDirection side, const vec3<float>& q) const {
    const vec3<float> unit = mDomain.Normalize(q);
    const auto along = [&](AxisDirection direction, float reversedStart) {
        return IsNegative(direction) ? reversedStart - unit[AxisOf(direction)] : unit[AxisOf(direction)];
    };
    // A reversed u starts at 0 and not at 1 like the others: the same on a repeating texture, and stored so.
    const PlaneDirections& directions = mDirections[static_cast<int>(side)];
    // With 0.25 along the axis, a reversed u gives -0.25 and a reversed v 0.75. The third
    // coordinate grows towards the chosen side.
    return {along(directions.u, 0), along(directions.v, 1), along(side, 1)};
}

} // namespace Vyr::Devices
