#pragma once

// The effect through which every Marvane material draws, and its instances.

#include "vyr/fragments/FragmentEffect.h"
#include "vyr/materials/ChannelSources.h"

#include <optional>

namespace Vyr::Devices {

/// A fragment effect over a Marvane material's graphs, kept by the device's effect cache under the
/// material's key.
class VYR_DEVICES_API MarvaneMaterialEffect : public AFragmentEffect,
                                              public NetObjectCountImpl<MarvaneMaterialEffect> {
public:
    VYR_OBJECT(MarvaneMaterialEffect, AFragmentEffect, L"Vyr.Devices.MarvaneMaterialEffect")

    /// Without graphs until `Initialize`.
    explicit MarvaneMaterialEffect(AVirtualDevice& device);

    /// A `MarvaneMaterialEffectInstance`, which the caller owns.
    EffectInstance* NewInstance() override;
    /// An effect of this name on the same graphs for another device; without graphs when this has none.
    IRenderEffect* CloneEffect(AVirtualDevice& device) override;

    /// Whether the graphs let light through: those of the transparent and glazing types, whatever the
    /// sources of their channels.
    bool TransmitsLight() const;

private:
    mutable std::optional<bool> mTransmitsLight;
};

/// One Marvane material's values, and what the draw manager asks of them.
class VYR_DEVICES_API MarvaneMaterialEffectInstance
    : public AFragmentEffectInstance,
      public NetObjectCountImpl<MarvaneMaterialEffectInstance> {
public:
    VYR_OBJECT(MarvaneMaterialEffectInstance, AFragmentEffectInstance, L"MarvaneMaterialEffectInstance")

    MarvaneMaterialEffectInstance(IRenderEffect& effect, unsigned id);
    MarvaneMaterialEffectInstance(const MarvaneMaterialEffectInstance& other);
    MarvaneMaterialEffectInstance* Clone() const override { return new MarvaneMaterialEffectInstance(*this); }

    /// The material's diffuse colour as the material stated it, for the voxelization of the scene.
    const ColorSource& DiffuseSource() const { return mDiffuseSource; }
    void DiffuseSource(const ColorSource& source) { mDiffuseSource = source; }

    /// When set, a cut-out below 1 or a cut-out map makes the instance transparent. Set at first.
    bool CutoutIsTransparent() const { return mCutoutIsTransparent; }
    void CutoutIsTransparent(bool on) { mCutoutIsTransparent = on; }

    /// A value in [0, 1] goes to the parameter "ExtraOpacity"; any other is ignored.
    void ExtraOpacity(float opacity);

    using AFragmentEffectInstance::IsInvisible;
    using AFragmentEffectInstance::IsTranslucent;
    using AFragmentEffectInstance::IsTransparent;
    /// A transparent or glazing material, a forced transparency, a cut-out, an extra opacity below 1, or
    /// else the alpha of `color` or, without one, of the context's extra colour.
    bool IsTransparent(const ADrawContext& context, const vec4<float>* color) const override;
    /// The material had a translucent depth above 0.
    bool IsTranslucent(const ADrawContext& context) const override;
    /// A transparent material that neither refracts nor absorbs.
    bool IsInvisible() const override;
    /// Whether the values hold a cut-out map now.
    bool HasCutoutMap() const override;

private:
    int IndexOf(UString* name) const;

    bool mCutoutIsTransparent = true;
    ColorSource mDiffuseSource;
};

} // namespace Vyr::Devices
