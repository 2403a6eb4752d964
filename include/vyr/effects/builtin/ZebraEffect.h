#pragma once

#include "vyr/effects/builtin/BuiltInEffect.h"

namespace Vyr::Devices {

/// "Stock_Zebra": paints stripes that follow the normal or the reflected view, so that a break in a stripe
/// shows a break in the surface's continuity.
class VYR_DEVICES_API ZebraEffect : public ABuiltInEffect, public NetObjectCountImpl<ZebraEffect> {
public:
    VYR_OBJECT(ZebraEffect, ABuiltInEffect, L"Vyr.Devices.ZebraEffect")

    enum class _ZebraEffectType {
        Spherical = 0,
        HighlightRings = 1,
        StripeTunnelReflection = 2,
        StripeTunnelNormal = 3,
        LatitudeRingsNormal = 4,
        LatitudeRingsReflection = 5
    };

    /// The parameters, in the order of their indices.
    static constexpr std::array kParameters = {
        Param(L"Zebra Type", ToBits(_ZebraEffectType::Spherical)),
        Param(L"Stripe Direction", 0.5f).Sends(L"StripeDir"),
        Param(L"Stripe Density", 20.0f).Sends(L"StripeDensity"),
        Param(L"Stripe Color 0", EParameterType::Float3, {0, 0, 0.5f}).Sends(L"StripeColor0"),
        Param(L"Stripe Color 1", EParameterType::Float3, {1, 0.8f, 0.5f}).Sends(L"StripeColor1"),
    };

    /// @name The indices of the parameters
    /// @{
    static constexpr int ZebraEffectTypeID = RowIndex(kParameters, L"Zebra Type");
    static constexpr int StripeDirID = RowIndex(kParameters, L"Stripe Direction");
    static constexpr int StripeDensityID = RowIndex(kParameters, L"Stripe Density");
    static constexpr int StripeColor0ID = RowIndex(kParameters, L"Stripe Color 0");
    static constexpr int StripeColor1ID = RowIndex(kParameters, L"Stripe Color 1");
    /// @}

    explicit ZebraEffect(AVirtualDevice& device);
    /// A copy compiles variants of its own.
    ZebraEffect(const ZebraEffect& other) : ZebraEffect(*other.VirtualDevice()) {}

    IRenderEffect* CloneEffect(AVirtualDevice& device) override;

private:
    ABuiltInEffectInstance* MakeInstance(unsigned id) override;
};

class VYR_DEVICES_API ZebraEffectInstance : public ABuiltInEffectInstance,
                                            public NetObjectCountImpl<ZebraEffectInstance> {
public:
    VYR_OBJECT(ZebraEffectInstance, ABuiltInEffectInstance, L"ZebraEffectInstance")

    ZebraEffectInstance(IRenderEffect& effect, unsigned id) : ABuiltInEffectInstance(effect, id) {}
    ZebraEffectInstance* Clone() const override;

    SpecializationKey ComputeSpecializationKey(const ADrawContext* context) const override;

    /// An unknown type paints everything in `StripeColor0`.
    ZebraEffect::_ZebraEffectType ZebraEffectType() const {
        return Get<ZebraEffect::_ZebraEffectType>(ZebraEffect::ZebraEffectTypeID);
    }
    void ZebraEffectType(ZebraEffect::_ZebraEffectType type) { Set(ZebraEffect::ZebraEffectTypeID, type); }
    /// From 0 for horizontal stripes to 1 for vertical ones.
    float StripeDir() const { return Get<ZebraEffect::kParameters, ZebraEffect::StripeDirID>(); }
    void StripeDir(float direction) { Set<ZebraEffect::kParameters, ZebraEffect::StripeDirID>(direction); }
    /// The pairs of stripes over the whole range of the mapping.
    float StripeDensity() const { return Get<ZebraEffect::kParameters, ZebraEffect::StripeDensityID>(); }
    void StripeDensity(float density) {
        Set<ZebraEffect::kParameters, ZebraEffect::StripeDensityID>(density);
    }
    vec3<float> StripeColor0() const { return Get<ZebraEffect::kParameters, ZebraEffect::StripeColor0ID>(); }
    void StripeColor0(const vec3<float>& color) {
        Set<ZebraEffect::kParameters, ZebraEffect::StripeColor0ID>(color);
    }
    vec3<float> StripeColor1() const { return Get<ZebraEffect::kParameters, ZebraEffect::StripeColor1ID>(); }
    void StripeColor1(const vec3<float>& color) {
        Set<ZebraEffect::kParameters, ZebraEffect::StripeColor1ID>(color);
    }
};

} // namespace Vyr::Devices
