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

    /// The parameters, in the order of their indices. A linear or radial map is sent "Range", or with
    /// cascades "Ranges", of which only the first starts as 0 to 1.
    static constexpr std::array kParameters = {
        Param(L"Type", ToBits(Type::Projected)),
        Param(L"Constant Bias", 0.0f).Sends(L"ConstantBias"),
        Param(L"Slope Bias Flag", false),
        Param(L"Range", EParameterType::Float2, {0, 1}).SendsComputed({L"Range"}).Unless("CSMMV"),
        Param(L"Ranges", EParameterType::Float2, {0, 1})
            .Array(kCascadeCount, 1)
            .SendsComputed({L"Ranges"})
            .When("CSMMV"),
        Param(L"Instanced Flag", false),
        Param(L"CSM4MVViewMatrix", EParameterType::Float4x4, kIdentityMatrix)
            .Array(kCascadeCount, kCascadeCount)
            .Sends(L"View4")
            .When("CSMMV"),
        Param(L"CSM4MVViewProjMatrix", EParameterType::Float4x4, kIdentityMatrix)
            .Array(kCascadeCount, kCascadeCount)
            .Sends(L"ViewProjection4")
            .When("CSMMV"),
        Param(L"CSM4MVEnable", false),
        Param(L"NoPS", false),
        Param(L"NoClip", false),
    };

    /// @name The indices of the parameters
    /// @{
    static constexpr int TypeID = RowIndex(kParameters, L"Type");
    static constexpr int ConstantBiasID = RowIndex(kParameters, L"Constant Bias");
    static constexpr int SlopeBiasFlagID = RowIndex(kParameters, L"Slope Bias Flag");
    static constexpr int RangeID = RowIndex(kParameters, L"Range");
    static constexpr int RangesID = RowIndex(kParameters, L"Ranges");
    static constexpr int InstancedFlagID = RowIndex(kParameters, L"Instanced Flag");
    static constexpr int CSM4MVViewMatricesID = RowIndex(kParameters, L"CSM4MVViewMatrix");
    static constexpr int CSM4MVViewProjMatricesID = RowIndex(kParameters, L"CSM4MVViewProjMatrix");
    static constexpr int CSM4MVEnableID = RowIndex(kParameters, L"CSM4MVEnable");
    static constexpr int NoPSID = RowIndex(kParameters, L"NoPS");
    static constexpr int NoClipID = RowIndex(kParameters, L"NoClip");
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
    vec2<float> Range() const { return Get<DepthMapEffect::kParameters, DepthMapEffect::RangeID>(); }
    void Range(const vec2<float>& range) { Set<DepthMapEffect::kParameters, DepthMapEffect::RangeID>(range); }

    float ConstantBias() const { return Get<DepthMapEffect::kParameters, DepthMapEffect::ConstantBiasID>(); }
    void ConstantBias(float bias) { Set<DepthMapEffect::kParameters, DepthMapEffect::ConstantBiasID>(bias); }
    /// Adds twice the change of the depth from one pixel to the next.
    bool SlopeBiasFlag() const { return Get<DepthMapEffect::kParameters, DepthMapEffect::SlopeBiasFlagID>(); }
    void SlopeBiasFlag(bool on) { Set<DepthMapEffect::kParameters, DepthMapEffect::SlopeBiasFlagID>(on); }

    /// Each instance brings its matrix in texture coordinates 0 to 3.
    bool InstancedFlag() const override;
    bool InstancedFlag(bool instanced) override;

    /// @name A cascaded shadow map in one pass
    /// Cascade i goes to viewport i. The arrays have `kCascadeCount` elements; a setter ignores null.
    /// @{
    bool EnableCSM4MV() const { return Get<DepthMapEffect::kParameters, DepthMapEffect::CSM4MVEnableID>(); }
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
    bool NoPS() const { return Get<DepthMapEffect::kParameters, DepthMapEffect::NoPSID>(); }
    /// Ignores the clip planes; Direct3D 10 and later.
    bool NoClip() const { return Get<DepthMapEffect::kParameters, DepthMapEffect::NoClipID>(); }
    /// @}
};

} // namespace Vyr::Devices
