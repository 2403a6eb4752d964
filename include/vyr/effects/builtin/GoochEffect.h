#pragma once

#include "vyr/effects/builtin/BuiltInEffect.h"

namespace Vyr::Devices {

/// "Stock_Gooch": the shading of technical illustration, warm towards the light and cool away from it.
class VYR_DEVICES_API GoochEffect : public ABuiltInEffect, public NetObjectCountImpl<GoochEffect> {
public:
    VYR_OBJECT(GoochEffect, ABuiltInEffect, L"Vyr.Devices.GoochEffect")

    /// Where the base colour comes from.
    enum class ColorSource { Parameter = 0, ExtraColor = 1, VertexColors = 2 };

    explicit GoochEffect(AVirtualDevice& device);
    /// A copy compiles variants of its own.
    GoochEffect(const GoochEffect& other) : GoochEffect(*other.VirtualDevice()) {}

    IRenderEffect* CloneEffect(AVirtualDevice& device) override;

private:
    ABuiltInEffectInstance* MakeInstance(unsigned id) override;
    void Translate(ValueTranslator& values) const override;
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
    vec3<float> BaseColor() const { return Get<vec3<float>>(BaseColorID); }
    void BaseColor(vec3<float> color) { Set(BaseColorID, color); }
    float Opacity() const { return Get<float>(OpacityID); }
    void Opacity(float opacity) { Set(OpacityID, opacity); }
    /// With vertex colours, their alpha takes the place of `Opacity`.
    bool VertexColorAlphaFlag() const { return Get<bool>(VertexColorAlphaFlagID); }
    void VertexColorAlphaFlag(bool use) { Set(VertexColorAlphaFlagID, use); }
    /// @}

    /// @name The two tones
    /// @{
    /// When false, `WarmColor` and `CoolColor` are ignored, and the tones are chosen to suit the base colour.
    bool WarmCoolColorSourceLiteral() const { return Get<bool>(WarmCoolColorSourceLiteralID); }
    void WarmCoolColorSourceLiteral(bool literal) { Set(WarmCoolColorSourceLiteralID, literal); }
    vec3<float> WarmColor() const { return Get<vec3<float>>(WarmColorID); }
    void WarmColor(vec3<float> color) { Set(WarmColorID, color); }
    vec3<float> CoolColor() const { return Get<vec3<float>>(CoolColorID); }
    void CoolColor(vec3<float> color) { Set(CoolColorID, color); }
    /// How much of the base colour is added to each.
    float DiffuseWarm() const { return Get<float>(DiffuseWarmID); }
    void DiffuseWarm(float share) { Set(DiffuseWarmID, share); }
    float DiffuseCool() const { return Get<float>(DiffuseCoolID); }
    void DiffuseCool(float share) { Set(DiffuseCoolID, share); }
    /// @}

    /// @name The light and its highlight
    /// @{
    /// The way the light travels, in view space and of any length. Zero mixes the tones evenly.
    vec3<float> LightDirection() const { return Get<vec3<float>>(LightDirectionID); }
    void LightDirection(vec3<float> direction) { Set(LightDirectionID, direction); }
    /// Takes the direction from the scene's light instead.
    bool LightDirFromSystem() const { return Get<bool>(LightDirFromSystemID); }
    void LightDirFromSystem(bool fromSystem) { Set(LightDirFromSystemID, fromSystem); }
    vec3<float> HighlightColor() const { return Get<vec3<float>>(HighlightColorID); }
    void HighlightColor(vec3<float> color) { Set(HighlightColorID, color); }
    float Shininess() const { return Get<float>(ShininessID); }
    void Shininess(float exponent) { Set(ShininessID, exponent); }
    /// @}

private:
    friend class GoochEffect;

    /// The indices of the parameters.
    enum : int {
        HighlightColorID,
        WarmCoolColorSourceLiteralID,
        VertexColorSourceID,
        VertexColorAlphaFlagID,
        WarmColorID,
        CoolColorID,
        BaseColorID,
        OpacityID,
        DiffuseWarmID,
        DiffuseCoolID,
        ShininessID,
        LightDirFromSystemID,
        LightDirectionID
    };
};

} // namespace Vyr::Devices
