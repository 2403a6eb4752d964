#pragma once

#include "vyr/effects/builtin/BuiltInEffect.h"

namespace Vyr::Devices {

/// "Stock_DepthMap": writes the depth of a surface, plus a bias, as a grey; for shadow maps and depth images.
class VYR_DEVICES_API DepthMapEffect : public ABuiltInEffect, public NetObjectCountImpl<DepthMapEffect> {
public:
    VYR_OBJECT(DepthMapEffect, ABuiltInEffect, L"Vyr.Devices.DepthMapEffect")

    enum class Type {
        Projected = 0, ///< What the depth buffer gets.
        Linear = 1,    ///< The distance along the view axis, mapped from the range to 0 to 1.
        Radial = 2     ///< The distance from the camera, mapped likewise.
    };

    static constexpr int kCascadeCount = 4;

    /// @name The indices of the parameters
    /// @{
    static constexpr int TypeID = 0;
    static constexpr int ConstantBiasID = 1;
    static constexpr int SlopeBiasFlagID = 2;
    static constexpr int RangeID = 3;
    static constexpr int RangesID = 4;
    static constexpr int InstancedFlagID = 5;
    static constexpr int CSM4MVViewMatricesID = 6;
    static constexpr int CSM4MVViewProjMatricesID = 7;
    static constexpr int CSM4MVEnableID = 8;
    static constexpr int NoPSID = 9;
    static constexpr int NoClipID = 10;
    /// @}

    explicit DepthMapEffect(AVirtualDevice& device);
    /// A copy compiles variants of its own.
    DepthMapEffect(const DepthMapEffect& other) : DepthMapEffect(*other.VirtualDevice()) {}

    IRenderEffect* CloneEffect(AVirtualDevice& device) override;

private:
    ABuiltInEffectInstance* MakeInstance(unsigned id) override;
    void Translate(ValueTranslator& values) const override;
};

/// Instancing, cascades and drawing without a pixel stage exist on Direct3D 10 and 11 only.
class VYR_DEVICES_API DepthMapEffectInstance : public ABuiltInEffectInstance,
                                               public NetObjectCountImpl<DepthMapEffectInstance> {
public:
    VYR_OBJECT(DepthMapEffectInstance, ABuiltInEffectInstance, L"DepthMapEffectInstance")

    DepthMapEffectInstance(IRenderEffect& effect, unsigned id) : ABuiltInEffectInstance(effect, id) {}
    DepthMapEffectInstance* Clone() const override;

    SpecializationKey ComputeSpecializationKey(const ADrawContext* context) const override;

    /// An unknown type draws projected depth.
    DepthMapEffect::Type Type() const { return Get<DepthMapEffect::Type>(DepthMapEffect::TypeID); }
    void Type(DepthMapEffect::Type type) { Set(DepthMapEffect::TypeID, type); }
    /// The distances that become 0 and 1.
    vec2<float> Range() const { return Get<vec2<float>>(DepthMapEffect::RangeID); }
    void Range(const vec2<float>& range) { Set(DepthMapEffect::RangeID, range); }

    float ConstantBias() const { return Get<float>(DepthMapEffect::ConstantBiasID); }
    void ConstantBias(float bias) { Set(DepthMapEffect::ConstantBiasID, bias); }
    /// Adds twice the change of the depth from one pixel to the next.
    bool SlopeBiasFlag() const { return Get<bool>(DepthMapEffect::SlopeBiasFlagID); }
    void SlopeBiasFlag(bool on) { Set(DepthMapEffect::SlopeBiasFlagID, on); }

    /// Each instance brings its matrix in texture coordinates 0 to 3.
    bool InstancedFlag() const override;
    bool InstancedFlag(bool instanced) override;

    /// @name A cascaded shadow map in one pass
    /// Cascade i goes to viewport i. The arrays have `kCascadeCount` elements; a setter ignores null.
    /// @{
    bool EnableCSM4MV() const { return Get<bool>(DepthMapEffect::CSM4MVEnableID); }
    void EnableCSM4MV(bool on) const { Values().AsBool(DepthMapEffect::CSM4MVEnableID, on); }
    /// Stand in for `Range`.
    const vec2<float>* Ranges() const;
    void Ranges(const vec2<float>* ranges);
    const mat4<float>* CSM4MVViewMatrices() const;
    void CSM4MVViewMatrices(const mat4<float>* matrices);
    const mat4<float>* CSM4MVViewProjMatrices() const;
    void CSM4MVViewProjMatrices(const mat4<float>* matrices);
    /// @}

    /// @name Work to leave out
    /// Set through `Values`.
    /// @{
    /// Fills only the depth buffer.
    bool NoPS() const { return Get<bool>(DepthMapEffect::NoPSID); }
    /// Ignores the clip planes; Direct3D 10 and later.
    bool NoClip() const { return Get<bool>(DepthMapEffect::NoClipID); }
    /// @}
};

} // namespace Vyr::Devices
