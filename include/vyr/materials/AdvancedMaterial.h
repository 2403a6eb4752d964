#pragma once

// The advanced material: a host's description of a lit, textured surface, turned into an effect instance on
// either of two roads: a graph of shade fragments compiled for its configuration, or the stock uber effect.

#include "vyr/materials/ChannelSources.h"
#include "vyr/objects/AutoPtr.h"
#include "vyr/objects/math/Matrix.h"
#include "vyr/system/Types.h"

#include <vector>

namespace Vyr::Devices {

class AFragment;
class AParameterSet;
class AVirtualDevice;
class EffectInstance;
class IRenderEffect;
class InParameter;
class OutParameter;
class ParameterValues;
class UberAdvancedMaterialEffectInstance;

/// A plain value: the host fills it through setters, then asks for instances with `ToEffectInstance`. Used by
/// one thread at a time. Textures are held with a reference, so that the host may let go of them before the
/// conversion; fragments and keys held in channels are not owned; the output fragment is held with a
/// reference.
class VYR_DEVICES_API AdvancedMaterial : public NetObjectCountImpl<AdvancedMaterial> {
public:
    enum HighlightTypeEnum : std::int32_t {
        Ward = 0, ///< Ward highlights, isotropic or anisotropic.
        BlinnPhong = 1,
    };

    /// Registers the material's own fragments when the class factory lacks them.
    AdvancedMaterial();
    AdvancedMaterial(const AdvancedMaterial& other);
    AdvancedMaterial(AdvancedMaterial&& other) noexcept;
    AdvancedMaterial& operator=(const AdvancedMaterial& other);
    AdvancedMaterial& operator=(AdvancedMaterial&& other) noexcept;
    ~AdvancedMaterial();

    /// Every value back to its default, the dirty flag set; the remembered device and effect stay.
    void Reset();

    /// A new instance that the caller owns, or null. On the fragment road the effect is kept by the device's
    /// effect cache under the material's key; with `Sys::EnableUberSorbelMaterial` set the instance is one of
    /// "Stock_UberAdvancedMaterial".
    EffectInstance* ToEffectInstance(AVirtualDevice& device);

    /// Setters: a refused value (out of its range, or NaN) changes nothing but a warning. An accepted one
    /// sets the dirty flag. Literal colours must lie in [0, 1] per component; levels in [0, 1] as stated
    /// below.
    void EmissiveColor(const vec3<float>& color);
    void DiffuseColor(const ColorSource& source);
    /// In [0, 1].
    void DiffuseLevel(float level);
    void DiffuseLevelMap(TextureInstance* map);
    /// In [0, 1].
    void DiffuseRoughness(float roughness);
    void SpecularColor(const ColorSource& source);
    void SpecularLevel(const FloatSource& source);
    void SpecularGlossiness(const FloatSource& source);
    void HighlightType(HighlightTypeEnum type);
    void SpecularIsMetal(bool metal);
    void ReflectEnvironment(bool reflect);
    void CustomReflectivity(bool custom);
    void CustomReflectivityAtNormalAngle(const FloatSource& source);
    void CustomReflectivityAtGrazingAngle(const FloatSource& source);
    /// Above 0.
    void CustomReflectivityRate(float rate);
    /// Above 0.
    void Anisotropy(float anisotropy);
    /// In [0, 1].
    void AnisotropyRotation(float rotation);
    void TransparencyColor(const ColorSource& source);
    void TransparencyLevel(const FloatSource& source);
    /// In [0, 1].
    void TransparencyGlossiness(float glossiness);
    /// Above 0.
    void IndexOfRefraction(float ior);
    void TranslucencyColor(const ColorSource& source);
    /// In [0, 1].
    void TranslucencyLevel(float level);
    void TranslucencyLevelMap(TextureInstance* map);
    /// Null clears.
    void BumpMap(TextureInstance* map);
    void BumpMap2(TextureInstance* map);
    void BumpMapIsNormal(bool isNormal);
    void BumpMapIsNormal2(bool isNormal);
    /// Any value.
    void BumpAmount(const FloatSource& source);
    void BumpAmount2(const FloatSource& source);
    /// The second bump map then bends only the specular normal.
    void BumpExcludesDiffuse(bool excludes);
    /// Any value.
    void CutoutOpacity(const FloatSource& source);
    void IgnoreNormals(bool ignore);
    void EnergyConservation(bool conserve);
    /// Receives the material's final colour in its input 0, which must be a float4; a fragment without a key
    /// or of another first input is refused. Null releases the one held.
    void OutputFragment(AFragment* fragment, UString* key);
    void UVClipFlag(bool clip);
    void UVClipTransform(const mat4<float>& transform);
    /// Shapes the graph, so a change sets the dirty flag.
    void AlphaTestEnabled(bool enabled);
    bool AlphaTestEnabled() const { return mAlphaTestEnabled; }
    /// Changes only instance values: the dirty flag stays.
    void UsePhysicallyBasedDiffuse(bool physical);

    /// Feature level 3_0.
    EFeatureLevel RequiredFeatureLevel() const;

    /// Compares what shapes the shading: skipped fields (the remembered effect, the flags, the output
    /// fragment, values that the configuration does not use) take no part. A NaN never equals.
    friend VYR_DEVICES_API bool operator==(const AdvancedMaterial& a, const AdvancedMaterial& b);

private:
    friend class AdvancedMaterialEffectInstance;
    friend struct AdvancedMaterialAccess;

    /// The defaults, without the registration of the fragments.
    explicit AdvancedMaterial(std::nullptr_t);

    struct ComputeFlags {
        bool diffuse = false, roughness = false, specular = false, anisotropic = false, transparency = false,
             translucency = false, bump = false, bump2 = false, cutout = false;
    };

    /// The fragment road's steps.
    void UpdateComputeFlags();
    ComputeFlags ComputedFlags() const;
    UString* CreateKey() const;
    bool CreateGraphs(AFragment*& mainGraph, AFragment*& normalFragment, AFragment*& glossFragment,
                      UString* key);
    OutParameter* CreateSpecularFragment(OutParameter* geometry, OutParameter* normal,
                                         OutParameter* halfVector) const;
    void ConnectColorSource(const ColorSource& source, InParameter* target, UString* name);
    void ConnectFloatSource(const FloatSource& source, InParameter* target, UString* name);
    EffectInstance* NewInstance(IRenderEffect& effect);
    static void SetMap(const AParameterSet& parameters, ParameterValues& values, TextureInstance* texture,
                       UString* map, UString* sampler, UString* transform, UString* tint, UString* invert);

    /// The uber road.
    EffectInstance* ToUberInstance(AVirtualDevice& device);
    bool ApplyBlendFragmentValues(UberAdvancedMaterialEffectInstance* instance, AFragment* fragment,
                                  const KString& channel);

    /// The parameter indices that the last instance of `effect` was written at, in the order of writing: one
    /// effect has one key, so every instance of it takes the same names in the same order.
    struct IndexTrail {
        AutoPtr<IRenderEffect> effect;
        std::vector<int> indices;
    };

    AVirtualDevice* mCachedDevice = nullptr; ///< Compared only, never used.
    IndexTrail mTrail;
    AutoPtr<IRenderEffect> mCachedEffect; ///< Held, so that the cache cannot drop it under the material.
    bool mDirty = true;
    ComputeFlags mFlags;
    vec3<float> mEmissiveColor{0, 0, 0};
    ColorSource mDiffuseColor{vec3<float>(0.5f, 0.5f, 0.5f)};
    float mDiffuseLevel = 1.0f;
    AutoPtr<TextureInstance> mDiffuseLevelMap;
    float mDiffuseRoughness = 0.0f;
    ColorSource mSpecularColor{vec3<float>(1, 1, 1)};
    FloatSource mSpecularLevel{1.0f};
    FloatSource mSpecularGlossiness{1.0f};
    HighlightTypeEnum mHighlightType = Ward;
    bool mSpecularIsMetal = false;
    bool mReflectEnvironment = true;
    bool mCustomReflectivity = false;
    FloatSource mReflectivityAtNormal{0.0f};
    FloatSource mReflectivityAtGrazing{1.0f};
    float mReflectivityRate = 5.0f;
    float mAnisotropy = 1.0f;
    float mAnisotropyRotation = 0.0f;
    ColorSource mTransparencyColor{vec3<float>(1, 1, 1)};
    FloatSource mTransparencyLevel{0.0f};
    float mTransparencyGlossiness = 1.0f;
    float mIndexOfRefraction = 1.4f;
    ColorSource mTranslucencyColor{vec3<float>(1, 1, 1)};
    float mTranslucencyLevel = 0.0f;
    AutoPtr<TextureInstance> mTranslucencyLevelMap;
    AutoPtr<TextureInstance> mBumpMap;
    AutoPtr<TextureInstance> mBumpMap2;
    bool mBumpMapIsNormal = false;
    bool mBumpMapIsNormal2 = false;
    FloatSource mBumpAmount{0.3f};
    FloatSource mBumpAmount2{0.3f};
    bool mBumpExcludesDiffuse = false;
    FloatSource mCutoutOpacity{1.0f};
    bool mIgnoreNormals = false;
    bool mEnergyConservation = true;
    AutoPtr<AFragment> mOutputFragment;
    UString* mOutputFragmentKey = nullptr;
    bool mUVClipFlag = false;
    mat4<float> mUVClipTransform;
    bool mAlphaTestEnabled = true;
    bool mUsePhysicallyBasedDiffuse = false;
};

inline bool operator!=(const AdvancedMaterial& a, const AdvancedMaterial& b) {
    return !(a == b);
}

} // namespace Vyr::Devices
