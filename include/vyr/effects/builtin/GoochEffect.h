#pragma once

#include "vyr/effects/builtin/BuiltInEffect.h"

namespace Vyr::Devices {

/// "Stock_Gooch": the shading of technical illustration, warm towards the light and cool away from it.
class VYR_DEVICES_API GoochEffect : public ABuiltInEffect, public NetObjectCountImpl<GoochEffect> {
public:
    VYR_OBJECT(GoochEffect, ABuiltInEffect, L"Vyr.Devices.GoochEffect")

    /// Where the base colour comes from.
    enum class ColorSource { Parameter = 0, ExtraColor = 1, VertexColors = 2 };

    /// The parameters, in the order of their indices.
    static constexpr std::array kParameters = {
        Param(L"Highlight Color", EParameterType::Color, {1, 1, 1}).Sends(L"HighlightColor"),
        Param(L"Warm Cool Color Source Literal", true),
        Param(L"Vertex Color Source", ToBits(ColorSource::Parameter)),
        Param(L"VertexColorAlphaFlag", false),
        Param(L"Warm Color", EParameterType::Color, {0.9f, 0.9f, 0.4f})
            .Sends(L"WarmColor")
            .When("WARM_COOL_COLOR_SOURCE_LITERAL"),
        Param(L"Cool Color", EParameterType::Color, {0.2f, 0.2f, 0.6f})
            .Sends(L"CoolColor")
            .When("WARM_COOL_COLOR_SOURCE_LITERAL"),
        Param(L"Base Color", EParameterType::Color, {0, 0, 0})
            .Sends(L"BaseColor")
            .Unless("VERTEX_COLORS", "EXTRA_COLOR"),
        Param(L"Opacity", 1.0f).Slider(0, 1, 0.1f).Sends(L"Opacity").Unless("VERTEX_COLORS_ALPHA"),
        Param(L"Diffuse Warm", 0.65f).Sends(L"DiffuseWarm"),
        Param(L"Diffuse Cool", 0.1f).Sends(L"DiffuseCool"),
        Param(L"Shininess", 50.0f).Sends(L"Shininess"),
        Param(L"Light Direction From System", false),
        Param(L"Light Direction", EParameterType::Float3)
            .SendsNormalized(L"LightDirectionParameter")
            .Unless("LIGHT_DIR_FROM_SYSTEM"),
    };

    explicit GoochEffect(AVirtualDevice& device);
    /// A copy compiles variants of its own.
    GoochEffect(const GoochEffect& other) : GoochEffect(*other.VirtualDevice()) {}

    IRenderEffect* CloneEffect(AVirtualDevice& device) override;

private:
    ABuiltInEffectInstance* MakeInstance(unsigned id) override;
};

class VYR_DEVICES_API GoochEffectInstance : public ABuiltInEffectInstance,
                                            public NetObjectCountImpl<GoochEffectInstance> {
public:
    VYR_OBJECT(GoochEffectInstance, ABuiltInEffectInstance, L"GoochEffectInstance")

    GoochEffectInstance(IRenderEffect& effect, unsigned id) : ABuiltInEffectInstance(effect, id) {}
    GoochEffectInstance* Clone() const override;

    SpecializationKey ComputeSpecializationKey(const ADrawContext* context) const override;
    using ABuiltInEffectInstance::IsTransparent;
    bool IsTransparent(const ADrawContext& context, const vec4<float>* color) const override;

    /// @name The surface's own colour
    /// @{
    GoochEffect::ColorSource VertexColorSource() const {
        return Get<GoochEffect::ColorSource>(VertexColorSourceID);
    }
    void VertexColorSource(GoochEffect::ColorSource source) { Set(VertexColorSourceID, source); }
    vec3<float> BaseColor() const { return Get<kTable, BaseColorID>(); }
    void BaseColor(vec3<float> color) { Set<kTable, BaseColorID>(color); }
    float Opacity() const { return Get<kTable, OpacityID>(); }
    void Opacity(float opacity) { Set<kTable, OpacityID>(opacity); }
    /// With vertex colours, their alpha takes the place of `Opacity`.
    bool VertexColorAlphaFlag() const { return Get<kTable, VertexColorAlphaFlagID>(); }
    void VertexColorAlphaFlag(bool use) { Set<kTable, VertexColorAlphaFlagID>(use); }
    /// @}

    /// @name The two tones
    /// @{
    /// When false, `WarmColor` and `CoolColor` are ignored, and the tones are chosen to suit the base colour.
    bool WarmCoolColorSourceLiteral() const { return Get<kTable, WarmCoolColorSourceLiteralID>(); }
    void WarmCoolColorSourceLiteral(bool literal) { Set<kTable, WarmCoolColorSourceLiteralID>(literal); }
    vec3<float> WarmColor() const { return Get<kTable, WarmColorID>(); }
    void WarmColor(vec3<float> color) { Set<kTable, WarmColorID>(color); }
    vec3<float> CoolColor() const { return Get<kTable, CoolColorID>(); }
    void CoolColor(vec3<float> color) { Set<kTable, CoolColorID>(color); }
    /// How much of the base colour is added to each.
    float DiffuseWarm() const { return Get<kTable, DiffuseWarmID>(); }
    void DiffuseWarm(float share) { Set<kTable, DiffuseWarmID>(share); }
    float DiffuseCool() const { return Get<kTable, DiffuseCoolID>(); }
    void DiffuseCool(float share) { Set<kTable, DiffuseCoolID>(share); }
    /// @}

    /// @name The light and its highlight
    /// @{
    /// The way the light travels, in view space and of any length. Zero mixes the tones evenly.
    vec3<float> LightDirection() const { return Get<kTable, LightDirectionID>(); }
    void LightDirection(vec3<float> direction) { Set<kTable, LightDirectionID>(direction); }
    /// Takes the direction from the scene's light instead.
    bool LightDirFromSystem() const { return Get<kTable, LightDirFromSystemID>(); }
    void LightDirFromSystem(bool fromSystem) { Set<kTable, LightDirFromSystemID>(fromSystem); }
    vec3<float> HighlightColor() const { return Get<kTable, HighlightColorID>(); }
    void HighlightColor(vec3<float> color) { Set<kTable, HighlightColorID>(color); }
    float Shininess() const { return Get<kTable, ShininessID>(); }
    void Shininess(float exponent) { Set<kTable, ShininessID>(exponent); }
    /// @}

private:
    friend class GoochEffect;

    static constexpr const auto& kTable = GoochEffect::kParameters;

    /// @name The indices of the parameters
    /// @{
    static constexpr int HighlightColorID = RowIndex(kTable, L"Highlight Color");
    static constexpr int WarmCoolColorSourceLiteralID = RowIndex(kTable, L"Warm Cool Color Source Literal");
    static constexpr int VertexColorSourceID = RowIndex(kTable, L"Vertex Color Source");
    static constexpr int VertexColorAlphaFlagID = RowIndex(kTable, L"VertexColorAlphaFlag");
    static constexpr int WarmColorID = RowIndex(kTable, L"Warm Color");
    static constexpr int CoolColorID = RowIndex(kTable, L"Cool Color");
    static constexpr int BaseColorID = RowIndex(kTable, L"Base Color");
    static constexpr int OpacityID = RowIndex(kTable, L"Opacity");
    static constexpr int DiffuseWarmID = RowIndex(kTable, L"Diffuse Warm");
    static constexpr int DiffuseCoolID = RowIndex(kTable, L"Diffuse Cool");
    static constexpr int ShininessID = RowIndex(kTable, L"Shininess");
    static constexpr int LightDirFromSystemID = RowIndex(kTable, L"Light Direction From System");
    static constexpr int LightDirectionID = RowIndex(kTable, L"Light Direction");
    /// @}
};

} // namespace Vyr::Devices
