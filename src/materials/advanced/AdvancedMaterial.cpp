// The advanced material's values: defaults, setters with their ranges, copies and equality.

#include "vyr/materials/AdvancedMaterial.h"

#include "materials/FiniteValues.h"
#include "vyr/effects/RenderEffect.h"
#include "vyr/fragments/Fragment.h"
#include "vyr/materials/AdvancedMaterialFragments.h"
#include "vyr/materials/AdvancedMaterialNames.h"

namespace Vyr::Devices {

// Each default construction runs the name and fragment set-up as well; copies, moves and the null
// constructor do not.
AdvancedMaterial::AdvancedMaterial() {
    Reset();
    InitializeAdvancedMaterialNames();
    RegisterAdvancedMaterialFragments();
}

// Leaves the members at their initial values and calls nothing. `Reset` needs it: the default
// constructor calls `Reset`, so a default-made temporary there would recurse without end.
AdvancedMaterial::AdvancedMaterial(std::nullptr_t) {}

AdvancedMaterial::AdvancedMaterial(const AdvancedMaterial& other) = default;

// `other` has a name and so counts as an lvalue, which makes this delegate to the copy
// constructor. The source then gives up its output fragment and key together but keeps its other
// values.
AdvancedMaterial::AdvancedMaterial(AdvancedMaterial&& other) noexcept : AdvancedMaterial(other) {
    other.mOutputFragment.Reset();
    other.mOutputFragmentKey = nullptr;
}

AdvancedMaterial& AdvancedMaterial::operator=(const AdvancedMaterial& other) = default;

AdvancedMaterial& AdvancedMaterial::operator=(AdvancedMaterial&& other) noexcept {
    // Without this test, moving a material onto itself would clear its own output fragment.
    if (this != &other) {
        *this = static_cast<const AdvancedMaterial&>(other);
        other.mOutputFragment.Reset();
        other.mOutputFragmentKey = nullptr;
    }
    return *this;
}

AdvancedMaterial::~AdvancedMaterial() = default;

// Puts the values back to their initial state by assigning a fresh material over this one. That
// assignment also replaces the cached device and effect, so both are saved first and put back
// after; the local pointer keeps its hold on the effect meanwhile.
void AdvancedMaterial::Reset() {
    AVirtualDevice* const device = mCachedDevice;
    AutoPtr<IRenderEffect> effect = mCachedEffect;
    *this = AdvancedMaterial(nullptr);
    mCachedDevice = device;
    mCachedEffect = effect;
}

EFeatureLevel AdvancedMaterial::RequiredFeatureLevel() const {
    return EFeatureLevel::Level3_0;
}

// Stores the value and marks the material changed only when `accepted` holds, so a refusal leaves
// the field and `mDirty` as they were. `accepted` may be a whole check with its warning, and it is
// evaluated once. Storing an equal value still sets the flag.
#define VYR_AM_SET(field, value, accepted) \
    if (accepted) {                        \
        field = value;                     \
        mDirty = true;                     \
    }

// Only finiteness is asked, so an emission of (5, 5, 5) is taken, where the diffuse colour would
// be refused.
void AdvancedMaterial::EmissiveColor(const vec3<float>& color) {
    if (!AcceptsFinite(L"EmissiveColor", color)) {
        return;
    }
    VYR_AM_SET(mEmissiveColor, color, true)
}
void AdvancedMaterial::DiffuseColor(const ColorSource& source) {
    VYR_AM_SET(mDiffuseColor, source, AcceptsInRange(L"DiffuseColor", source, kUnitRange))
}
void AdvancedMaterial::DiffuseLevel(float level) {
    VYR_AM_SET(mDiffuseLevel, level, AcceptsInRange(L"DiffuseLevel", level, kUnitRange))
}
// Null is taken and removes the map. While a map is set, equality leaves the plain level out.
void AdvancedMaterial::DiffuseLevelMap(TextureInstance* map) {
    VYR_AM_SET(mDiffuseLevelMap, map, true)
}
void AdvancedMaterial::DiffuseRoughness(float roughness) {
    VYR_AM_SET(mDiffuseRoughness, roughness, AcceptsInRange(L"DiffuseRoughness", roughness, kUnitRange))
}
void AdvancedMaterial::SpecularColor(const ColorSource& source) {
    VYR_AM_SET(mSpecularColor, source, AcceptsInRange(L"SpecularColor", source, kUnitRange))
}
void AdvancedMaterial::SpecularLevel(const FloatSource& source) {
    VYR_AM_SET(mSpecularLevel, source, AcceptsInRange(L"SpecularLevel", source, kUnitRange))
}
void AdvancedMaterial::SpecularGlossiness(const FloatSource& source) {
    VYR_AM_SET(mSpecularGlossiness, source, AcceptsInRange(L"SpecularGlossiness", source, kUnitRange))
}
void AdvancedMaterial::HighlightType(HighlightTypeEnum type) {
    VYR_AM_SET(mHighlightType, type, true)
}
void AdvancedMaterial::SpecularIsMetal(bool metal) {
    VYR_AM_SET(mSpecularIsMetal, metal, true)
}
void AdvancedMaterial::ReflectEnvironment(bool reflect) {
    VYR_AM_SET(mReflectEnvironment, reflect, true)
}
void AdvancedMaterial::CustomReflectivity(bool custom) {
    VYR_AM_SET(mCustomReflectivity, custom, true)
}
// The unit range binds only a literal; with a map or fragment the source is taken as long as its
// literal is finite.
void AdvancedMaterial::CustomReflectivityAtNormalAngle(const FloatSource& source) {
    VYR_AM_SET(mReflectivityAtNormal, source,
               AcceptsInRange(L"CustomReflectivityAtNormalAngle", source, kUnitRange))
}
void AdvancedMaterial::CustomReflectivityAtGrazingAngle(const FloatSource& source) {
    VYR_AM_SET(mReflectivityAtGrazing, source,
               AcceptsInRange(L"CustomReflectivityAtGrazingAngle", source, kUnitRange))
}
// The range is open at its low end: 0 is refused with a warning, while 0.01 or 50 is taken.
void AdvancedMaterial::CustomReflectivityRate(float rate) {
    VYR_AM_SET(mReflectivityRate, rate, AcceptsInRange(L"CustomReflectivityRate", rate, kAboveZero))
}
void AdvancedMaterial::Anisotropy(float anisotropy) {
    VYR_AM_SET(mAnisotropy, anisotropy, AcceptsInRange(L"Anisotropy", anisotropy, kAboveZero))
}
void AdvancedMaterial::AnisotropyRotation(float rotation) {
    VYR_AM_SET(mAnisotropyRotation, rotation, AcceptsInRange(L"AnisotropyRotation", rotation, kUnitRange))
}
void AdvancedMaterial::TransparencyColor(const ColorSource& source) {
    VYR_AM_SET(mTransparencyColor, source, AcceptsInRange(L"TransparencyColor", source, kUnitRange))
}
void AdvancedMaterial::TransparencyLevel(const FloatSource& source) {
    VYR_AM_SET(mTransparencyLevel, source, AcceptsInRange(L"TransparencyLevel", source, kUnitRange))
}
void AdvancedMaterial::TransparencyGlossiness(float glossiness) {
    VYR_AM_SET(mTransparencyGlossiness, glossiness,
               AcceptsInRange(L"TransparencyGlossiness", glossiness, kUnitRange))
}
// Any finite index above 0 is taken, including one below 1 such as 0.75.
void AdvancedMaterial::IndexOfRefraction(float ior) {
    VYR_AM_SET(mIndexOfRefraction, ior, AcceptsInRange(L"IndexOfRefraction", ior, kAboveZero))
}
void AdvancedMaterial::TranslucencyColor(const ColorSource& source) {
    VYR_AM_SET(mTranslucencyColor, source, AcceptsInRange(L"TranslucencyColor", source, kUnitRange))
}
void AdvancedMaterial::TranslucencyLevel(float level) {
    VYR_AM_SET(mTranslucencyLevel, level, AcceptsInRange(L"TranslucencyLevel", level, kUnitRange))
}
void AdvancedMaterial::TranslucencyLevelMap(TextureInstance* map) {
    VYR_AM_SET(mTranslucencyLevelMap, map, true)
}
void AdvancedMaterial::BumpMap(TextureInstance* map) {
    VYR_AM_SET(mBumpMap, map, true)
}
void AdvancedMaterial::BumpMap2(TextureInstance* map) {
    VYR_AM_SET(mBumpMap2, map, true)
}
void AdvancedMaterial::BumpMapIsNormal(bool isNormal) {
    VYR_AM_SET(mBumpMapIsNormal, isNormal, true)
}
void AdvancedMaterial::BumpMapIsNormal2(bool isNormal) {
    VYR_AM_SET(mBumpMapIsNormal2, isNormal, true)
}
// There is no range here: a negative amount or one above 1 is stored as given, provided that it is
// finite.
void AdvancedMaterial::BumpAmount(const FloatSource& source) {
    if (!AcceptsFinite(L"BumpAmount", source)) {
        return;
    }
    VYR_AM_SET(mBumpAmount, source, true)
}
void AdvancedMaterial::BumpAmount2(const FloatSource& source) {
    if (!AcceptsFinite(L"BumpAmount2", source)) {
        return;
    }
    VYR_AM_SET(mBumpAmount2, source, true)
}
void AdvancedMaterial::BumpExcludesDiffuse(bool excludes) {
    VYR_AM_SET(mBumpExcludesDiffuse, excludes, true)
}
// Unlike the other opacity-like channels, this one has no unit range, so a literal of 1.5 is
// stored unchanged.
void AdvancedMaterial::CutoutOpacity(const FloatSource& source) {
    if (!AcceptsFinite(L"CutoutOpacity", source)) {
        return;
    }
    VYR_AM_SET(mCutoutOpacity, source, true)
}
void AdvancedMaterial::IgnoreNormals(bool ignore) {
    VYR_AM_SET(mIgnoreNormals, ignore, true)
}
void AdvancedMaterial::EnergyConservation(bool conserve) {
    VYR_AM_SET(mEnergyConservation, conserve, true)
}
void AdvancedMaterial::UVClipFlag(bool clip) {
    VYR_AM_SET(mUVClipFlag, clip, true)
}
// All 16 entries must be finite; a single NaN refuses the whole matrix, and the old one stays.
void AdvancedMaterial::UVClipTransform(const mat4<float>& transform) {
    if (!AcceptsFinite(L"UVClipTransform", transform)) {
        return;
    }
    VYR_AM_SET(mUVClipTransform, transform, true)
}
void AdvancedMaterial::AlphaTestEnabled(bool enabled) {
    // The test decides whether the graph holds the alpha-test fragment, so it enters the key.
    VYR_AM_SET(mAlphaTestEnabled, enabled, true)
}

#undef VYR_AM_SET

void AdvancedMaterial::UsePhysicallyBasedDiffuse(bool physical) {
    mUsePhysicallyBasedDiffuse = physical;
}

// Sets the fragment and its key as a pair, so that neither is ever replaced without the other. A
// null fragment clears both, whatever `key` holds.
void AdvancedMaterial::OutputFragment(AFragment* fragment, UString* key) {
    if (!fragment) {
        mOutputFragment.Reset();
        mOutputFragmentKey = nullptr;
        mDirty = true;
        return;
    }
    // A refused fragment gives no warning, and the earlier pair stays in force without marking the
    // material changed. The input count is tested before input 0 is touched, so a fragment without
    // inputs is turned away here.
    if (!key || fragment->InputCount() < 1 || fragment->Input(0)->Type() != AParameter::EType::Float4) {
        return;
    }
    mOutputFragment = fragment;
    mOutputFragmentKey = key;
    mDirty = true;
}

// Compares by what is in use: a value that another setting switches off is left out. Two materials
// with the same diffuse level map are equal in that respect though their plain levels are 0.2 and
// 0.7. Floats are compared exactly, without a tolerance.
bool operator==(const AdvancedMaterial& a, const AdvancedMaterial& b) {
    const auto same3 = [](const vec3<float>& x, const vec3<float>& y) {
        return x.x == y.x && x.y == y.y && x.z == y.z;
    };
    // These fields count whatever the other settings are; the tests after them depend on a map or
    // a flag.
    if (!(same3(a.mEmissiveColor, b.mEmissiveColor) && a.mDiffuseColor == b.mDiffuseColor &&
          a.mDiffuseRoughness == b.mDiffuseRoughness && a.mSpecularColor == b.mSpecularColor &&
          a.mSpecularLevel == b.mSpecularLevel && a.mSpecularGlossiness == b.mSpecularGlossiness &&
          a.mSpecularIsMetal == b.mSpecularIsMetal && a.mCutoutOpacity == b.mCutoutOpacity &&
          a.mTransparencyColor == b.mTransparencyColor && a.mTransparencyLevel == b.mTransparencyLevel &&
          a.mTransparencyGlossiness == b.mTransparencyGlossiness &&
          a.mTranslucencyColor == b.mTranslucencyColor && a.mEnergyConservation == b.mEnergyConservation &&
          a.mAlphaTestEnabled == b.mAlphaTestEnabled &&
          a.mUsePhysicallyBasedDiffuse == b.mUsePhysicallyBasedDiffuse)) {
        return false;
    }
    // The maps are compared first, so past that point both sides have a map or neither has, and
    // looking at `a` alone is enough.
    if (a.mDiffuseLevelMap != b.mDiffuseLevelMap ||
        (!a.mDiffuseLevelMap && a.mDiffuseLevel != b.mDiffuseLevel)) {
        return false;
    }
    if (a.mCustomReflectivity != b.mCustomReflectivity) {
        return false;
    }
    // The flags are known to be equal here, so the one in `a` picks the branch for both. With
    // custom reflectivity the two angles and the rate count, and the index of refraction does not;
    // without it, the reverse.
    if (a.mCustomReflectivity ? !(a.mReflectivityAtNormal == b.mReflectivityAtNormal &&
                                  a.mReflectivityAtGrazing == b.mReflectivityAtGrazing &&
                                  a.mReflectivityRate == b.mReflectivityRate)
                              : a.mIndexOfRefraction != b.mIndexOfRefraction) {
        return false;
    }
    // Anisotropy and its rotation count only for the Ward highlight. With any other type,
    // anisotropies of 0.5 and 2 still compare equal.
    if (a.mHighlightType != b.mHighlightType ||
        (a.mHighlightType == AdvancedMaterial::Ward &&
         (a.mAnisotropy != b.mAnisotropy || a.mAnisotropyRotation != b.mAnisotropyRotation))) {
        return false;
    }
    if (a.mTranslucencyLevelMap != b.mTranslucencyLevelMap ||
        (!a.mTranslucencyLevelMap && a.mTranslucencyLevel != b.mTranslucencyLevel)) {
        return false;
    }
    if (a.mIgnoreNormals != b.mIgnoreNormals) {
        return false;
    }
    // When normals are ignored, the environment reflection and both bump maps, with all their
    // settings, make no difference.
    if (!a.mIgnoreNormals) {
        if (a.mReflectEnvironment != b.mReflectEnvironment || a.mBumpMap != b.mBumpMap ||
            a.mBumpMap2 != b.mBumpMap2) {
            return false;
        }
        if (a.mBumpMap && !(a.mBumpAmount == b.mBumpAmount && a.mBumpMapIsNormal == b.mBumpMapIsNormal)) {
            return false;
        }
        // `mBumpExcludesDiffuse` is tied to the second map: without that map, two materials that
        // differ only in this flag are equal.
        if (a.mBumpMap2 && !(a.mBumpAmount2 == b.mBumpAmount2 && a.mBumpMapIsNormal2 == b.mBumpMapIsNormal2 &&
                             a.mBumpExcludesDiffuse == b.mBumpExcludesDiffuse)) {
            return false;
        }
    }
    if (a.mUVClipFlag != b.mUVClipFlag) {
        return false;
    }
    // The clip matrix counts only while clipping is on, so a leftover transform does not set two
    // unclipped materials apart.
    if (a.mUVClipFlag) {
        for (int i = 0; i < 16; ++i) {
            if (a.mUVClipTransform.m[i] != b.mUVClipTransform.m[i]) {
                return false;
            }
        }
    }
    return true;
}

} // namespace Vyr::Devices
