#pragma once

// The effect that the advanced material's fragment road makes for one configuration, and its instances.

#include "vyr/fragments/Fragment.h"
#include "vyr/fragments/FragmentEffect.h"

#include <vector>

namespace halvex::platform::assets {
class IAssetInstance;
}

namespace Vyr::Devices {

class AdvancedMaterial;

/// A fragment effect over an advanced material's graph, kept by the device's effect cache under the
/// material's key.
class VYR_DEVICES_API AdvancedMaterialEffect : public AFragmentEffect,
                                               public NetObjectCountImpl<AdvancedMaterialEffect> {
public:
    VYR_OBJECT(AdvancedMaterialEffect, AFragmentEffect, L"Vyr.Devices.AdvancedMaterialEffect")

    /// Without a graph until `Initialize`.
    explicit AdvancedMaterialEffect(AVirtualDevice& device);

    /// An `AdvancedMaterialEffectInstance`, which the caller owns.
    EffectInstance* NewInstance() override;
    /// An effect of this name over the same fragments for another device; nothing is rebuilt.
    IRenderEffect* CloneEffect(AVirtualDevice& device) override;
};

/// One advanced material's values, what the draw manager asks of them, and the way back to the material.
class VYR_DEVICES_API AdvancedMaterialEffectInstance
    : public AFragmentEffectInstance,
      public NetObjectCountImpl<AdvancedMaterialEffectInstance> {
public:
    VYR_OBJECT(AdvancedMaterialEffectInstance, AFragmentEffectInstance, L"AdvancedMaterialEffectInstance")

    AdvancedMaterialEffectInstance(IRenderEffect& effect, unsigned id);
    /// Takes a further reference on the asset.
    AdvancedMaterialEffectInstance(const AdvancedMaterialEffectInstance& other);
    AdvancedMaterialEffectInstance& operator=(const AdvancedMaterialEffectInstance&) = delete;
    ~AdvancedMaterialEffectInstance() override;
    AdvancedMaterialEffectInstance* Clone() const override {
        return new AdvancedMaterialEffectInstance(*this);
    }

    /// Whether a cut-out that cannot be known here (a map or a fragment) makes the instance transparent. Set
    /// at first.
    bool CutoutIsTransparent() const { return mCutoutIsTransparent; }
    void CutoutIsTransparent(bool on) { mCutoutIsTransparent = on; }

    /// The host's asset; one reference held.
    halvex::platform::assets::IAssetInstance* Asset() const override { return mAsset; }
    void Asset(halvex::platform::assets::IAssetInstance* asset) override;

    using AFragmentEffectInstance::IsTransparent;
    /// A forced transparency, a transparency or cut-out that comes from a map or fragment or lies below its
    /// opaque value, or else the alpha of `color` or, without one, of the context's extra colour below 1.
    bool IsTransparent(const ADrawContext& context, const vec4<float>* color) const override;
    /// Whether the values hold a cut-out map now.
    bool HasCutoutMap() const override;

    /// Fills `material` from the effect's parameters, the shape of its graph and this instance's values.
    /// False when the instance is not of the expected shape; the material may then be partly filled.
    bool GetAdvancedMaterial(AdvancedMaterial& material) const;

private:
    AFragment* GetBlendFragment(AFragment* fragment, const AParameterSet& parameters,
                                const ParameterValues& values) const;

    bool mCutoutIsTransparent = true;
    /// The blend fragments that reading back made, alive while the instance is.
    mutable std::vector<AutoPtr<AFragment>> mBlendFragments;
    halvex::platform::assets::IAssetInstance* mAsset = nullptr;
};

} // namespace Vyr::Devices
