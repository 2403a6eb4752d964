#pragma once

#include "vyr/effects/builtin/BuiltInEffect.h"

namespace Vyr::Devices {

/// What the solid and the line effect share: a colour, an opacity and a texture, and no lighting. It declares
/// their first eight parameters.
class VYR_DEVICES_API AUnlitEffect : public ABuiltInEffect {
public:
    enum class ColorSource {
        Parameter = 0,
        ExtraColor = 1, ///< The draw context's `ExtraColorAndAlpha`.
        VertexColors = 2
    };

    enum class TextureBlendMode {
        Modulate = 0, ///< The texture multiplies the colour.
        Decal = 1     ///< The texture covers the colour as far as it is opaque.
    };

    /// The rows that begin the table of each unlit effect. Only some texts have a semantic for the texture's
    /// brightness, `textureTint`.
    static constexpr std::array<ParameterRow, 8> UnlitParameters(const wchar_t* textureTint) {
        return {
            Param(L"Color", EParameterType::Color, {1, 1, 1})
                .Sends(L"Color")
                .Unless("VERTEX_COLORS", "EXTRA_COLOR"),
            Param(L"Color Source", ToBits(ColorSource::Parameter)),
            Param(L"VertexColorAlphaFlag", false),
            Param(L"Opacity", 1.0f).Slider(0, 1, 0.1f).Sends(L"Opacity"),
            Param(L"Texture", EParameterType::Texture2)
                .SendsTexture(L"Texture", L"TextureSampler", L"TextureTransform", L"TextureFlag", textureTint)
                .When("TEXTURE"),
            Param(L"Texture Alpha Flag", false).Sends(L"TextureAlphaFlag").When("TEXTURE"),
            // Sent as whether it is `Decal`.
            Param(L"Texture Blend Mode", ToBits(TextureBlendMode::Modulate))
                .SendsComputed({L"TextureDecalFlag"})
                .When("TEXTURE"),
            Param(L"UseDrawOrderZ", false),
        };
    }

protected:
    AUnlitEffect(AVirtualDevice& device, const BuiltInProgram& program, std::int64_t fixedMacros = 0);

    void UpdateVariant(ADrawContext& context, const ABuiltInEffectInstance& instance,
                       const EffectInstance& variantInstance) override;
    void Translate(ValueTranslator& values) const override;
};

class VYR_DEVICES_API AUnlitEffectInstance : public ABuiltInEffectInstance {
public:
    /// White at first. A colour outside 0 to 1 is ignored.
    vec3<float> Color() const;
    void Color(const vec3<float>& color);
    AUnlitEffect::ColorSource ColorSource() const;
    void ColorSource(AUnlitEffect::ColorSource source);
    /// Whether the alpha of vertex colours counts.
    bool VertexColorAlphaFlag() const;
    void VertexColorAlphaFlag(bool use);

    /// 1 at first. A value outside 0 to 1 is ignored.
    float Opacity() const;
    void Opacity(float opacity);
    /// Whether the alpha of the draw context's `ExtraColorAndAlpha` fades this instance; true at first.
    bool OpacityOverrideable() const { return mOpacityOverrideable; }
    void OpacityOverrideable(bool overrideable) { mOpacityOverrideable = overrideable; }

    /// Held. Set it again after changing it, so that the next draw takes the change.
    using ABuiltInEffectInstance::Texture;
    TextureInstance* Texture() const;
    void Texture(TextureInstance* texture);
    /// Whether the texture's alpha counts.
    bool TextureAlphaFlag() const;
    void TextureAlphaFlag(bool use);
    AUnlitEffect::TextureBlendMode TextureBlendMode() const;
    void TextureBlendMode(AUnlitEffect::TextureBlendMode mode);

    /// Whether depth comes from the draw order of the context and the vertices instead of from their
    /// distance.
    bool UseDrawOrderZ() const;
    void UseDrawOrderZ(bool use);

    using ABuiltInEffectInstance::IsTransparent;
    /// `color`, unless null, stands in for the context's `ExtraColorAndAlpha`.
    bool IsTransparent(const ADrawContext& context, const vec4<float>* color) const override;

protected:
    using ABuiltInEffectInstance::ABuiltInEffectInstance;

private:
    bool mOpacityOverrideable = true;
};

} // namespace Vyr::Devices
