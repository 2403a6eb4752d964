#pragma once

#include "vyr/effects/builtin/BuiltInEffect.h"

namespace Vyr::Devices {

/// "Stock_Hatch": a surface lit by one directional light, under parallel lines that keep their place on the
/// screen and a tint that the lit colour is mixed towards.
class VYR_DEVICES_API HatchEffect : public ABuiltInEffect, public NetObjectCountImpl<HatchEffect> {
public:
    VYR_OBJECT(HatchEffect, ABuiltInEffect, L"Vyr.Devices.HatchEffect")

    /// The parameters, in the order of their indices.
    static constexpr std::array kParameters = {
        Param(L"Hatch Slope", 1.0f).Sends(L"HatchSlope"),
        Param(L"Hatch Period", 10.0f).Sends(L"HatchPeriod"),
        Param(L"Hatch Line Color", EParameterType::Float3, {0, 0, 0}).Sends(L"HatchLineColor"),
        Param(L"Hatch Line Width", 1.0f).Sends(L"HatchLineWidth"),
        Param(L"Hatch Tint Color", EParameterType::Float3, {1, 1, 0}).Sends(L"HatchTintColor"),
        Param(L"Hatch Tint Intensity", 1.0f).Sends(L"HatchTintIntensity"),
        Param(L"Emissive Color", EParameterType::Color, {0, 0, 0}).Sends(L"Emissive"),
        Param(L"Ambient Color", EParameterType::Color, {0.2f, 0.2f, 0.2f}).Sends(L"Ambient"),
        Param(L"Diffuse Color", EParameterType::Color, {1, 1, 1}).Sends(L"Diffuse"),
        Param(L"Specular Color", EParameterType::Color, {0, 0, 0}).Sends(L"Specular"),
        Param(L"Glossiness", 16.0f).Slider(1, 128, 10).Sends(L"SpecularPower"),
        Param(L"Opacity", 1.0f).Slider(0, 1, 0.1f).Sends(L"Opacity"),
    };

    explicit HatchEffect(AVirtualDevice& device);
    /// A copy compiles variants of its own.
    HatchEffect(const HatchEffect& other) : HatchEffect(*other.VirtualDevice()) {}

    IRenderEffect* CloneEffect(AVirtualDevice& device) override;

private:
    ABuiltInEffectInstance* MakeInstance(unsigned id) override;
};

class VYR_DEVICES_API HatchEffectInstance : public ABuiltInEffectInstance,
                                            public NetObjectCountImpl<HatchEffectInstance> {
public:
    VYR_OBJECT(HatchEffectInstance, ABuiltInEffectInstance, L"HatchEffectInstance")

    HatchEffectInstance(IRenderEffect& effect, unsigned id) : ABuiltInEffectInstance(effect, id) {}
    HatchEffectInstance* Clone() const override;

    /// An instance whose values have not changed keeps the variant it was drawn with last, even when the
    /// context's `LocalViewerEnabled` or `FlipBackFacingNormals` has.
    SpecializationKey ComputeSpecializationKey(const ADrawContext* context) const override;
    using ABuiltInEffectInstance::IsTransparent;
    bool IsTransparent(const ADrawContext& context, const vec4<float>* color) const override;

    /// @name The lines, in pixels
    /// @{
    /// Rise over run; beyond 1 in size the lines are spaced along x instead of y.
    float HatchSlope() const { return Get<kTable, HatchSlopeID>(); }
    void HatchSlope(float slope) { Set<kTable, HatchSlopeID>(slope); }
    /// The distance between lines, along the axis that crosses them more steeply.
    float HatchPeriod() const { return Get<kTable, HatchPeriodID>(); }
    void HatchPeriod(float period) { Set<kTable, HatchPeriodID>(period); }
    const vec3<float>& HatchLineColor() const { return Values().Value<vec3<float>>(HatchLineColorID); }
    void HatchLineColor(const vec3<float>& color) { Set<kTable, HatchLineColorID>(color); }
    /// The soft edge reaches half a pixel further.
    float HatchLineWidth() const { return Get<kTable, HatchLineWidthID>(); }
    void HatchLineWidth(float width) { Set<kTable, HatchLineWidthID>(width); }
    /// @}

    /// @name The tint that the lit colour is mixed towards, by the intensity
    /// @{
    const vec3<float>& HatchTintColor() const { return Values().Value<vec3<float>>(HatchTintColorID); }
    void HatchTintColor(const vec3<float>& color) { Set<kTable, HatchTintColorID>(color); }
    float HatchTintIntensity() const { return Get<kTable, HatchTintIntensityID>(); }
    void HatchTintIntensity(float intensity) { Set<kTable, HatchTintIntensityID>(intensity); }
    /// @}

    /// @name The lit surface
    /// @{
    const vec3<float>& EmissiveColor() const { return Values().Value<vec3<float>>(EmissiveColorID); }
    void EmissiveColor(const vec3<float>& color) { Set<kTable, EmissiveColorID>(color); }
    const vec3<float>& AmbientColor() const { return Values().Value<vec3<float>>(AmbientColorID); }
    void AmbientColor(const vec3<float>& color) { Set<kTable, AmbientColorID>(color); }
    const vec3<float>& DiffuseColor() const { return Values().Value<vec3<float>>(DiffuseColorID); }
    void DiffuseColor(const vec3<float>& color) { Set<kTable, DiffuseColorID>(color); }
    /// The highlight is not drawn: this colour and `Glossiness` reach the shader but light nothing.
    const vec3<float>& SpecularColor() const { return Values().Value<vec3<float>>(SpecularColorID); }
    void SpecularColor(const vec3<float>& color) { Set<kTable, SpecularColorID>(color); }
    float Glossiness() const { return Get<kTable, GlossinessID>(); }
    void Glossiness(float exponent) { Set<kTable, GlossinessID>(exponent); }
    float Opacity() const { return Get<kTable, OpacityID>(); }
    void Opacity(float opacity) { Set<kTable, OpacityID>(opacity); }
    /// @}

private:
    static constexpr const auto& kTable = HatchEffect::kParameters;

    /// @name The indices of the parameters
    /// @{
    static constexpr int HatchSlopeID = RowIndex(kTable, L"Hatch Slope");
    static constexpr int HatchPeriodID = RowIndex(kTable, L"Hatch Period");
    static constexpr int HatchLineColorID = RowIndex(kTable, L"Hatch Line Color");
    static constexpr int HatchLineWidthID = RowIndex(kTable, L"Hatch Line Width");
    static constexpr int HatchTintColorID = RowIndex(kTable, L"Hatch Tint Color");
    static constexpr int HatchTintIntensityID = RowIndex(kTable, L"Hatch Tint Intensity");
    static constexpr int EmissiveColorID = RowIndex(kTable, L"Emissive Color");
    static constexpr int AmbientColorID = RowIndex(kTable, L"Ambient Color");
    static constexpr int DiffuseColorID = RowIndex(kTable, L"Diffuse Color");
    static constexpr int SpecularColorID = RowIndex(kTable, L"Specular Color");
    static constexpr int GlossinessID = RowIndex(kTable, L"Glossiness");
    static constexpr int OpacityID = RowIndex(kTable, L"Opacity");
    /// @}
};

} // namespace Vyr::Devices
