// The surface properties that every Marvane material has.

#include "foundation/NewOrNull.h"
#include "materials/FiniteValues.h"
#include "vyr/effects/RenderEffect.h"
#include "vyr/materials/MarvaneMaterial.h"

namespace Vyr::Devices {

namespace {

// A deep copy, since each material deletes its own map; null gives null.
std::unique_ptr<BumpMap> CopyOf(const std::unique_ptr<BumpMap>& bump) {
    return bump ? MakeUnique<BumpMap>(*bump) : nullptr;
}

} // namespace

// During construction this runs the Reset of this class even if a derived class overrides it, so a
// derived constructor has to reset its own members.
MarvaneMaterialBase::MarvaneMaterialBase() {
    Reset();
}

// Clones the bump map but refers to the same cached effect as the source. The dirty flag travels
// with it, so a copy of a changed material is still seen as changed. A new member must be added
// here, in operator= and in Reset.
MarvaneMaterialBase::MarvaneMaterialBase(const MarvaneMaterialBase& other)
    : mDirty(other.mDirty),
      mMicrofacetType(other.mMicrofacetType),
      mAlbedo(other.mAlbedo),
      mRoughness(other.mRoughness),
      mAnisotropy(other.mAnisotropy),
      mRotation(other.mRotation),
      mBumpMap(CopyOf(other.mBumpMap)),
      mBumpIsNormal(other.mBumpIsNormal),
      mCutout(other.mCutout),
      mEnvironmentShading(other.mEnvironmentShading),
      mPhysicallyBasedDiffuse(other.mPhysicallyBasedDiffuse),
      mCachedDevice(other.mCachedDevice),
      mCachedEffect(other.mCachedEffect) {}

// Matches the copy constructor member by member. The bump map held so far is freed when its clone
// replaces it.
MarvaneMaterialBase& MarvaneMaterialBase::operator=(const MarvaneMaterialBase& other) {
    if (this != &other) {
        mDirty = other.mDirty;
        mMicrofacetType = other.mMicrofacetType;
        mAlbedo = other.mAlbedo;
        mRoughness = other.mRoughness;
        mAnisotropy = other.mAnisotropy;
        mRotation = other.mRotation;
        mBumpMap = CopyOf(other.mBumpMap);
        mBumpIsNormal = other.mBumpIsNormal;
        mCutout = other.mCutout;
        mEnvironmentShading = other.mEnvironmentShading;
        mPhysicallyBasedDiffuse = other.mPhysicallyBasedDiffuse;
        mCachedDevice = other.mCachedDevice;
        mCachedEffect = other.mCachedEffect;
    }
    return *this;
}

MarvaneMaterialBase::~MarvaneMaterialBase() = default;

void MarvaneMaterialBase::Reset() {
    mDirty = false;
    mMicrofacetType = GGX;
    mAlbedo = ColorSource(vec3<float>(1, 1, 1));
    mRoughness = FloatSource(0.1f);
    mAnisotropy = FloatSource(0.0f);
    mRotation = FloatSource(0.0f);
    mBumpMap.reset();
    mBumpIsNormal = false;
    // Fully opaque: MarvaneMaterial::UpdateComputeFlags treats a literal 1 as no cutout at all.
    mCutout = FloatSource(1.0f);
    mEnvironmentShading = 0;
    mPhysicallyBasedDiffuse = true;
    // The effect belongs to the configuration before the reset: the next conversion asks the cache again.
    mCachedEffect.Reset();
}

void MarvaneMaterialBase::SurfaceMicrofacetType(MicrofacetTypeEnum type) {
    Accept(mMicrofacetType, type, true);
}

void MarvaneMaterialBase::SurfaceAlbedo(const ColorSource& albedo) {
    Accept(mAlbedo, albedo, AcceptsInRange(L"SurfaceAlbedo", albedo, kUnitRange));
}

void MarvaneMaterialBase::SurfaceRoughness(const FloatSource& roughness) {
    Accept(mRoughness, roughness, AcceptsInRange(L"SurfaceRoughness", roughness, kUnitRange));
}

void MarvaneMaterialBase::SurfaceAnisotropy(const FloatSource& anisotropy) {
    Accept(mAnisotropy, anisotropy, AcceptsInRange(L"SurfaceAnisotropy", anisotropy, kUnitRange));
}

void MarvaneMaterialBase::SurfaceRotation(const FloatSource& rotation) {
    Accept(mRotation, rotation, AcceptsInRange(L"SurfaceRotation", rotation, kUnitRange));
}

// The material becomes the owner of the map, and null removes it. Passing the map already held
// skips the reset, which would otherwise delete it while it is still in use, but marks the
// material dirty so that edits to it count.
void MarvaneMaterialBase::SurfaceBumpMap(BumpMap* bump) {
    if (bump != mBumpMap.get()) {
        mBumpMap.reset(bump);
    }
    mDirty = true;
}

void MarvaneMaterialBase::SurfaceBumpIsNormal(bool isNormal) {
    Accept(mBumpIsNormal, isNormal, true);
}

void MarvaneMaterialBase::SurfaceCutout(const FloatSource& cutout) {
    Accept(mCutout, cutout, AcceptsInRange(L"SurfaceCutout", cutout, kUnitRange));
}

// Checked for being finite only, so a NaN or an infinity leaves the old factor in place, while a
// negative one is passed on. For the graph only the sign matters: ConnectEnvironmentSwitches adds
// its selectors above 0, so 0.5 and 2 build the same switches.
void MarvaneMaterialBase::DefaultEnvironmentShading(float factor) {
    if (!AcceptsFinite(L"DefaultEnvironmentShading", factor)) {
        return;
    }
    Accept(mEnvironmentShading, factor, true);
}

} // namespace Vyr::Devices
