#pragma once

#include "vyr/objects/AutoPtr.h"
#include "vyr/objects/ObjectCount.h"
#include "vyr/objects/RefCounted.h"
#include "vyr/objects/math/Box.h"

#include <array>
#include <cstdint>
#include <utility>

namespace Vyr::Objects {

/// The polygon in which a plane meets a box: a triangle to a hexagon, or nothing.
struct SPlaneSection {
    std::array<vec3<double>, 6> corners; ///< Counter-clockwise about the normal, by the right-hand rule.
    int count = 0;
    vec3<double> normal; ///< Of unit length.

    /// Appends the polygon as an indexed triangle list whose front, under the given handedness and
    /// ObjModel::mFrontIsCCW, faces along the normal. Normals, tangents and texture coordinates (distances
    /// in the plane) are written where the vertex format has them. False when there is no polygon or no room.
    VYR_OBJECTS_API bool Tessellate(IVertexBufferBuilder& vertices, IIndexBufferBuilder& indices,
                                    bool leftHanded) const;
};

/// The section of the plane (a, b, c, d) with a box.
VYR_OBJECTS_API SPlaneSection SectionOfBox(const vec4<double>& plane, const SBox3& box);

/// An infinite plane. A point is inside when a x + b y + c z + d >= 0. The coefficients are kept as they are
/// given, so that value is a true distance only after Normalize.
template <class T>
class XPlane {
public:
    constexpr XPlane() = default;
    constexpr XPlane(T a, T b, T c, T d) : mEquation(a, b, c, d) {}
    constexpr explicit XPlane(const vec4<T>& equation) : mEquation(equation) {}
    constexpr XPlane(const vec3<T>& point, const vec3<T>& normal) : mEquation(normal, -Dot(normal, point)) {}
    template <class U>
    constexpr explicit XPlane(const XPlane<U>& other) : mEquation(other.Equation()) {}

    /// (a, b, c, d).
    constexpr const vec4<T>& Equation() const { return mEquation; }
    /// (a, b, c), which points to the inside.
    constexpr vec3<T> PlaneNormal() const { return mEquation.xyz(); }

    /// The point of the plane nearest to the origin.
    constexpr vec3<T> GetPointOnPlane() const {
        const T lengthSquared = LengthSquared(PlaneNormal());
        return lengthSquared == 0 ? vec3<T>() : PlaneNormal() * (-mEquation.w / lengthSquared);
    }

    constexpr T SignedDistance(const vec3<T>& point) const { return Dot(PlaneNormal(), point) + mEquation.w; }

    /// Scales the coefficients to a unit normal; a plane without a normal is left alone.
    void Normalize() {
        if (const T length = Length(PlaneNormal()); length != 0) {
            mEquation /= length;
        }
    }

    /// The piece of the plane inside a box, which can be drawn.
    SPlaneSection BoundedBy(const SBox3& box) const { return SectionOfBox(vec4<double>(mEquation), box); }

    constexpr bool operator==(const XPlane&) const = default;

private:
    vec4<T> mEquation{0, 0, 1, 0};
};

class PlaneSetRecycler;

/// Up to sixteen planes, in single or double precision, each of which can be switched off.
class VYR_OBJECTS_API APlaneSetBase : public ARefCounted, public NetObjectCountImpl<APlaneSetBase> {
public:
    VYR_COUNTED_OBJECT(APlaneSetBase)

    static constexpr int MAX_PLANES = 16;

    int Count() const { return mCount; }

    /// Bit i enables plane i. Bits beyond the count are always clear.
    std::uint16_t EnabledMask() const { return mEnabledMask; }
    void EnabledMask(std::uint16_t mask);
    bool IsEnabled(int index) const {
        return index >= 0 && index < mCount && (mEnabledMask >> index & 1) != 0;
    }
    void Enable(int index, bool enabled);
    int EnabledCount() const { return std::popcount(mEnabledMask); }

    /// Whether this is an XPlaneSet<double> rather than an XPlaneSet<float>.
    virtual bool IsDouble() const = 0;
    /// A plane of either kind of set, widened.
    virtual XPlane<double> PlaneAsDouble(int index) const = 0;

    /// A new set with the same planes expressed in another locale (null is the world). They are moved in
    /// double precision and rounded afterwards.
    ReturnPtr<XPlaneSet<float>> TransformLocale(const ALocale* from, const ALocale* to,
                                                PlaneSetRecycler* recycler = nullptr) const;

    /// The set that clips whatever either set clips. When one is null, or both are the same, that is the
    /// other itself; otherwise it is a new set of the enabled planes of `first` and then of `second`, in
    /// double precision if either is. Planes beyond MAX_PLANES are dropped with a warning.
    static ReturnPtr<APlaneSetBase> CombinePlanes(APlaneSetBase* first, APlaneSetBase* second,
                                                  PlaneSetRecycler* recycler = nullptr);

protected:
    /// The count is limited to 0..MAX_PLANES; all planes start enabled.
    explicit APlaneSetBase(int count);

    /// Counts one more plane, enabled; false when the set is full.
    bool Grow();

private:
    int mCount;
    std::uint16_t mEnabledMask;
};

/// Instantiated for float and double.
template <class T>
class VYR_OBJECTS_API XPlaneSet : public APlaneSetBase {
public:
    explicit XPlaneSet(int count = 0) : APlaneSetBase(count) {}
    XPlaneSet(const XPlaneSet&) = default;
    XPlaneSet& operator=(const XPlaneSet&) = default;
    /// Converts a set of either precision.
    explicit XPlaneSet(const APlaneSetBase& other);

    /// `index` must be below the count.
    XPlane<T>& operator[](int index) { return mPlanes[index]; }
    const XPlane<T>& operator[](int index) const { return mPlanes[index]; }
    const XPlane<T>& Plane(int index) const { return mPlanes[index]; }
    void Plane(int index, const XPlane<T>& plane) { mPlanes[index] = plane; }

    /// Appends an enabled plane; false when the set is full.
    bool Add(const XPlane<T>& plane);

    bool IsDouble() const override { return std::is_same_v<T, double>; }
    XPlane<double> PlaneAsDouble(int index) const override { return XPlane<double>(mPlanes[index]); }

private:
    std::array<XPlane<T>, MAX_PLANES> mPlanes;
};

extern template class VYR_OBJECTS_API XPlaneSet<float>;
extern template class VYR_OBJECTS_API XPlaneSet<double>;

/// Makes the sets for a caller that derives planes again for every draw. It fills the last one again once
/// nobody else holds it, and so allocates only while that is still in use.
class PlaneSetRecycler {
public:
    template <class T>
    ReturnPtr<XPlaneSet<T>> CopyOf(const XPlaneSet<T>& planes) {
        auto& last = std::get<AutoPtr<XPlaneSet<T>>>(mLast);
        if (last && last->RefCount() == 1) {
            *last = planes;
        } else {
            last = new XPlaneSet<T>(planes);
        }
        return last;
    }

private:
    std::pair<AutoPtr<XPlaneSet<float>>, AutoPtr<XPlaneSet<double>>> mLast;
};

/// Conventions for the geometry that the library tessellates.
struct VYR_OBJECTS_API GlobalPrimitiveSetting {
    /// Whether the host's world is left-handed, like the library's own views. True unless the host changes
    /// it.
    static bool mIsLeftHanded;
};

} // namespace Vyr::Objects
