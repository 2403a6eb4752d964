// The surface properties that every Marvane material has.

#include "foundation/NewOrNull.h"
#include "materials/FiniteValues.h"
#include "vyr/effects/RenderEffect.h"
#include "vyr/materials/MarvaneMaterial.h"

namespace Vyr::Devices {

namespace {

constexpr vec2<float> kUnit{0.0f, 1.0f};

std::unique_ptr<BumpMap> CopyOf(const std::unique_ptr<BumpMap>& bump) {
    return bump ? MakeUnique<BumpMap>(*bump) : nullptr;
}

} // namespace

MarvaneMaterialBase::MarvaneMaterialBase() {
    Reset();
}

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
    if (!AcceptsFinite(L"SurfaceAlbedo", albedo)) {
        return;
    }
    Accept(mAlbedo, albedo, albedo.HasNormalizedColor());
}

void MarvaneMaterialBase::SurfaceRoughness(const FloatSource& roughness) {
    if (!AcceptsFinite(L"SurfaceRoughness", roughness)) {
        return;
    }
    Accept(mRoughness, roughness, roughness.HasNormalizedValue(kUnit));
}

void MarvaneMaterialBase::SurfaceAnisotropy(const FloatSource& anisotropy) {
    if (!AcceptsFinite(L"SurfaceAnisotropy", anisotropy)) {
        return;
    }
    Accept(mAnisotropy, anisotropy, anisotropy.HasNormalizedValue(kUnit));
}

void MarvaneMaterialBase::SurfaceRotation(const FloatSource& rotation) {
    if (!AcceptsFinite(L"SurfaceRotation", rotation)) {
        return;
    }
    Accept(mRotation, rotation, rotation.HasNormalizedValue(kUnit));
}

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
    if (!AcceptsFinite(L"SurfaceCutout", cutout)) {
        return;
    }
    Accept(mCutout, cutout, cutout.HasNormalizedValue(kUnit));
}

void MarvaneMaterialBase::DefaultEnvironmentShading(float factor) {
    if (!AcceptsFinite(L"DefaultEnvironmentShading", factor)) {
        return;
    }
    Accept(mEnvironmentShading, factor, true);
}

} // namespace Vyr::Devices
