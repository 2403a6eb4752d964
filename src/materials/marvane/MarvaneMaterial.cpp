// The general Marvane material: its properties, their ranges and defaults, copies and compute flags.

#include "vyr/materials/MarvaneMaterial.h"

#include "foundation/NewOrNull.h"
#include "materials/FiniteValues.h"
#include "vyr/materials/MarvaneFragments.h"
#include "vyr/materials/MarvaneNames.h"

namespace Vyr::Devices {

namespace {

// Shared by the opaque and the layered top reflectance, whose default of 0.04 lies in the middle.
// Metal, bottom-layer and glazing reflectances use the unit range instead.
constexpr ValueRange kDielectricRange{0.0f, 0.08f};
constexpr ValueRange kIndexOfRefractionRange{0.0f, 2.5f, true};

// Each material owns its bump map, so a copy needs a map of its own; sharing the pointer would
// delete it twice. No map stays no map.
std::unique_ptr<BumpMap> CopyOf(const std::unique_ptr<BumpMap>& bump) {
    return bump ? MakeUnique<BumpMap>(*bump) : nullptr;
}

ColorSource Literal(float r, float g, float b) {
    return ColorSource(vec3<float>(r, g, b));
}

} // namespace

// The base constructor has already reset the surface properties, but a virtual call made there
// cannot reach this class, so the members declared here are first set by this Reset. The qualified
// name keeps a further derived class out of the call.
MarvaneMaterial::MarvaneMaterial() {
    MarvaneMaterial::Reset();
    InitializeMarvaneMaterialNames();
    CreateMarvaneFragments(EMarvaneFragments::All);
}

// Leaves the copying of this class's members to operator=, so a new member has to be added there
// and in Reset but not here. The set-up of names and fragments is not repeated, as the default
// constructor does it.
MarvaneMaterial::MarvaneMaterial(const MarvaneMaterial& other)
    : MarvaneMaterialBase(other), NetObjectCountImpl<MarvaneMaterial>(other) {
    *this = other;
}

// Every member is listed by hand: one left out would silently keep its old value in the target, or
// stay unset in a copy-constructed material.
MarvaneMaterial& MarvaneMaterial::operator=(const MarvaneMaterial& other) {
    if (this == &other) {
        return *this;
    }
    // This brings over the dirty flag and the cached device and effect. The in-use flags and
    // mTilingLeftOut must come along below, because a clean copy may reuse that effect and has to
    // describe the same configuration.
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
    // Clones the other's map; the one held until now is freed by the assignment.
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

// Restores the defaults of all material types at once, whatever mType was. The base goes first and
// also drops the cached effect.
void MarvaneMaterial::Reset() {
    MarvaneMaterialBase::Reset();
    // These agree with what UpdateComputeFlags finds for the defaults: no bump maps, a literal
    // cutout of 1, and zero depth and luminance.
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
    // Clearing mTilingLeftOut together with mTiled keeps ToEffectInstance from seeing a change on
    // an untiled material. If tiling is turned on later and left out again, the warning is given
    // anew.
    mTiled = mRoundCorner = mRandom = mTilingLeftOut = false;
    mAlphaTest = true;
}

// Derives the in-use flags from the current properties. ToEffectInstance calls it in its prepare
// step directly before CreateKey, so the flags are up to date when the key is made.
void MarvaneMaterial::UpdateComputeFlags() {
    mBumpMapInUse = SurfaceBumpMap() != nullptr;
    mBottomBumpMapInUse = mBottomBumpMap != nullptr;
    // Only a literal can be ruled out in advance: 1.0 means no cutout and 0.5 means one, while a
    // cutout from any other source counts as in use whatever values it will deliver.
    mCutoutInUse = SurfaceCutout().Source() != FloatSource::SourceLiteral || 1.0f > SurfaceCutout().Literal();
    // Changes made up to here are covered by this conversion; a setter that marks the material
    // dirty afterwards counts for the next one.
    ClearDirty();
    mTranslucencyInUse = mTranslucentDepth > 0;
    mEmissionInUse = mEmissiveLuminance > 0;
}

// An enum has no range to check, so the acceptance is simply true. The type also decides in
// NewInstance which diffuse colour the instance gets and whether its culling state is overridden.
void MarvaneMaterial::MaterialType(MaterialTypeEnum type) {
    Accept(mType, type, true);
}

// The pattern of most setters here: the range check runs first, under the property's name, and its
// result goes to Accept with the member and the new value. NewInstance hands this colour to the
// instance only for the Opaque type.
void MarvaneMaterial::OpaqueDiffuseColor(const ColorSource& color) {
    Accept(mOpaqueDiffuse, color, AcceptsInRange(L"OpaqueDiffuseColor", color, kUnitRange));
}

// Limited to the dielectric range: 0.04 lies inside it, while a metal-like 0.85 does not and
// belongs in MetalReflectance.
void MarvaneMaterial::OpaqueReflectance(const FloatSource& reflectance) {
    Accept(mOpaqueReflectance, reflectance,
           AcceptsInRange(L"OpaqueReflectance", reflectance, kDielectricRange));
}

// Zero is the off switch as well as the default: UpdateComputeFlags counts translucency as in use
// only for a depth above 0, whatever the weight is.
void MarvaneMaterial::OpaqueTranslucentDepth(float depth) {
    Accept(mTranslucentDepth, depth, AcceptsInRange(L"OpaqueTranslucentDepth", depth, kAtLeastZero));
}

void MarvaneMaterial::OpaqueTranslucentWeight(const ColorSource& weight) {
    Accept(mTranslucentWeight, weight, AcceptsInRange(L"OpaqueTranslucentWeight", weight, kUnitRange));
}

// As with the translucent depth, a luminance of 0 turns emission off, and the weight alone cannot
// turn it on.
void MarvaneMaterial::OpaqueEmissiveLuminance(float luminance) {
    Accept(mEmissiveLuminance, luminance,
           AcceptsInRange(L"OpaqueEmissiveLuminance", luminance, kAtLeastZero));
}

void MarvaneMaterial::OpaqueEmissiveWeight(const ColorSource& weight) {
    Accept(mEmissiveWeight, weight, AcceptsInRange(L"OpaqueEmissiveWeight", weight, kUnitRange));
}

void MarvaneMaterial::MetalReflectance(const ColorSource& reflectance) {
    Accept(mMetalReflectance, reflectance, AcceptsInRange(L"MetalReflectance", reflectance, kUnitRange));
}

void MarvaneMaterial::LayeredTopReflectance(const FloatSource& reflectance) {
    Accept(mTopReflectance, reflectance,
           AcceptsInRange(L"LayeredTopReflectance", reflectance, kDielectricRange));
}

// Used by NewInstance as the diffuse source for the Layered type, in the place that mOpaqueDiffuse
// has for Opaque.
void MarvaneMaterial::LayeredTopDiffuseColor(const ColorSource& color) {
    Accept(mTopDiffuse, color, AcceptsInRange(L"LayeredTopDiffuseColor", color, kUnitRange));
}

void MarvaneMaterial::LayeredFraction(const FloatSource& fraction) {
    Accept(mFraction, fraction, AcceptsInRange(L"LayeredFraction", fraction, kUnitRange));
}

// Takes the whole unit range, unlike the top layer: the default of 0.85 would fall outside the
// dielectric limit of 0.08.
void MarvaneMaterial::LayeredBottomReflectance(const ColorSource& reflectance) {
    Accept(mBottomReflectance, reflectance,
           AcceptsInRange(L"LayeredBottomReflectance", reflectance, kUnitRange));
}

void MarvaneMaterial::LayeredBottomMicrofacetType(MicrofacetTypeEnum type) {
    Accept(mBottomMicrofacetType, type, true);
}

void MarvaneMaterial::LayeredBottomRoughness(const FloatSource& roughness) {
    Accept(mBottomRoughness, roughness, AcceptsInRange(L"LayeredBottomRoughness", roughness, kUnitRange));
}

void MarvaneMaterial::LayeredBottomAnisotropy(const FloatSource& anisotropy) {
    Accept(mBottomAnisotropy, anisotropy, AcceptsInRange(L"LayeredBottomAnisotropy", anisotropy, kUnitRange));
}

void MarvaneMaterial::LayeredBottomRotation(const FloatSource& rotation) {
    Accept(mBottomRotation, rotation, AcceptsInRange(L"LayeredBottomRotation", rotation, kUnitRange));
}

// Takes ownership of the map and frees the previous one; null removes it, and the next
// UpdateComputeFlags then clears mBottomBumpMapInUse. The caller must not delete the map or give
// it to a second material.
void MarvaneMaterial::LayeredBottomBumpMap(BumpMap* bump) {
    // Resetting a unique_ptr to the pointer it already holds would delete the map and keep a
    // dangling pointer. The material is still marked dirty below, so changes made inside the same
    // map are picked up.
    if (bump != mBottomBumpMap.get()) {
        mBottomBumpMap.reset(bump);
    }
    MarkDirty();
}

void MarvaneMaterial::LayeredBumpIsNormal(bool isNormal) {
    Accept(mBottomBumpIsNormal, isNormal, true);
}

void MarvaneMaterial::TransparentIndexOfRefraction(const FloatSource& index) {
    Accept(mIndexOfRefraction, index,
           AcceptsInRange(L"TransparentIndexOfRefraction", index, kIndexOfRefractionRange));
}

void MarvaneMaterial::TransparentAbsorptionColor(const ColorSource& color) {
    Accept(mAbsorptionColor, color, AcceptsInRange(L"TransparentAbsorptionColor", color, kUnitRange));
}

void MarvaneMaterial::TransparentAbsorptionDistance(const FloatSource& distance) {
    Accept(mAbsorptionDistance, distance,
           AcceptsInRange(L"TransparentAbsorptionDistance", distance, kAboveZero));
}

void MarvaneMaterial::GlazingReflectance(const ColorSource& reflectance) {
    Accept(mGlazingReflectance, reflectance, AcceptsInRange(L"GlazingReflectance", reflectance, kUnitRange));
}

void MarvaneMaterial::GlazingTransmissionColor(const ColorSource& color) {
    Accept(mTransmissionColor, color, AcceptsInRange(L"GlazingTransmissionColor", color, kUnitRange));
}

void MarvaneMaterial::GlazingTransmissionRoughness(const FloatSource& roughness) {
    Accept(mTransmissionRoughness, roughness,
           AcceptsInRange(L"GlazingTransmissionRoughness", roughness, kUnitRange));
}

// Sets the three flags together and marks the material dirty even when none has changed. Whether
// the device can do the tiling is not asked here: ToEffectInstance finds that out at each
// conversion and keeps the answer in mTilingLeftOut, leaving mTiled as the caller set it.
void MarvaneMaterial::TilingSubMaterial(bool tiled, bool roundCorner, bool random) {
    mTiled = tiled;
    mRoundCorner = roundCorner;
    mRandom = random;
    MarkDirty();
}

} // namespace Vyr::Devices
