/*
 * Manages sets of at most MAX_PLANES planes, stored in float or double, with one enabled bit for
 * each plane. The base class keeps the count and the mask, while XPlaneSet stores the planes;
 * PlaneAsDouble lets the shared code read either precision. Moving or combining sets builds the
 * result in a local set first and then has a recycler copy it out.
 */
#include "vyr/objects/ObjModel.h"
#include "vyr/objects/math/Locale.h"
#include "vyr/objects/math/Plane.h"

namespace Vyr::Objects {
namespace {

std::uint16_t MaskOfFirst(int count) {
    // A count of 3 gives binary 111. The shift is done in unsigned int, so 16 still gives 0xFFFF.
    return static_cast<std::uint16_t>((1u << count) - 1);
}

template <class T>
ReturnPtr<XPlaneSet<T>> CopyOf(const XPlaneSet<T>& planes, PlaneSetRecycler* recycler) {
    return recycler ? recycler->CopyOf(planes) : PlaneSetRecycler().CopyOf(planes);
}

template <class T>
XPlaneSet<T> Concatenate(const APlaneSetBase& first, const APlaneSetBase& second) {
    XPlaneSet<T> combined;
    for (const APlaneSetBase* set : {&first, &second}) {
        for (int i = 0; i < set->Count(); ++i) {
            // Disabled planes are left out, so indices in the result can differ from those in the
            // sources.
            if (set->IsEnabled(i)) {
                combined.Add(XPlane<T>(set->PlaneAsDouble(i)));
            }
        }
    }
    return combined;
}

} // namespace

APlaneSetBase::APlaneSetBase(int count)
    : mCount(Clamp(count, 0, MAX_PLANES)), mEnabledMask(MaskOfFirst(mCount)) {}

void APlaneSetBase::EnabledMask(std::uint16_t mask) {
    // Bits past the count stay clear, which Grow relies on when it enables a new plane.
    mEnabledMask = mask & MaskOfFirst(mCount);
}

void APlaneSetBase::Enable(int index, bool enabled) {
    if (index >= 0 && index < mCount && IsEnabled(index) != enabled) {
        mEnabledMask ^= 1u << index;
    }
}

bool APlaneSetBase::Grow() {
    if (mCount == MAX_PLANES) {
        return false;
    }
    // The count has already risen when Enable checks the index, so the new plane passes the range
    // test.
    Enable(mCount++, true);
    return true;
}

ReturnPtr<XPlaneSet<float>> APlaneSetBase::TransformLocale(const ALocale* from, const ALocale* to,
                                                           PlaneSetRecycler* recycler) const {
    XPlaneSet<float> moved(mCount);
    // A plane's fourth coefficient is its value at the origin.
    const vec3<double> newOrigin = ALocaleStrategy::TransformPoint({}, to, from);
    // If `to` lies at x = 100 from `from`, the plane x - 30 has value 70 there and becomes x + 70.
    // Disabled planes move too, so the mask still fits.
    for (int i = 0; i < mCount; ++i) {
        const XPlane<double> plane = PlaneAsDouble(i);
        moved[i] = XPlane<float>(vec4<float>(vec4(plane.PlaneNormal(), plane.SignedDistance(newOrigin))));
    }
    moved.EnabledMask(mEnabledMask);
    return CopyOf(moved, recycler);
}

ReturnPtr<APlaneSetBase> APlaneSetBase::CombinePlanes(APlaneSetBase* first, APlaneSetBase* second,
                                                      PlaneSetRecycler* recycler) {
    // The result can be one of the arguments itself, or null when both are null.
    if (!first || !second || first == second) {
        return first ? first : second;
    }
    if (first->EnabledCount() + second->EnabledCount() > MAX_PLANES) {
        ObjModel::Warning(L"Too many planes to combine; the last are dropped.");
    }
    if (first->IsDouble() || second->IsDouble()) {
        return CopyOf(Concatenate<double>(*first, *second), recycler);
    }
    return CopyOf(Concatenate<float>(*first, *second), recycler);
}

template <class T>
XPlaneSet<T>::XPlaneSet(const APlaneSetBase& other) : APlaneSetBase(other) {
    for (int i = 0; i < Count(); ++i) {
        mPlanes[i] = XPlane<T>(other.PlaneAsDouble(i));
    }
}

template <class T>
bool XPlaneSet<T>::Add(const XPlane<T>& plane) {
    if (!Grow()) {
        return false;
    }
    mPlanes[Count() - 1] = plane;
    return true;
}

// The member templates are defined here, so other sources can link only against these two
// instantiations.
template class XPlaneSet<float>;
template class XPlaneSet<double>;

} // namespace Vyr::Objects
