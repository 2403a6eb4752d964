// The general Marvane material: its properties, their ranges and defaults, copies and compute flags.

#include "vyr/materials/MarvaneMaterial.h"

#include "foundation/NewOrNull.h"
#include "materials/FiniteValues.h"
#include "vyr/materials/MarvaneFragments.h"
#include "vyr/materials/MarvaneNames.h"

namespace Vyr::Devices {

namespace {

constexpr vec2<float> kUnit{0.0f, 1.0f};
constexpr vec2<float> kDielectricReflectance{0.0f, 0.08f};

std::unique_ptr<BumpMap> CopyOf(const std::unique_ptr<BumpMap>& bump) {
    return bump ? MakeUnique<BumpMap>(*bump) : nullptr;
}

ColorSource Literal(float r, float g, float b) {
    return ColorSource(vec3<float>(r, g, b));
}

} // namespace

MarvaneMaterial::MarvaneMaterial() {
    MarvaneMaterial::Reset();
    InitializeMarvaneMaterialNames();
    CreateMarvaneFragments(EMarvaneFragments::All);
}

MarvaneMaterial::MarvaneMaterial(const MarvaneMaterial& other)
    : MarvaneMaterialBase(other), NetObjectCountImpl<MarvaneMaterial>(other) {
    *this = other;
}

MarvaneMaterial& MarvaneMaterial::operator=(const MarvaneMaterial& other) {
    if (this == &other) {
        return *this;
    }
    MarvaneMaterialBase::operator=(other);
    mBumpMapInUse = other.mBumpMapInUse;
    mBottomBumpMapInUse = other.mBottomBumpMapInUse;
    mCutoutInUse = other.mCutoutInUse;
    mTranslucencyInUse = other.mTranslucencyInUse;
    mEmissionInUse = other.mEmissionInUse;
    mType = other.mType;
    mOpaqueDiffuse = other.mOpaqueDiffuse;
    mOpaqueReflectance = other.mOpaqueReflectance;
    mTranslucentDepth = other.mTranslucentDepth;
    mTranslucentWeight = other.mTranslucentWeight;
    mEmissiveLuminance = other.mEmissiveLuminance;
    mEmissiveWeight = other.mEmissiveWeight;
    mMetalReflectance = other.mMetalReflectance;
    mTopReflectance = other.mTopReflectance;
    mTopDiffuse = other.mTopDiffuse;
    mFraction = other.mFraction;
    mBottomReflectance = other.mBottomReflectance;
    mBottomMicrofacetType = other.mBottomMicrofacetType;
    mBottomRoughness = other.mBottomRoughness;
    mBottomAnisotropy = other.mBottomAnisotropy;
    mBottomRotation = other.mBottomRotation;
    mBottomBumpMap = CopyOf(other.mBottomBumpMap);
    mBottomBumpIsNormal = other.mBottomBumpIsNormal;
    mIndexOfRefraction = other.mIndexOfRefraction;
    mAbsorptionColor = other.mAbsorptionColor;
    mAbsorptionDistance = other.mAbsorptionDistance;
    mGlazingReflectance = other.mGlazingReflectance;
    mTransmissionColor = other.mTransmissionColor;
    mTransmissionRoughness = other.mTransmissionRoughness;
    mBackfaceCulling = other.mBackfaceCulling;
    mTiled = other.mTiled;
    mRoundCorner = other.mRoundCorner;
    mRandom = other.mRandom;
    mTilingLeftOut = other.mTilingLeftOut;
    mAlphaTest = other.mAlphaTest;
    return *this;
}

MarvaneMaterial::~MarvaneMaterial() = default;

void MarvaneMaterial::Reset() {
    MarvaneMaterialBase::Reset();
    mBumpMapInUse = mBottomBumpMapInUse = mCutoutInUse = mTranslucencyInUse = mEmissionInUse = false;
    mType = Opaque;
    mOpaqueDiffuse = Literal(1, 1, 1);
    mOpaqueReflectance = FloatSource(0.04f);
    mTranslucentDepth = 0;
    mTranslucentWeight = Literal(1, 1, 1);
    mEmissiveLuminance = 0;
    mEmissiveWeight = Literal(1, 1, 1);
    mMetalReflectance = Literal(0.85f, 0.85f, 0.85f);
    mTopReflectance = FloatSource(0.04f);
    mTopDiffuse = Literal(1, 1, 1);
    mFraction = FloatSource(0.5f);
    mBottomReflectance = Literal(0.85f, 0.85f, 0.85f);
    mBottomMicrofacetType = GGX;
    mBottomRoughness = FloatSource(0.1f);
    mBottomAnisotropy = FloatSource(0.0f);
    mBottomRotation = FloatSource(0.0f);
    mBottomBumpMap.reset();
    mBottomBumpIsNormal = false;
    mIndexOfRefraction = FloatSource(1.4f);
    mAbsorptionColor = Literal(1, 1, 1);
    mAbsorptionDistance = FloatSource(1.0f);
    mGlazingReflectance = Literal(0.08f, 0.08f, 0.08f);
    mTransmissionColor = Literal(1, 1, 1);
    mTransmissionRoughness = FloatSource(0.2f);
    mBackfaceCulling = false;
    mTiled = mRoundCorner = mRandom = mTilingLeftOut = false;
    mAlphaTest = true;
}

void MarvaneMaterial::UpdateComputeFlags() {
    mBumpMapInUse = SurfaceBumpMap() != nullptr;
    mBottomBumpMapInUse = mBottomBumpMap != nullptr;
    mCutoutInUse = SurfaceCutout().Source() != FloatSource::SourceLiteral || 1.0f > SurfaceCutout().Literal();
    ClearDirty();
    mTranslucencyInUse = mTranslucentDepth > 0;
    mEmissionInUse = mEmissiveLuminance > 0;
}

void MarvaneMaterial::MaterialType(MaterialTypeEnum type) {
    Accept(mType, type, true);
}

void MarvaneMaterial::OpaqueDiffuseColor(const ColorSource& color) {
    if (!AcceptsFinite(L"OpaqueDiffuseColor", color)) {
        return;
    }
    Accept(mOpaqueDiffuse, color, color.HasNormalizedColor());
}

void MarvaneMaterial::OpaqueReflectance(const FloatSource& reflectance) {
    if (!AcceptsFinite(L"OpaqueReflectance", reflectance)) {
        return;
    }
    Accept(mOpaqueReflectance, reflectance, reflectance.HasNormalizedValue(kDielectricReflectance));
}

void MarvaneMaterial::OpaqueTranslucentDepth(float depth) {
    if (!AcceptsFinite(L"OpaqueTranslucentDepth", depth)) {
        return;
    }
    Accept(mTranslucentDepth, depth, depth >= 0);
}

void MarvaneMaterial::OpaqueTranslucentWeight(const ColorSource& weight) {
    if (!AcceptsFinite(L"OpaqueTranslucentWeight", weight)) {
        return;
    }
    Accept(mTranslucentWeight, weight, weight.HasNormalizedColor());
}

void MarvaneMaterial::OpaqueEmissiveLuminance(float luminance) {
    if (!AcceptsFinite(L"OpaqueEmissiveLuminance", luminance)) {
        return;
    }
    Accept(mEmissiveLuminance, luminance, luminance >= 0);
}

void MarvaneMaterial::OpaqueEmissiveWeight(const ColorSource& weight) {
    if (!AcceptsFinite(L"OpaqueEmissiveWeight", weight)) {
        return;
    }
    Accept(mEmissiveWeight, weight, weight.HasNormalizedColor());
}

void MarvaneMaterial::MetalReflectance(const ColorSource& reflectance) {
    if (!AcceptsFinite(L"MetalReflectance", reflectance)) {
        return;
    }
    Accept(mMetalReflectance, reflectance, reflectance.HasNormalizedColor());
}

void MarvaneMaterial::LayeredTopReflectance(const FloatSource& reflectance) {
    if (!AcceptsFinite(L"LayeredTopReflectance", reflectance)) {
        return;
    }
    Accept(mTopReflectance, reflectance, reflectance.HasNormalizedValue(kDielectricReflectance));
}

void MarvaneMaterial::LayeredTopDiffuseColor(const ColorSource& color) {
    if (!AcceptsFinite(L"LayeredTopDiffuseColor", color)) {
        return;
    }
    Accept(mTopDiffuse, color, color.HasNormalizedColor());
}

void MarvaneMaterial::LayeredFraction(const FloatSource& fraction) {
    if (!AcceptsFinite(L"LayeredFraction", fraction)) {
        return;
    }
    Accept(mFraction, fraction, fraction.HasNormalizedValue(kUnit));
}

void MarvaneMaterial::LayeredBottomReflectance(const ColorSource& reflectance) {
    if (!AcceptsFinite(L"LayeredBottomReflectance", reflectance)) {
        return;
    }
    Accept(mBottomReflectance, reflectance, reflectance.HasNormalizedColor());
}

void MarvaneMaterial::LayeredBottomMicrofacetType(MicrofacetTypeEnum type) {
    Accept(mBottomMicrofacetType, type, true);
}

void MarvaneMaterial::LayeredBottomRoughness(const FloatSource& roughness) {
    if (!AcceptsFinite(L"LayeredBottomRoughness", roughness)) {
        return;
    }
    Accept(mBottomRoughness, roughness, roughness.HasNormalizedValue(kUnit));
}

void MarvaneMaterial::LayeredBottomAnisotropy(const FloatSource& anisotropy) {
    if (!AcceptsFinite(L"LayeredBottomAnisotropy", anisotropy)) {
        return;
    }
    Accept(mBottomAnisotropy, anisotropy, anisotropy.HasNormalizedValue(kUnit));
}

void MarvaneMaterial::LayeredBottomRotation(const FloatSource& rotation) {
    if (!AcceptsFinite(L"LayeredBottomRotation", rotation)) {
        return;
    }
    Accept(mBottomRotation, rotation, rotation.HasNormalizedValue(kUnit));
}

void MarvaneMaterial::LayeredBottomBumpMap(BumpMap* bump) {
    if (bump != mBottomBumpMap.get()) {
        mBottomBumpMap.reset(bump);
    }
    MarkDirty();
}

void MarvaneMaterial::LayeredBumpIsNormal(bool isNormal) {
    Accept(mBottomBumpIsNormal, isNormal, true);
}

void MarvaneMaterial::TransparentIndexOfRefraction(const FloatSource& index) {
    if (!AcceptsFinite(L"TransparentIndexOfRefraction", index)) {
        return;
    }
    const bool accepted =
        index.Source() != FloatSource::SourceLiteral || (index.Literal() > 0.0f && index.Literal() <= 2.5f);
    Accept(mIndexOfRefraction, index, accepted);
}

void MarvaneMaterial::TransparentAbsorptionColor(const ColorSource& color) {
    if (!AcceptsFinite(L"TransparentAbsorptionColor", color)) {
        return;
    }
    Accept(mAbsorptionColor, color, color.HasNormalizedColor());
}

void MarvaneMaterial::TransparentAbsorptionDistance(const FloatSource& distance) {
    if (!AcceptsFinite(L"TransparentAbsorptionDistance", distance)) {
        return;
    }
    Accept(mAbsorptionDistance, distance, distance.IsGreaterThanValue(0.0f));
}

void MarvaneMaterial::GlazingReflectance(const ColorSource& reflectance) {
    if (!AcceptsFinite(L"GlazingReflectance", reflectance)) {
        return;
    }
    Accept(mGlazingReflectance, reflectance, reflectance.HasNormalizedColor());
}

void MarvaneMaterial::GlazingTransmissionColor(const ColorSource& color) {
    if (!AcceptsFinite(L"GlazingTransmissionColor", color)) {
        return;
    }
    Accept(mTransmissionColor, color, color.HasNormalizedColor());
}

void MarvaneMaterial::GlazingTransmissionRoughness(const FloatSource& roughness) {
    if (!AcceptsFinite(L"GlazingTransmissionRoughness", roughness)) {
        return;
    }
    Accept(mTransmissionRoughness, roughness, roughness.HasNormalizedValue(kUnit));
}

void MarvaneMaterial::TilingSubMaterial(bool tiled, bool roundCorner, bool random) {
    mTiled = tiled;
    mRoundCorner = roundCorner;
    mRandom = random;
    MarkDirty();
}

} // namespace Vyr::Devices
